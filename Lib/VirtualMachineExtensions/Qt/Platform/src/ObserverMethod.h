#pragma once
// ObserverMethod: a method of the application that an extension calls on an
// observer object from the event loop (sensor readings, process events).
//
// The method is looked up once by its signature. A call is made only while
// the machine runs no other invocation, and never on a null observer. What
// escapes the invocation (a fatal machine error, a restart request) cannot
// travel through the event loop: it goes to the failure handler, which by
// default logs it and ends the event loop with status 1.
#include <functional>
#include <initializer_list>
#include <vector>

#include "OString.h"
#include "Types.h"

class VirtualMachine;

class ObserverMethod {
public:
    // Given levels of the arguments: values, and references to objects or boxes.
    static constexpr TInt32 kValue = 0;
    static constexpr TInt32 kReference = 1;

    struct Argument {
        TInt32 value;
        TInt32 level;
    };

    ObserverMethod(VirtualMachine& vm, const char* signature);

    const char* signature() const { return mSignature; }
    bool exists() const { return mHandle >= 0; }
    // Whether the machine can take a call now.
    bool machineIdle() const;

    // Calls the method with `observer` as receiver followed by the arguments.
    // Returns false when no call was made (no method, null observer, machine
    // busy) or when the call failed.
    bool invoke(TInt32 observer, const std::vector<Argument>& arguments);
    bool invoke(TInt32 observer, std::initializer_list<Argument> arguments) {
        return invoke(observer, std::vector<Argument>(arguments));
    }

    using FailureHandler = std::function<void(const OString& message)>;
    // Replaces the handler of failed calls; null restores the default.
    static void setFailureHandler(FailureHandler handler);

private:
    VirtualMachine& mVm;
    const char* mSignature;
    TInt32 mHandle;
};
