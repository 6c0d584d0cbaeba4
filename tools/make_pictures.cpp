// Draws the program's pictures and writes them into the resource folder:
//   make-pictures [RESOURCE_DIR]        (default: resources)
// BITMAP/129.bmp   background gradient, 64 x 128, 24 bits
// PNG/<id>.png     the pictures of the table in main: the close button's states (43 x 18,
//                  palette + transparency), the minimise button's (26 x 18, alpha
//                  channel) and the emblem (48 x 48, alpha channel)
// ICON/128.ico     the emblem at 16, 32, 48 and 64 pixels, 32 bits
// PNG/<id>@1.5x.png, PNG/<id>@2x.png  each PNG picture drawn again at 1.5 and 2 times
//                  its size (same paths, more pixels), 32 bits with alpha, for screens
//                  of those scales
// The output is the same on every run, so the committed files can be checked against it.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtCore/QtMath>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// A transparent picture of w x h units at `scale` device pixels per unit; the painter
// opened on it works in units.
QImage Blank(int w, int h, qreal scale)
{
    QImage image(qCeil(w * scale - 1e-6), qCeil(h * scale - 1e-6), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    return image;
}

void Check(bool ok, const QString& what)
{
    if (!ok) {
        std::fprintf(stderr, "make-pictures: cannot write %s\n", qPrintable(what));
        std::exit(1);
    }
}

// The background: from (99, 148, 222) in the top row evenly to (66, 113, 201) at row
// 34, then flat to the bottom.
QImage Gradient()
{
    QImage image(64, 128, QImage::Format_RGB888);
    const int top[3] = {99, 148, 222};
    const int end[3] = {66, 113, 201};
    for (int y = 0; y < image.height(); ++y) {
        int t = std::min(y, 34);
        int c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = top[i] + ((end[i] - top[i]) * t * 2 + (end[i] > top[i] ? 34 : -34)) / 68;  // rounded
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(c[0], c[1], c[2]));
    }
    return image;
}

struct Look {
    QColor face;     // transparent: no face
    QColor outline;  // transparent: no outline
    QColor glyph;
};

