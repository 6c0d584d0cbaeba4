// The edit control: text with CR LF, lines put on top, the one selection, copying, tab
// stops, colours.
#include <gtest/gtest.h>

#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtGui/QDrag>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollBar>

#include <functional>
#include <future>
#include <thread>

#include "platform/gdi/gdi_bridge_p.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/gdi_objects.h"
#include "platform/user/dialog_p.h"
#include "user_test_util.h"

using testutil::EntryTexts;
using testutil::OnNextMenu;
using testutil::Pump;
using testutil::RunModal;
using testutil::WaitUntil;
using testutil::WidgetOf;

namespace {

class EditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dlg = testutil::CreateTestDialog();
        ASSERT_NE(dlg, nullptr);
        box = ::GetDlgItem(dlg, 1007);
        line = ::GetDlgItem(dlg, 1004);
        // These tests put in far more text than an edit takes by default, as the
        // program's result box does once it has lifted the limit.
        SendMessageW(box, EM_SETLIMITTEXT, 0, 0);
        ShowWindow(dlg, SW_SHOW);
    }
    void TearDown() override
    {
        DestroyWindow(dlg);
        Pump();
    }
    std::u16string Text(HWND h)
    {
        int n = GetWindowTextLengthW(h);
        std::u16string s(static_cast<size_t>(n) + 1, u'\0');
        s.resize(static_cast<size_t>(GetWindowTextW(h, s.data(), n + 1)));
        return s;
    }
    // The lines the document shows, once it shows what the box holds and the selection
    // the program set: left alone, it takes both at the box's next frame.
    QStringList Lines()
    {
        auto* edit = static_cast<QPlainTextEdit*>(WidgetOf(box));
        QStringList shown;
        const auto lines = static_cast<int>(SendMessageW(box, EM_GETLINECOUNT, 0, 0));
        EXPECT_TRUE(WaitUntil(
            [&] {
                if (edit->document()->blockCount() != lines)
                    return false;
                shown.clear();
                for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next())
                    shown << b.text();
                const std::u16string text = Text(box);
                // A position between the CR and the LF of a break shows at the end of the line.
                auto asShown = [&](DWORD pos) {
                    return pos > 0 && pos < text.size() && text[pos - 1] == u'\r' && text[pos] == u'\n' ? pos - 1 : pos;
                };
                const auto [start, end] = Selection();
                return AsWindowText(shown) == text && ShownSelection() == std::pair(asShown(start), asShown(end));
            },
            10000));
        return shown;
    }
    // The selection Qt shows, in window-text positions (a line break is CR LF there).
    std::pair<DWORD, DWORD> ShownSelection()
    {
        auto* edit = static_cast<QPlainTextEdit*>(WidgetOf(box));
        const QTextCursor c = edit->textCursor();
        auto inText = [&](int pos) { return static_cast<DWORD>(pos + c.document()->findBlock(pos).blockNumber()); };
        return {inText(c.selectionStart()), inText(c.selectionEnd())};
    }
    // Shown lines as the window text has them: CR LF between them, a lone CR or LF
    // where its picture shows.
    static std::u16string AsWindowText(const QStringList& lines)
    {
        std::u16string text = lines.join(QStringLiteral("\r\n")).toStdU16String();
        std::replace(text.begin(), text.end(), u'\u240D', u'\r');
        std::replace(text.begin(), text.end(), u'\u240A', u'\n');
        return text;
    }
    // What the result sink does for each line: EM_SETSEL to the start, EM_REPLACESEL
    // with the line (and CR LF before an earlier line).
    void Prepend(std::u16string_view line)
    {
        std::u16string insert(line);
        if (GetWindowTextLengthW(box) > 0)
            insert += u"\r\n";
        SendMessageW(box, EM_SETSEL, 0, 0);
        SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(insert.c_str()));
    }
    std::pair<DWORD, DWORD> Selection()
    {
        DWORD s = 0, e = 0;
        SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
        return {s, e};
    }
    HWND dlg = nullptr, box = nullptr, line = nullptr;
};

