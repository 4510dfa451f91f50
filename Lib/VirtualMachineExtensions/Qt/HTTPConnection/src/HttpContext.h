#pragma once
// What every client of one HTTP extension shares: how observer events reach
// the application, whether the machine is running bytecode now, and how many
// clients have a request running.
#include <functional>

#include "Types.h"

class VirtualMachine;

// What a connection reports to its client.
enum class ConnectionState : TInt32 {
    HeadersAvailable = 2,
    DataAvailable = 3,
    Error = 4,
    TimedOut = 5,
    Finished = 6,
};

struct HttpContext {
    // The machine whose observers are called; null on a bare heap (tests).
    VirtualMachine* vm = nullptr;
    // The handle of "<httpobserver>.handle event<httpresponse>", -1 when the
    // application has no such method.
    TInt32 observerCallback = -1;
    // Delivers one event: the observer and a new handle of the response.
    // Unset: the machine's observer method is invoked.
    std::function<void(TInt32 observer, TInt32 responseHandle)> deliver;
    // Clients with a request running (or its last event still to come).
    TInt32 running = 0;
    // Largest body a response holds at once; a reply that would make it
    // larger ends with the network-error state.
    TInt32 bodyLimit = 64 << 20;

    // Whether the machine is inside an invocation now: events wait for the
    // event loop then.
    bool machineBusy() const;
    // Calls the observer; failures of the application's method are reported
    // and dropped, as those of any host callback.
    void notify(TInt32 observer, TInt32 responseHandle);
};
