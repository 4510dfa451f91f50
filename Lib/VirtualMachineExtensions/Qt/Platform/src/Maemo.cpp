/*
 * Carries out the platform extension's opcodes for the virtual machine and runs spawned programs
 * through QProcess. Each spawn appends a record of the process and its observer and gives the
 * application the record's 1-based position as a handle. That handle is also stored as a property
 * on the process, so its signals can find their record. QProcess signals queue events, and
 * deliverEvents drains them in order through ObserverMethod only while the machine is idle,
 * retrying on a timer otherwise.
 */
#include "Maemo.h"

#include <signal.h>

#include <QDebug>
#include <QTimer>

#include "ErrorHandling.h"
#include "NativeArguments.h"
#include "ObserverMethod.h"
#include "PlatformLaunch.h"
#include "VirtualMachine.h"

namespace {

// The opcode numbers the application sends. Any other number, 2 included, reaches the
// unknown-opcode error.
enum Opcode : unsigned int { LeaveView = 1, Spawn = 3, ProcessId = 4, Signal = 5 };

// How long queued callbacks wait when the machine is busy.
constexpr int kRetryMs = 1;

// The text of a string value held in an array element, with the checks a
// string argument gets.
QString stringElement(VMHeap& heap, TInt32 cell) {
    if (cell == 0) throwNullPointer();
    HeapEntry* entry = heap.liveEntry(cell);
    if (entry->gcData != 0 || entry->gcCode != GC_CODE_POINTER_CELL || entry->size < 4)
        ErrorHandling::throwError(ErrorHandling::Runtime, "array element is not a string value");
    const TInt32 object = entry->words()[0];
    if (object == 0) throwNullPointer();
    return heap.object<OString>(object, GC_CODE_STRING)->toQString();
}

}  // namespace

Maemo::Maemo(VirtualMachine* vm) : mVm(vm) {}

// Running processes end with the extension; none of their signals may reach
// it while it is being destroyed. The heap is not touched: the machine may be
// gone already.
Maemo::~Maemo() {
    for (ProcessRecord& record : mRecords)
        if (record.process) record.process->disconnect(this);
}

// Released records hold a null process, so they stop counting here.
bool Maemo::hasPendingWork() const {
    if (!mEvents.empty()) return true;
    for (const ProcessRecord& record : mRecords)
        if (record.process) return true;
    return false;
}

// LeaveView runs the shell command, ignores its status and leaves the stack as it is. For a
// process that has ended, ProcessId gives 0, and Signal sends nothing but still returns the
// handle.
TInt32 Maemo::call(unsigned int opcode, VMState* state) {
    switch (opcode) {
        case LeaveView:
            PlatformLaunch::shell(QString::fromLatin1(kLeaveViewCommand));
            return state->stackTop;
        case Spawn:
            return spawn(state);
        case ProcessId: {
            NativeArguments args(state, 1);
            const ProcessRecord& record = recordOf(args[0]);
            return args.resultWord(record.process ? TInt32(record.process->processId()) : 0);
        }
        case Signal: {
            NativeArguments args(state, 2);
            const ProcessRecord& record = recordOf(args[0]);
            const qint64 pid = record.process ? record.process->processId() : 0;
            // A pid of 0 is skipped because kill with 0 would signal the whole process group.
            if (pid != 0) ::kill(pid_t(pid), args[1]);
            return args.resultWord(args[0]);
        }
        default:
            ErrorHandling::throwError(ErrorHandling::Runtime, "Maemo: Unknown opcode!");
    }
}

// The array is read before the observer is rooted, so a bad element throws with nothing rooted and
// nothing started.
TInt32 Maemo::spawn(VMState* state) {
    NativeArguments args(state, 3);
    const QString program = args.string().toQString();
    const OIntVector& array = args.object<OIntVector>(GC_CODE_NATIVE);
    const TInt32 observer = args.integer();
    if (!mVm) ErrorHandling::throwError(ErrorHandling::UnsupportedFeature, "Maemo: no virtual machine");

    qDebug("prog = '%s'", program.toLocal8Bit().constData());
    QStringList arguments;
    for (const auto& element : array.elements()) arguments << stringElement(args.heap(), element.values[0]);
    for (int i = 0; i < arguments.size(); ++i) qDebug("arg[%d]: '%s'", i, arguments[i].toLocal8Bit().constData());
    // The observer stays alive until its last callback; a null observer
    // gets none.
    if (observer != 0) args.heap().addRoot(observer);

    // Parented to this object, so it is deleted with the extension if it was not released earlier.
    auto* process = new QProcess(this);
    connect(process, &QProcess::started, this, &Maemo::processStarted);
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, &Maemo::processFinished);
    connect(process, &QProcess::errorOccurred, this, &Maemo::processFailed);
    mRecords.push_back(ProcessRecord{process, observer});
    // The handle is the new size, which is the record's index plus one. Records are never removed,
    // so handles stay valid.
    const TInt32 handle = TInt32(mRecords.size());
    process->setProperty("oprocess", handle);
    // The application cannot read or write the process's channels: its
    // output goes where the runtime's goes instead of piling up unread, and
    // its input is empty.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());

    qDebug("SUB: spawning now");
    process->start(program, arguments, QIODevice::ReadWrite);
    return args.resultWord(handle);
}

