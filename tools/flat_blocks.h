// The share of flat 2 x 2 blocks at edges: among the aligned 2 x 2 pixel blocks of an
// image that lie on an edge (a strong change of colour within one pixel around the
// block), the share whose four pixels are one colour. A picture drawn at 1x and
// enlarged to 2x by repeating pixels gives 1; one drawn at 2x gives far less.
#pragma once

#include <QtCore/QRect>
#include <QtGui/QImage>

#include <algorithm>
#include <cstdlib>

namespace quillet::tools {

struct FlatBlocks {
    int edges = 0;
    int flat = 0;
    double Share() const { return edges ? static_cast<double>(flat) / edges : 0.0; }
};

inline int ColourDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// `area` in pixels of `image` (the whole image when empty); blocks are aligned to the
// area's top-left corner, which should be even for an image enlarged from 1x.
inline FlatBlocks MeasureFlatBlocks(const QImage& image, QRect area = QRect(), int edgeContrast = 48)
{
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    area = (area.isEmpty() ? img.rect() : area) & img.rect().adjusted(1, 1, -1, -1);
    FlatBlocks result;
    for (int y = area.top(); y + 1 <= area.bottom(); y += 2) {
        for (int x = area.left(); x + 1 <= area.right(); x += 2) {
            int lumMin = 255, lumMax = 0;
            for (int dy = -1; dy <= 2; ++dy)
                for (int dx = -1; dx <= 2; ++dx) {
                    const int l = qGray(img.pixel(x + dx, y + dy));
                    lumMin = std::min(lumMin, l);
                    lumMax = std::max(lumMax, l);
                }
            if (lumMax - lumMin < edgeContrast)
                continue;
            ++result.edges;
            const QRgb p[4] = {img.pixel(x, y), img.pixel(x + 1, y), img.pixel(x, y + 1), img.pixel(x + 1, y + 1)};
            bool same = true;
            for (QRgb c : p)
                same = same && ColourDistance(c, p[0]) <= 2;
            result.flat += same ? 1 : 0;
        }
    }
    return result;
}

}  // namespace quillet::tools
