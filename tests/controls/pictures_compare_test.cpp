// The check that the committed pictures are what make-pictures draws: it lets through
// the rounding by which processors differ, and catches a real change of a colour, a
// shape, a size or a format. Each case alters a copy of the committed pictures.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <algorithm>
#include <cctype>
#include <functional>

#include "tests/controls/pictures_compare.h"

namespace {

// `delta` added to a channel, or taken away where adding would leave the range: the
// result is always exactly |delta| away.
int Shift(int v, int delta) { return v + delta <= 255 && v + delta >= 0 ? v + delta : v - delta; }

// A failed ASSERT returns from this helper only, not from the test, which is why the test looks
// for fatal failures after the alteration. Saving without a format name picks the format from the
// file's suffix.
void Rewrite(const QString& path, const std::function<void(QImage&)>& alter)
{
    QImage image(path);
    ASSERT_FALSE(image.isNull()) << qPrintable(path);
    alter(image);
    ASSERT_TRUE(image.save(path)) << qPrintable(path);
}

// For direct-colour images only: on an indexed image setPixel expects a palette index, not a
// colour. Palette pictures are altered through their colour table instead.
void ForEachPixel(QImage& image, const std::function<QRgb(QRgb)>& alter)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, alter(image.pixel(x, y)));
}

// The colour channels of every opaque pixel of one image of an icon file (1-based),
// changed by `delta`; the file's bytes are edited in place, the rest stays as written.
// How many images the icon file holds, from its header.
int IconImageCount(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The count is the last two of the six header bytes, low byte first: 9 then 0 means nine
    // images. A file too short for a header counts as holding none.
    const QByteArray header = file.read(6);
    return header.size() == 6 ? static_cast<unsigned char>(header[4]) | static_cast<unsigned char>(header[5]) << 8 : 0;
}

// Shifts the opaque pixels of one image of an icon (counted from 1, smallest first).
void ShiftIconImage(const QString& path, int image, int delta)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    auto at = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    // The top byte is widened to unsigned before the shift, because shifting a value of 128 or
    // more by 24 would reach the sign bit of an int.
    auto u32 = [&](qsizetype i) { return at(i) | at(i + 1) << 8 | at(i + 2) << 16 | quint32(at(i + 3)) << 24; };
    // Directory entries of 16 bytes each follow the 6-byte header, so image 2 has its entry at 6 +
    // 16 = 22.
    const qsizetype entry = 6 + 16 * (image - 1);
    // Width and height are one byte each in the entry, and 0 stands for 256.
    const int w = at(entry) == 0 ? 256 : at(entry);
    const int h = at(entry + 1) == 0 ? 256 : at(entry + 1);
    // Bytes 6 and 7 of the entry hold the bits per pixel; they are the upper half of this
    // little-endian word.
    ASSERT_EQ(u32(entry + 4) >> 16, 32u) << "a 32-bit image";
    // The entry gives the offset of the image data, which here begins with a 40-byte bitmap
    // header. At 32 bits there is no palette, so the pixels follow directly. An image stored as
    // PNG inside the icon would not fit this layout.
    const qsizetype pixels = u32(entry + 12) + 40;
    int changed = 0;
    // Four bytes per pixel leave no padding between rows, and the order of the rows does not
    // matter because every opaque pixel gets the same change.
    for (qsizetype p = pixels; p < pixels + qsizetype(w) * h * 4; p += 4) {
        // At alpha 255 the premultiplied colour equals the straight one, so the comparison sees a
        // distance of exactly |delta|.
        if (at(p + 3) != 255)
            continue;
        for (int c = 0; c < 3; ++c)
            bytes[p + c] = char(Shift(at(p + c), delta));
        ++changed;
    }
    // An alteration that touched nothing would let a case that expects a match pass without
    // testing anything.
    ASSERT_GT(changed, 0);
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// One alteration and the verdict expected of it. The function gets the full paths of the same file
// in both copies and may change either.
struct Case {
    // Also the source of the test's name, where each character other than a letter or digit
    // becomes an underscore; the texts must stay distinct after that.
    const char* what;
    const char* file;  // the one the alteration touches, relative to the resource folder
    std::function<void(const QString& drawn, const QString& committed)> alter;
    // Otherwise a piece of text that the single reported problem must contain.
    const char* says;  // nullptr: the pictures still match
};

