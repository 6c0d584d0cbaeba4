/*
 * Reports how two image files, or two folder trees, differ as lines of text; an empty list means a
 * match. The folder comparison walks the drawn tree and passes each relative name to the file
 * comparison, which decodes both files into frames. Checks go from coarse to fine: presence,
 * decodability, file format and frame count, then the size, pixel format and pixels of each frame.
 * A mismatch at file level ends that file's comparison, while frames are judged independently, so
 * one file can yield several lines.
 */
#include "tests/controls/pictures_compare.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMetaEnum>
#include <QtGui/QImage>
#include <QtGui/QImageReader>

#include <algorithm>
#include <cstdlib>

namespace pictures {
namespace {

struct Decoded {
    QByteArray format;  // "png", "bmp", "ico", ...; empty when the file is no picture
    QList<QImage> frames;
};

// All or nothing: when a later frame fails to decode, the result is as empty as for a file that is
// no picture, and the caller falls back to comparing bytes.
Decoded Decode(const QString& path)
{
    QImageReader reader(path);
    // The content decides, not the suffix, so a PNG stored under a .bmp name is seen as png.
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    Decoded decoded;
    if (!reader.canRead())
        return decoded;
    const QByteArray format = reader.format();  // reading the last image clears it
    // The count can be 0 or -1 when the handler cannot tell it; one read is attempted all the
    // same.
    const int count = std::max(reader.imageCount(), 1);
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToNextImage())
            return {};
        QImage frame = reader.read();
        if (frame.isNull())
            return {};
        decoded.frames.append(frame);
    }
    decoded.format = format;
    return decoded;
}

QString FormatName(QImage::Format format)
{
    return QString::fromLatin1(QMetaEnum::fromType<QImage::Format>().valueToKey(format));
}

QString Rgba(QRgb c)
{
    return QStringLiteral("(%1,%2,%3,%4)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)).arg(qAlpha(c));
}

int ChannelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}

// The pixels of two frames of the same size and format; empty when they match.
QString ComparePixels(const QImage& madeFrame, const QImage& committedFrame, int tolerance)
{
    // Straight ARGB holds every pixel of the formats pictures are written in exactly;
    // premultiplying with qPremultiply is plain integer arithmetic, the same everywhere.
    const QImage made = madeFrame.convertToFormat(QImage::Format_ARGB32);
    const QImage committed = committedFrame.convertToFormat(QImage::Format_ARGB32);
    int off = 0;
    // Lower than any distance, so the first pixel counted always sets worstAt and the message
    // never quotes an unset position.
    int worst = -1;
    QPoint worstAt;
    // The bounds come from the drawn frame alone. The caller has already found the sizes equal;
    // without that, the committed rows could be read past their end.
    for (int y = 0; y < made.height(); ++y) {
        const QRgb* a = reinterpret_cast<const QRgb*>(made.constScanLine(y));
        const QRgb* b = reinterpret_cast<const QRgb*>(committed.constScanLine(y));
        for (int x = 0; x < made.width(); ++x) {
            // Straight reds 200 and 100 at alpha 2 premultiply to 2 and 1: a distance of 1, which
            // passes.
            const int distance = ChannelDistance(qPremultiply(a[x]), qPremultiply(b[x]));
            if (distance <= tolerance)
                continue;
            ++off;
            // Strictly greater, so among equally bad pixels the first in row order is reported.
            if (distance > worst) {
                worst = distance;
                worstAt = QPoint(x, y);
            }
        }
    }
    if (off == 0)
        return {};
    // The distance is between premultiplied values but both colours are printed straight, so for a
    // translucent pixel they can look further apart than the distance says.
    return QStringLiteral("%1 pixels differ by more than %2 in a channel; the most, by %3, at (%4,%5): "
                          "drawn %6, committed %7")
        .arg(off)
        .arg(tolerance)
        .arg(worst)
        .arg(worstAt.x())
        .arg(worstAt.y())
        .arg(Rgba(made.pixel(worstAt)), Rgba(committed.pixel(worstAt)));
}

}  // namespace

QStringList CompareFiles(const QString& made, const QString& committed, int tolerance)
{
    if (!QFileInfo(committed).isFile())
        return {QStringLiteral("not committed")};
    const Decoded a = Decode(made);
    const Decoded b = Decode(committed);
    if (a.format.isEmpty() || b.format.isEmpty()) {
        // Opening both files first tells an unreadable file from one that opens but holds no
        // picture, since decoding gives the same empty result for both.
        QFile fa(made), fb(committed);
        if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
            return {QStringLiteral("cannot be read")};
        if (a.format.isEmpty() != b.format.isEmpty())
            return {a.format.isEmpty() ? QStringLiteral("the drawn file is no picture, the committed one is")
                                       : QStringLiteral("the committed file is no picture, the drawn one is")};
        if (fa.readAll() == fb.readAll())
            return {};
        return {QStringLiteral("no picture, and the bytes differ")};
    }
    if (a.format != b.format)
        return {QStringLiteral("file format %1, committed %2")
                    .arg(QString::fromLatin1(a.format), QString::fromLatin1(b.format))};
    if (a.frames.size() != b.frames.size())
        return {QStringLiteral("%1 images, committed %2").arg(a.frames.size()).arg(b.frames.size())};
    QStringList problems;
    for (qsizetype i = 0; i < a.frames.size(); ++i) {
        const QImage& fa = a.frames[i];
        const QImage& fb = b.frames[i];
        const QString frame = a.frames.size() > 1 ? QStringLiteral("image %1: ").arg(i + 1) : QString();
        if (fa.size() != fb.size()) {
            problems << frame + QStringLiteral("%1 x %2, committed %3 x %4")
                                    .arg(fa.width())
                                    .arg(fa.height())
                                    .arg(fb.width())
                                    .arg(fb.height());
        } else if (fa.format() != fb.format()) {
            problems << frame + QStringLiteral("pixel format %1, committed %2")
                                    .arg(FormatName(fa.format()), FormatName(fb.format()));
        } else if (const QString pixels = ComparePixels(fa, fb, tolerance); !pixels.isEmpty()) {
            problems << frame + pixels;
        }
    }
    return problems;
}

QStringList CompareFolders(const QString& madeDir, const QString& committedDir, int tolerance)
{
    QStringList names;
    QDirIterator it(madeDir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(madeDir).relativeFilePath(it.next());
    if (names.isEmpty())
        return {QStringLiteral("%1: no picture was drawn").arg(madeDir)};
    // The directory iterator promises no order; sorting keeps the report the same from run to run.
    names.sort();
    QStringList problems;
    const QDir made(madeDir), committed(committedDir);
    for (const QString& name : names) {
        for (const QString& problem : CompareFiles(made.filePath(name), committed.filePath(name), tolerance))
            problems << name + QStringLiteral(": ") + problem;
    }
    return problems;
}

}  // namespace pictures
