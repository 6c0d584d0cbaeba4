/*
 * Checks CString formatting against a table of expected UTF-16 strings, then writes text straight
 * into a string's buffer and searches and slices the result.
 */
#include <gtest/gtest.h>

#include "platform/mfc/cstring.h"

namespace {

TEST(CStringFormat, Conversions)
{
    struct Case {
        const char* what;
        CString got;
        const char16_t* want;
    };
    auto fmt = [](auto... args) {
        CString s;
        s.Format(args...);
        return s;
    };
    const Case cases[] = {
        {"two strings around a tab", fmt(u"%s\t%s", u"ABC", u"name.txt"), u"ABC\tname.txt"},
        {"new line first", fmt(u"%s\r\n%s", u"new", u"old"), u"new\r\nold"},
        {"byte as two hex digits", fmt(u"%02X", 0x0A), u"0A"},
        {"decimal", fmt(u"%d of %u", -3, 7u), u"-3 of 7"},
        {"percent", fmt(u"100%%"), u"100%"},
        {"non-ascii argument", fmt(u"[%s]", u"\u6587\u4EF6"), u"[\u6587\u4EF6]"},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, since the loop goes on after a mismatch.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got, c.want);
    }
}

TEST(CString, BufferAndSearch)
{
    CString s;
    LPWSTR buf = s.GetBuffer(8);
    // The zero at index 3 ends the text: ReleaseBuffer without an argument measures up to it, so
    // the length becomes 3, not 8.
    buf[0] = u'a', buf[1] = u'/', buf[2] = u'b', buf[3] = 0;
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_EQ(s.ReverseFind(u'/'), 1);
    EXPECT_EQ(s.Mid(2), u"b");
    EXPECT_EQ(s.Left(1), u"a");
    EXPECT_EQ(s.Find(u"zz"), -1);
    EXPECT_TRUE(CString().IsEmpty());
    EXPECT_EQ(CString(nullptr), u"");
}

}  // namespace
