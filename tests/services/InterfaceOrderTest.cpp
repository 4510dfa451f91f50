// Loadable extensions call the services through the vtable, so the position of
// every operation is fixed: the virtual destructor, then operations 1 to 36.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "FrameworkServices.h"

namespace {

#if defined(__x86_64__) || defined(__i386__)
// In the Itanium C++ ABI a pointer to a virtual member function holds 1 plus
// the operation's byte offset in the vtable.
template <typename Member>
std::ptrdiff_t vtableSlot(Member member) {
    static_assert(sizeof(Member) == 2 * sizeof(std::ptrdiff_t), "Itanium member-function pointer");
    std::ptrdiff_t words[2];
    std::memcpy(words, &member, sizeof member);
    return (words[0] - 1) / std::ptrdiff_t(sizeof(void*));
}

struct Operation {
    const char* name;
    std::ptrdiff_t slot;
};

#define MCB_OPERATION(name) \
    { #name, vtableSlot(&FrameworkServices::name) }

TEST(FrameworkServicesLayout, OperationsKeepTheirPositions) {
    const Operation operations[] = {
        MCB_OPERATION(openFileForWriting),
        MCB_OPERATION(openFileForReading),
        MCB_OPERATION(deleteFile),
        MCB_OPERATION(fileExists),
        MCB_OPERATION(reservedFileService),
        MCB_OPERATION(moveFile),
        MCB_OPERATION(listDirectory),
        MCB_OPERATION(createDirectory),
        MCB_OPERATION(deleteDirectory),
        MCB_OPERATION(renameDirectory),
        MCB_OPERATION(directoryExists),
        MCB_OPERATION(systemNative7Query),
        MCB_OPERATION(systemNative6Query),
        MCB_OPERATION(rootPath),
        MCB_OPERATION(platformName),
        MCB_OPERATION(currentTimeMillis),
        MCB_OPERATION(millisSinceStart),
        MCB_OPERATION(repaint),
        MCB_OPERATION(log),
        MCB_OPERATION(setLogFile),
        MCB_OPERATION(exit),
        MCB_OPERATION(reservedNotification1),
        MCB_OPERATION(setScreenBlanking),
        MCB_OPERATION(setOrientation),
        MCB_OPERATION(getOrientation),
        MCB_OPERATION(callExtension),
        MCB_OPERATION(requestRestart),
        MCB_OPERATION(getScreenSize),
        MCB_OPERATION(reservedNotification2),
        MCB_OPERATION(addOrientationListener),
        MCB_OPERATION(removeOrientationListener),
        MCB_OPERATION(addTimer),
        MCB_OPERATION(removeTimer),
        MCB_OPERATION(updateTimerDelay),
        MCB_OPERATION(reservedQuery),
        MCB_OPERATION(getApplicationDirectory),
    };
    ASSERT_EQ(sizeof operations / sizeof operations[0], 36u);
    // Slots 0 and 1 are the two entries of the virtual destructor.
    for (std::ptrdiff_t number = 1; number <= 36; ++number)
        EXPECT_EQ(operations[number - 1].slot, number + 1)
            << "operation " << number << " " << operations[number - 1].name;
}

#undef MCB_OPERATION
#else
TEST(FrameworkServicesLayout, OperationsKeepTheirPositions) {
    GTEST_SKIP() << "member-function pointer layout checked on x86 only";
}
#endif

}  // namespace