TEST_F(EditTest, TextRoundTripsExactlyAndShowsOneLinePerCrLf)
{
    struct Case {
        const char16_t* text;
        QStringList lines;
    } cases[] = {
        {u"", {""}},
        {u"one", {"one"}},
        {u"A\tname\r\nB\tother", {"A\tname", "B\tother"}},
        {u"\r\nstarts empty", {"", "starts empty"}},
        // A lone LF or CR (a file name may hold one) never splits a line.
        {u"x\ny\r\nz\rw", {QString::fromUtf16(u"x\u240Ay"), QString::fromUtf16(u"z\u240Dw")}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SetWindowTextW(box, c.text));
        EXPECT_EQ(Text(box), c.text);
        EXPECT_EQ(GetWindowTextLengthW(box), static_cast<int>(std::u16string(c.text).size()));
        EXPECT_EQ(Lines(), c.lines);
    }
    // A short buffer gets a truncated copy, always terminated.
    SetWindowTextW(box, u"abcdef");
    WCHAR small[4];
    EXPECT_EQ(GetWindowTextW(box, small, 4), 3);
    EXPECT_EQ(std::u16string(small), u"abc");
}

TEST_F(EditTest, LinesPutOnTopKeepTheTextExactAndInsertOnlyTheNewLines)
{
    auto* edit = static_cast<QPlainTextEdit*>(WidgetOf(box));
    std::u16string text = u"first";
    SetWindowTextW(box, text.c_str());
    int contentsChanges = 0;
    int lastAdded = 0;
    QObject::connect(edit->document(), &QTextDocument::contentsChange, [&](int, int, int added) {
        ++contentsChanges;
        lastAdded = added;
    });
    for (int i = 0; i < 50; ++i) {
        std::u16string line = u"LINE" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) + u"\tf";
        text = line + u"\r\n" + text;
        Lines();
        contentsChanges = 0;
        Prepend(line);
        EXPECT_EQ(Text(box), text);
        Lines();
        // One change that adds the new line and its break, not the whole text.
        EXPECT_EQ(contentsChanges, 1);
        EXPECT_EQ(lastAdded, static_cast<int>(line.size()) + 1);
    }
    EXPECT_EQ(edit->document()->blockCount(), 51);
    EXPECT_EQ(Lines().first(), QString::fromUtf16(u"LINEX\tf"));
    // Several lines at once, and an empty one.
    Prepend(u"p\r\nq\r\n");
    text = u"p\r\nq\r\n\r\n" + text;
    EXPECT_EQ(Text(box), text);
    EXPECT_EQ(Lines().mid(0, 4), (QStringList{"p", "q", "", "LINEX\tf"}));
    EXPECT_EQ(edit->document()->blockCount(), 54);
}

