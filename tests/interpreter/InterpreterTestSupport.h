#pragma once
// Shared pieces of the interpreter tests: a machine whose Debug natives let
// programs report to the test, and images assembled at build time or, for
// tables of small cases, from text at run time.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Assembler.h"
#include "ErrorAssertions.h"
#include "HeapEntry.h"
#include "NativeDispatch.h"
#include "VirtualMachine.h"

// Test natives in the Debug group. Every other group goes to the standard
// dispatcher.
enum TestNative : TInt32 {
    kReport = 1,        // pops an int and records it
    kCollect = 2,       // full collection
    kReportString = 3,  // pops a string (its pointer cell) and records its text
    kReportDepth = 4,   // records the depth of the method stack
    kThrowCode = 5,     // pops a code and throws it (0: an error without a code)
    kInvokeMain = 6,    // invokes "main" from inside the running invocation
    kReportLive = 7,    // pops a reference and records 1 when it is a live heap entry, else 0
};

class TestMachine : public VirtualMachine {
public:
    std::vector<TInt32> reported;
    std::vector<std::string> strings;
    std::vector<TInt32> depths;
    TInt32 image = -1;

    // Loads an image and finds the error methods, as the client machine does.
    void loadImage(const std::vector<uint8_t>& bytes) {
        image = load(CAppsString("test.mcb"), bytes.data(), TInt32(bytes.size()));
        TInt32 internalThrow = getMethodHandle(CAppsString("vminternalthrow<int>,<string>"), image);
        if (internalThrow < 0) internalThrow = getMethodHandle(CAppsString("vminternalthrow(<int>,<string>)"), image);
        setErrorHandlers(internalThrow, getMethodHandle(CAppsString("vmprintthrowable<throwable>"), image),
                         getMethodHandle(CAppsString("vmprintthrowableandexit<throwable>"), image));
    }

    TInt32 handle(const char* signature) { return getMethodHandle(CAppsString(signature), image); }

    TInt32 invoke(const char* signature, bool collect = false) {
        const TInt32 h = handle(signature);
        EXPECT_GE(h, 0) << signature;
        return invokeMethod(h, Vec<int>(), Vec<int>(), 0, collect);
    }

    bool isLive(TInt32 reference) {
        const HeapEntry* entry = heap().belongsToPools(TInt32(VmWord(reference) - HeapEntry::kHeaderBytes));
        return reference && entry && entry->reference() == reference && entry->gcCode != 0 &&
               entry->gcCode != GC_CODE_TERMINATOR;
    }

    void nativeCall(TInt32 group, TInt32 index) override {
        VMState& s = state();
        if (group != TInt32(NativeGroup::Debug)) {
            NativeDispatcher::call(&s, group, index);
            return;
        }
        switch (index) {
            case kReport:
                reported.push_back(s.stack[s.stackTop--]);
                return;
            case kCollect:
                collectGarbage();
                return;
            case kReportString: {
                const TInt32 cell = s.stack[s.stackTop--];
                const TInt32 object = HeapEntry::ofReference(cell)->words()[0];
                strings.push_back(heap().object<OString>(object, GC_CODE_STRING)->toUtf8String());
                return;
            }
            case kReportDepth:
                depths.push_back(calls().size());
                return;
            case kThrowCode: {
                const TInt32 code = s.stack[s.stackTop--];
                if (code == 0) {
                    ErrorHandling::clear();
                    throw ErrorHandlingException();
                }
                ErrorHandling::throwError(code, "from a native");
            }
            case kInvokeMain:
                invoke("main");
                return;
            case kReportLive:
                reported.push_back(isLive(s.stack[s.stackTop--]) ? 1 : 0);
                return;
            default:
                NativeDispatcher::call(&s, group, index);
        }
    }
    void extensionNativeCall(TInt32, TInt32) override {
        ErrorHandling::throwError(ErrorHandling::VM, "DLL not supported");
    }
};

// An image assembled from tests/interpreter/images at build time.
inline std::vector<uint8_t> imageFile(const std::string& name) {
    std::ifstream in(std::string(MCB_TEST_BINARY_DIR) + "/images/" + name + ".mcb", std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<uint8_t> assembleText(const std::string& text) {
    return McbImage::writeImage(McbImage::assemble(text));
}

// An image whose "main" runs `body` and returns; `declarations` may add
// classes, methods, strings and exports.
inline std::vector<uint8_t> mainImage(const std::string& body, const std::string& declarations = "") {
    return assembleText("export \"main\" main main\nmethod main\n" + declarations + "\nmain:\n" + body +
                        "\n  RETURN 0 1\n");
}

// An error method that reports the code and the message it receives, then
// ends the invocation with a code-11 error.
inline const char* const kReportingErrorMethod = R"(
export "vminternalthrow<int>,<*string>" vmthrow vmthrow
method vmthrow params 2
vmthrow:
  PUSH_SLOT8 -3
  NATIVE Debug 1
  PUSH_SLOT8 -2
  NATIVE Debug 3
  PUSH_I32 11
  NATIVE Debug 5
)";

// Runs `body` as "main" in a fresh machine and returns what it reported.
inline std::vector<TInt32> runMain(const std::string& body, const std::string& declarations = "") {
    TestMachine vm;
    vm.loadImage(mainImage(body, declarations));
    vm.invoke("main");
    return vm.reported;
}
