// Method invocation from the host: handles found by signature, arguments and
// results converted between reference levels, errors routed to the
// application's error method or back to the host, and the entry of the
// application's handler of uncaught exceptions.
#include <cstring>

#include "ErrorHandling.h"
#include "HeapEntry.h"
#include "VirtualMachine.h"

namespace {

constexpr TUint16 kLess = '<';
constexpr TUint16 kOpenParenthesis = '(';
constexpr TUint16 kStar = '*';

// Splits a signature into its parts: a new part starts after every "<" and
// after a "(" in the first position.
Vec<CAppsString> signatureParts(const CAppsString& signature) {
    // Each "<" and a "(" at the very start stay at the end of the part they close. For example,
    // "(I<J" splits into "(", "I<" and "J".
    Vec<CAppsString> parts;
    CAppsString current;
    for (TInt32 i = 0; i < signature.size(); ++i) {
        const TUint16 c = signature[i];
        current.append(c);
        if (c == kLess || (c == kOpenParenthesis && i == 0)) {
            parts.append(current);
            current = CAppsString();
        }
    }
    // The text after the last split becomes the final part, and an empty signature still yields
    // one empty part.
    if (!current.isEmpty() || parts.isEmpty()) parts.append(current);
    return parts;
}

// Matches the parts against an export name from its start. After every part
// but the last, a run of "*" (not counting one in the name's last position)
// is skipped and its length recorded as that part's level.
bool matchName(const CAppsString& name, const Vec<CAppsString>& parts, Vec<int>& levels) {
    // Example: the name "(*I<**J" with parts "(", "I<" and "J" skips one star after "(" and two
    // after "I<", which gives levels [1, 2]. No level is recorded after the last part.
    levels.clear();
    TInt32 at = 0;
    for (TInt32 p = 0; p < parts.size(); ++p) {
        const CAppsString& part = parts[p];
        // A part longer than the rest of the name cannot match, and this check also keeps the
        // comparison below inside the name.
        if (part.size() > name.size() - at) return false;
        for (TInt32 i = 0; i < part.size(); ++i)
            if (name[at + i] != part[i]) return false;
        at += part.size();
        // The last part only has to be a prefix of what remains, so any text after it in the name
        // is not checked.
        if (p == parts.size() - 1) break;
        TInt32 stars = 0;
        while (at < name.size() - 1 && name[at] == kStar) {
            ++stars;
            ++at;
        }
        levels.append(stars);
    }
    return true;
}

// Positions past the recorded levels count as level 0, which means no conversion.
TInt32 levelAt(const Vec<int>& levels, TInt32 i) {
    return i < levels.size() ? levels[i] : 0;
}

// The message names the handle index for a call that has no usable implementation.
OString invalidCall(TInt32 handle) {
    OString detail("Invalid method call, index=");
    detail.append(OString::fromInt(handle));
    return detail;
}

}  // namespace

// The first export that the signature matches wins. Virtual exports are considered from any image,
// direct ones only from `image`. The handle is built once per export and cached in its
// handleIndex. Any later lookup that lands on the same export returns that cached handle, whatever
// signature is given.
TInt32 VirtualMachine::getMethodHandle(const CAppsString& signature, TInt32 image) {
    const Vec<CAppsString> parts = signatureParts(signature);
    // A leading "(" marks a method with a result. Its first level is then the result level, and
    // the remaining levels belong to the arguments.
    const bool hasResult = signature.size() > 0 && signature[0] == kOpenParenthesis;
    Vec<int> levels;
    TInt32 found = -1;
    for (TInt32 e = 0; e < mExports.size() && found < 0; ++e) {
        const ExportedMethod& candidate = mExports[e];
        if (!candidate.isVirtual && candidate.image != image) continue;
        if (matchName(candidate.name, parts, levels)) found = e;
    }
    if (found < 0) return -1;
    ExportedMethod& method = mExports[found];
    if (method.handleIndex >= 0) return method.handleIndex;

    MethodHandle handle;
    handle.hasResult = hasResult ? 1 : 0;
    TInt32 first = 0;
    if (hasResult) {
        // Example: levels [1, 2] with a result give resultLevel 1 and argument levels [2].
        handle.resultLevel = levelAt(levels, 0);
        first = 1;
    }
    for (TInt32 i = first; i < levels.size(); ++i) handle.argumentLevels.append(levels[i]);
    handle.signature = signature;
    handle.exportIndex = found;
    mHandles.append(std::move(handle));
    // The new handle is the last one appended, so its index is the table size minus one.
    method.handleIndex = mHandles.size() - 1;
    return method.handleIndex;
}

