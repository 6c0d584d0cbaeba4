/*
 * Feeds short texts to ParseDialogTemplate and checks the template or the line number that comes
 * back. The first test puts every header statement and two controls in one text and checks the
 * fields read from it. The second gives one broken text per case and expects no template.
 */
#include <gtest/gtest.h>

#include "platform/user/dialog_template.h"

namespace {

TEST(DialogTemplate, ParsesHeaderAndControlsInOrder)
{
    // Besides the values, this covers a CRLF ending among LF ones, an empty line, a remark on its
    // own line and one after a control, UTF-8 text, and escaped quotes and backslashes.
    const char* text =
        "# main window\n"
        "STYLE 0x90080848\n"
        "EXSTYLE 0x00040010\r\n"
        "RECT 0 0 319 117\n"
        "FONT 9 400 0 1 \"MS Shell Dlg\"\n"
        "CAPTION \"\"\n"
        "\n"
        "CONTROL \"Button\" \"Button2\" 1011 276 0 15 10 0x50010000 0\n"
        "CONTROL \"Static\" \"\xE6\x96\x87\xE4\xBB\xB6\\\"x\\\\\" 1012 7 18 34 11 0x50020000 0  # trailing\n";
    int line = 0;
    auto t = ParseDialogTemplate(text, &line);
    ASSERT_TRUE(t.has_value()) << "line " << line;
    EXPECT_EQ(t->style, 0x90080848u);
    EXPECT_EQ(t->exStyle, 0x00040010u);
    EXPECT_EQ(t->cx, 319);
    EXPECT_EQ(t->cy, 117);
    EXPECT_EQ(t->pointSize, 9);
    EXPECT_EQ(t->weight, 400);
    EXPECT_FALSE(t->italic);
    EXPECT_EQ(t->charSet, 1);
    EXPECT_EQ(t->faceName, u"MS Shell Dlg");
    EXPECT_EQ(t->caption, u"");
    ASSERT_EQ(t->items.size(), 2u);
    EXPECT_EQ(t->items[0].className, u"Button");
    EXPECT_EQ(t->items[0].text, u"Button2");
    EXPECT_EQ(t->items[0].id, 1011);
    EXPECT_EQ(t->items[0].x, 276);
    EXPECT_EQ(t->items[0].cx, 15);
    EXPECT_EQ(t->items[0].style, 0x50010000u);
    EXPECT_EQ(t->items[1].text, u"\u6587\u4EF6\"x\\");
    EXPECT_EQ(t->items[1].id, 1012);
}

TEST(DialogTemplate, RejectsMalformedLinesWithTheirNumber)
{
    struct Case {
        const char* text;
        int line;
    } cases[] = {
        {"STYLE\n", 1},
        {"STYLE 12 13\n", 1},
        {"RECT 0 0 10\n", 1},
        {"STYLE 1\nFONT 9 400 0 1 MS\n", 2},
        {"CONTROL \"Button\" \"x\" 1 2 3 4 5 6\n", 1},
        {"CONTROL \"Button\" \"unterminated 1 2 3 4 5 6 7\n", 1},
        {"\n\nWHAT 1\n", 3},
        {"STYLE 0xZZ\n", 1},
    };
    for (const Case& c : cases) {
        int line = 0;
        EXPECT_FALSE(ParseDialogTemplate(c.text, &line).has_value()) << c.text;
        EXPECT_EQ(line, c.line) << c.text;
    }
}

}  // namespace