// EM_REPLACESEL puts its text in place of the selection, also in a read-only box, and
// leaves the caret after it. Only where a CR and an LF meet or part does a line break
// appear or go.
TEST_F(EditTest, ReplaceSelectionKeepsTheTextExactAndTheLinesInStep)
{
    struct Case {
        const char16_t* text;
        int start, end;
        const char16_t* insert;
        const char16_t* expected;
        QStringList lines;
    } cases[] = {
        {u"", 0, 0, u"a", u"a", {"a"}},
        {u"", 0, 0, u"", u"", {""}},
        {u"a", 0, 0, u"b\r\n", u"b\r\na", {"b", "a"}},
        {u"b\r\na", 0, 0, u"\r\n", u"\r\nb\r\na", {"", "b", "a"}},
        {u"b\r\na", 0, 0, u"x\r\ny\r\n", u"x\r\ny\r\nb\r\na", {"x", "y", "b", "a"}},
        {u"one\r\ntwo\r\nthree", 5, 8, u"2", u"one\r\n2\r\nthree", {"one", "2", "three"}},
        {u"one\r\ntwo\r\nthree", 3, 5, u"", u"onetwo\r\nthree", {"onetwo", "three"}},
        {u"one\r\ntwo", 8, 8, u"\r\nend", u"one\r\ntwo\r\nend", {"one", "two", "end"}},
        // A lone CR and a lone LF that come to meet become a line break.
        {u"a\r", 2, 2, u"\nb", u"a\r\nb", {"a", "b"}},
        {u"a\rX\nb", 2, 3, u"", u"a\r\nb", {"a", "b"}},
        {u"a\rX\nb", 2, 3, u"\t", u"a\r\t\nb", {QString::fromUtf16(u"a\u240D\t\u240Ab")}},
    };
    for (const Case& c : cases) {
        SetWindowTextW(box, c.text);
        SendMessageW(box, EM_SETSEL, static_cast<WPARAM>(c.start), c.end);
        SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(c.insert));
        EXPECT_EQ(Text(box), c.expected) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(Lines(), c.lines) << QString::fromUtf16(c.text).toStdString();
        DWORD s = 0, e = 0;
        SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
        DWORD caret = static_cast<DWORD>(c.start + std::u16string(c.insert).size());
        EXPECT_EQ(s, caret);
        EXPECT_EQ(e, caret);
    }
}

// EM_SETSEL and EM_GETSEL as the platform's edit has them: the caret is where the range
// ends; -1 as the start takes the selection away and leaves the caret; -1 as the end
// is the end of the text; past 65,535 the packed result is -1 and the positions come
// only through the pointers.
TEST_F(EditTest, SelectionMessagesAsThePlatformsEdit)
{
    const std::u16string longText(70000, u'x');
    struct Case {
        const char* what;
        const char16_t* text;
        std::vector<std::pair<int, int>> sets;  // EM_SETSEL in order
        DWORD start, end;
        LRESULT packed;
    } cases[] = {
        {"a range", u"0123456789", {{2, 5}}, 2, 5, MAKELONG(2, 5)},
        {"backwards", u"0123456789", {{7, 3}}, 3, 7, MAKELONG(3, 7)},
        {"all", u"0123456789", {{0, -1}}, 0, 10, MAKELONG(0, 10)},
        {"past the end", u"0123456789", {{4, 99}}, 4, 10, MAKELONG(4, 10)},
        {"taken away, caret at the end", u"0123456789", {{2, 5}, {-1, 0}}, 5, 5, MAKELONG(5, 5)},
        {"taken away, caret at the start", u"0123456789", {{7, 3}, {-1, 9}}, 3, 3, MAKELONG(3, 3)},
        {"beyond a word", longText.c_str(), {{10, 69000}}, 10, 69000, -1},
    };
    for (const Case& c : cases) {
        SetWindowTextW(box, c.text);
        for (auto [start, end] : c.sets)
            SendMessageW(box, EM_SETSEL, static_cast<WPARAM>(start), end);
        DWORD s = 0, e = 0;
        EXPECT_EQ(SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e)), c.packed)
            << c.what;
        EXPECT_EQ(std::pair(s, e), std::pair(c.start, c.end)) << c.what;
    }
}

