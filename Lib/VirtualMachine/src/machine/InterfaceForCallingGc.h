#pragma once
// The machine side of a full collection. The virtual machine implements it: it
// marks what only it can see (the live slots of the operand stack) through
// VMHeap's marking operations, then calls VMHeap::collect().

class InterfaceForCallingGc {
public:
    virtual ~InterfaceForCallingGc() = default;
    virtual void collectGarbage() = 0;
};
