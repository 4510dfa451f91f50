#pragma once
// The callback side of the virtual machine, which the client machine extends
// with the operations the host drives it through.

class MVMCallbackInterface {
public:
    virtual ~MVMCallbackInterface() = default;
};
