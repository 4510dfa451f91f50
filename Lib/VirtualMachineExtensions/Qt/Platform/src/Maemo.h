#pragma once
// Maemo: extension 37, the platform extension. It asks the desktop to leave
// the application's view (opcode 1), spawns processes (3) and reports their
// start and end to an observer object of the application, and gives a
// process's id (4) and sends it signals (5).
//
// The application holds a process as an opaque handle: the position of its
// record in the extension's table, counted from 1, so that 0 never names
// one. Records are kept for the life of the extension; a handle that names
// no record is refused with code 6. The observer is a heap root from the
// spawn until the finished callback (or a failed start), so it cannot be
// collected while a callback may still come. Callbacks are made in the order
// of the events, and only while the machine runs no other invocation.
#include <QObject>
#include <QProcess>
#include <deque>
#include <vector>

#include "DLLInterface.h"

class Maemo final : public QObject, public DLLInterface {
    Q_OBJECT
public:
    static constexpr const char* kStartedSignature = "<processobserver>.started process<process>";
    static constexpr const char* kFinishedSignature = "<processobserver>.finished process<process>with exit code<int>";
    static constexpr const char* kLeaveViewCommand =
        "dbus-send --type=signal /riruru com.nokia.hildon_desktop.exit_app_view";

    explicit Maemo(VirtualMachine* vm);
    ~Maemo() override;

    // Performs the opcode; returns the new stack top. Unknown opcodes throw
    // code 11 "Maemo: Unknown opcode!".
    TInt32 call(unsigned int opcode, VMState* state);
    void callDllNative(VMState* state, unsigned int opcode) override { call(opcode, state); }

    // Whether a spawned process is still running or a callback is still to
    // be made: the host keeps its event loop running for them.
    bool hasPendingWork() const override;

public Q_SLOTS:
    void processStarted();
    void processFinished(int exitCode, QProcess::ExitStatus exitStatus);

private:
    struct ProcessRecord {
        QProcess* process;  // null once it has ended
        TInt32 observer;
    };
    struct Event {
        TInt32 handle;
        bool finished;
        TInt32 exitCode;
    };

    TInt32 spawn(VMState* state);
    ProcessRecord& recordOf(TInt32 handle);
    TInt32 handleOf(QObject* process) const;
    // The record's process is released and its observer no longer rooted.
    void release(TInt32 handle);
    void processFailed(QProcess::ProcessError error);
    // Makes the queued callbacks that the machine can take now.
    void deliverEvents();
    void deliver(const Event& event);

    VirtualMachine* mVm;
    std::vector<ProcessRecord> mRecords;
    std::deque<Event> mEvents;
    bool mRetryScheduled = false;
};
