// The string benchmark: runs the assembled program's run(n) in a fresh
// machine, and the same work in plain C++ on std::u16string, each several
// times, and prints the best times with the results they agreed on.
//
// Usage: string_bench IMAGE N [REPETITIONS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>


#include "BenchMachine.h"

namespace {

// count and length are the values that the bytecode run and the C++ run must agree on.
struct Result {
    double seconds;
    TInt32 count;
    TInt32 length;
};

Result runImage(const std::vector<char>& image, TInt32 n) {
    BenchMachine vm;
    const double seconds = timeMethod(vm, "strings_bench.mcb", image, "run<int>", n);
    // The program must report exactly two values, the count and then the length; anything else
    // ends the process with status 1.
    if (vm.reported.size() != 2) {
        std::fprintf(stderr, "string_bench: the program reported %zu values\n", vm.reported.size());
        std::exit(1);
    }
    return Result{seconds, vm.reported[0], vm.reported[1]};
}

Result runNative(TInt32 n) {
    const auto start = std::chrono::steady_clock::now();
    std::u16string s;
    // n copies of "abc," make 4n code units.
    for (TInt32 i = 0; i < n; ++i) s += u"abc,";
    const std::u16string needle = u"c,";
    const std::u16string replacement = u"xyz;";
    TInt32 count = 0;
    // Counts non-overlapping matches by resuming after each one: "abc,abc," has matches at 2 and
    // 6, so the count is 2.
    for (size_t at = s.find(needle); at != std::u16string::npos; at = s.find(needle, at + needle.size())) ++count;
    std::u16string replaced;
    // Each match grows the text by 4 - 2 = 2 units, so this reserves the exact final size, 4n + 2
    // * count, which is 12 for n = 2.
    replaced.reserve(s.size() + size_t(count) * (replacement.size() - needle.size()));
    size_t from = 0;
    // Copies the text between matches and then the replacement; the tail after the last match is
    // appended below.
    for (size_t at = s.find(needle); at != std::u16string::npos; at = s.find(needle, from)) {
        replaced.append(s, from, at - from).append(replacement);
        from = at + needle.size();
    }
    replaced.append(s, from, std::u16string::npos);
    return Result{secondsSince(start), count, TInt32(replaced.size())};
}

template <class Run>
Result best(TInt32 repetitions, Run run) {
    Result result = run();
    for (TInt32 i = 1; i < repetitions; ++i) {
        const Result next = run();
        result.seconds = std::min(result.seconds, next.seconds);
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: string_bench IMAGE N [REPETITIONS]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    // Reads the whole file; an unreadable or empty file gives an empty vector.
    const std::vector<char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (image.empty()) {
        std::fprintf(stderr, "string_bench: cannot read %s\n", argv[1]);
        return 1;
    }
    const TInt32 n = std::atoi(argv[2]);
    // There is at least one repetition, and 5 when none is given; a non-numeric argument counts as
    // 0 and so becomes 1.
    const TInt32 repetitions = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    try {
        const Result vm = best(repetitions, [&] { return runImage(image, n); });
        const Result native = best(repetitions, [&] { return runNative(n); });
        if (vm.count != native.count || vm.length != native.length) {
            std::fprintf(stderr, "string_bench: the program gave count %d, length %d; expected %d, %d\n", vm.count,
                         vm.length, native.count, native.length);
            return 1;
        }
        std::printf("vm_seconds %.6f\nnative_seconds %.6f\ncount %d\nlength %d\n", vm.seconds, native.seconds, vm.count,
                    vm.length);
    } catch (const ErrorHandlingException&) {
        // The message is fetched from ErrorHandling, not from the caught exception.
        OString message;
        ErrorHandling::errorMessage(message);
        std::fprintf(stderr, "string_bench: %s\n", message.toUtf8String().c_str());
        return 1;
    }
    return 0;
}