// A positive d boxes the value d times, each time in a fresh one-word heap cell that holds the
// previous value. A negative d follows -d references, reading the word each one points at.
// Example: d=2 on value 7 puts 7 in cell A and A in cell B, and returns B. d=0 returns the value
// unchanged, and a d outside -3..3 gives 0.
TInt32 VirtualMachine::convertLevel(TInt32 value, TInt32 d) {
    if (d >= 1 && d <= 3) {
        for (TInt32 i = 0; i < d; ++i) {
            const TInt32 cell = mHeap.allocateWords(1, GC_CODE_POINTER_CELL);
            HeapEntry::ofReference(cell)->words()[0] = value;
            value = cell;
        }
        return value;
    }
    if (d >= -3 && d <= -1) {
        for (TInt32 i = 0; i < -d; ++i) {
            // Following the reference 0 raises a null-pointer error instead of reading memory.
            if (value == 0) ErrorHandling::throwError(ErrorHandling::NullPointer, "NULL pointer");
            std::memcpy(&value, VmMemory::readable<TInt32>(VmWord(value)), 4);
        }
        return value;
    }
    return d == 0 ? value : 0;
}

// A linear search over the export's entries. Direct exports carry one entry with class -1, so
// asking for -1 finds it. The result is null when no entry has the class.
const VirtualMachine::ExportedMethod::MethodEntry* VirtualMachine::findImplementation(TInt32 exportIndex,
                                                                                      TInt32 classNumber) const {
    for (const ExportedMethod::MethodEntry& entry : mExports[exportIndex].entries)
        if (entry.classNumber == classNumber) return &entry;
    return nullptr;
}

// Call frames and try records are dropped, and the program counter and stack top are marked unset,
// so the next run starts on an empty stack.
void VirtualMachine::resetExecution() {
    mCalls.clear();
    mTryCount = 0;
    mState.programCounter = -1;
    mState.stackTop = -1;
}

TInt32 VirtualMachine::invokeMethod(TInt32 handleIndex, const Vec<int>& arguments, const Vec<int>& givenLevels,
                                    TInt32 wantedLevel, bool collectAfterwards) {
    // A negative handle, which is what getMethodHandle returns when nothing matches, gives 0
    // without running anything.
    if (handleIndex < 0) return 0;
    // A second invocation is refused while one is still in progress.
    if (mCurrentHandle != -1) ErrorHandling::throwError(ErrorHandling::Runtime, "VM concurrency error");
    const MethodHandle& handle = mHandles[handleIndex];
    // Set before the try, so both exits below reset it through endInvocation.
    mCurrentHandle = handleIndex;
    // However the invocation ends, the machine is idle again afterwards. The
    // reset is an explicit handler rather than a local object's destructor:
    // GCC 12 at -O3 dropped such a destructor's store on the unwinding path
    // of an argument conversion, leaving the machine busy after the error.
    TInt32 result = 0;
    try {
        result = runInvocation(handleIndex, handle, arguments, givenLevels, wantedLevel, collectAfterwards);
    } catch (...) {
        endInvocation();
        throw;
    }
    endInvocation();
    return result;
}

// The field is cleared before the root is removed, so a second call removes nothing. Until then,
// the result root added in runInvocation stays protected through the collection and the final
// level conversion.
void VirtualMachine::endInvocation() {
    mCurrentHandle = -1;
    const TInt32 root = mInvocationRoot;
    mInvocationRoot = 0;
    if (root) mHeap.removeRoot(root);
}