void Face(QPainter& p, const QRectF& r, const Look& look)
{
    p.setRenderHint(QPainter::Antialiasing);
    if (look.face.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(look.face);
        p.drawRoundedRect(r, 2.5, 2.5);
    }
    if (look.outline.alpha() > 0) {
        p.setPen(QPen(look.outline, 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
    }
}

// Close button: a cross of two 1.6-pixel strokes, 8 pixels square, centred.
QImage CloseButton(const Look& look, qreal scale)
{
    QImage image = Blank(43, 18, scale);
    QPainter p(&image);
    Face(p, QRectF(0, 0, 43, 18), look);
    p.setPen(QPen(look.glyph, 1.6, Qt::SolidLine, Qt::FlatCap));
    const QPointF c(21.5, 9.0);
    const qreal h = 4.0;
    p.drawLine(c + QPointF(-h, -h), c + QPointF(h, h));
    p.drawLine(c + QPointF(-h, h), c + QPointF(h, -h));
    return image;
}

// Minimise button: a bar of 10 x 2 pixels on the pixel grid, a little below centre.
QImage MinimiseButton(const Look& look, qreal scale)
{
    QImage image = Blank(26, 18, scale);
    QPainter p(&image);
    Face(p, QRectF(0, 0, 26, 18), look);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(8, 10, 10, 2), look.glyph);
    return image;
}

// The emblem in a 48-unit square: a sheet with a folded corner and lines of text, and
// a round green seal with a check mark, as in "contents verified".
QImage Emblem(int size)
{
    QImage image = Blank(size, size, 1.0);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 48.0, size / 48.0);
    const bool small = size < 24;

    QPainterPath sheet;
    sheet.moveTo(8, 3);
    sheet.lineTo(30, 3);
    sheet.lineTo(40, 13);
    sheet.lineTo(40, 45);
    sheet.lineTo(8, 45);
    sheet.closeSubpath();
    QLinearGradient paper(0, 3, 0, 45);
    paper.setColorAt(0, QColor(255, 255, 255));
    paper.setColorAt(1, QColor(226, 234, 246));
    p.setPen(QPen(QColor(58, 92, 160), small ? 3.0 : 1.5, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(paper);
    p.drawPath(sheet);

    QPainterPath fold;
    fold.moveTo(30, 3);
    fold.lineTo(30, 13);
    fold.lineTo(40, 13);
    fold.closeSubpath();
    p.setBrush(QColor(186, 204, 232));
    p.drawPath(fold);

    if (!small) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 146, 196));
        const int widths[] = {16, 24, 20, 24, 12};
        for (int i = 0; i < 5; ++i)
            p.drawRoundedRect(QRectF(13, 11 + i * 5, widths[i] - (i == 0 ? 0 : 0), 2), 1, 1);
    }

    const QPointF centre(33, 35);
    const qreal radius = small ? 12 : 11;
    QRadialGradient seal(centre - QPointF(3, 3), radius * 1.6);
    seal.setColorAt(0, QColor(92, 196, 110));
    seal.setColorAt(1, QColor(36, 138, 62));
    p.setPen(QPen(QColor(255, 255, 255), small ? 2.5 : 1.5));
    p.setBrush(seal);
    p.drawEllipse(centre, radius, radius);

    QPainterPath check;
    check.moveTo(centre + QPointF(-5.5, 0.5));
    check.lineTo(centre + QPointF(-1.5, 4.5));
    check.lineTo(centre + QPointF(6, -4));
    p.setPen(QPen(QColor(255, 255, 255), small ? 4.0 : 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(check);
    return image;
}

// A palette image whose palette carries each colour's alpha (written as PNG with a
// transparency chunk). The pictures are small enough for an exact palette.
QImage ToPalette(const QImage& image)
{
    QImage straight = image.convertToFormat(QImage::Format_ARGB32);
    QList<QRgb> table;
    QHash<QRgb, int> index;
    QImage out(straight.size(), QImage::Format_Indexed8);
    for (int y = 0; y < straight.height(); ++y) {
        for (int x = 0; x < straight.width(); ++x) {
            QRgb c = straight.pixel(x, y);
            if (qAlpha(c) == 0)
                c = 0;  // one entry for every fully transparent pixel
            auto it = index.find(c);
            if (it == index.end()) {
                if (table.size() == 256) {
                    std::fprintf(stderr, "make-pictures: more than 256 colours in a palette picture\n");
                    std::exit(1);
                }
                it = index.insert(c, static_cast<int>(table.size()));
                table.append(c);
            }
            out.setColorTable(table);
            out.setPixel(x, y, static_cast<uint>(it.value()));
        }
    }
    out.setColorTable(table);
    return out;
}

// Every picture says 96 dots per inch. GDI+ draws an image "at its natural size" (the
// button's hover and pressed looks) by the resolution it carries, so at 96 dpi it is one
// pixel per pixel on the screen of a DPI-unaware program, as the Linux layer draws it;
// Qt's default of 100 dpi would shrink those looks on Windows by a twenty-fifth.
void WritePng(const QString& path, const QImage& image)
{
    QImage out = image.format() == QImage::Format_Indexed8 ? image : image.convertToFormat(QImage::Format_ARGB32);
    out.setDevicePixelRatio(1.0);
    const int dotsPerMeter = qRound(96 / 0.0254);
    out.setDotsPerMeterX(dotsPerMeter);
    out.setDotsPerMeterY(dotsPerMeter);
    Check(out.save(path, "PNG"), path);
}

// The scales besides 1 that each PNG picture is drawn for, as they appear in names.
struct Scale {
    qreal factor;
    const char* suffix;
};
const Scale kScales[] = {{1.5, "@1.5x"}, {2.0, "@2x"}};

// The file of picture `id` drawn for scale `suffix` ("" for 1).
QString PngName(const char* id, const char* suffix)
{
    return QStringLiteral("PNG/%1%2.png").arg(QLatin1String(id), QLatin1String(suffix));
}

// A PNG picture: the id it is found by, how it is drawn at a scale (device pixels per
// unit), and whether it is written as a palette picture at scale 1.
struct Picture {
    const char* id;
    std::function<QImage(qreal scale)> draw;
    bool palette;
};

void Put16(QByteArray& b, int v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
void Put32(QByteArray& b, quint32 v)
{
    Put16(b, int(v & 0xFFFF));
    Put16(b, int(v >> 16));
}

// An icon file of 32-bit pictures: BGRA rows bottom-up and the AND mask.
QByteArray IconFile(const QList<QImage>& images)
{
    QList<QByteArray> bodies;
    for (const QImage& premultiplied : images) {
        QImage img = premultiplied.convertToFormat(QImage::Format_ARGB32);
        const int w = img.width(), h = img.height();
        const int maskStride = ((w + 31) / 32) * 4;
        QByteArray body;
        Put32(body, 40);
        Put32(body, quint32(w));
        Put32(body, quint32(h * 2));
        Put16(body, 1);
        Put16(body, 32);
        Put32(body, 0);
        Put32(body, quint32(w * h * 4 + maskStride * h));
        for (int i = 0; i < 4; ++i)
            Put32(body, 0);
        for (int y = h - 1; y >= 0; --y) {
            for (int x = 0; x < w; ++x) {
                QRgb c = img.pixel(x, y);
                body.append(char(qBlue(c)));
                body.append(char(qGreen(c)));
                body.append(char(qRed(c)));
                body.append(char(qAlpha(c)));
            }
        }
        for (int y = h - 1; y >= 0; --y) {
            QByteArray row(maskStride, 0);
            for (int x = 0; x < w; ++x)
                if (qAlpha(img.pixel(x, y)) == 0)
                    row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
            body.append(row);
        }
        bodies.append(body);
    }
    QByteArray file;
    Put16(file, 0);
    Put16(file, 1);
    Put16(file, int(images.size()));
    quint32 offset = 6 + 16 * quint32(images.size());
    for (int i = 0; i < images.size(); ++i) {
        file.append(char(images[i].width() >= 256 ? 0 : images[i].width()));
        file.append(char(images[i].height() >= 256 ? 0 : images[i].height()));
        file.append(char(0));
        file.append(char(0));
        Put16(file, 1);
        Put16(file, 32);
        Put32(file, quint32(bodies[i].size()));
        Put32(file, offset);
        offset += quint32(bodies[i].size());
    }
    for (const QByteArray& body : bodies)
        file.append(body);
    return file;
}

}  // namespace

int main(int argc, char** argv)
{
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources");
    QDir dir(root);
    for (const char* sub : {"BITMAP", "PNG", "ICON"})
        Check(dir.mkpath(QString::fromLatin1(sub)), root + QLatin1Char('/') + QString::fromLatin1(sub));

    Check(Gradient().save(dir.filePath(QStringLiteral("BITMAP/129.bmp")), "BMP"), QStringLiteral("BITMAP/129.bmp"));

    const QColor clear(Qt::transparent);
    const Look closeNormal{clear, QColor(225, 230, 240, 70), QColor(238, 242, 250, 215)};
    const Look closeHover{QColor(232, 76, 72, 238), clear, QColor(255, 255, 255)};
    const Look closePressed{QColor(168, 34, 30, 212), clear, QColor(255, 255, 255)};
    const Look minNormal{clear, QColor(225, 230, 240, 70), QColor(238, 242, 250, 215)};
    const Look minHover{QColor(226, 230, 238, 110), clear, QColor(255, 255, 255)};
    const Look minPressed{QColor(118, 124, 138, 150), clear, QColor(232, 236, 244)};
    const Picture pictures[] = {
        {"131", [&](qreal s) { return CloseButton(closePressed, s); }, true},
        {"133", [&](qreal s) { return CloseButton(closeHover, s); }, true},
        {"135", [&](qreal s) { return CloseButton(closeNormal, s); }, true},
        {"136", [&](qreal s) { return MinimiseButton(minNormal, s); }, false},
        {"137", [&](qreal s) { return MinimiseButton(minPressed, s); }, false},
        {"138", [&](qreal s) { return MinimiseButton(minHover, s); }, false},
        {"139", [](qreal s) { return Emblem(qRound(48 * s)); }, false},
    };

    for (const Picture& picture : pictures) {
        const QImage image = picture.draw(1.0);
        WritePng(dir.filePath(PngName(picture.id, "")), picture.palette ? ToPalette(image) : image);
        // The same picture for other scales, drawn from the same shapes at that size
        // rather than enlarged, so strokes and edges stay sharp on the device.
        for (const Scale& s : kScales)
            WritePng(dir.filePath(PngName(picture.id, s.suffix)), picture.draw(s.factor));
    }

    QFile ico(dir.filePath(QStringLiteral("ICON/128.ico")));
    Check(ico.open(QIODevice::WriteOnly | QIODevice::Truncate), ico.fileName());
    QByteArray bytes = IconFile({Emblem(16), Emblem(32), Emblem(48), Emblem(64)});
    Check(ico.write(bytes) == bytes.size(), ico.fileName());
    return 0;
}
