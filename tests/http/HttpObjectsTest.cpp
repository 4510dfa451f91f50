// The HTTP objects without the network: headers, request settings, forms and
// their encodings, object comparison and unknown opcodes.
#include "ErrorAssertions.h"
#include "HttpFixture.h"
#include "StreamHolder.h"
#include "FileStreams.h"

namespace {

using HttpObjects = HttpFixture;

// Setting a header whose name already exists, in any case, replaces that entry where it stands and
// takes the new spelling of the name. A header with an empty name is dropped, which is why the
// count is 2.
TEST_F(HttpObjects, HeadersAreComparedIgnoringCaseAndKeptInOrder) {
    const TInt32 r = request("http://h/");
    run(kSetHeader, {r, str("Content-Type"), str("text/plain")});
    run(kSetHeader, {r, str("X-One"), str("1")});
    run(kSetHeader, {r, str("content-type"), str("text/html")});
    run(kSetHeader, {r, str(""), str("ignored")});
    // Headers are written as "name: value\r\n" in insertion order. content-type keeps first place
    // because it replaced the original entry rather than being appended.
    EXPECT_EQ(text(kHeadersText, {r}), "content-type: text/html\r\nX-One: 1\r\n");
    EXPECT_EQ(text(kHeaderValue, {r, str("CONTENT-TYPE")}), "text/html");
    // A name with no header gives an empty string, not an error.
    EXPECT_EQ(text(kHeaderValue, {r, str("missing")}), "");
    EXPECT_EQ(call(kHeaderCount, {r}), 2);

    // Header objects: made, changed, added, copied out and removed.
    const TInt32 h = make(kCreateHeader, {str("x-one"), str("one")});
    EXPECT_EQ(text(kHeaderName, {h}), "x-one");
    run(kSetHeaderValue, {h, str("uno")});
    // Adding a header object goes through the same case-insensitive match, so x-one replaces X-One
    // at index 1 rather than adding a third entry.
    run(kAddHeaderObject, {r, h});
    EXPECT_EQ(text(kHeaderValue, {r, str("X-ONE")}), "uno");
    // Index 1 is the x-one entry. kHeaderAt returns a new header object holding its name and
    // value.
    const TInt32 copy = call(kHeaderAt, {r, 1});
    EXPECT_EQ(text(kHeaderName, {copy}), "x-one");
    EXPECT_EQ(text(kHeaderValueOf, {copy}), "uno");
    EXPECT_EQ(call(kDifferent, {copy, h}), 1);  // a copy, not the object added
    // Valid indices are 0 to count-1. With a count of 2, both -1 and 2 give a null result.
    for (TInt32 outside : {-1, 2}) EXPECT_EQ(call(kHeaderAt, {r, outside}), 0) << outside;
    run(kSetHeaderName, {h, str("Content-type")});
    // Removal matches by the header's current name, ignoring case. Since h was renamed first, it
    // is the content-type entry that goes, not the x-one entry that h supplied.
    run(kRemoveHeader, {r, h});
    EXPECT_EQ(text(kHeadersText, {r}), "x-one: uno\r\n");
    // A header with an empty name is not added.
    run(kSetHeaderName, {h, str("")});
    // Adding h with an empty name is ignored, so the count stays at 1.
    run(kAddHeaderObject, {r, h});
    EXPECT_EQ(call(kHeaderCount, {r}), 1);
}

TEST_F(HttpObjects, HeadersAreReadFromText) {
    const struct {
        const char* text;
        const char* headers;
    } cases[] = {
        {"A: 1\r\nB: two words\r\n", "A: 1\r\nB: two words\r\n"},
        {"A: 1\r\nB: 2", "A: 1\r\n"},                // no line end: ignored
        {"A: 1\r\nno separator\r\n", "A: 1\r\n"},    // stops at the first line without ": "
        {"A: b: c\r\n", "A: b: c\r\n"},              // the first ": " splits
        {": empty name\r\n", ": empty name\r\n"},
        // Empty names and values anywhere.
        {"A: \r\n: x\r\nB: 2\r\n", "A: \r\n: x\r\nB: 2\r\n"},
        {"", ""},
    };
    // Each case starts with an "Old" header that none of the expected texts contain, which shows
    // that reading from text replaces every existing header.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TInt32 r = request("http://h/");
        run(kSetHeader, {r, str("Old"), str("gone")});
        run(kSetHeadersFromText, {r, str(c.text)});
        EXPECT_EQ(text(kHeadersText, {r}), c.headers);
    }
    // A ": " that lies past the line end refuses the text and changes nothing.
    const TInt32 r = request("http://h/");
    run(kSetHeader, {r, str("Kept"), str("yes")});
    stack.push({r, str("A: 1\r\nline\r\nB: 2\r\n")});
    // In "A: 1\r\nline\r\nB: 2\r\n", the search for ": " after "A: 1" runs into "B: 2" on a later
    // line. The text is refused with a Range error.
    EXPECT_RUNTIME_ERROR(http->callDllNative(&stack.state(), kSetHeadersFromText), ErrorHandling::Range);
    // The refused call leaves its two arguments on the stack. They are dropped here so that later
    // call and run checks start from the right base.
    stack.state().stackTop -= 2;
    EXPECT_EQ(text(kHeadersText, {r}), "Kept: yes\r\n");
}