TInt32 VirtualMachine::runInvocation(TInt32 handleIndex, const MethodHandle& handle, const Vec<int>& arguments,
                                     const Vec<int>& givenLevels, TInt32 wantedLevel, bool collectAfterwards) {
    // A previous invocation that ended in an error may have left calls and
    // try records behind.
    resetExecution();

    // Stack layout: S[0] is the result slot when the method has a result, then come the arguments,
    // then the return address.
    TInt32* const S = mState.stack;
    TInt32 slot = handle.hasResult ? 1 : 0;
    if (handle.hasResult) S[0] = 0;
    // The two spare words are for the result slot and the return address.
    if (arguments.size() > kStackWords - 2)
        ErrorHandling::throwError(ErrorHandling::Runtime, "too many method arguments");
    for (TInt32 i = 0; i < arguments.size(); ++i) {
        // d is the declared level minus the caller's level. For example, declared 1 and given 0
        // give d=1, so the value is boxed once. givenLevels needs an entry for each argument.
        const TInt32 d = levelAt(handle.argumentLevels, i) - givenLevels[i];
        S[slot++] = convertLevel(arguments[i], d);
    }

    const ExportedMethod& method = mExports[handle.exportIndex];
    TInt32 classNumber = -1;
    // Virtual exports pick the entry whose class is the value in S[0] dereferenced by the first
    // declared argument level. Direct exports look up class -1.
    if (method.isVirtual) {
        if (arguments.isEmpty())
            ErrorHandling::throwError(ErrorHandling::Runtime, "Invalid number of method parameters");
        classNumber = convertLevel(S[0], -levelAt(handle.argumentLevels, 0));
    }
    const ExportedMethod::MethodEntry* entry = findImplementation(handle.exportIndex, classNumber);
    // A missing entry, a code address outside the code or a method number of -1 all end in an
    // invalid-call error.
    if (!entry || entry->codeAddress < 0 || entry->codeAddress >= mCode.size() || entry->methodNumber == -1)
        ErrorHandling::throwError(ErrorHandling::Runtime, invalidCall(handleIndex));

    S[slot] = -1;  // the return address that ends the run
    mState.stackTop = slot;
    // The frame sits on the return-address slot, so returning from the method reads -1 there.
    enterFrame(entry->methodNumber, slot);
    mCalls.last().frame = 0;
    mState.programCounter = entry->codeAddress;

    // run() is restarted after each error it reports. VMRestart becomes ApplicationRestart, and
    // codes fatal to the host propagate to invokeMethod. Any other error becomes a call to the
    // application's error method, where the next run() continues. Code 0 is reported as an
    // unexpected exception.
    for (;;) {
        try {
            run();
            break;
        } catch (const ErrorHandlingException&) {
            const TInt32 code = ErrorHandling::errorCode();
            if (code == ErrorHandling::VMRestart) throw ApplicationRestart();
            if (ErrorHandling::isFatalToHost(code)) throw;
            if (code == 0) {
                throwToApplication(ErrorHandling::Runtime, OString("UNEXPECTED EXCEPTION"));
            } else {
                OString message;
                ErrorHandling::errorMessage(message);
                ErrorHandling::clear();
                throwToApplication(code, message);
            }
        }
    }

    // -1 marks the machine as not executing.
    mState.programCounter = -1;
    const TInt32 result = handle.hasResult ? S[0] : 0;
    // Only a result with a reference level is rooted, and only when a pool heap entry's header
    // lies kHeaderBytes before it and that entry's reference equals the result. A value of 0 and
    // values that are not such references are left alone.
    if (handle.hasResult && handle.resultLevel > 0 && result != 0) {
        const HeapEntry* entry = mHeap.belongsToPools(TInt32(VmWord(result) - HeapEntry::kHeaderBytes));
        if (entry && entry->reference() == result) {
            // Kept alive through the collection; endInvocation drops it.
            mHeap.addRoot(result);
            mInvocationRoot = result;
        }
    }
    // An optional full collection runs now, and the next one is scheduled afterwards.
    if (collectAfterwards) {
        mHeap.collect();
        scheduleCollection();
    }
    if (!handle.hasResult) return 0;
    // The result is converted from its declared level to the caller's wanted level. For example,
    // declared 1 and wanted 0 give d=-1, which is one dereference.
    return convertLevel(result, wantedLevel - handle.resultLevel);
}

// The error code and message are pushed above the current top, with a return address, and the
// error method is entered as if the failing instruction had called it. It needs a registered error
// method handle with an entry for class -1, and room for three more stack words.
void VirtualMachine::throwToApplication(TInt32 code, const OString& message) {
    if (mInternalThrowHandle < 0) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
    const MethodHandle& handle = mHandles[mInternalThrowHandle];
    const ExportedMethod::MethodEntry* entry = findImplementation(handle.exportIndex, -1);
    if (!entry) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
    checkCodeAddress(entry->codeAddress, "error method address");
    const TInt32 top = mState.stackTop;
    checkTop(top);
    checkTop(TInt64(top) + 3);

    // The code goes from level 0 to the first parameter's declared level. The message string's
    // cell counts as level 1.
    const TInt32 codeArgument = convertLevel(code, levelAt(handle.argumentLevels, 0));
    const TInt32 cell = mHeap.allocateString(message).cell;
    const TInt32 messageArgument = convertLevel(cell, levelAt(handle.argumentLevels, 1) - 1);
    TInt32* const S = mState.stack;
    S[top + 1] = codeArgument;
    S[top + 2] = messageArgument;
    // The error method returns, if it does, after the instruction that failed.
    S[top + 3] = nextInstruction(mState.programCounter);
    mState.stackTop = top + 3;
    enterFrame(entry->methodNumber, top + 3);
    mState.programCounter = entry->codeAddress;
}

// With no handler registered, the exception becomes a runtime error that names the class number.
// Otherwise the exception (taken as level 1) and a return address one past the current instruction
// are pushed, and the handler is entered.
void VirtualMachine::uncaughtException(TInt32 exception, TInt32 thrownClass) {
    if (mPrintThrowableAndExitHandle < 0) {
        OString detail("uncaught exception of class ");
        detail.append(OString::fromInt(thrownClass));
        ErrorHandling::throwError(ErrorHandling::Runtime, detail);
    }
    const MethodHandle& handle = mHandles[mPrintThrowableAndExitHandle];
    const ExportedMethod::MethodEntry* entry = findImplementation(handle.exportIndex, -1);
    if (!entry) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
    checkCodeAddress(entry->codeAddress, "uncaught exception method address");
    const TInt32 top = mState.stackTop;
    checkTop(TInt64(top) + 2);
    const TInt32 argument = convertLevel(exception, levelAt(handle.argumentLevels, 0) - 1);
    mState.stack[top + 1] = argument;
    mState.stack[top + 2] = mState.programCounter + 1;
    mState.stackTop = top + 2;
    enterFrame(entry->methodNumber, top + 2);
    mState.programCounter = entry->codeAddress;
}
