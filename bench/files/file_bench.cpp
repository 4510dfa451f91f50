// The file benchmark: copies a file of MIB mebibytes in 64 KiB chunks, once
// by the assembled program (reading each chunk into a new byte array through
// the stream natives and writing it out) and once by a read/write loop in
// plain C++ with the same chunk size. Prints the best rate of each in MB/s
// (10^6 bytes of the copied size per second) and their ratio. The seconds are
// processor time of the copying thread (user + system), since the machine may
// be shared with other work; the copies run interleaved.
//
// Usage: file_bench IMAGE [MIB] [REPETITIONS]
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "ClientVM.h"
#include "ErrorHandling.h"
#include "Services/HeadlessServices.h"
#include "Startup/StartupSteps.h"

namespace {

constexpr int kChunk = 65536;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "file_bench: %s\n", what);
    std::exit(1);
}

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

QByteArray contents(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail("cannot read a file back");
    return file.readAll();
}

// The program's copy; "main" alone is timed.
double copyByProgram(HeadlessServices& services) {
    ClientVM vm(services);
    if (!StartupSteps::loadApplicationImage(services, vm, std::cerr)) fail("cannot load the image");
    const double start = threadSeconds();
    try {
        vm.runMain();
    } catch (const ErrorHandlingException&) {
        StartupSteps::writeFatal(std::cerr);
        std::exit(1);
    }
    return threadSeconds() - start;
}

// The same copy as cat makes it.
double copyByCpp(const QString& from, const QString& to) {
    const double start = threadSeconds();
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY);
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) fail("cannot open the files for the C++ copy");
    std::vector<char> buffer(kChunk);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) fail("read failed");
        if (n == 0) break;
        if (::write(out, buffer.data(), size_t(n)) != n) fail("write failed");
    }
    ::close(in);
    ::close(out);
    return threadSeconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) fail("usage: file_bench IMAGE [MIB] [REPETITIONS]");
    const int mebibytes = argc > 2 ? std::atoi(argv[2]) : 64;
    const int repetitions = argc > 3 ? std::atoi(argv[3]) : 5;
    if (mebibytes <= 0 || repetitions <= 0) fail("MIB and REPETITIONS must be positive");

    QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/mcb-file-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) fail("cannot make a directory");
    const QDir app(QString::fromLocal8Bit(pattern));
    if (!QFile::copy(QString::fromLocal8Bit(argv[1]), app.filePath("index.mcb"))) fail("cannot copy the image");
    QByteArray source(mebibytes * 1024 * 1024, '\0');
    for (int i = 0; i < source.size(); ++i) source[i] = char((i * 7 + i / 65536) & 0xFF);
    {
        QFile file(app.filePath("source.bin"));
        if (!file.open(QIODevice::WriteOnly) || file.write(source) != source.size()) fail("cannot write the source");
    }

    HeadlessServices services(CAppsString::fromQString(app.absolutePath()));
    double program = 1e30, cpp = 1e30;
    for (int r = 0; r < repetitions; ++r) {
        QFile::remove(app.filePath("copy.bin"));
        program = std::min(program, copyByProgram(services));
        if (contents(app.filePath("copy.bin")) != source) fail("the program's copy differs from the source");
        QFile::remove(app.filePath("copy.cpp.bin"));
        cpp = std::min(cpp, copyByCpp(app.filePath("source.bin"), app.filePath("copy.cpp.bin")));
        if (contents(app.filePath("copy.cpp.bin")) != source) fail("the C++ copy differs from the source");
    }
    QDir(app).removeRecursively();

    const double megabytes = double(source.size()) / 1e6;
    std::printf("file copy, %d MiB in 64 KiB chunks, best of %d\n", mebibytes, repetitions);
    std::printf("  natives (mcb)  %8.1f MB/s\n", megabytes / program);
    std::printf("  C++ read/write %8.1f MB/s\n", megabytes / cpp);
    std::printf("  natives / C++  %8.2f\n", cpp / program);
    return 0;
}