TEST_F(HttpObjects, RequestSettingsStartAtTheirDefaults) {
    const TInt32 bare = make(kCreateRequest, {observer()});
    EXPECT_EQ(object<HttpRequest>(bare).observer, observer());
    // The defaults are a 30000 timeout, a 4096 read buffer, port 80 and an empty URL.
    EXPECT_EQ(call(kTimeout, {bare}), 30000);
    EXPECT_EQ(call(kReadBufferSize, {bare}), 4096);
    EXPECT_EQ(call(kPort, {bare}), 80);
    EXPECT_EQ(text(kUrl, {bare}), "");

    run(kSetTimeout, {bare, 250});
    run(kSetReadBufferSize, {bare, 100});
    // Only the low 16 bits are kept: 0x12345 & 0xFFFF is 0x2345.
    run(kSetPort, {bare, 0x12345});  // the low 16 bits
    run(kSetUrl, {bare, str("http://h/a b c")});
    EXPECT_EQ(call(kTimeout, {bare}), 250);
    EXPECT_EQ(call(kReadBufferSize, {bare}), 100);
    EXPECT_EQ(call(kPort, {bare}), 0x2345);
    // Spaces in a URL are stored percent-encoded as %20.
    EXPECT_EQ(text(kUrl, {bare}), "http://h/a%20b%20c");

    // An observer of 0 is accepted.
    const TInt32 plain = make(kCreatePlainRequest, {0, str("http://h/x y"), 512, 8080});
    EXPECT_EQ(text(kUrl, {plain}), "http://h/x%20y");
    EXPECT_EQ(call(kReadBufferSize, {plain}), 512);
    EXPECT_EQ(call(kPort, {plain}), 8080);
}

TEST_F(HttpObjects, ABodyAndAFormExcludeEachOther) {
    const TInt32 form = make(kCreateForm);
    run(kSetTextField, {form, str("a"), str("b"), str(""), str("")});
    // The kind is stored on the form, not the request. Any value other than 1, such as 7 here,
    // becomes 2.
    const TInt32 r = request("http://h/", kCreateFormRequest, {form, 7});
    EXPECT_EQ(object<HttpForm>(form).kind, 2);  // any kind but 1 is 2
    EXPECT_EQ(object<HttpRequest>(r).form, held(form));

    // Setting a byte body clears the request's form link.
    run(kSetBodyFromBytes, {r, stack.newBytes({1, 2, 3})});
    EXPECT_EQ(object<HttpRequest>(r).form, 0);
    EXPECT_EQ(object<HttpRequest>(r).body, QByteArray("\1\2\3"));

    // Setting a form again clears the byte body and sets the form's kind to 1.
    run(kSetForm, {r, form, 1});
    EXPECT_EQ(object<HttpForm>(form).kind, 1);
    EXPECT_TRUE(object<HttpRequest>(r).body.isEmpty());
    run(kRemoveForm, {r});
    EXPECT_EQ(object<HttpRequest>(r).form, 0);
}