// Throws for 0, for negatives and for handles past the table, so every index it returns is in
// range.
Maemo::ProcessRecord& Maemo::recordOf(TInt32 handle) {
    if (handle < 1 || handle > TInt32(mRecords.size()))
        ErrorHandling::throwError(ErrorHandling::InvalidArgument,
                                  OString("Maemo: invalid process handle: ") + OString::fromInt(handle));
    return mRecords[size_t(handle - 1)];
}

// Reads back the property set at spawn. An object without it gives 0, which the callers ignore.
TInt32 Maemo::handleOf(QObject* process) const {
    return process ? process->property("oprocess").toInt() : 0;
}

// Only detaches and schedules deletion. The record stays, so the handle still names it and
// ProcessId and Signal see a null process. A second call does nothing.
void Maemo::release(TInt32 handle) {
    ProcessRecord& record = mRecords[size_t(handle - 1)];
    if (!record.process) return;
    record.process->disconnect(this);
    record.process->deleteLater();
    record.process = nullptr;
}

void Maemo::processStarted() {
    qDebug("SUB: processStarted()");
    const TInt32 handle = handleOf(sender());
    if (handle < 1) return;
    mEvents.push_back(Event{handle, false, 0});
    deliverEvents();
}

// Releases before queueing, so afterwards hasPendingWork counts only the queued event. The
// observer is unrooted when that event is delivered.
void Maemo::processFinished(int exitCode, QProcess::ExitStatus) {
    const TInt32 handle = handleOf(sender());
    if (handle < 1) return;
    release(handle);
    mEvents.push_back(Event{handle, true, exitCode});
    deliverEvents();
}

// A program that cannot be started gets no callback; its record lets go of
// the process and the observer.
void Maemo::processFailed(QProcess::ProcessError error) {
    // Only a failed start is handled here; this slot ignores every other error.
    if (error != QProcess::FailedToStart) return;
    const TInt32 handle = handleOf(sender());
    if (handle < 1) return;
    const TInt32 observer = mRecords[size_t(handle - 1)].observer;
    release(handle);
    if (observer != 0) mVm->heap().removeRoot(observer);
}

// Stops at the first busy check and arms a single timer; mRetryScheduled keeps repeated calls from
// stacking timers. Each event is popped before delivery, so a nested call cannot deliver it twice.
void Maemo::deliverEvents() {
    while (!mEvents.empty()) {
        if (mVm->currentHandle() != -1) {
            if (!mRetryScheduled) {
                mRetryScheduled = true;
                QTimer::singleShot(kRetryMs, this, [this] {
                    mRetryScheduled = false;
                    deliverEvents();
                });
            }
            return;
        }
        const Event event = mEvents.front();
        mEvents.pop_front();
        deliver(event);
    }
}

// The started callback passes the handle alone; the finished callback passes the handle and the
// exit code. A missing finished method still leads to unrooting, since no later callback can come.
// A null observer gets no call, because invoke refuses it.
void Maemo::deliver(const Event& event) {
    const TInt32 observer = mRecords[size_t(event.handle - 1)].observer;
    if (!event.finished) {
        ObserverMethod method(*mVm, kStartedSignature);
        if (!method.exists()) {
            qDebug("Maemo::processStarted(): Failed to find callback method '%s)'", kStartedSignature);
            return;
        }
        qDebug("SUB: calling .started process");
        method.invoke(observer, {{event.handle, ObserverMethod::kValue}});
        return;
    }
    ObserverMethod method(*mVm, kFinishedSignature);
    if (method.exists())
        method.invoke(observer, {{event.handle, ObserverMethod::kValue}, {event.exitCode, ObserverMethod::kValue}});
    else
        qDebug("Maemo::processFinished(): Failed to find callback method '%s'", kFinishedSignature);
    if (observer != 0) mVm->heap().removeRoot(observer);
}
