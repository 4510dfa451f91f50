#pragma once
// A client machine over headless services in a temporary application
// directory. Programs report through the Debug group's log, whose lines the
// fixture collects from the services' error stream.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ClientVM.h"
#include "InterpreterTestSupport.h"
#include "ServicesFixture.h"
#include "Startup/StartupSteps.h"

// An error method that logs the code and the message it receives and then
// ends the invocation: it turns its own return address into the one that
// stops the run.
inline std::string loggingErrorMethod(const char* exportName = "vminternalthrow<int>,<*string>") {
    return std::string("export \"") + exportName + R"(" vmthrow vmthrow
method vmthrow params 2
vmthrow:
  PUSH_SLOT8 -3
  INT_TO_STRING
  NATIVE Debug 1
  PUSH_SLOT8 -2
  NATIVE Debug 1
  PUSH_SLOTADDR8 -1
  PUSH_I32 -1
  STORE_W
  RETURN 0 3
)";
}

class ClientVMFixture : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        vm = std::make_unique<ClientVM>(*headless);
    }
    void TearDown() override {
        vm.reset();
        ServicesFixture::TearDown();
    }

    // Writes an image assembled from `text` into the application directory.
    void writeImage(const QString& name, const std::string& text) {
        const std::vector<uint8_t> bytes = assembleText(text);
        writeFile("app/" + name, QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())));
    }

    // Writes the application's index.mcb and loads it as the host does.
    void loadApplication(const std::string& text) {
        writeImage("index.mcb", text);
        std::ostringstream startupErrors;
        ASSERT_TRUE(StartupSteps::loadApplicationImage(*headless, *vm, startupErrors)) << startupErrors.str();
    }

    // "main" running `body` (which leaves the stack as it found it), with the
    // logging error method.
    void loadMain(const std::string& body, const std::string& declarations = "") {
        loadApplication("export \"main\" main main\nmethod main\n" + declarations + "\n" + loggingErrorMethod() +
                        "main:\n" + body + "\n  RETURN 0 1\n");
    }

    // The log lines written since the last call, without their "LOG: " prefix.
    std::vector<std::string> takeLog() {
        std::vector<std::string> lines;
        std::istringstream in(errorOutput.str());
        std::string line;
        while (std::getline(in, line)) {
            EXPECT_EQ(line.rfind("LOG: ", 0), 0u) << line;
            lines.push_back(line.substr(5));
        }
        errorOutput.str("");
        return lines;
    }

    // The log of running "main" with `body`.
    std::vector<std::string> logOfMain(const std::string& body, const std::string& declarations = "") {
        loadMain(body, declarations);
        vm->runMain();
        return takeLog();
    }

    bool isLive(TInt32 reference) {
        const HeapEntry* entry = vm->heap().belongsToPools(TInt32(VmWord(reference) - HeapEntry::kHeaderBytes));
        return reference && entry && entry->reference() == reference && entry->gcCode != GC_CODE_FREE &&
               entry->gcCode != GC_CODE_TERMINATOR;
    }

    // Word i of a heap entry.
    static TInt32 word(TInt32 reference, TInt32 i) { return HeapEntry::ofReference(reference)->words()[i]; }

    std::unique_ptr<ClientVM> vm;
};
