// The example application that draws, run as the host runs it: its first
// frame on an 854 x 480 canvas, captured on the offscreen platform, matches
// the stored picture but for a few pixels of text antialiasing.
#include "GraphicsTestSupport.h"

#include <QDir>
#include <sstream>

#include "BitmapHandle.h"
#include "ClientVM.h"
#include "Services/HeadlessServices.h"
#include "Startup/StartupSteps.h"

namespace {

const QString kGolden = QString(MCB_TEST_DATA_DIR) + "/drawing-frame.png";

// Runs the example's "main" and one draw callback onto a new frame.
QImage firstFrame(std::string& log) {
    std::ostringstream output;
    HeadlessServices services(CAppsString::fromQString(MCB_DRAWING_EXAMPLE_DIR), output);
    ClientVM vm(services);
    std::ostringstream errors;
    EXPECT_TRUE(StartupSteps::loadApplicationImage(services, vm, errors)) << errors.str();
    vm.runGlobalInit();
    vm.runMain();

    QImage frame(854, 480, QImage::Format_ARGB32);
    frame.fill(0xFF000000);
    VMHeap& heap = *vm.getHeap();
    const TInt32 container = heap.createObject<GraphicsContainer>(GC_CODE_NATIVE, &frame);
    const TInt32 canvas = BitmapHandle::createCanvas(heap, container);
    // The host keeps the canvas through the collection after the callback.
    heap.addRoot(canvas);
    vm.draw(canvas);
    heap.object<GraphicsContainer>(container, GC_CODE_NATIVE)->end();
    heap.removeRoot(canvas);
    log = output.str();
    return frame;
}

TEST(ExampleFrame, FirstFrameMatchesTheStoredPicture) {
    ensureGuiApplication();
    std::string log;
    const QImage frame = firstFrame(log);
    EXPECT_EQ(log, "LOG: drawing example ready\n");
    if (qEnvironmentVariableIsSet("MCB_UPDATE_GOLDEN")) {
        ASSERT_TRUE(frame.save(kGolden));
        GTEST_SKIP() << "wrote " << kGolden.toStdString();
    }
    const QImage golden = QImage(kGolden).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(golden.size(), frame.size());
    int differing = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb a = frame.pixel(x, y), b = golden.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
            differing += d > 24 ? 1 : 0;
        }
    // Fonts may rasterise a little differently; shapes and bitmaps may not.
    EXPECT_LE(differing, frame.width() * frame.height() / 500) << differing << " pixels differ";
    // The shapes and bitmaps exactly: the rectangle, the picture's corner
    // and its white square, a tile.
    for (const QPoint p : {QPoint(20, 20), QPoint(219, 119), QPoint(260, 20), QPoint(266, 26), QPoint(330, 20)})
        EXPECT_EQ(frame.pixel(p), golden.pixel(p)) << p.x() << "," << p.y();
}

}  // namespace