// As the platform's edit: a replacement stops at the limit, cut off at its end; setting
// the text does not; 0 lifts the limit as far as each kind of edit goes.
TEST_F(EditTest, ReplacementsStopAtTheLimitAndSettingTheTextDoesNot)
{
    EXPECT_EQ(SendMessageW(line, EM_GETLIMITTEXT, 0, 0), 30000) << "the default";
    SendMessageW(line, EM_SETLIMITTEXT, 0, 0);
    EXPECT_EQ(SendMessageW(line, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
    EXPECT_EQ(static_cast<DWORD>(SendMessageW(box, EM_GETLIMITTEXT, 0, 0)), 0xFFFFFFFFu);

    struct Case {
        const char* what;
        const char16_t* before;
        int selStart, selEnd;
        const char16_t* replacement;
        const char16_t* after;
    };
    const Case cases[] = {
        {"fits", u"ab", 2, 2, u"cd", u"abcd"},
        {"cut at its end", u"abc", 0, 0, u"xyz", u"xyabc"},
        {"the selection's room counts", u"abcd", 1, 3, u"wxyz", u"awxyd"},
        {"at the limit takes nothing", u"abcde", 5, 5, u"f", u"abcde"},
        {"set past the limit, takes nothing", u"abcdefg", 0, 0, u"x", u"abcdefg"},
    };
    SendMessageW(box, EM_SETLIMITTEXT, 5, 0);
    EXPECT_EQ(SendMessageW(box, EM_GETLIMITTEXT, 0, 0), 5);
    for (const Case& c : cases) {
        SetWindowTextW(box, c.before);
        SendMessageW(box, EM_SETSEL, static_cast<WPARAM>(c.selStart), c.selEnd);
        SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(c.replacement));
        EXPECT_EQ(Text(box), c.after) << c.what;
    }
    EXPECT_EQ(Lines(), QStringList{"abcdefg"}) << "the document shows the window text";
}

// Many lines one after another: the document has them in order, and a text set in the
// middle of them replaces what came before.
TEST_F(EditTest, ManyLinesReachTheDocumentInOrder)
{
    auto* edit = static_cast<QPlainTextEdit*>(WidgetOf(box));
    auto burst = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            Prepend(u"line " + QString::number(i).toStdU16String());
    };
    burst(0, 3000);
    SetWindowTextW(box, u"set\r\nanew");
    burst(3000, 6000);
    QStringList expected;
    for (int i = 5999; i >= 3000; --i)
        expected << QString("line %1").arg(i);
    expected << "set" << "anew";
    ASSERT_TRUE(WaitUntil([&] { return edit->document()->blockCount() == expected.size(); }, 10000));
    EXPECT_EQ(Lines(), expected);
    EXPECT_EQ(edit->verticalScrollBar()->value(), 0);
}

// A worker puts lines on top while the box paints. A laid-out line holds its shaped
// glyphs; lines pushed out of view must give them back, or memory grows with every
// result.
TEST_F(EditTest, LinesFromAWorkerLeaveOnlyTheLinesInViewLaidOut)
{
    constexpr int kLines = 5000;
    auto* edit = static_cast<QPlainTextEdit*>(WidgetOf(box));
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < kLines; ++i) {
            Prepend(u"0123456789ABCDEF0123456789ABCDEF\tfile " + QString::number(i).toStdU16String());
            if (i % 50 == 0)  // a few results per frame, as files are hashed
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        done = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return done.load() && edit->document()->blockCount() == kLines; }, 60000));
    worker.join();
    Pump();
    int laidOut = 0;
    for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next())
        laidOut += b.layout()->lineCount() > 0;
    // The lines in view, and those at the end by which Qt measures the scroll range.
    const int view = edit->viewport()->height() / edit->fontMetrics().lineSpacing() + 2;
    EXPECT_LE(laidOut, 2 * view) << "of " << kLines << " lines";
    // A line that gave its glyphs back shows its text again when it comes into view.
    for (int at : {view, kLines / 2}) {
        edit->verticalScrollBar()->setValue(at);
        edit->viewport()->repaint();
        const QTextLayout* shown = edit->document()->findBlockByNumber(at).layout();  // the top line in view
        ASSERT_GT(shown->lineCount(), 0) << "at " << at;
        EXPECT_GT(shown->lineAt(0).naturalTextWidth(), 0) << "at " << at;
    }
}

