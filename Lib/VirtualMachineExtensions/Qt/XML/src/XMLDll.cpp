/*
 * Implements the XML extension's native calls: creating parsers, parsing, reading DOM nodes, and
 * changing the tree. An opcode selects a handler, a slot count and a form from a constant table.
 * Each handler reads its arguments in sequence, so the order of its reading calls is the order of
 * the arguments. Nodes reach the application as new OXMLNode heap objects that share the node with
 * its document. The same node can therefore have several handles, and changes made through one
 * handle are seen through every other.
 */
#include "XMLDll.h"

#include <QDomDocument>

#include "ErrorHandling.h"
#include "NativeTable.h"
#include "OXMLNode.h"
#include "OXMLParser.h"

namespace {

// Node types beyond the DOM's: a text node holding only white space.
constexpr TInt32 kWhiteSpaceText = 13;

// Takes the next argument as a parser object, checked against the native object code.
OXMLParser& parserAt(NativeArguments& args) { return args.object<OXMLParser>(GC_CODE_NATIVE); }
QDomNode& nodeAt(NativeArguments& args) { return args.object<OXMLNode>(GC_CODE_NATIVE).node(); }
// A string argument; null counts as empty.
QString textAt(NativeArguments& args) {
    const OString* text = args.optionalString();
    return text ? text->toQString() : QString();
}

// A new handle holding the node.
TInt32 newHandle(VMHeap& heap, const QDomNode& node) {
    // Every call makes a fresh handle, even for a node that already has one.
    return heap.createObjectInCell<OXMLNode>(GC_CODE_NATIVE, node).cell;
}
// A handle, or 0 for a null node.
TInt32 resultNode(NativeArguments& args, const QDomNode& node) {
    // A null node, such as a missing parent or sibling, gives 0 rather than a handle.
    return args.resultWord(node.isNull() ? 0 : newHandle(args.heap(), node));
}
TInt32 resultText(NativeArguments& args, const QString& text) {
    return args.resultString(OString::fromQString(text));
}
// A new object array holding a new handle for each node.
template <class List>
TInt32 resultNodeArray(NativeArguments& args, const List& nodes) {
    Vec<TInt32> handles;
    for (int i = 0; i < nodes.count(); ++i) handles.append(newHandle(args.heap(), nodes.item(i)));
    return args.resultWord(NativeArrays::newObjectArray(args.heap(), handles));
}

// An empty string counts as white space only, so an empty text node reports the extra white-space
// type.
bool isWhiteSpaceOnly(const QString& text) {
    for (const QChar ch : text)
        if (!ch.isSpace()) return false;
    return true;
}

// White-space text gets 13, the types from Element (1) to Notation (12) pass through, and every
// other type, such as the base and character-data node types, gives 0.
TInt32 nodeTypeOf(const QDomNode& node) {
    const QDomNode::NodeType type = node.nodeType();
    if (type == QDomNode::TextNode && isWhiteSpaceOnly(node.nodeValue())) return kWhiteSpaceText;
    if (type >= QDomNode::ElementNode && type <= QDomNode::NotationNode) return TInt32(type);
    return 0;
}

// Whether `node` is `ancestor` or lies below it.
bool isWithin(QDomNode node, const QDomNode& ancestor) {
    // Walks upward through the parents of node and compares each one with the ancestor.
    for (; !node.isNull(); node = node.parentNode())
        if (node == ancestor) return true;
    return false;
}

// ---- Parsers.

TInt32 createParser(NativeArguments& args, NativeForm form) {
    // The native form carries the source kind, so the three opcodes for file, bytes and text share
    // this handler.
    const auto kind = OXMLParser::Source(form);
    args.checkTarget(0);
    TInt32 source;
    if (kind == OXMLParser::Source::Bytes) {
        // The target is skipped here so that nextBytes reads argument 1 as the byte array, which
        // it checks.
        args.skip();
        NativeArrays::nextBytes(args);  // checks that it is a byte array
        source = args.objectReference(1);
    } else {
        args.string(1);  // checks that it is a string
        source = args.objectReference(1);
    }
    return args.constructInTarget<OXMLParser>(GC_CODE_NATIVE, args.heap(), kind, source);
}

TInt32 parse(NativeArguments& args, NativeForm) {
    OXMLParser& parser = parserAt(args);
    // Services are passed only for a file source, matching parse's rule that text and byte sources
    // need none.
    return args.resultBool(parser.parse(parser.readsFile() ? &args.services() : nullptr));
}

TInt32 documentNode(NativeArguments& args, NativeForm) {
    const QDomDocument* document = parserAt(args).document();
    // Before the first parse there is no document, so this gives 0.
    return resultNode(args, document ? QDomNode(*document) : QDomNode());
}

// What create node makes of a name: a plain node without a prefix, else a
// namespaced one with the prefix set.
template <class Plain, class Namespaced>
QDomNode named(const QString& prefix, Plain plain, Namespaced namespaced) {
    // With no prefix the plain factory builds the node, so its local name stays empty; with a
    // prefix the namespaced factory uses the given URI.
    if (prefix.isEmpty()) return plain();
    QDomNode node = namespaced();
    node.setPrefix(prefix);
    return node;
}

// Takes its arguments in the order name, value, type, URI, prefix. Without a document, or for a
// type outside the five handled here, the node stays null. It still gets a handle rather than 0,
// because newHandle is used and not resultNode.
TInt32 createNode(NativeArguments& args, NativeForm) {
    QDomDocument* document = parserAt(args).document();
    const QString name = textAt(args);
    const QString value = textAt(args);
    const TInt32 type = args.integer();
    const QString uri = textAt(args);
    const QString prefix = textAt(args);
    QDomNode node;
    if (document) {
        QDomDocument& d = *document;
        switch (type) {
            case QDomNode::ElementNode:
                node = named(
                    prefix, [&] { return d.createElement(name); }, [&] { return d.createElementNS(uri, name); });
                break;
            case QDomNode::AttributeNode:
                node = named(
                    prefix, [&] { return d.createAttribute(name); }, [&] { return d.createAttributeNS(uri, name); });
                // The value is used only for attributes here and for the character-data types
                // below; elements ignore it.
                node.toAttr().setValue(value);
                break;
            case QDomNode::TextNode:
                node = d.createTextNode(value);
                break;
            case QDomNode::CDATASectionNode:
                node = d.createCDATASection(value);
                break;
            case QDomNode::CommentNode:
                node = d.createComment(value);
                break;
            default:
                break;
        }
    }
    return args.resultWord(newHandle(args.heap(), node));
}

// ---- Reading a node.

TInt32 name(NativeArguments& args, NativeForm) {
    const QDomNode& node = nodeAt(args);
    const QString local = node.localName();
    // A node made without a namespace has an empty local name, so its full node name, prefix
    // included, is returned instead.
    return resultText(args, local.isEmpty() ? node.nodeName() : local);
}

TInt32 value(NativeArguments& args, NativeForm) { return resultText(args, nodeAt(args).nodeValue()); }
TInt32 namespaceUri(NativeArguments& args, NativeForm) { return resultText(args, nodeAt(args).namespaceURI()); }
TInt32 prefix(NativeArguments& args, NativeForm) { return resultText(args, nodeAt(args).prefix()); }
TInt32 nodeType(NativeArguments& args, NativeForm) { return args.resultWord(nodeTypeOf(nodeAt(args))); }

TInt32 setValue(NativeArguments& args, NativeForm) {
    QDomNode& node = nodeAt(args);
    const QString text = textAt(args);
    // The text argument has already been read, so it is consumed even when the node is not a text,
    // CDATA or comment node and false is returned.
    if (!node.isCharacterData()) return args.resultBool(false);
    node.toCharacterData().setData(text);
    return args.resultBool(true);
}

TInt32 attribute(NativeArguments& args, NativeForm) {
    const QDomNode& node = nodeAt(args);
    // A node that is not an element has an empty attribute map, so the lookup gives a null node
    // and the result is 0.
    return resultNode(args, node.attributes().namedItem(textAt(args)));
}

TInt32 attributes(NativeArguments& args, NativeForm) { return resultNodeArray(args, nodeAt(args).attributes()); }
TInt32 children(NativeArguments& args, NativeForm) { return resultNodeArray(args, nodeAt(args).childNodes()); }
TInt32 parent(NativeArguments& args, NativeForm) { return resultNode(args, nodeAt(args).parentNode()); }
TInt32 nextSibling(NativeArguments& args, NativeForm) { return resultNode(args, nodeAt(args).nextSibling()); }
TInt32 previousSibling(NativeArguments& args, NativeForm) {
    return resultNode(args, nodeAt(args).previousSibling());
}

// ---- Changing the tree.

// An attribute goes to an element's attributes; anything else becomes child
// `position` (0 the first; the number of children appends). A position beyond
// that, a null node, a document as the child, and a child that is the parent
// or one of its ancestors (which would make the tree a cycle) change nothing
// and give 0.
TInt32 insert(NativeArguments& args, NativeForm) {
    // The parent and the child are read as the first and second arguments, and the position as the
    // third.
    QDomNode parentNode = nodeAt(args);
    QDomNode child = nodeAt(args);
    const TInt32 position = args.integer();
    if (parentNode.isNull() || child.isNull() || child.isDocument() || isWithin(parentNode, child))
        return args.resultBool(false);
    // An attribute added to an element is added by name and the position is ignored. An attribute
    // whose parent is not an element falls through to child insertion.
    if (child.isAttr() && parentNode.isElement()) {
        parentNode.toElement().setAttributeNode(child.toAttr());
        return args.resultBool(true);
    }
    // For a parent with no children the position is ignored and the child is appended.
    if (!parentNode.hasChildNodes()) return args.resultBool(!parentNode.appendChild(child).isNull());
    const QDomNodeList list = parentNode.childNodes();
    if (position < 0 || position > list.count()) return args.resultBool(false);
    // With three children, position 3 inserts after item 2, which is an append, and position 4 was
    // already refused above.
    const QDomNode placed = position == 0 ? parentNode.insertBefore(child, parentNode.firstChild())
                                          : parentNode.insertAfter(child, list.item(position - 1));
    return args.resultBool(!placed.isNull());
}

TInt32 removeChild(NativeArguments& args, NativeForm) {
    QDomNode parentNode = nodeAt(args);
    const QDomNode child = nodeAt(args);
    // The result of the removal is ignored, so removing a node that is not a child returns nothing
    // and raises nothing.
    parentNode.removeChild(child);
    return args.none();
}

// Covers opcodes 1 to 27; the third value is each handler's slot count. Opcodes 6, 11 to 13, 18,
// 20 and 23 are not put in the table.
constexpr NativeTable<1, 27> buildTable() {
    NativeTable<1, 27> t;
    t.put(1, MCB_NATIVE(createParser), 2, NativeForm(OXMLParser::Source::File));
    t.put(2, MCB_NATIVE(parse), 1);
    t.put(3, MCB_NATIVE(documentNode), 1);
    t.put(4, MCB_NATIVE(createNode), 6);
    t.put(5, MCB_NATIVE(name), 1);
    t.put(7, MCB_NATIVE(value), 1);
    t.put(8, MCB_NATIVE(setValue), 2);
    t.put(9, MCB_NATIVE(nodeType), 1);
    t.put(10, MCB_NATIVE(attribute), 2);
    t.put(14, MCB_NATIVE(attributes), 1);
    t.put(15, MCB_NATIVE(children), 1);
    t.put(16, MCB_NATIVE(parent), 1);
    t.put(17, MCB_NATIVE(namespaceUri), 1);
    t.put(19, MCB_NATIVE(prefix), 1);
    t.put(21, MCB_NATIVE(insert), 3);
    t.put(22, MCB_NATIVE(removeChild), 2);
    t.put(24, MCB_NATIVE(nextSibling), 1);
    t.put(25, MCB_NATIVE(previousSibling), 1);
    t.put(26, MCB_NATIVE(createParser), 2, NativeForm(OXMLParser::Source::Bytes));
    t.put(27, MCB_NATIVE(createParser), 2, NativeForm(OXMLParser::Source::Text));
    return t;
}
constexpr auto kTable = buildTable();

}  // namespace

// Defined outside the anonymous namespace, so code outside this file can name it.
const NativeFamily xmlOpcodes{kTable};

void XMLDll::callDllNative(VMState* state, unsigned int opcode) {
    // An opcode that is out of range or not in the table gives no entry and throws.
    const NativeEntry* entry = xmlOpcodes.entry(TInt32(opcode));
    if (!entry) {
        ErrorHandling::throwError(ErrorHandling::Runtime,
                                  OString("XMLParser: Unknown opcode: ") + OString::fromInt(TInt32(opcode)));
    }
    NativeContext context;
    context.state = state;
    // Handlers that read a file source reach the services through this context.
    context.services = mServices;
    NativeArguments args(context, entry->slots);
    entry->handler(args, entry->form);
}
