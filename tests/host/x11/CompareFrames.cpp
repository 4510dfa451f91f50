// compare_frames FRAME STORED: exit status 0 when the frame has the stored
// picture's size and differs from it in no more pixels than fonts explain;
// 1 with the count otherwise. With MCB_UPDATE_GOLDEN set, the frame replaces
// the stored picture.
#include <QFile>
#include <QImage>
#include <cstdio>

#include "FrameComparison.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FRAME STORED\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsSet("MCB_UPDATE_GOLDEN")) {
        QFile::remove(argv[2]);
        return QFile::copy(argv[1], argv[2]) ? 0 : 1;
    }
    const QImage frame(argv[1]), stored(argv[2]);
    if (frame.isNull() || stored.isNull() || frame.size() != stored.size()) {
        std::fprintf(stderr, "%s and %s: unreadable or of different sizes\n", argv[1], argv[2]);
        return 1;
    }
    const int differing = FrameComparison::differingPixels(frame, stored);
    if (differing > FrameComparison::kTolerablePixels) {
        std::fprintf(stderr, "%d pixels differ\n", differing);
        return 1;
    }
    return 0;
}
