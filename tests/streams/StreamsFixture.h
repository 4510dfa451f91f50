#pragma once
// A real machine whose operand stack the stream and file natives run on, with
// headless services over an application directory "app" in a temporary
// directory. Arguments are pushed as bytecode pushes them; a call runs one
// native through the dispatcher with the services in its context.
#include <initializer_list>
#include <string>
#include <vector>

#include "InterpreterTestSupport.h"
#include "NativeArguments.h"
#include "NativeContext.h"
#include "OVector.h"
#include "ServicesFixture.h"
#include "StreamHolder.h"

class StreamsFixture : public ServicesFixture {
protected:
    TestMachine vm;

    VMState& state() { return vm.state(); }
    VMHeap& heap() { return vm.heap(); }

    // Runs group/index over `arguments`; returns the slots left above the
    // stack top the call started from.
    std::vector<TInt32> call(NativeGroup group, TInt32 index, std::initializer_list<TInt32> arguments) {
        return call(group, index, std::vector<TInt32>(arguments));
    }
    std::vector<TInt32> call(NativeGroup group, TInt32 index, const std::vector<TInt32>& arguments) {
        state().stackTop = -1;
        for (TInt32 a : arguments) state().stack[++state().stackTop] = a;
        NativeContext context;
        context.state = &state();
        context.services = services;
        NativeDispatcher::call(context, TInt32(group), index);
        std::vector<TInt32> left(state().stack, state().stack + state().stackTop + 1);
        // Nothing stays on the stack for the collector to find.
        for (TInt32 i = 0; i < TInt32(arguments.size()) + 2; ++i) state().stack[i] = 0;
        state().stackTop = -1;
        return left;
    }
    // A call that leaves one word.
    TInt32 word(NativeGroup group, TInt32 index, std::initializer_list<TInt32> arguments) {
        const std::vector<TInt32> left = call(group, index, arguments);
        EXPECT_EQ(left.size(), 1u);
        return left.empty() ? 0 : left[0];
    }

    // A pointer cell holding `word`: a target, a holder variable or an array variable.
    TInt32 cell(TInt32 word = 0) {
        const TInt32 c = heap().allocateWords(1, GC_CODE_POINTER_CELL);
        HeapEntry::ofReference(c)->words()[0] = word;
        return c;
    }
    static TInt32 held(TInt32 c) { return HeapEntry::ofReference(c)->words()[0]; }
    TInt32 string(const std::string& utf8) { return heap().allocateString(OString(utf8.c_str())).cell; }
    // A variable holding a new byte array.
    TInt32 bytes(const std::string& contents) {
        return cell(NativeArrays::newByteArray(heap(), reinterpret_cast<const TUint8*>(contents.data()),
                                               TInt32(contents.size())));
    }

    // The contents of the arrays that natives hand out (their references).
    std::string byteText(TInt32 array) {
        const OByteVector& v = *heap().object<OByteVector>(array, GC_CODE_NATIVE);
        std::string text;
        for (const auto& e : v.elements()) text.push_back(char(e.values[0]));
        return text;
    }
    std::vector<std::string> stringList(TInt32 array) {
        const OIntVector& v = *heap().object<OIntVector>(array, GC_CODE_NATIVE);
        std::vector<std::string> list;
        for (const auto& e : v.elements())
            list.push_back(heap().object<OString>(held(e.values[0]), GC_CODE_STRING)->toUtf8String());
        return list;
    }

    // Holder variables made by the open natives.
    TInt32 openWriter(const std::string& path, TInt32 append = 0) {
        const TInt32 target = cell();
        call(NativeGroup::FileWriter, 1, {target, string(path), append});
        return target;
    }
    TInt32 openReader(const std::string& path) {
        const TInt32 target = cell();
        call(NativeGroup::FileReader, 1, {target, string(path)});
        return target;
    }
    void write(TInt32 h, const std::string& contents) { call(NativeGroup::OutputStream, 3, {h, bytes(contents)}); }
    std::string read(TInt32 h, TInt32 n) { return byteText(word(NativeGroup::InputStream, 3, {h, n})); }
    void close(TInt32 h, NativeGroup group) { call(group, 1, {h}); }
};
