// Measures how blocky a screenshot is where it matters:
//   flat-blocks IMAGE.png X,Y,W,H [X,Y,W,H...]
// Each area is in logical units of the window, whose top-left corner is found as the
// first pixel of the screenshot that is not the black of the empty screen; the scale
// is the window's width in pixels over LOGICAL_WIDTH (env, default 558, the main
// window). Prints, for each area and for all together, the share of aligned 2 x 2
// blocks at edges whose four pixels are one colour (1.00: every pixel doubled).
#include <QtCore/QStringList>
#include <QtGui/QImage>

#include <cstdio>
#include <cstdlib>

#include "tools/flat_blocks.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: flat-blocks IMAGE.png X,Y,W,H [X,Y,W,H...]\n");
        return 2;
    }
    const QImage image = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) {
        std::fprintf(stderr, "flat-blocks: cannot read %s\n", argv[1]);
        return 2;
    }
    QRect window;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0)
                window |= QRect(x, y, 1, 1);
    const char* lw = std::getenv("LOGICAL_WIDTH");
    const double scale = window.width() / (lw ? std::atof(lw) : 558.0);
    std::printf("window %dx%d at (%d,%d), scale %.2f\n", window.width(), window.height(), window.x(), window.y(),
                scale);
    quillet::tools::FlatBlocks total;
    for (int i = 2; i < argc; ++i) {
        const QStringList parts = QString::fromLocal8Bit(argv[i]).split(QLatin1Char(','));
        if (parts.size() != 4) {
            std::fprintf(stderr, "flat-blocks: %s is not X,Y,W,H\n", argv[i]);
            return 2;
        }
        const QRect logical(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
        QRect device(window.x() + qRound(logical.x() * scale), window.y() + qRound(logical.y() * scale),
                     qRound(logical.width() * scale), qRound(logical.height() * scale));
        // Blocks aligned to the window's device grid.
        device.moveLeft(device.x() - ((device.x() - window.x()) & 1));
        device.moveTop(device.y() - ((device.y() - window.y()) & 1));
        const auto m = quillet::tools::MeasureFlatBlocks(image, device);
        std::printf("%-16s edge blocks %5d  flat %5d  share %.2f\n", argv[i], m.edges, m.flat, m.Share());
        total.edges += m.edges;
        total.flat += m.flat;
    }
    std::printf("all              edge blocks %5d  flat %5d  share %.2f\n", total.edges, total.flat, total.Share());
    return 0;
}