const Case kCases[] = {
    // What another processor's rounding does: a unit here and there.
    {"a palette picture whose colours are all a unit off", "PNG/133.png",
     [](const QString& drawn, const QString&) {
         Rewrite(drawn, [](QImage& image) {
             // Changing the colour table moves every pixel that uses an entry while the stored
             // indices and the pixel format stay as they are.
             for (int i = 0; i < image.colorCount(); ++i) {
                 const QRgb c = image.color(i);
                 image.setColor(i, qRgba(Shift(qRed(c), 1), qGreen(c), Shift(qBlue(c), -1), qAlpha(c)));
             }
         });
     },
     nullptr},
    {"an alpha picture a premultiplied unit off in every pixel", "PNG/139.png",
     [](const QString& drawn, const QString&) {
         // Stored straight, so a unit off in a translucent pixel's premultiplied colour
         // shows as several units once divided by its alpha.
         Rewrite(drawn, [](QImage& image) {
             ForEachPixel(image, [](QRgb c) {
                 const QRgb p = qPremultiply(c);
                 // A premultiplied channel cannot exceed its alpha, hence the cap; a fully
                 // transparent pixel stays unchanged. At alpha 51, red 10 is 50 when straight and
                 // 11 is 55.
                 return qUnpremultiply(qRgba(std::min(qRed(p) + 1, qAlpha(p)), qGreen(p), qBlue(p), qAlpha(p)));
             });
         });
     },
     nullptr},
    {"the background two units off", "BITMAP/129.bmp",
     [](const QString& drawn, const QString&) {
         Rewrite(drawn, [](QImage& image) {
             // Exactly the default tolerance, which passes because only a larger distance counts.
             // The same change by 3 further down tests the other side of the limit.
             ForEachPixel(image, [](QRgb c) { return qRgb(qRed(c), qGreen(c), Shift(qBlue(c), 2)); });
         });
     },
     nullptr},
    {"every image of the icon a unit off", "ICON/128.ico",
     [](const QString& drawn, const QString&) {
         const int count = IconImageCount(drawn);
         // Also catches an unreadable header, whose count of 0 would skip the loop and leave the
         // icon unaltered.
         ASSERT_GT(count, 1);
         for (int image = 1; image <= count; ++image)
             ShiftIconImage(drawn, image, 1);
     },
     nullptr},

    // Real changes.
    {"the background three units off", "BITMAP/129.bmp",
     [](const QString& drawn, const QString&) {
         Rewrite(drawn, [](QImage& image) {
             // Every pixel moves by exactly 3, so the number in the expected message is the pixel
             // count of the whole picture.
             ForEachPixel(image, [](QRgb c) { return qRgb(qRed(c), qGreen(c), Shift(qBlue(c), 3)); });
         });
     },
     "8192 pixels differ by more than 2"},
    {"the hover face of the close button in another colour", "PNG/133.png",
     [](const QString& drawn, const QString&) {
         Rewrite(drawn, [](QImage& image) {
             // The most opaque colour of the palette is the face.
             int face = 0;
             for (int i = 1; i < image.colorCount(); ++i)
                 if (qAlpha(image.color(i)) > qAlpha(image.color(face)))
                     face = i;
             const QRgb c = image.color(face);
             // The alpha scales the 20 units down: at alpha 128 about 10 remain, still above the
             // tolerance. A nearly transparent entry could hide the change.
             image.setColor(face, qRgba(qRed(c), Shift(qGreen(c), 20), qBlue(c), qAlpha(c)));
         });
     },
     "differ by more than 2"},
    {"the minimise bar one pixel to the right", "PNG/136.png",
     [](const QString& drawn, const QString&) {
         // The copy starts one column left of the image and Qt fills that column with zeros. The
         // size stays the same, so the difference has to be found in the pixels.
         Rewrite(drawn, [](QImage& image) { image = image.copy(-1, 0, image.width(), image.height()); });
     },
     "differ by more than 2"},
    {"the emblem a pixel narrower", "PNG/139.png",
     [](const QString& drawn, const QString&) {
         Rewrite(drawn, [](QImage& image) { image = image.copy(0, 0, image.width() - 1, image.height()); });
     },
     "47 x 48, committed 48 x 48"},
    {"a palette picture written with an alpha channel, pixels unchanged", "PNG/135.png",
     [](const QString& drawn, const QString&) {
         Rewrite(drawn, [](QImage& image) { image = image.convertToFormat(QImage::Format_ARGB32); });
     },
     "pixel format Format_ARGB32, committed Format_Indexed8"},
    {"a background saved as PNG under its old name", "BITMAP/129.bmp",
     [](const QString& drawn, const QString&) {
         QImage image(drawn);
         // Naming the format overrides the suffix, so the path still ends in .bmp while the
         // content is PNG.
         ASSERT_TRUE(image.save(drawn, "PNG"));
     },
     "file format png, committed bmp"},
    {"the largest image of the icon in another colour", "ICON/128.ico",
     [](const QString& drawn, const QString&) { ShiftIconImage(drawn, IconImageCount(drawn), 40); }, "image "},
    {"the icon without its largest image", "ICON/128.ico",
     [](const QString& drawn, const QString&) {
         QFile file(drawn);
         ASSERT_TRUE(file.open(QIODevice::ReadWrite));
         const int count = IconImageCount(drawn);
         ASSERT_GT(count, 1);
         ASSERT_TRUE(file.seek(4));
         // Only the low byte of the count is rewritten. The directory entry and the image data
         // stay in the file, but a reader that trusts the header stops one image earlier.
         const char fewer = static_cast<char>(count - 1);  // the count of images, little-endian
         ASSERT_EQ(file.write(&fewer, 1), 1);
     },
     " images, committed "},
    {"a picture drawn but not committed", "PNG/137.png",
     [](const QString&, const QString& committed) { ASSERT_TRUE(QFile::remove(committed)); }, "not committed"},
    {"a file that is no picture, with other bytes", "PNG/138.png",
     [](const QString& drawn, const QString& committed) {
         // Both copies are overwritten, since a picture left on one side would give a different
         // message. The texts have equal length, so only their content differs.
         for (const auto& [path, text] : {std::pair{drawn, "one"}, std::pair{committed, "two"}}) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write(text);
         }
     },
     "no picture, and the bytes differ"},
};

