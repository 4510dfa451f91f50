/*
 * Parses an XML source into a DOM document through Qt's SAX reader. Content events pass through a
 * handler that counts element depth. The reader installs that limiter in front of whatever handler
 * the document sets, so a document nested too deeply stops the parse and raises an error. The
 * source is read only when parse runs: a file through the framework services, a string object, or
 * a byte array object. The new document replaces the old one only after the depth check passes.
 */
#include "OXMLParser.h"

#include <QtGlobal>
// The SAX reader and the DOM's SAX entry point are deprecated in Qt 5.15 but
// are what the documents are built with.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
#include <QXmlInputSource>
#include <QXmlSimpleReader>

#include "ErrorHandling.h"
#include "FileStreams.h"
#include "Heap.h"
#include "OVector.h"

namespace {

// These SAX feature names are URIs that identify features; they are not fetched.
const QString kNamespacesFeature = QStringLiteral("http://xml.org/sax/features/namespaces");
const QString kNamespacePrefixesFeature = QStringLiteral("http://xml.org/sax/features/namespace-prefixes");

// Passes every content event on to the document's handler and stops the
// parse at an element nested deeper than the limit.
class DepthLimit final : public QXmlContentHandler {
public:
    // The document's own handler; every event is forwarded to it once the depth check passes.
    QXmlContentHandler* target = nullptr;
    int depth = 0;
    bool exceeded = false;

    void setDocumentLocator(QXmlLocator* locator) override { target->setDocumentLocator(locator); }
    bool startDocument() override { return target->startDocument(); }
    bool endDocument() override { return target->endDocument(); }
    bool startPrefixMapping(const QString& prefix, const QString& uri) override {
        return target->startPrefixMapping(prefix, uri);
    }
    bool endPrefixMapping(const QString& prefix) override { return target->endPrefixMapping(prefix); }
    bool startElement(const QString& uri, const QString& localName, const QString& qName,
                      const QXmlAttributes& attributes) override {
        // The depth is raised before the check, so with a limit of 10000 the 10001st nested
        // element is refused. Returning false makes the reader stop the parse.
        if (++depth > OXMLParser::kMaxDepth) {
            exceeded = true;
            return false;
        }
        return target->startElement(uri, localName, qName, attributes);
    }
    bool endElement(const QString& uri, const QString& localName, const QString& qName) override {
        // Balances the increment in startElement, so sibling elements do not add to the depth.
        --depth;
        return target->endElement(uri, localName, qName);
    }
    bool characters(const QString& text) override { return target->characters(text); }
    bool ignorableWhitespace(const QString& text) override { return target->ignorableWhitespace(text); }
    bool processingInstruction(const QString& target_, const QString& data) override {
        return target->processingInstruction(target_, data);
    }
    bool skippedEntity(const QString& name) override { return target->skippedEntity(name); }
    QString errorString() const override {
        // Reports the depth overflow in place of the target's message once exceeded is set,
        // because the target never saw the refused element.
        return exceeded ? QStringLiteral("nesting too deep") : target->errorString();
    }
};

// The SAX reader with namespaces on and namespace prefixes off, its content
// going through the depth limit.
class LimitedReader final : public QXmlSimpleReader {
public:
    LimitedReader() {
        setFeature(kNamespacesFeature, true);
        setFeature(kNamespacePrefixesFeature, false);
    }
    // When the DOM installs its handler on the reader, the depth limiter is put in front of that
    // handler. A null handler clears the reader's handler instead of leaving the limiter with no
    // target.
    void setContentHandler(QXmlContentHandler* handler) override {
        mLimit.target = handler;
        QXmlSimpleReader::setContentHandler(handler ? &mLimit : nullptr);
    }
    bool tooDeep() const { return mLimit.exceeded; }

private:
    DepthLimit mLimit;
};

// The whole file, or false when it cannot be opened or read.
bool readFile(FrameworkServices& services, const OString& path, QByteArray& out) {
    std::unique_ptr<VANTEL::FileInputStream> stream(services.openFileForReading(path.toCAppsString()));
    if (!stream || !stream->isOpen()) return false;
    const TInt64 length = stream->length();
    // A negative length or a file larger than one heap entry is refused before any allocation.
    if (length < 0 || length > VMHeap::kLargestEntry) return false;
    out.resize(int(length));
    // An empty file counts as read without calling read, and the result is an empty document
    // source.
    const bool read = length == 0 || stream->read(out.data(), int(length));
    stream->close();
    return read;
}

}  // namespace

OXMLParser::~OXMLParser() = default;

bool OXMLParser::parse(FrameworkServices* services) {
    QXmlInputSource source;
    switch (mKind) {
        case Source::File: {
            QByteArray bytes;
            // A file source needs services: without them, or when the file cannot be read, this
            // returns false and the previous document stays.
            if (!services || !readFile(*services, *mHeap.object<OString>(mSource, GC_CODE_STRING), bytes)) return false;
            source.setData(bytes);
            break;
        }
        case Source::Text:
            source.setData(mHeap.object<OString>(mSource, GC_CODE_STRING)->toQString());
            break;
        case Source::Bytes: {
            const OByteVector& array = *mHeap.object<OByteVector>(mSource, GC_CODE_NATIVE);
            // An empty array throws before the parse, so an empty byte source never yields an
            // empty document the way empty text does.
            if (array.count() == 0)
                ErrorHandling::throwError(ErrorHandling::IndexOutOfBounds, "XMLParser: empty byte array");
            source.setData(QByteArray(reinterpret_cast<const char*>(array.elements().data()), array.count()));
            break;
        }
    }
    // The document is built separately and moved in only at the end, so a throw for depth leaves
    // the previous document and its nodes in place.
    auto document = std::make_unique<QDomDocument>();
    LimitedReader reader;
    // A syntax error leaves what was read so far: that is the result.
    document->setContent(&source, &reader);
    if (reader.tooDeep()) {
        ErrorHandling::throwError(ErrorHandling::Range,
                                  OString::fromQString(QStringLiteral("XMLParser: elements nested deeper than %1 levels")
                                                           .arg(kMaxDepth)));
    }
    mDocument = std::move(document);
    return true;
}

// Closes the deprecation silencing opened at the top, so it covers the whole file.
QT_WARNING_POP