// The box looks at the lines it showed at one paint or frame again at the next, to give
// back their glyphs. A text set in between, or a replacement that makes or breaks a line
// break, leaves the document with other lines, and nothing of the old ones may be
// touched then. (Qt's own code reads and writes through such a line without a check, so
// a fault here shows under valgrind, not under the sanitizers.)
TEST_F(EditTest, LinesShownBeforeTheTextIsSetAnewAreNotTouchedAfter)
{
    auto* edit = static_cast<QPlainTextEdit*>(WidgetOf(box));
    struct Case {
        const char* what;
        std::function<void()> change;
        QStringList lines;
    } cases[] = {
        {"text set", [&] { SetWindowTextW(box, u"x"); }, {"x"}},
        {"line break broken",
         [&] {
             SendMessageW(box, EM_SETSEL, 7, 8);  // the LF of the first line break
             SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u""));
         },
         {}},
    };
    for (const Case& c : cases) {
        SetWindowTextW(box, u"");
        for (int i = 0; i < 3000; ++i)
            Prepend(u"line " + QString::number(i % 10).toStdU16String());
        ASSERT_TRUE(WaitUntil([&] { return edit->document()->blockCount() == 3000; }, 10000)) << c.what;
        edit->verticalScrollBar()->setValue(1500);
        edit->viewport()->repaint();
        c.change();
        Pump(50);  // the frame that shows the change
        edit->viewport()->repaint();
        const int blocks = edit->document()->blockCount();
        if (!c.lines.isEmpty()) {
            EXPECT_EQ(Lines(), c.lines) << c.what;
        } else {
            EXPECT_EQ(blocks, 2999) << c.what;
            EXPECT_EQ(Lines().first(), QString::fromUtf16(u"line 9\u240Dline 8")) << c.what;
        }
    }
}

// Many lines put on top one at a time, as the result box gets them: the text and what
// Select All and Copy give are the same, byte for byte, and selections far down the
// text land where they should.
TEST_F(EditTest, ManyPrependedLinesCopyExactly)
{
    constexpr int kLines = 20000;
    std::u16string expected;
    for (int i = 0; i < kLines; ++i) {
        std::u16string line = u"0123456789ABCDEF0123456789ABCDEF\tfile " + std::u16string(1, u'a' + i % 26) +
                              QString::number(i).toStdU16String();
        std::u16string insert = expected.empty() ? line : line + u"\r\n";
        SendMessageW(box, EM_SETSEL, 0, 0);
        SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(insert.c_str()));
        expected.insert(0, insert);
    }
    EXPECT_EQ(GetWindowTextLengthW(box), static_cast<int>(expected.size()));
    EXPECT_EQ(Text(box), expected);
    EXPECT_EQ(SendMessageW(box, EM_GETLINECOUNT, 0, 0), kLines);

    QWidget* w = WidgetOf(box);
    w->setFocus();
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(Lines().size(), kLines);
    SendMessageW(box, EM_SETSEL, 0, -1);
    QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QGuiApplication::clipboard()->text() == QString::fromStdU16String(expected));

    // A selection deep in the text, across line breaks.
    size_t start = expected.size() / 2 + 7, length = 500;
    SendMessageW(box, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(start + length));
    EXPECT_EQ(Selection(), std::pair(static_cast<DWORD>(start), static_cast<DWORD>(start + length)));
    Lines();
    QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QGuiApplication::clipboard()->text() == QString::fromStdU16String(expected.substr(start, length)));
}

