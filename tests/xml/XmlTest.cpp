// The XML extension: parsing into a tree, walking and editing it, and what
// malformed or missing input gives.
#include "XmlFixture.h"

#include "ErrorAssertions.h"
#include "OXMLParser.h"

namespace {

using namespace std::string_literals;
using Xml = XmlFixture;

// The first number on each walk line is the node type, as these cases show: 9 document, 1 element,
// 2 attribute, 3 text, 4 CDATA, 5 entity reference, 7 processing instruction, 8 comment, and 13
// white-space-only text.
TEST_F(Xml, DocumentsWalkAsTheirNodes) {
    const struct {
        const char* document;
        const char* walk;
    } cases[] = {
        // A prefixed namespace and a default one; the default does not apply
        // to attributes, and namespace declarations are no attributes.
        {R"(<a xmlns="urn:d" xmlns:p="urn:p"><p:b p:x="1" y="2"/><c/></a>)",
         "9 #document\n"
         "  1 a {urn:d}\n"
         "    1 b {urn:p} p:\n"
         "      @2 x {urn:p} p: =\"1\"\n"
         "      @2 y =\"2\"\n"
         "    1 c {urn:d}\n"},
        {"<r><![CDATA[x<y]]><!--note--><?pi some data?></r>",
         "9 #document\n"
         "  1 r\n"
         "    4 #cdata-section =\"x<y\"\n"
         "    8 #comment =\"note\"\n"
         "    7 pi =\"some data\"\n"},
        // Character references and the predefined entities are replaced.
        {"<r a=\"&lt;&#x41;\">x&amp;y&#66;&gt;</r>",
         "9 #document\n"
         "  1 r\n"
         "    @2 a =\"<A\"\n"
         "    3 #text =\"x&yB>\"\n"},
        // White space between elements is kept, as type 13; text with
        // anything else in it is type 3.
        {"<r>\n  <a> x </a>\t\n</r>",
         "9 #document\n"
         "  1 r\n"
         "    13 #text =\"\n  \"\n"
         "    1 a\n"
         "      3 #text =\" x \"\n"
         "    13 #text =\"\t\n\"\n"},
        // The declaration is read as a processing instruction; the document
        // type is no child.
        {"<?xml version=\"1.0\"?><!DOCTYPE r><r/>",
         "9 #document\n"
         "  7 xml =\"version='1.0'\"\n"
         "  1 r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        // parsed also expects kParse to return 1, so a failed parse shows up as its own failure
        // and not only as a wrong walk.
        EXPECT_EQ(walk(parsed(c.document)), c.walk);
    }
}

TEST_F(Xml, EverySourceIsParsed) {
    writeFile("app/data/doc.xml", "<from-file/>");
    // The path is relative to the app directory given to the services, so app/data/doc.xml is
    // reached as data/doc.xml.
    const TInt32 fromFile = parser(kParseFile, stack.newString("data/doc.xml"));
    const TInt32 fromBytes = bytesParser("<from-bytes>\xc3\xa9</from-bytes>");
    const TInt32 fromText = textParser("<from-text/>");
    const struct {
        TInt32 parser;
        const char* root;
    } cases[] = {{fromFile, "from-file"}, {fromBytes, "from-bytes"}, {fromText, "from-text"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        // Before kParse the document handle is 0, whatever the kind of source.
        EXPECT_EQ(call(kDocument, {c.parser}), 0);  // nothing parsed yet
        EXPECT_EQ(call(kParse, {c.parser}), 1);
        // Each document has exactly one child, a root element named after its source.
        const std::vector<TInt32> roots = list(kChildren, call(kDocument, {c.parser}));
        ASSERT_EQ(roots.size(), 1u);
        EXPECT_EQ(text(kName, roots[0]), c.root);
    }
    // Goes document, then root, then its text child. The two non-ASCII input bytes come back as
    // the same two bytes in the value.
    EXPECT_EQ(text(kValue, list(kChildren, list(kChildren, call(kDocument, {fromBytes}))[0])[0]), "\xc3\xa9");
}

TEST_F(Xml, AFileThatCannotBeReadGivesZeroAndKeepsTheDocument) {
    writeFile("app/doc.xml", "<first/>");
    writeFile("outside.xml", "<outside/>");
    // A missing file, a path that leaves the app directory, and an empty path each make kParse
    // return 0 instead of throwing.
    for (const char* path : {"missing.xml", "../outside.xml", ""}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(call(kParse, {parser(kParseFile, stack.newString(path))}), 0);
    }
    // A parser whose file goes away keeps the document it has.
    const TInt32 p = parser(kParseFile, stack.newString("doc.xml"));
    EXPECT_EQ(call(kParse, {p}), 1);
    ASSERT_TRUE(QFile::remove(qpath("app/doc.xml")));
    // The second parse fails because the file is gone, yet kDocument still gives the tree from the
    // first parse.
    EXPECT_EQ(call(kParse, {p}), 0);
    EXPECT_EQ(text(kName, list(kChildren, call(kDocument, {p}))[0]), "first");
}

TEST_F(Xml, MalformedInputGivesOneAndWhatWasReadBeforeTheFault) {
    const struct {
        QByteArray input;
        std::string walk;
    } cases[] = {
        {"<a><b>text</a>", "9 #document\n  1 a\n    1 b\n      3 #text =\"text\"\n"},
        {"<a>&nope;</a>", "9 #document\n  1 a\n    5 nope\n"},  // an undeclared entity
        {"<a><b/>", "9 #document\n  1 a\n    1 b\n"},
        {"just text", "9 #document\n"},
        {"<a>\xff\xfe\x80</a>", "9 #document\n  1 a\n    3 #text =\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"\n"},
        {QByteArray("<a>\0</a>", 8), "9 #document\n  1 a\n    3 #text =\"\0\"\n"s},
    };
    // kParse still returns 1 here, and the tree holds what was built before the fault. A
    // mismatched end tag leaves b inside a. An undeclared entity becomes a type 5 node with its
    // name. Missing end tags are not required. Bare text outside any element is dropped. Each
    // invalid byte becomes the same three-byte sequence. A NUL byte stays in the text, and the s
    // suffix lets the expected std::string hold it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        const TInt32 p = bytesParser(c.input);
        EXPECT_EQ(call(kParse, {p}), 1);
        EXPECT_EQ(walk(call(kDocument, {p})), c.walk);
    }
    // Empty text is not refused: it parses to a bare document, unlike the empty byte array below.
    const TInt32 empty = textParser("");
    EXPECT_EQ(call(kParse, {empty}), 1);
    EXPECT_EQ(walk(call(kDocument, {empty})), "9 #document\n");
}

TEST_F(Xml, AnEmptyByteArrayIsRefused) {
    const TInt32 p = bytesParser("");
    const TInt32 top = stack.state().stackTop;
    stack.push(p);
    // An empty byte array makes kParse throw IndexOutOfBounds.
    EXPECT_RUNTIME_ERROR(xml->callDllNative(&stack.state(), kParse), ErrorHandling::IndexOutOfBounds);
    // A throwing call leaves its argument on the stack, so callers have to pop it themselves, as
    // the next test does.
    EXPECT_EQ(stack.state().stackTop, top + 1);  // the argument stays
}

TEST_F(Xml, NestingBeyondTheLimitIsRefusedWithoutExhaustingTheStack) {
    const auto nested = [](int depth) {
        return QByteArray("<a>").repeated(depth) + "x" + QByteArray("</a>").repeated(depth);
    };
    // Exactly kMaxDepth levels still parse.
    const TInt32 atLimit = bytesParser(nested(OXMLParser::kMaxDepth));
    EXPECT_EQ(call(kParse, {atLimit}), 1);
    // One level past the limit and 100000 levels both throw the same Range error, which names the
    // limit.
    for (int depth : {OXMLParser::kMaxDepth + 1, 100000}) {
        SCOPED_TRACE(depth);
        stack.push(bytesParser(nested(depth)));
        EXPECT_RUNTIME_ERROR_MESSAGE(xml->callDllNative(&stack.state(), kParse), ErrorHandling::Range,
                                     "RangeException: XMLParser: elements nested deeper than 10000 levels");
        // Pops the parser argument that the throwing call left behind.
        stack.state().stackTop--;
    }
    // The source is read at each parse: a refused one leaves the document
    // that the parser had.
    const TInt32 array = NativeArrays::newByteArray(stack.heap(), reinterpret_cast<const TUint8*>("<a/>"), 4);
    const TInt32 p = parser(kParseBytes, stack.variable({array}));
    EXPECT_EQ(call(kParse, {p}), 1);
    const QByteArray deep = nested(OXMLParser::kMaxDepth + 1);
    auto& bytes = stack.heap().object<OByteVector>(array, GC_CODE_NATIVE)->elements();
    // Grows the array to the size of the over-deep text and overwrites its contents.
    bytes.resize(deep.size());
    std::memcpy(bytes.data(), deep.constData(), size_t(deep.size()));
    stack.push(p);
    EXPECT_RUNTIME_ERROR(xml->callDllNative(&stack.state(), kParse), ErrorHandling::Range);
    stack.state().stackTop--;
    // The refused parse did not replace the tree of <a/> from the earlier parse.
    EXPECT_EQ(walk(call(kDocument, {p})), "9 #document\n  1 a\n");
}

TEST_F(Xml, TheParserKeepsItsSourceAlive) {
    const TInt32 p = bytesParser("<kept/>");
    const TInt32 fromText = textParser("<kept-text/>");
    // Only the parsers are roots; their variables go.
    const TInt32 parsers[] = {loadVariable<TInt32>(p), loadVariable<TInt32>(fromText)};
    for (TInt32 parserObject : parsers) stack.heap().addRoot(parserObject);
    stack.heap().collect();
    const char* roots[] = {"kept", "kept-text"};
    for (int i = 0; i < 2; ++i) {
        // Parse opcodes take the parser through a variable, so each object is wrapped in a new
        // one.
        const TInt32 variable = stack.variable({parsers[i]});
        // Parsing after the collection still finds each source's root element.
        EXPECT_EQ(call(kParse, {variable}), 1);
        EXPECT_EQ(text(kName, list(kChildren, call(kDocument, {variable}))[0]), roots[i]);
    }
}

TEST_F(Xml, ABuiltDocumentReadsBack) {
    const TInt32 p = textParser("<root/>");
    EXPECT_EQ(call(kParse, {p}), 1);
    const TInt32 root = list(kChildren, call(kDocument, {p}))[0];
    // Arguments are parser, type, name, value, namespace URI and prefix.
    const TInt32 item = create(p, 1, "item", "", "urn:x", "x");
    // An element with a URI but no prefix: the walk below shows no namespace for it.
    const TInt32 plain = create(p, 1, "plain", "", "urn:ignored", "");
    const TInt32 id = create(p, 2, "id", "7");
    const TInt32 scoped = create(p, 2, "lang", "en", "urn:x", "x");
    const TInt32 words = create(p, 3, "", "some words");
    const TInt32 raw = create(p, 4, "", "a<b");
    const TInt32 remark = create(p, 8, "", "remark");
    // Type 7 is not made: the handle points to a null node, whose type reads 0.
    EXPECT_EQ(call(kType, {create(p, 7, "pi", "data")}), 0);  // no other kind is made: a null node

    // An attribute inserted into an element joins its attributes whatever the position; here it is
    // 5 on an element with none.
    EXPECT_EQ(call(kInsert, {item, id, 5}), 1);  // attributes ignore the position
    EXPECT_EQ(call(kInsert, {item, scoped, 0}), 1);
    // Children after each insert: [plain], then [item, plain], then [item, plain, remark], then
    // [item, raw, plain, remark]. The positions 5 and -1 then fall outside 0 to 4, so both return
    // 0.
    EXPECT_EQ(call(kInsert, {root, plain, 0}), 1);  // the first child of a parent without any
    EXPECT_EQ(call(kInsert, {root, item, 0}), 1);   // before the first
    EXPECT_EQ(call(kInsert, {root, remark, 2}), 1);  // at the number of children: after the last
    EXPECT_EQ(call(kInsert, {root, raw, 1}), 1);     // after child 0
    EXPECT_EQ(call(kInsert, {root, words, 5}), 0);   // beyond the last: nothing changes
    EXPECT_EQ(call(kInsert, {root, words, -1}), 0);

    EXPECT_EQ(walk(root),
              "1 root\n"
              "  1 item {urn:x} x:\n"
              "    @2 id =\"7\"\n"
              "    @2 lang {urn:x} x: =\"en\"\n"
              "  4 #cdata-section =\"a<b\"\n"
              "  1 plain\n"
              "  8 #comment =\"remark\"\n");
    // kAttribute looks an attribute up by name, and an absent name gives handle 0.
    EXPECT_EQ(text(kName, call(kAttribute, {item, stack.newString("id")})), "id");
    EXPECT_EQ(call(kAttribute, {item, stack.newString("missing")}), 0);

    // Siblings and parents.
    EXPECT_EQ(text(kName, call(kNext, {item})), "#cdata-section");
    // Sibling links follow the child order built above, where raw sits between item and plain.
    EXPECT_EQ(text(kName, call(kPrevious, {plain})), "#cdata-section");
    // The first child has no previous sibling and the last has no next one; both give 0.
    EXPECT_EQ(call(kPrevious, {item}), 0);
    EXPECT_EQ(call(kNext, {remark}), 0);
    EXPECT_EQ(text(kName, call(kParent, {item})), "root");
    // The document node has no parent.
    EXPECT_EQ(call(kParent, {call(kDocument, {p})}), 0);

    // Values change only on text, CDATA and comments.
    EXPECT_EQ(call(kSetValue, {remark, stack.newString("changed")}), 1);
    // Setting an element's value returns 0 and leaves its value empty.
    EXPECT_EQ(call(kSetValue, {item, stack.newString("ignored")}), 0);
    EXPECT_EQ(text(kValue, remark), "changed");
    EXPECT_EQ(text(kValue, item), "");

    // Removing raw leaves three children and clears raw's parent.
    run(kRemoveChild, {root, raw});
    // words was never inserted, since both of its inserts were refused.
    run(kRemoveChild, {root, words});  // not a child: nothing happens
    EXPECT_EQ(list(kChildren, root).size(), 3u);
    EXPECT_EQ(call(kParent, {raw}), 0);
}

TEST_F(Xml, ANodeCannotBecomeItsOwnDescendantNorADocumentAChild) {
    const TInt32 document = parsed("<a><b><c/></b></a>");
    const TInt32 a = list(kChildren, document)[0];
    const TInt32 b = list(kChildren, a)[0];
    const TInt32 c = list(kChildren, b)[0];
    // Refuses three inserts with 0: the root a under its grandchild c, b under itself, and a whole
    // document under c.
    EXPECT_EQ(call(kInsert, {c, a, 0}), 0);
    EXPECT_EQ(call(kInsert, {b, b, 0}), 0);
    EXPECT_EQ(call(kInsert, {c, parsed("<other/>"), 0}), 0);
    // The refused inserts left the tree unchanged.
    EXPECT_EQ(walk(document), "9 #document\n  1 a\n    1 b\n      1 c\n");
}

TEST_F(Xml, NodesBeforeAParseAndNullNodesGiveEmptyResults) {
    const TInt32 p = textParser("<never-parsed/>");
    EXPECT_EQ(call(kDocument, {p}), 0);
    // With no document yet, create returns a non-zero handle to a null node, not 0.
    const TInt32 null = create(p, 1, "element");  // no document to make it in
    ASSERT_NE(null, 0);
    // A null node has type 0 and an empty name, URI, prefix and value.
    EXPECT_EQ(describe(null), "0 \n");
    EXPECT_TRUE(list(kChildren, null).empty());
    EXPECT_TRUE(list(kAttributes, null).empty());
    for (unsigned op : {kParent, kNext, kPrevious}) EXPECT_EQ(call(op, {null}), 0) << op;
    EXPECT_EQ(call(kAttribute, {null, stack.newString("a")}), 0);
    EXPECT_EQ(call(kSetValue, {null, stack.newString("v")}), 0);

    const TInt32 root = list(kChildren, parsed("<r/>"))[0];
    // Inserts with a null parent or child return 0, and removals with either one do nothing.
    EXPECT_EQ(call(kInsert, {null, root, 0}), 0);
    EXPECT_EQ(call(kInsert, {root, null, 0}), 0);
    run(kRemoveChild, {root, null});
    run(kRemoveChild, {null, root});
    EXPECT_EQ(walk(root), "1 r\n");
}

// The unknown opcodes include 6 and 23, which are gaps between known ones, as well as 0, 28 past
// the last, and unsigned -1, which the message prints signed. A node handle of 0, a node given
// where a parser variable is expected, a null target variable, and too few operands each raise
// their own error.
TEST_F(Xml, BadArgumentsAreRefused) {
    const TInt32 root = list(kChildren, parsed("<r/>"))[0];
    const TInt32 top = stack.state().stackTop;
    const struct {
        unsigned op;
        Slots arguments;
        TInt32 code;
        const char* message;
    } cases[] = {
        {6, {}, ErrorHandling::Runtime, "RuntimeException: XMLParser: Unknown opcode: 6"},
        {23, {}, ErrorHandling::Runtime, "RuntimeException: XMLParser: Unknown opcode: 23"},
        {0, {}, ErrorHandling::Runtime, "RuntimeException: XMLParser: Unknown opcode: 0"},
        {28, {}, ErrorHandling::Runtime, "RuntimeException: XMLParser: Unknown opcode: 28"},
        {unsigned(-1), {}, ErrorHandling::Runtime, "RuntimeException: XMLParser: Unknown opcode: -1"},
        {kName, {0}, ErrorHandling::NullPointer, "NullPointerException: NULL pointer"},
        {kParse, {root}, ErrorHandling::Runtime, "RuntimeException: heap entry is not the expected object"},
        {kParseText, {0, root}, ErrorHandling::NullPointer, "NullPointerException: NULL pointer"},
        {kInsert, {root, root}, ErrorHandling::Runtime, "RuntimeException: operand stack underflow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Failed calls leave their arguments on the stack, so the top is reset before each case.
        stack.state().stackTop = top;
        stack.push(c.arguments);
        EXPECT_RUNTIME_ERROR_MESSAGE(xml->callDllNative(&stack.state(), c.op), c.code, c.message);
        // Nothing is popped when a call throws, even when kInsert underflows with two of its three
        // operands.
        EXPECT_EQ(stack.state().stackTop, top + TInt32(c.arguments.size()));
    }
}

}  // namespace