// GoogleTest finds this by argument-dependent lookup and prints the description instead of the raw
// bytes of the parameter.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// Gives each case its own scratch folder with two identical copies of the resource pictures, so an
// alteration reaches neither the resources nor another case.
class PicturesCompareTest : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.isValid());
        for (const char* copy : {"drawn", "committed"}) {
            const QDir to(m_scratch.filePath(QString::fromLatin1(copy)));
            for (const char* sub : {"BITMAP", "PNG", "ICON"}) {
                const QDir from(QStringLiteral(QUILLET_RESOURCES_DIR "/") + QString::fromLatin1(sub));
                // QFile::copy does not create folders, so the target folder must exist first.
                ASSERT_TRUE(to.mkpath(QString::fromLatin1(sub)));
                for (const QString& name : from.entryList(QDir::Files))
                    ASSERT_TRUE(QFile::copy(from.filePath(name), to.filePath(QString::fromLatin1(sub) + '/' + name)));
            }
        }
    }
    QString Drawn() const { return m_scratch.filePath(QStringLiteral("drawn")); }
    QString Committed() const { return m_scratch.filePath(QStringLiteral("committed")); }

    QTemporaryDir m_scratch;
};

TEST_P(PicturesCompareTest, TellsRoundingFromARealChange)
{
    const Case& c = GetParam();
    // Without this baseline, a difference caused by the copying could be mistaken for the effect
    // of the alteration.
    ASSERT_TRUE(pictures::CompareFolders(Drawn(), Committed()).isEmpty()) << "the copies match before the change";
    const QString file = QString::fromLatin1(c.file);
    c.alter(QDir(Drawn()).filePath(file), QDir(Committed()).filePath(file));
    ASSERT_FALSE(HasFatalFailure());

    const QStringList problems = pictures::CompareFolders(Drawn(), Committed());
    if (c.says == nullptr) {
        EXPECT_TRUE(problems.isEmpty()) << qPrintable(problems.join('\n'));
    } else {
        // Exactly one line: the alteration must be noticed once, and no other file or icon image
        // may be reported.
        ASSERT_EQ(problems.size(), 1) << qPrintable(problems.join('\n'));
        EXPECT_TRUE(problems[0].startsWith(file + QStringLiteral(": "))) << qPrintable(problems[0]);
        EXPECT_TRUE(problems[0].contains(QString::fromLatin1(c.says))) << qPrintable(problems[0]);
    }
}

INSTANTIATE_TEST_SUITE_P(Alterations, PicturesCompareTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter's name.
                             std::string name;
                             for (const char* p = info.param.what; *p != '\0'; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(PicturesCompare, AFolderWithNothingDrawnDoesNotMatch)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    EXPECT_FALSE(pictures::CompareFolders(empty.path(), QStringLiteral(QUILLET_RESOURCES_DIR)).isEmpty());
}

}  // namespace
