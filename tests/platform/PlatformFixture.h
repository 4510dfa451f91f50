#pragma once
// The platform extensions as the headless runner has them: the runner's
// services with their extension registry, a client machine, and an event
// loop that runs while the extensions expect events.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <memory>
#include <sstream>

#include "Assembler.h"
#include "ClientVM.h"
#include "ErrorAssertions.h"
#include "FileFixture.h"
#include "ImageModel.h"
#include "NativeArguments.h"
#include "PlatformLaunch.h"
#include "Services/HeadlessServices.h"
#include "Startup/StartupSteps.h"

inline QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "test_platform";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

class PlatformFixture : public FileFixture {
protected:
    enum Extension : TInt32 { kVideoPlayer = 24, kBrowser = 25, kPlatform = 37 };

    void SetUp() override {
        application();
        FileFixture::SetUp();
        ASSERT_TRUE(QDir().mkpath(qpath("app")));
        services = std::make_unique<HeadlessServices>(path("app"), log);
        vm = std::make_unique<ClientVM>(*services);
        services->extensions().setVirtualMachine(vm.get());
    }
    void TearDown() override {
        PlatformLaunch::setExecute(nullptr);
        PlatformLaunch::setShell(nullptr);
        vm.reset();
        services.reset();
        FileFixture::TearDown();
    }

    // Assembles the application text as the directory's index.mcb and loads it.
    void loadApplication(const std::string& text) {
        const std::vector<uint8_t> image = McbImage::writeImage(McbImage::assemble(text));
        writeFile("app/index.mcb", QByteArray(reinterpret_cast<const char*>(image.data()), int(image.size())));
        ASSERT_TRUE(StartupSteps::loadApplicationImage(*services, *vm, std::cerr));
    }

    // Runs the event loop while the extensions expect events, for at most `ms`.
    // Returns whether they ran out of work in time.
    bool runWhilePending(int ms) {
        QElapsedTimer clock;
        clock.start();
        while (services->extensions().hasPendingWork()) {
            if (clock.elapsed() > ms) return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
        QCoreApplication::processEvents();  // deferred deletions
        return true;
    }

    // Calls an extension with the arguments pushed on an empty stack; returns
    // what is left on the stack.
    std::vector<TInt32> call(TInt32 extension, TInt32 opcode, std::initializer_list<TInt32> arguments) {
        VMState& s = vm->state();
        s.stackTop = -1;
        for (TInt32 a : arguments) s.stack[++s.stackTop] = a;
        services->callExtension(&s, extension, opcode);
        return std::vector<TInt32>(s.stack, s.stack + s.stackTop + 1);
    }
    // The one word a call leaves.
    TInt32 callForWord(TInt32 extension, TInt32 opcode, std::initializer_list<TInt32> arguments) {
        const std::vector<TInt32> left = call(extension, opcode, arguments);
        EXPECT_EQ(left.size(), 1u);
        return left.empty() ? 0 : left.back();
    }

    VMHeap& heap() { return vm->heap(); }
    TInt32 newString(const QString& text) { return heap().allocateString(OString::fromQString(text)).cell; }
    TInt32 newCell(TInt32 word) {
        const TInt32 cell = heap().allocateWords(1, GC_CODE_POINTER_CELL);
        HeapEntry::ofReference(cell)->words()[0] = word;
        return cell;
    }
    // An array argument: a cell holding a new array of new strings.
    TInt32 stringArray(const QStringList& texts) {
        Vec<TInt32> cells;
        for (const QString& t : texts) cells.append(newString(t));
        return newCell(NativeArrays::newObjectArray(heap(), cells));
    }

    // The log lines written so far, without their "LOG: " prefix.
    QStringList logLines() const {
        QStringList lines;
        for (const QString& line : QString::fromStdString(log.str()).split('\n', Qt::SkipEmptyParts))
            lines << (line.startsWith(QLatin1String("LOG: ")) ? line.mid(5) : line);
        return lines;
    }

    std::ostringstream log;
    std::unique_ptr<HeadlessServices> services;
    std::unique_ptr<ClientVM> vm;
};
