/*
 * Looks up an application method once by its signature and calls it on an observer, which always
 * goes first as a reference-level argument. Errors the machine throws during the call are caught
 * and sent to a failure report. The report goes through a replaceable handler held in a
 * function-local static.
 */
#include "ObserverMethod.h"

#include <QCoreApplication>
#include <QDebug>

#include "ClientVM.h"
#include "ErrorHandling.h"

namespace {

ObserverMethod::FailureHandler& failureHandler() {
    static ObserverMethod::FailureHandler handler;
    return handler;
}

void reportFailure(const OString& message) {
    if (failureHandler()) {
        failureHandler()(message);
        return;
    }
    qWarning("FATAL: %s", message.toUtf8String().c_str());
    QCoreApplication::exit(1);
}

// Virtual exports are found whatever the image; the application's image
// serves a direct export of that name.
TInt32 imageOf(VirtualMachine& vm) {
    // A machine that is not a ClientVM, or one with a negative application image, is looked up in
    // image 0.
    const auto* client = dynamic_cast<ClientVM*>(&vm);
    return client && client->applicationImage() >= 0 ? client->applicationImage() : 0;
}

}  // namespace

ObserverMethod::ObserverMethod(VirtualMachine& vm, const char* signature)
    : mVm(vm), mSignature(signature), mHandle(vm.getMethodHandle(CAppsString(signature), imageOf(vm))) {}

bool ObserverMethod::machineIdle() const {
    return mVm.currentHandle() == -1;
}

bool ObserverMethod::invoke(TInt32 observer, const std::vector<Argument>& arguments) {
    // No call is made when the method is missing, the observer is null or another invocation is
    // running.
    if (mHandle < 0 || observer == 0 || !machineIdle()) return false;
    Vec<int> values;
    Vec<int> levels;
    values.append(observer);
    levels.append(kReference);
    for (const Argument& argument : arguments) {
        values.append(argument.value);
        levels.append(argument.level);
    }
    // The error text is read and cleared before it is reported, so the error state does not carry
    // into the next invocation. A thrown TInt32 is taken as a restart request.
    try {
        mVm.invokeMethod(mHandle, values, levels, -1, false);
        return true;
    } catch (const ErrorHandlingException&) {
        OString message;
        ErrorHandling::errorMessage(message);
        ErrorHandling::clear();
        reportFailure(message);
    } catch (TInt32) {
        reportFailure(OString("the application asked for a restart"));
    }
    return false;
}

void ObserverMethod::setFailureHandler(FailureHandler handler) {
    failureHandler() = std::move(handler);
}
