// Debug natives (group 30): log a text, set the log file, report the heap's
// memory use. The log goes through the host's services.
#include "FrameworkServices.h"
#include "NativeTable.h"

namespace {

// 1: text; logged.
TInt32 logText(NativeArguments& args, NativeForm) {
    args.services().log(args.string());
    return args.none();
}
// 2: path; a null or empty path stops file logging.
TInt32 setLogFile(NativeArguments& args, NativeForm) {
    args.services().setLogFile(args.optionalString());
    return args.none();
}
// 3: does nothing.
TInt32 noOperation(NativeArguments& args, NativeForm) {
    return args.none();
}
// 4: -> the memory-usage report.
TInt32 memoryUsage(NativeArguments& args, NativeForm) {
    OString report;
    args.heap().getMemUsage(&report);
    return args.resultString(report);
}

constexpr NativeTable<1, 4> kTable = [] {
    NativeTable<1, 4> t{};
    t.put(1, MCB_NATIVE(logText), 1);
    t.put(2, MCB_NATIVE(setLogFile), 1);
    t.put(3, MCB_NATIVE(noOperation), 0);
    t.put(4, MCB_NATIVE(memoryUsage), 0);
    return t;
}();

}  // namespace

const NativeFamily debugNatives{kTable};
