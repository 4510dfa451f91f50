#pragma once
// Calling the XML extension on the operand stack of a real machine, as
// bytecode would: parsers live in target variables, nodes are handles, texts
// are string values and lists are object arrays.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "FileFixture.h"
#include "NativeStack.h"
#include "Services/HeadlessServices.h"
#include "XMLDll.h"

enum XmlOp : unsigned {
    kParseFile = 1,
    kParse = 2,
    kDocument = 3,
    kCreateNode = 4,
    kName = 5,
    kValue = 7,
    kSetValue = 8,
    kType = 9,
    kAttribute = 10,
    kAttributes = 14,
    kChildren = 15,
    kParent = 16,
    kUri = 17,
    kPrefix = 19,
    kInsert = 21,
    kRemoveChild = 22,
    kNext = 24,
    kPrevious = 25,
    kParseBytes = 26,
    kParseText = 27,
};

class XmlFixture : public FileFixture {
protected:
    void SetUp() override {
        FileFixture::SetUp();
        ASSERT_TRUE(QDir().mkpath(qpath("app")));
        services = std::make_unique<HeadlessServices>(path("app"), log);
        xml = std::make_unique<XMLDll>(&stack.vm, services.get());
    }

    // Calls an opcode that leaves a result and takes the result off the stack.
    TInt32 call(unsigned op, const Slots& arguments) {
        const TInt32 base = stack.state().stackTop;
        stack.push(arguments);
        xml->callDllNative(&stack.state(), op);
        EXPECT_EQ(stack.state().stackTop, base + 1) << "opcode " << op;
        return stack.state().stack[stack.state().stackTop--];
    }
    // Calls an opcode without a result.
    void run(unsigned op, const Slots& arguments) {
        const TInt32 base = stack.state().stackTop;
        stack.push(arguments);
        xml->callDllNative(&stack.state(), op);
        EXPECT_EQ(stack.state().stackTop, base) << "opcode " << op;
    }

    // A new parser (in a new target variable) for a source made by `op`.
    TInt32 parser(unsigned op, TInt32 source) {
        const TInt32 target = stack.variable({0});
        run(op, {target, source});
        return target;
    }
    TInt32 textParser(const char* text) { return parser(kParseText, stack.newString(text)); }
    TInt32 bytesParser(const QByteArray& bytes) {
        const TInt32 array = NativeArrays::newByteArray(stack.heap(), reinterpret_cast<const TUint8*>(bytes.data()),
                                                        bytes.size());
        return parser(kParseBytes, stack.variable({array}));
    }
    // The document node of a parsed text.
    TInt32 parsed(const char* text) {
        const TInt32 p = textParser(text);
        EXPECT_EQ(call(kParse, {p}), 1);
        return call(kDocument, {p});
    }

    std::string text(unsigned op, TInt32 node) { return stack.text(call(op, {node})); }
    // The handles of an object array result.
    std::vector<TInt32> list(unsigned op, TInt32 node) {
        const TInt32 array = call(op, {node});
        const OIntVector& v = *stack.heap().object<OIntVector>(array, GC_CODE_NATIVE);
        std::vector<TInt32> handles;
        for (TInt32 i = 0; i < v.count(); ++i) handles.push_back(v.elements()[i].values[0]);
        return handles;
    }
    TInt32 create(TInt32 p, TInt32 type, const char* name, const char* value = "", const char* uri = "",
                  const char* prefix = "") {
        return call(kCreateNode, {p, stack.newString(name), stack.newString(value), type, stack.newString(uri),
                                  stack.newString(prefix)});
    }

    // One line per node, indented by depth: type, name, {namespace URI},
    // prefix: and ="value"; attributes as @ lines below their element, sorted
    // (the attribute map has no fixed order).
    std::string walk(TInt32 node, int depth = 0) {
        std::string line = std::string(size_t(depth) * 2, ' ') + describe(node);
        std::vector<std::string> attributes;
        for (TInt32 a : list(kAttributes, node)) attributes.push_back(describe(a));
        std::sort(attributes.begin(), attributes.end());
        for (const std::string& a : attributes) line += std::string(size_t(depth) * 2 + 2, ' ') + "@" + a;
        for (TInt32 c : list(kChildren, node)) line += walk(c, depth + 1);
        return line;
    }
    std::string describe(TInt32 node) {
        std::string d = std::to_string(call(kType, {node})) + " " + text(kName, node);
        const std::string uri = text(kUri, node), prefix = text(kPrefix, node), value = text(kValue, node);
        if (!uri.empty()) d += " {" + uri + "}";
        if (!prefix.empty()) d += " " + prefix + ":";
        if (!value.empty()) d += " =\"" + value + "\"";
        return d + "\n";
    }

    NativeStack stack;
    std::ostringstream log;
    std::unique_ptr<HeadlessServices> services;
    std::unique_ptr<XMLDll> xml;
};
