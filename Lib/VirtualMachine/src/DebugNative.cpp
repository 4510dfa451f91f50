/*
 * Dispatches the Debug native group by index. Each case takes its argument from the operand stack
 * through the HostNatives helpers and passes logging to the framework services; case 4 pushes a
 * new string. Unknown indices throw.
 */
#include "DebugNative.h"

#include "HostNativeSupport.h"

using namespace HostNatives;

void debugNative(VMState* state, TInt32 index, FrameworkServices& services) {
    VMHeap& heap = *state->heap;
    switch (index) {
        case 1:  // text
            services.log(requiredString(heap, pop(state)));
            return;
        case 2:  // path; a null or empty path stops file logging
            services.setLogFile(stringArgument(heap, pop(state)));
            return;
        case 3:
            return;
        case 4: {  // -> the memory-usage report
            OString report;
            heap.getMemUsage(&report);
            push(state, newString(heap, report));
            return;
        }
        default:
            unknownIndex("Debug: ", index);
    }
}