TEST_F(HttpObjects, FieldsAreSetInPlaceAndReadBack) {
    writeFile("data.bin", "stream bytes");
    auto input = std::make_unique<VANTEL::FileInputStream>();
    ASSERT_TRUE(input->open(path("data.bin")));
    const TInt32 holder = stack.variable(
        {stack.heap().createObject<StreamHolder>(StreamHolder::kHeapType, std::move(input))});

    const TInt32 form = make(kCreateForm);
    // A field set again under an existing name is replaced in place, so "first" stays at index 0.
    // A field with an empty name is ignored, which leaves two fields.
    run(kSetTextField, {form, str("first"), str("1"), str(""), str("")});
    run(kSetStreamField, {form, str("file"), holder, str("application/octet-stream"), str("data.bin")});
    run(kSetTextField, {form, str("first"), str("one"), str("text/plain"), str("")});
    run(kSetTextField, {form, str(""), str("nameless"), str(""), str("")});
    const auto& fields = object<HttpForm>(form).fields();
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].name.toUtf8String(), "first");

    EXPECT_EQ(text(kFieldValue, {form, str("first")}), "one");
    EXPECT_EQ(text(kFieldContentType, {form, str("first")}), "text/plain");
    EXPECT_EQ(text(kFieldValue, {form, str("file")}), "");  // a stream field has no text
    EXPECT_EQ(text(kFieldFileName, {form, str("file")}), "data.bin");
    // The stream field returns the holder object it was given, while a text field returns 0.
    EXPECT_EQ(call(kFieldStream, {form, str("file")}), held(holder));
    EXPECT_EQ(call(kFieldStream, {form, str("first")}), 0);
    for (unsigned op : {kFieldValue, kFieldContentType, kFieldFileName})
        EXPECT_EQ(text(op, {form, str("absent")}), "") << op;

    run(kRemoveField, {form, str("first")});
    EXPECT_EQ(object<HttpForm>(form).fields().size(), 1u);

    // The collector keeps what a form holds.
    stack.heap().addRoot(held(form));
    stack.heap().collect();
    EXPECT_TRUE(stack.vm.isLive(held(holder)));
}

// Only letters and digits pass unchanged and a space becomes "+". Every other byte, including
// -_.~*, becomes %xx in lowercase hex.
TEST_F(HttpObjects, UrlEncodingKeepsLettersAndDigitsOnly) {
    const struct {
        QByteArray in;
        QByteArray out;
    } cases[] = {
        {"AZaz09", "AZaz09"},
        {"a b", "a+b"},
        {"-_.~*", "%2d%5f%2e%7e%2a"},
        {"&=+%", "%26%3d%2b%25"},
        {QByteArray("\0\xff\n", 3), "%00%ff%0a"},
    };
    for (const auto& c : cases) EXPECT_EQ(formEncode(c.in), c.out) << c.in.toStdString();
    // Code units beyond 8 bits keep their low 8 bits.
    EXPECT_EQ(formEncode(OString::fromQString(QString::fromUtf8("\xc3\xa9\xe2\x82\xac"))), "%e9%ac");
}

TEST_F(HttpObjects, SameAndDifferentCompareTheObjects) {
    const TInt32 r = request("http://h/");
    const TInt32 alias = stack.variable({held(r)});
    const TInt32 other = request("http://h/");
    const TInt32 empty = stack.variable({0});
    const struct {
        TInt32 a, b, same;
    } cases[] = {{r, alias, 1}, {r, other, 0}, {r, empty, 0}, {empty, stack.variable({0}), 1}, {0, empty, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(call(kSame, {c.a, c.b}), c.same);
        EXPECT_EQ(call(kDifferent, {c.a, c.b}), 1 - c.same);
    }
}

TEST_F(HttpObjects, UnknownOpcodesAndWrongObjectsAreRefused) {
    // 0 is below the first opcode, 6 falls in a gap, and 61 and 200 lie past the last opcode (60).
    for (unsigned op : {0u, 6u, 61u, 200u}) {
        SCOPED_TRACE(op);
        EXPECT_RUNTIME_ERROR_MESSAGE(http->callDllNative(&stack.state(), op), ErrorHandling::Runtime,
                                     "RuntimeException: HTTPEngine: Unknown opcode: " + std::to_string(op));
    }
    // A header where a request is expected, and a null one.
    const TInt32 header = make(kCreateHeader, {str("a"), str("b")});
    stack.push(header);
    // A header where a request is expected raises a Runtime error, while a variable holding null
    // raises NullPointer instead. The stack is cleared after each because the failed call leaves
    // its argument on it.
    EXPECT_RUNTIME_ERROR(http->callDllNative(&stack.state(), kUrl), ErrorHandling::Runtime);
    stack.clear();
    stack.push(stack.variable({0}));
    EXPECT_RUNTIME_ERROR(http->callDllNative(&stack.state(), kUrl), ErrorHandling::NullPointer);
    stack.clear();
}

}  // namespace
