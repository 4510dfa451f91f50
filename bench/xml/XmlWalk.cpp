// The C++ peer of the bytecode walk (index.mcbs): parses FILE with the
// namespace-aware SAX reader into a QDomDocument, then visits every node,
// reading its name and value, and prints the node count and both times.
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QtGlobal>
#include <cstdio>
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
#include <QXmlInputSource>
#include <QXmlSimpleReader>

namespace {

long long walk(const QDomNode& node, long long& textBytes) {
    long long count = 1;
    textBytes += node.nodeName().size() + node.nodeValue().size();
    const QDomNodeList children = node.childNodes();
    for (int i = 0; i < children.count(); ++i) count += walk(children.item(i), textBytes);
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: xml_walk_cpp FILE\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) return 1;
    QElapsedTimer timer;
    timer.start();
    QXmlInputSource source;
    source.setData(file.readAll());
    QXmlSimpleReader reader;
    reader.setFeature(QStringLiteral("http://xml.org/sax/features/namespaces"), true);
    reader.setFeature(QStringLiteral("http://xml.org/sax/features/namespace-prefixes"), false);
    QDomDocument document;
    document.setContent(&source, &reader);
    const qint64 parsed = timer.nsecsElapsed();
    long long textBytes = 0;
    const long long nodes = walk(document, textBytes);
    const qint64 walked = timer.nsecsElapsed() - parsed;
    std::printf("nodes %lld parse %.3f s walk %.3f s\n", nodes, parsed / 1e9, walked / 1e9);
    return 0;
}

QT_WARNING_POP
