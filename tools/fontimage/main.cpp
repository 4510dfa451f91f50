// fontimage: writes a bitmap-font image of DejaVu Sans, the printable ASCII
// characters from the space on, as the runtime's bitmap fonts read it.
//     fontimage PIXEL_SIZE OUTPUT.png
// The build makes the showcase's font this way; it needs no display.
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

#include "FontImages.h"

int main(int argc, char** argv) {
    if (argc != 3 || std::atoi(argv[1]) <= 0) {
        std::fprintf(stderr, "usage: fontimage PIXEL_SIZE OUTPUT.png\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    const QImage image = dejaVuFont(std::atoi(argv[1]));
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "fontimage: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
