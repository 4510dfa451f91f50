// The extension registry: compiled-in extensions made once, modules loaded
// from the application directory, and the refusals with their messages.
#include <gtest/gtest.h>

#include <QStringList>
#include <sstream>

#include "DLLServices.h"
#include "ErrorAssertions.h"
#include "ExtensionRegistry.h"
#include "McbexecRun.h"
#include "NativeStack.h"
#include "Services/HeadlessServices.h"

namespace {

// Collects the debug messages written while it lives.
class DebugMessages {
public:
    DebugMessages() {
        sLines = &mLines;
        mPrevious = qInstallMessageHandler(&DebugMessages::collect);
    }
    ~DebugMessages() {
        qInstallMessageHandler(mPrevious);
        sLines = nullptr;
    }
    const QStringList& lines() const { return mLines; }

private:
    static void collect(QtMsgType, const QMessageLogContext&, const QString& text) {
        if (sLines) sLines->append(text);
    }
    static inline QStringList* sLines = nullptr;
    QStringList mLines;
    QtMessageHandler mPrevious;
};

class Registry : public ::testing::Test {
protected:
    // A registry whose application directory is `directory`.
    void open(const char* directory) {
        services = std::make_unique<HeadlessServices>(CAppsString(directory), log);
        registry = std::make_unique<ExtensionRegistry>(*services, &stack.vm);
    }
    void call(TInt32 number, TInt32 opcode) { registry->callExtension(&stack.state(), number, opcode); }

    NativeStack stack;
    std::ostringstream log;
    std::unique_ptr<HeadlessServices> services;
    std::unique_ptr<ExtensionRegistry> registry;
};

TEST_F(Registry, ACompiledInExtensionIsMadeAtItsFirstCallAndKept) {
    open(MCB_MODULE_DIR);
    for (TInt32 number : {19, 23}) {  // HTTP, XML
        SCOPED_TRACE(number);
        EXPECT_EQ(registry->builtIn(number), nullptr);
        EXPECT_RUNTIME_ERROR(call(number, 6), ErrorHandling::Runtime);  // an opcode neither has
        DLLInterface* extension = registry->builtIn(number);
        ASSERT_NE(extension, nullptr);
        EXPECT_RUNTIME_ERROR(call(number, 6), ErrorHandling::Runtime);
        EXPECT_EQ(registry->builtIn(number), extension);
    }
}

// A compiled-in number reaches its extension even where a module directory
// is searched: no load is tried (an opcode the extension lacks fails in it).
TEST_F(Registry, ACompiledInNumberIsNeverLookedForAsAModule) {
    open(MCB_MODULE_DIR);
    DebugMessages debug;
    EXPECT_THROW(call(24, 99), ErrorHandlingException);
    EXPECT_TRUE(debug.lines().isEmpty());
    EXPECT_NE(registry->builtIn(24), nullptr);
}

TEST_F(Registry, AFailedLoadIsReportedAndTriedAgainAtTheNextCall) {
    open(MCB_MODULE_DIR);
    const struct {
        TInt32 number;
        const char* message;  // the start of the debug message
    } cases[] = {
        {21, "dlopen() failed: " MCB_MODULE_DIR "/21.so: cannot open shared object file"},
        {22, "Failed to resolve createExtension(): "},
        {26, "createExtension() returned null: " MCB_MODULE_DIR "/26.so"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        DebugMessages debug;
        for (int attempt = 0; attempt < 2; ++attempt) {
            const TInt32 top = stack.state().stackTop;
            EXPECT_RUNTIME_ERROR_MESSAGE(call(c.number, 1), ErrorHandling::VM, "VMException: DLL not supported");
            EXPECT_EQ(stack.state().stackTop, top);
        }
        ASSERT_EQ(debug.lines().size(), 2);
        EXPECT_TRUE(debug.lines()[0].startsWith(QString::fromUtf8(c.message))) << debug.lines()[0].toStdString();
        EXPECT_EQ(debug.lines()[1], debug.lines()[0]);
        EXPECT_EQ(registry->loaded(c.number), nullptr);
    }
}

TEST_F(Registry, AModuleIsLoadedOnceAndServesEveryCallWithItsNumber) {
    open(MCB_SAMPLE_APP_DIR);
    DebugMessages debug;
    stack.push(3).push(4);
    call(21, 1);
    EXPECT_EQ(stack.slots(), (Slots{25}));
    VANTEL::Extension* sample = registry->loaded(21);
    ASSERT_NE(sample, nullptr);
    call(21, 2);  // the number of sums computed so far, kept by the same instance
    EXPECT_EQ(stack.slots(), (Slots{25, 1}));
    EXPECT_EQ(registry->loaded(21), sample);
    EXPECT_EQ(log.str(), "LOG: sample: 3, 4 -> 25\n");
    // The module's own errors reach the caller as they are.
    EXPECT_RUNTIME_ERROR_MESSAGE(call(21, 9), ErrorHandling::VM, "VMException: Sample: unknown opcode");
    stack.state().stackTop = 0;  // one slot for a call that takes two
    EXPECT_RUNTIME_ERROR_MESSAGE(call(21, 1), ErrorHandling::Runtime, "RuntimeException: operand stack underflow");
    EXPECT_EQ(stack.state().stackTop, 0);
    EXPECT_TRUE(debug.lines().isEmpty());
}

TEST(DLLServices, ApplicationPathsAreJoinedWithSingleSeparators) {
    std::ostringstream log;
    HeadlessServices services(CAppsString("/apps/demo"), log);
    DLLServicesImpl dll(services);
    const struct {
        const char* path;
        const char* resolved;
    } cases[] = {
        {"clip.mp4", "/apps/demo/clip.mp4"},
        {"media//clip.mp4", "/apps/demo/media/clip.mp4"},
        {"media\\clip.mp4", "/apps/demo/media/clip.mp4"},
        {"a///b\\\\c", "/apps/demo/a/b/c"},
    };
    for (const auto& c : cases) EXPECT_EQ(dll.resolveApplicationPath(OString(c.path)).toUtf8String(), c.resolved);
    EXPECT_FALSE(dll.reservedService());
}

// The sample module through an assembled application in the headless runner.
TEST(HeadlessRunner, RunsAnApplicationThatCallsAModule) {
    const McbexecOutcome r = runMcbexec({MCB_SAMPLE_APP_DIR});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, QByteArray("LOG: Calling extension 21\nLOG: sample: 3, 4 -> 25\nLOG: 25\nLOG: 1\n"));
}

}  // namespace