// One selection, as on the platform: what the user selects with the mouse and keys is
// what EM_GETSEL reads and what EM_REPLACESEL replaces, and EM_SETSEL shows at once as
// the user's selection. So a click between a program's EM_SETSEL and its EM_REPLACESEL
// moves where the text goes.
TEST_F(EditTest, TheUsersSelectionIsTheOneSelection)
{
    auto* edit = static_cast<QPlainTextEdit*>(WidgetOf(box));
    SetWindowTextW(box, u"first\r\nsecond\r\nthird");
    Lines();
    edit->setFocus();
    auto at = [&](int block, int column) {
        QTextCursor c(edit->document());
        c.setPosition(edit->document()->findBlockByNumber(block).position() + column);
        return edit->cursorRect(c).center();
    };
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, at(1, 2));
    EXPECT_EQ(Selection(), std::pair(DWORD{7 + 2}, DWORD{7 + 2})) << "the click's caret";
    QTest::keyClick(edit, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(edit, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(Selection(), std::pair(DWORD{9}, DWORD{11})) << "the keys' selection";

    SendMessageW(box, EM_SETSEL, 0, 5);
    EXPECT_EQ(edit->textCursor().selectedText(), "first") << "EM_SETSEL is the selection the user sees";

    SendMessageW(box, EM_SETSEL, 0, 0);
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, at(2, 0));
    SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"new\r\n"));
    EXPECT_EQ(Text(box), u"first\r\nsecond\r\nnew\r\nthird") << "the text goes where the user clicked";
    EXPECT_EQ(Selection(), std::pair(DWORD{20}, DWORD{20}));
}

// The view as the platform's edit keeps it: the first line in view stays the same line
// number when text goes in above it (so it shows other text), a replacement brings its
// caret into view, and EM_LINESCROLL moves the view by lines, no further than the text.
TEST_F(EditTest, TheFirstVisibleLineAndLineScrollAsThePlatformsEdit)
{
    auto* edit = static_cast<QPlainTextEdit*>(WidgetOf(box));
    std::u16string text;
    for (int i = 0; i < 300; ++i)
        text += (i ? u"\r\nline " : u"line ") + QString::number(i).toStdU16String();
    SetWindowTextW(box, text.c_str());
    Lines();
    EXPECT_EQ(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    EXPECT_EQ(SendMessageW(box, EM_LINESCROLL, 0, 120), TRUE);
    EXPECT_EQ(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0), 120);
    EXPECT_EQ(edit->cursorForPosition(QPoint(1, 1)).block().text(), "line 120") << "what the user sees";
    SendMessageW(box, EM_LINESCROLL, 0, -20);
    EXPECT_EQ(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0), 100);
    SendMessageW(box, EM_LINESCROLL, 0, -1000);
    EXPECT_EQ(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "no further than the start";
    SendMessageW(box, EM_LINESCROLL, 0, 100000);
    const auto last = SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0);
    EXPECT_GT(last, 250);
    EXPECT_LT(last, 300) << "no further than the end";

    // Text in above the view, with the caret of the replacement in view: the line
    // number stays.
    SendMessageW(box, EM_LINESCROLL, 0, 100 - static_cast<int>(last));
    SendMessageW(box, EM_SETSEL, 0, 0);
    SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"a\r\nb\r\n"));
    EXPECT_EQ(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0), 2) << "the caret, at line 2, was brought into view";
    SendMessageW(box, EM_LINESCROLL, 0, 98);
    SendMessageW(box, EM_SETSEL, 7, 7);  // in line 2; selecting does not scroll
    EXPECT_EQ(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0), 100);
    SendMessageW(box, EM_SETSEL, 0, 0);
    EXPECT_EQ(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0), 100);
    SendMessageW(box, EM_SETSEL, 50000, 50000);
    SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u""));
    EXPECT_GT(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0), 100) << "the caret at the end was brought into view";
    // A single-line edit scrolls no lines.
    EXPECT_EQ(SendMessageW(line, EM_LINESCROLL, 0, 1), FALSE);
}

