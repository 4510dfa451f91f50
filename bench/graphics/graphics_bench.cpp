// The drawing benchmarks: each method of the assembled program runs in a
// fresh machine with host services over a temporary application directory
// (which holds a bitmap font made from DejaVu Sans), beside the same work
// done with Qt directly. Like the program's methods, which make their bitmaps
// in the timed call, the Qt side makes its pictures in the timed part (a
// 256 x 256 one costs fresh pages). Prints, per benchmark, the best time of
// each side and our rate as a fraction of Qt's.
//
// Usage: graphics_bench IMAGE [N] [REPETITIONS] [NAME]   (in release mode;
// NAME runs that benchmark alone, for a profiler)
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <vector>

#include "BenchMachine.h"
#include "CAppsString.h"
#include "ErrorHandling.h"
#include "FontImages.h"
#include "NativeDispatch.h"
#include "NativeFont.h"
#include "Services/HeadlessServices.h"
#include "VirtualMachine.h"

namespace {

double best(int repetitions, const std::function<double()>& run) {
    double fastest = 1e30;
    for (int r = 0; r < repetitions; ++r) fastest = std::min(fastest, run());
    return fastest;
}

struct Program {
    std::vector<char> image;
    HeadlessServices* services;
};

// Runs `method` with n in a fresh machine; returns the seconds of the call.
double runMethod(const Program& program, const char* method, TInt32 n, std::vector<TInt32>* reported = nullptr) {
    BenchMachine vm(program.services);
    const double seconds = timeMethod(vm, "graphics_bench.mcb", program.image, method, n);
    if (reported) *reported = vm.reported;
    return seconds;
}

const QString kLine = "The quick brown fox jumps over a lazy do";

const char* gOnly = nullptr;
bool wanted(const char* name) {
    return !gOnly || std::strcmp(gOnly, name) == 0;
}

void report(const char* name, TInt32 n, double ours, double qt) {
    std::printf("%-11s n=%-8d ours %8.4f s (%7.1f ns each)   Qt %8.4f s (%7.1f ns each)   our rate / Qt's %.2f\n",
                name, n, ours, ours * 1e9 / n, qt, qt * 1e9 / n, qt / ours);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: graphics_bench IMAGE [N] [REPETITIONS]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "graphics_bench: cannot read %s\n", argv[1]);
        return 1;
    }
    const TInt32 n = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10000;
    const int repetitions = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    gOnly = argc > 4 ? argv[4] : nullptr;

    QTemporaryDir directory;
    dejaVuFont(16).save(directory.filePath("font.png"));
    std::ostringstream log;
    HeadlessServices services(CAppsString::fromQString(directory.path()), log);
    const Program program{std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                          &services};
    try {
        // 32 x 32 blits onto 256 x 256.
        if (wanted("blits")) {
            const double blits = best(repetitions, [&] { return runMethod(program, "blits<int>", n); });
            const double qtBlits = best(repetitions, [&] {
                const auto start = std::chrono::steady_clock::now();
                QPixmap target(256, 256), source(32, 32);
                target.fill(Qt::black);
                source.fill(QColor(0x40, 0x80, 0xC0));
                QPainter painter(&target);
                for (TInt32 i = 0; i < n; ++i) painter.drawPixmap(QPointF(i & 127, (i >> 7) & 127), source);
                painter.end();
                return secondsSince(start);
            });
            report("blits", n, blits, qtBlits);
        }

        // Every pixel of 256 x 256, written and read back.
        if (wanted("pixels")) {
            const TInt32 pixelCount = 256 * 256;
            std::vector<TInt32> sums;
            const double pixels =
                best(repetitions, [&] { return runMethod(program, "pixels<int>", pixelCount, &sums); });
            TInt32 qtSum = 0;
            const double qtPixels = best(repetitions, [&] {
                const auto start = std::chrono::steady_clock::now();
                QImage image(256, 256, QImage::Format_ARGB32);
                image.fill(0xFF000000);
                TUint32 sum = 0;
                for (TInt32 i = 0; i < pixelCount; ++i) {
                    image.setPixel(i & 255, (i >> 8) & 255, TUint32(i));
                    sum += image.pixel(i & 255, (i >> 8) & 255);
                }
                qtSum = TInt32(sum);
                return secondsSince(start);
            });
            if (sums.size() != 1 || sums[0] != qtSum) {
                std::fprintf(stderr, "graphics_bench: the pixel sums differ\n");
                return 1;
            }
            report("pixels", pixelCount, pixels, qtPixels);
        }

        // A pixel write, then a draw: the cache converts both ways each time.
        if (wanted("alternate")) {
            const double alternate = best(repetitions, [&] { return runMethod(program, "alternate<int>", n); });
            const double qtAlternate = best(repetitions, [&] {
                const auto start = std::chrono::steady_clock::now();
                QPixmap target(256, 256);
                target.fill(Qt::black);
                QImage source(32, 32, QImage::Format_ARGB32);
                source.fill(0xFF4080C0);
                QPainter painter(&target);
                for (TInt32 i = 0; i < n; ++i) {
                    source.setPixel(i & 31, 0, 0xFFFFFFFF);
                    painter.drawPixmap(QPointF(0, 0), QPixmap::fromImage(source));
                }
                painter.end();
                return secondsSince(start);
            });
            report("alternate", n, alternate, qtAlternate);
        }

        // The 40-character line in each font.
        if (wanted("nativeText") || wanted("bitmapText")) {
            const double qtText = best(repetitions, [&] {
                const auto start = std::chrono::steady_clock::now();
                QPixmap target(256, 256);
                target.fill(Qt::black);
                QPainter painter(&target);
                painter.setFont(NativeFont::defaultFont());
                painter.setPen(Qt::white);
                for (TInt32 i = 0; i < n; ++i)
                    painter.drawText(QRect(0, 0, 32768, 32768), Qt::AlignLeft | Qt::AlignTop, kLine);
                painter.end();
                return secondsSince(start);
            });
            report("nativeText", n, best(repetitions, [&] { return runMethod(program, "nativeText<int>", n); }),
                   qtText);
            report("bitmapText", n, best(repetitions, [&] { return runMethod(program, "bitmapText<int>", n); }),
                   qtText);
        }
    } catch (const ErrorHandlingException&) {
        OString message;
        ErrorHandling::errorMessage(message);
        std::fprintf(stderr, "graphics_bench: %s\n", message.toUtf8String().c_str());
        return 1;
    }
    return 0;
}
