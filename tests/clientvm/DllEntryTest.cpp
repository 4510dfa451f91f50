// "dll entry" (System 99): a further image loaded from the application
// directory and its entry method called in place of the native instruction.
#include "ClientVMFixture.h"

namespace {

using Lines = std::vector<std::string>;

// The library: its entry logs and returns 42 in the slot of the type text.
const char kLibrary[] = R"(
image "library"
export "(<mylib>)dll entry" entry entry
method entry results 1
string hello "library entry"
entry:
  PUSH_STRING hello
  NATIVE Debug 1
  PUSH_SLOTADDR8 -2
  PUSH_I32 42
  STORE_W
  RETURN 0 1
)";

const char kCallEntry[] =
    "  PUSH_STRING type\n  PUSH_STRING file\n  NATIVE System 99\n  INT_TO_STRING\n  NATIVE Debug 1\n";

class DllEntry : public ClientVMFixture {
protected:
    void SetUp() override {
        ClientVMFixture::SetUp();
        writeImage("lib.mcb", kLibrary);
    }

    // Runs "main" calling "dll entry" `calls` times with the type text and the
    // file name, logging its result each time.
    Lines runEntry(const std::string& type, const std::string& file, TInt32 calls = 1) {
        std::string body;
        for (TInt32 i = 0; i < calls; ++i) body += kCallEntry;
        return logOfMain(body, "string type \"" + type + "\"\nstring file \"" + file + "\"\n");
    }
};

TEST_F(DllEntry, CallsTheEntryInPlaceAndLoadsTheImageOnlyOnce) {
    EXPECT_EQ(runEntry("<mylib>", "lib.mcb", 2), (Lines{"library entry", "42", "library entry", "42"}));
    EXPECT_EQ(vm->images().size(), 2);
}

TEST_F(DllEntry, ErrorsNameTheFileOrTheSignature) {
    writeFile("app/empty.mcb", "");
    const struct {
        const char* type;
        const char* file;
        Lines log;
    } cases[] = {
        {"<mylib>", "missing.mcb", {"7", "IOException: Could not open file: missing.mcb"}},
        // The file exists, but the path leaves the application directory.
        {"<mylib>", "../app/lib.mcb", {"7", "IOException: Could not open file: ../app/lib.mcb"}},
        {"<mylib>", "", {"7", "IOException: Could not open file: "}},
        {"<mylib>", "empty.mcb", {"7", "IOException: Could not read file: empty.mcb"}},
        {"<other>", "lib.mcb", {"15", "DLLOpeningException: method not found: (<other>)dll entry"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        vm = std::make_unique<ClientVM>(*headless);
        EXPECT_EQ(runEntry(c.type, c.file), c.log);
    }
}

TEST_F(DllEntry, AMalformedLibraryFailsLikeAnyImage) {
    writeFile("app/bad.mcb", "not an image at all");
    // A Runtime error is not the application's to catch: it ends the invocation.
    loadMain("  PUSH_STRING type\n  PUSH_STRING file\n  NATIVE System 99\n  ADJUST8 -1",
             "string type \"<mylib>\"\nstring file \"bad.mcb\"\n");
    EXPECT_RUNTIME_ERROR_MESSAGE(vm->runMain(), ErrorHandling::Runtime, "RuntimeException: OPEN BYTECODE EXCEPTION");
    EXPECT_EQ(vm->images().size(), 1);
    EXPECT_TRUE(vm->isIdle());
}

}  // namespace