// The platform's edit has no text drag: a press on the selection starts a new selection
// where it lands, and a move with the button down selects from there. (A drag of Qt's
// own, taken out of the window, never ended: each Esc or click ended one and the next
// started at once, so Esc never closed the window.)
TEST(EditMouse, APressOnTheSelectionSelectsAnewAndStartsNoDrag)
{
    CDialog dlg(61001);
    bool dragged = true;
    int start = -1, end = -1, secondLine = -1;
    INT_PTR result = RunModal(dlg, [&] {
        HWND box = ::GetDlgItem(dlg.m_hWnd, 1007);
        auto* edit = static_cast<QPlainTextEdit*>(WidgetOf(box));
        SetWindowTextW(box, u"first line\r\nsecond line\r\nthird line");
        SendMessageW(box, EM_SETSEL, 0, -1);  // all of it, as Ctrl+A
        ASSERT_TRUE(WaitUntil([&] {
            const QTextDocument* doc = edit->document();
            return doc->blockCount() == 3 && edit->textCursor().selectionEnd() == doc->characterCount() - 1;
        }));
        SetFocus(box);
        secondLine = edit->document()->findBlockByNumber(1).position();
        auto at = [&](int pos) {
            QTextCursor c(edit->document());
            c.setPosition(pos);
            return edit->cursorRect(c).center();
        };
        const QPoint from = at(2), to = at(secondLine + 6);
        QWidget* view = edit->viewport();
        auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
            QMouseEvent e(type, p, view->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
            QApplication::sendEvent(view, &e);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::LeftButton);
        dragged = !edit->findChildren<QDrag*>().isEmpty();  // a drag that ended is deleted only later
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
        start = edit->textCursor().selectionStart();
        end = edit->textCursor().selectionEnd();
        QTest::keyClick(edit, Qt::Key_Escape);
    });
    EXPECT_FALSE(dragged);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, secondLine + 6);
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(EditTest, CopyPutsTheSelectionAsTheBoxHoldsItOnTheClipboard)
{
    std::u16string text = u"11\tone\r\n22\ttwo\r\n33\tth\nree";
    SetWindowTextW(box, text.c_str());
    struct Case {
        int start, end;
        const char16_t* expected;
    } cases[] = {{0, -1, u"11\tone\r\n22\ttwo\r\n33\tth\nree"}, {3, 11, u"one\r\n22\t"}, {16, 21, u"33\tth"}};
    QWidget* w = WidgetOf(box);
    w->setFocus();
    for (const Case& c : cases) {
        QGuiApplication::clipboard()->clear();
        SendMessageW(box, EM_SETSEL, static_cast<WPARAM>(c.start), c.end);
        Lines();
        QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf16(c.expected)) << c.start;
    }
    // The platform's classic edit has no Ctrl+A of its own (a program that wants one
    // handles the key): the selection stays as it was.
    SendMessageW(box, EM_SETSEL, 3, 6);
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Selection(), std::pair(DWORD{3}, DWORD{6}));
    QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("one"));
}

TEST_F(EditTest, RightClickOffersCopyAndSelectAll)
{
    SetWindowTextW(box, u"a\r\nb");
    Lines();
    QStringList entries;
    auto openMenu = [&](std::function<void(QMenu*)> use) {
        OnNextMenu(std::move(use));
        QWidget* w = static_cast<QPlainTextEdit*>(WidgetOf(box))->viewport();
        QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(3, 3), w->mapToGlobal(QPoint(3, 3)));
        QApplication::sendEvent(w, &ev);
        Pump(10);
    };
    bool copyEnabledBefore = true;
    openMenu([&](QMenu* menu) {
        entries = EntryTexts(menu);
        copyEnabledBefore = menu->actions().first()->isEnabled();
        menu->actions().last()->trigger();  // Select All
    });
    EXPECT_EQ(entries, (QStringList{"&Copy", "Select &All"}));
    EXPECT_FALSE(copyEnabledBefore);
    QGuiApplication::clipboard()->clear();
    openMenu([&](QMenu* menu) { menu->actions().first()->trigger(); });  // Copy
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("a\r\nb"));
}

TEST_F(EditTest, TabStopsEvery32DialogUnitsOfTheEditFont)
{
    auto* edit = static_cast<QPlainTextEdit*>(WidgetOf(box));
    LOGFONTW lf{};
    lf.lfHeight = -15;
    std::u16string face = u"Courier New";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    CFont font;
    font.CreateFontIndirect(&lf);
    SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(font)), TRUE);
    QFontMetrics fm(edit->font());
    int avg = (fm.horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")) / 26 + 1) / 2;
    EXPECT_DOUBLE_EQ(edit->tabStopDistance(), 8.0 * avg);
    EXPECT_NE(edit->tabStopDistance(), 80.0);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0)), static_cast<HFONT>(font));
    SendMessageW(box, WM_SETFONT, 0, FALSE);  // before the font object goes
}

