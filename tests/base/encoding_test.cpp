/*
 * Checks conversion between native bytes and UTF-16 in both directions: valid UTF-8 decodes
 * normally, while an undecodable byte becomes 0xDC00 plus its value.
 */
#include <gtest/gtest.h>

#include "platform/base/encoding.h"

namespace {

struct NameCase {
    const char* what;
    std::string bytes;
    std::u16string text;
};

TEST(Encoding, NamesRoundTripAndDecodeAsExpected)
{
    // 0xFF becomes 0xDCFF; those literals are split before b, which would otherwise extend the hex
    // escape.
    const NameCase cases[] = {
        {"ascii", "report.txt", u"report.txt"},
        {"empty", "", u""},
        {"two-byte letters", "\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
        {"chinese", "\xE6\x96\x87\xE4\xBB\xB6", u"\u6587\u4EF6"},
        {"outside the BMP", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {"lone invalid byte", "a\xFF" "b", u"a\xDCFF" "b"},
        {"truncated sequence", "\xE6\x96", u"\xDCE6\xDC96"},
        {"overlong slash", "\xC0\xAF", u"\xDCC0\xDCAF"},
        {"encoded surrogate", "\xED\xB2\x80", u"\xDCED\xDCB2\xDC80"},
        {"latin-1 name", "caf\xE9", u"caf\xDCE9"},
        {"control characters", "a\nb\rc\t", u"a\nb\rc\t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Utf16FromNative(c.bytes), c.text);
        EXPECT_EQ(NativeFromUtf16(c.text), c.bytes);
    }
}

TEST(Encoding, EveryByteSurvivesTheRoundTrip)
{
    std::string all;
    // In ascending order no continuation byte follows a lead byte, so each byte from 0x80 up is
    // undecodable.
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(NativeFromUtf16(Utf16FromNative(all)), all);
}

TEST(Encoding, LoneSurrogateWithoutByteMeaningBecomesReplacementCharacter)
{
    // 0xD800 stands for no byte, so it turns into U+FFFD, which is EF BF BD in UTF-8.
    EXPECT_EQ(NativeFromUtf16(u"\xD800x"), "\xEF\xBF\xBDx");
}

}  // namespace