// A read-only edit asks its parent as a static; the brush's colour and the context's
// text colour become its colours.
class CColourDlgProbe : public CWnd {
public:
    CBrush brush{RGB(248, 251, 254)};
    std::vector<UINT> asked;

protected:
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd*, UINT nCtlColor)
    {
        asked.push_back(nCtlColor);
        pDC->SetTextColor(RGB(200, 0, 0));
        return brush;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CColourDlgProbe, CWnd)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

TEST_F(EditTest, ColoursComeFromTheParentsColourRequest)
{
    CColourDlgProbe parent;
    ASSERT_TRUE(parent.SubclassWindow(dlg));
    SetWindowTextW(box, u"text");
    InvalidateRect(box, nullptr, TRUE);
    InvalidateRect(line, nullptr, TRUE);
    // Repaints after a change of text are paced by a timer, which a busy machine runs
    // late: wait for the painting (3 s at most) rather than for a fixed time.
    auto bottom = [](HWND h) {
        const QImage shot = WidgetOf(h)->grab().toImage();
        return shot.pixelColor(shot.width() / 2, shot.height() - 3);
    };
    WaitUntil([&] { return bottom(box) == QColor(248, 251, 254) && bottom(line) == QColor(248, 251, 254); });
    for (HWND h : {box, line}) {
        QWidget* w = WidgetOf(h);
        EXPECT_EQ(w->palette().color(QPalette::Base), QColor(248, 251, 254));
        EXPECT_EQ(w->palette().color(QPalette::Text), QColor(200, 0, 0));
        EXPECT_EQ(bottom(h), QColor(248, 251, 254));
    }
    ASSERT_FALSE(parent.asked.empty());
    EXPECT_EQ(std::count(parent.asked.begin(), parent.asked.end(), CTLCOLOR_EDIT), 0);
    EXPECT_GT(std::count(parent.asked.begin(), parent.asked.end(), CTLCOLOR_STATIC), 0);
    parent.UnsubclassWindow();
}

TEST_F(EditTest, SingleLineShowsTheStartOfALongText)
{
    std::u16string path(300, u'x');
    path = u"/start/" + path;
    // Set twice in a row, as the worker does for each file: the window text is each at
    // once, and the line shows the last when the event loop turns.
    auto* shown = static_cast<QLineEdit*>(WidgetOf(line));
    SetWindowTextW(line, u"/before");
    SetWindowTextW(line, path.c_str());
    EXPECT_EQ(Text(line), path);
    ASSERT_TRUE(WaitUntil([&] { return shown->text() == QString::fromStdU16String(path); }));
    EXPECT_EQ(shown->cursorPosition(), 0);
    SetDlgItemTextW(dlg, 1004, nullptr);
    EXPECT_EQ(Text(line), u"");
}

TEST_F(EditTest, SetTextFromAWorkerThreadArrivesWhole)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        std::u16string text;
        for (int i = 0; i < 200; ++i) {
            int n = GetWindowTextLengthW(box);
            std::u16string old(static_cast<size_t>(n) + 1, u'\0');
            old.resize(static_cast<size_t>(GetWindowTextW(box, old.data(), n + 1)));
            std::u16string next = u"L" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10));
            SetWindowTextW(box, (old.empty() ? next : next + u"\r\n" + old).c_str());
        }
        done = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return done.load(); }, 10000));
    worker.join();
    EXPECT_EQ(Lines().size(), 200);
    EXPECT_EQ(GetWindowTextLengthW(box), 200 * 2 + 199 * 2);
}

}  // namespace
