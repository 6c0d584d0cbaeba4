/*
 * Tests the records that carry dropped file names and the drag handling that delivers them.
 * Records come from MakeDropRecord, or are put together byte by byte with Header, AppendWide and
 * Record, and are read back through DragQueryFileW, mostly by way of Collect. The later fixture
 * sends Qt drag events to a dialog; a drop that is taken reaches RecordDrops as WM_DROPFILES,
 * which fills the vector the test compares. A record is a global memory block, so DragFinish comes
 * after the last query on it.
 */
#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtGui/QDragEnterEvent>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QApplication>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/encoding.h"
#include "platform/kernel/global_memory.h"
#include "platform/user/dialog_p.h"
#include "platform/user/dragdrop.h"
#include "platform/user/dragdrop_p.h"
#include "user_test_util.h"

namespace {

// Copies the whole block as GlobalSize reports it, so comparing the result also catches a record
// with bytes too many or too few. The copy stays valid after DragFinish.
std::vector<unsigned char> Bytes(HDROP drop)
{
    auto* p = static_cast<unsigned char*>(GlobalLock(drop));
    std::vector<unsigned char> bytes(p, p + GlobalSize(drop));
    GlobalUnlock(drop);
    return bytes;
}

// The block holds exactly the given bytes, with no terminator added, so a malformed record stays
// malformed. The caller ends it with DragFinish.
HDROP Record(const std::vector<unsigned char>& bytes)
{
    HGLOBAL block = GlobalAlloc(GHND, bytes.size());
    // An empty vector may give a null data(), which memcpy must not get even for zero bytes.
    if (!bytes.empty())
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// Writes the low byte first whatever the host's byte order: 4000 (0x0FA0) becomes A0 0F 00 00. It
// overwrites in place, so b must already reach to at + 4.
void PutDword(std::vector<unsigned char>& b, size_t at, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// The offset pFiles counts from the start of the block, so 20 puts the list right behind the
// header. The fields between the two written here stay zero.
std::vector<unsigned char> Header(DWORD pFiles, DWORD fWide)
{
    std::vector<unsigned char> b(20, 0);
    PutDword(b, 0, pFiles);
    PutDword(b, 16, fWide);
    return b;
}

// Adds no NUL of its own; those in s are the only ones. A list with NULs inside must come as a
// std::u16string with its length, since a view made from a bare literal ends at the first NUL.
void AppendWide(std::vector<unsigned char>& b, std::u16string_view s)
{
    for (char16_t c : s) {
        b.push_back(static_cast<unsigned char>(c & 0xFF));
        b.push_back(static_cast<unsigned char>(c >> 8));
    }
}

// The main window's way of reading a drop: count, then each name's length, then its text.
std::vector<std::u16string> Collect(HDROP drop)
{
    std::vector<std::u16string> names;
    UINT n = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < n; ++i) {
        // Without a buffer the call gives the length without the NUL, hence the one extra unit in
        // the buffer and in the size passed below.
        UINT len = DragQueryFileW(drop, i, nullptr, 0);
        std::vector<WCHAR> buf(len + 1, 0);
        UINT copied = DragQueryFileW(drop, i, buf.data(), len + 1);
        EXPECT_EQ(copied, len);
        names.emplace_back(buf.data());
    }
    return names;
}

TEST(DropRecordTest, MadeByteForByteInThePlatformsLayout)
{
    // The second name ends in an unpaired surrogate, which must pass through unchanged. In all the
    // record takes 20 + 10 + 6 + 2 = 38 bytes.
    HDROP drop = quillet::user::MakeDropRecord({u"/a b", u"\x4E2D\xDCFF"});
    ASSERT_NE(drop, nullptr);
    std::vector<unsigned char> expected = {
        20, 0, 0, 0,   // pFiles
        0,  0, 0, 0,   // pt.x
        0,  0, 0, 0,   // pt.y
        0,  0, 0, 0,   // fNC
        1,  0, 0, 0,   // fWide
        '/', 0, 'a', 0, ' ', 0, 'b', 0, 0, 0,   // "/a b" and its NUL
        0x2D, 0x4E, 0xFF, 0xDC, 0, 0,          // two UTF-16 units, little-endian, NUL
        0, 0,                                  // the empty name ending the list
    };
    EXPECT_EQ(Bytes(drop), expected);
    EXPECT_EQ(Collect(drop), (std::vector<std::u16string>{u"/a b", u"\x4E2D\xDCFF"}));
    DragFinish(drop);
}

// An empty name written into the list would read as its end and hide "two"; a name with a NUL
// inside would read as two names, "nul" and "in".
TEST(DropRecordTest, NamesThatWouldCutTheListShortAreLeftOut)
{
    HDROP empty = quillet::user::MakeDropRecord({});
    // The 20-byte header and the two bytes of the empty name that ends the list.
    EXPECT_EQ(Bytes(empty).size(), 22u);
    EXPECT_EQ(DragQueryFileW(empty, 0xFFFFFFFF, nullptr, 0), 0u);
    DragFinish(empty);

    HDROP drop = quillet::user::MakeDropRecord({u"one", u"", std::u16string(u"nul\0in", 6), u"two"});
    EXPECT_EQ(Collect(drop), (std::vector<std::u16string>{u"one", u"two"}));
    DragFinish(drop);
}

// The size passed counts the NUL, the result does not: with room for 6, "abcdef" comes back as
// "abcde" and the result is 5.
TEST(DropRecordTest, CopiesAreTruncatedToTheBuffer)
{
    HDROP drop = quillet::user::MakeDropRecord({u"abcdef"});
    const struct {
        UINT cch;
        UINT result;
        std::u16string text;
    } cases[] = {
        {1, 0, u""}, {2, 1, u"a"}, {6, 5, u"abcde"}, {7, 6, u"abcdef"}, {50, 6, u"abcdef"},
    };
    for (const auto& c : cases) {
        // One unit more than the call is told about; the last '#' must survive.
        std::vector<WCHAR> buf(c.cch + 1, u'#');
        EXPECT_EQ(DragQueryFileW(drop, 0, buf.data(), c.cch), c.result) << c.cch;
        EXPECT_EQ(std::u16string(buf.data()), c.text) << c.cch;
        EXPECT_EQ(buf[c.cch], u'#') << "wrote past the buffer, cch " << c.cch;
    }
    WCHAR untouched = u'#';
    // A real buffer of size 0 gets nothing and the result is 0, unlike a null buffer, which asks
    // for the length.
    EXPECT_EQ(DragQueryFileW(drop, 0, &untouched, 0), 0u);
    EXPECT_EQ(untouched, u'#');
    EXPECT_EQ(DragQueryFileW(drop, 1, nullptr, 0), 0u) << "index past the last name";
    EXPECT_EQ(DragQueryFileW(nullptr, 0xFFFFFFFF, nullptr, 0), 0u);
    DragFinish(drop);
}

// With fWide 0 the names are bytes. FF FE is not valid UTF-8 and yet must come back the same when
// converted to native again, while E4 B8 AD is the UTF-8 form of U+4E2D.
TEST(DropRecordTest, ByteNamesDecodeLosslessly)
{
    std::vector<unsigned char> b = Header(20, 0);
    for (const char* s : {"/tmp/\xff\xfe.bin", "/tmp/\xe4\xb8\xad.txt", "plain"}) {
        b.insert(b.end(), s, s + std::strlen(s));
        b.push_back(0);
    }
    b.push_back(0);
    HDROP drop = Record(b);
    std::vector<std::u16string> names = Collect(drop);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(NativeFromUtf16(names[0]), "/tmp/\xff\xfe.bin");
    EXPECT_EQ(names[1], u"/tmp/\x4E2D.txt");
    EXPECT_EQ(names[2], u"plain");
    // Five units for "/tmp/", one for the character and four for ".txt"; in bytes the name is 12
    // long.
    EXPECT_EQ(DragQueryFileW(drop, 1, nullptr, 0), 10u) << "length in UTF-16 units, not bytes";
    DragFinish(drop);
}

// Records that are not what they claim: never read outside the block, count only names
// that end inside it.
TEST(DropRecordTest, MalformedRecordsStayInsideTheBlock)
{
    auto wide = [](DWORD pFiles, std::u16string_view list, size_t padTo = 0) {
        std::vector<unsigned char> b = Header(pFiles, 1);
        // Pads up to a list offset beyond the header, so 21 gives one filler byte, but never cuts
        // the header: with offset 8 the list starts in its zero fields.
        b.resize(std::max<size_t>(b.size(), pFiles), 0);
        AppendWide(b, list);
        if (b.size() < padTo)
            b.resize(padTo, 0);
        return b;
    };
    // Three whole units and then half of one: the reader must not join the stray byte with
    // whatever lies behind the block.
    std::vector<unsigned char> oddTail = wide(20, std::u16string(u"ab\0", 3));
    oddTail.push_back('c');
    std::vector<unsigned char> narrowOpen = Header(20, 0);
    narrowOpen.push_back('x');
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
        std::vector<std::u16string> names;
    } cases[] = {
        {"shorter than the header", {20, 0, 0, 0, 0, 0}, {}},
        {"empty block", {}, {}},
        {"list offset past the end", Header(4000, 1), {}},
        {"list offset inside the header", wide(8, u""), {}},
        {"name without its NUL", wide(20, u"abc"), {}},
        {"last name without its NUL", wide(20, std::u16string(u"ok\0abc", 6)), {u"ok"}},
        {"no empty name at the end", wide(20, std::u16string(u"ok\0", 3)), {u"ok"}},
        {"odd byte at the end", oddTail, {u"ab"}},
        {"unaligned list", wide(21, std::u16string(u"odd\0\0", 5)), {u"odd"}},
        {"byte name without its NUL", narrowOpen, {}},
    };
    for (const auto& c : cases) {
        HDROP drop = Record(c.bytes);
        EXPECT_EQ(Collect(drop), c.names) << c.what;
        // The index just past the good names must give 0 too: for "ok" followed by an unterminated
        // "abc", index 1 must not reach "abc".
        EXPECT_EQ(DragQueryFileW(drop, static_cast<UINT>(c.names.size()), nullptr, 0), 0u) << c.what;
        DragFinish(drop);
    }
}

// Names asked for in any order, or over several records one after the other, read the
// same as in order: the walk along the list never mixes records up.
TEST(DropRecordTest, AnyOrderOfQueriesReadsTheSameNames)
{
    std::vector<std::u16string> paths;
    for (int i = 0; i < 2000; ++i)
        paths.push_back(u"/folder/file-" + Utf16FromNative(std::to_string(i)));
    HDROP drop = quillet::user::MakeDropRecord(paths);
    EXPECT_EQ(Collect(drop), paths);

    // Jumps to the end, far back, repeats a name, goes to the start, and steps back by one from
    // 1000 to 999.
    for (UINT i : {1999u, 5u, 5u, 0u, 1000u, 999u, 1998u}) {
        WCHAR buf[64];
        ASSERT_EQ(DragQueryFileW(drop, i, buf, 64), paths[i].size()) << i;
        EXPECT_EQ(std::u16string(buf), paths[i]);
    }
    DragFinish(drop);

    // The next record may well get the same address and size.
    std::vector<std::u16string> other(paths.size(), u"/other/name-of-same-len");
    // Cuts each name to the length of its counterpart in paths (14 to 17 units), so both records
    // have the same size and the same name offsets and differ only in text.
    for (auto& p : other)
        p.resize(paths[&p - other.data()].size(), u'x');
    HDROP again = quillet::user::MakeDropRecord(other);
    WCHAR buf[64];
    // Starts in the middle, so a position kept from the finished record would show before any
    // query from the start could reset it.
    ASSERT_EQ(DragQueryFileW(again, 1000, buf, 64), other[1000].size());
    EXPECT_EQ(std::u16string(buf), other[1000]);
    EXPECT_EQ(Collect(again), other);
    DragFinish(again);
}

// ---------------------------------------------------------------------------------
// What a drag is answered with: the program only reads the files, so a drop is a copy
// whatever the source proposes; a drag that offers no copy is refused.

LRESULT CALLBACK RecordDrops(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR refData)
{
    if (msg != WM_DROPFILES)
        return DefSubclassProc(hwnd, msg, wParam, lParam);
    // The address given to SetWindowSubclass in SetUp. The vector must live as long as the window
    // can get messages.
    auto* dropped = reinterpret_cast<std::vector<std::u16string>*>(refData);
    auto drop = reinterpret_cast<HDROP>(wParam);
    for (const std::u16string& name : Collect(drop))
        dropped->push_back(name);
    // Whoever handles the message ends the record; the names have been copied out by now.
    DragFinish(drop);
    return 0;
}

// A hidden dialog from a test template that takes drops, recording what it is given.
class DropActionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dlg = testutil::CreateTestDialog();
        ASSERT_NE(dlg, nullptr);
        SetWindowLongW(dlg, GWL_EXSTYLE, GetWindowLongW(dlg, GWL_EXSTYLE) | WS_EX_ACCEPTFILES);
        ASSERT_TRUE(SetWindowSubclass(dlg, RecordDrops, 1, reinterpret_cast<DWORD_PTR>(&dropped)));
    }
    // Runs even when an assertion in SetUp failed, so the window may not exist. Destroying it here
    // comes before the fixture's vector goes, which the subclass procedure points to.
    void TearDown() override
    {
        if (IsWindow(dlg))
            DestroyWindow(dlg);
        testutil::Pump();
    }
    HWND dlg = nullptr;
    std::vector<std::u16string> dropped;
};

TEST_F(DropActionTest, ADropIsTakenAsACopyWhateverTheSourceProposesAndOnlyWhenItOffersOne)
{
    const Qt::DropActions copyMove = Qt::CopyAction | Qt::MoveAction;
    // Whether a drag is taken follows from copy being among the possible actions, not from the
    // proposal: the first and third rows propose something else and are still taken.
    const struct {
        const char* what;
        Qt::DropActions possible;
        Qt::KeyboardModifiers modifiers;  // what makes the source propose its action
        Qt::DropAction proposed;
        bool taken;
    } cases[] = {
        {"a Shift-drag proposes a move", copyMove, Qt::ShiftModifier, Qt::MoveAction, true},
        {"a plain drag proposes a copy", copyMove, Qt::NoModifier, Qt::CopyAction, true},
        {"a Ctrl+Shift-drag proposes a link", Qt::CopyAction | Qt::LinkAction, Qt::ShiftModifier | Qt::ControlModifier,
         Qt::LinkAction, true},
        {"a source that only moves", Qt::MoveAction, Qt::ShiftModifier, Qt::MoveAction, false},
        {"a source that moves or links", Qt::MoveAction | Qt::LinkAction, Qt::NoModifier, Qt::MoveAction, false},
    };
    HWND box = GetDlgItem(dlg, 1007);
    auto* boxWidget = qobject_cast<QAbstractScrollArea*>(testutil::WidgetOf(box));
    ASSERT_NE(boxWidget, nullptr);
    // Qt gives a drag over the result box to its viewport.
    const struct {
        const char* where;
        QWidget* widget;
    } targets[] = {{"on the dialog", testutil::WidgetOf(dlg)}, {"on the result box", boxWidget->viewport()}};

    for (const auto& t : targets)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + t.where);
            // RecordDrops appends, so names from an earlier case would otherwise remain.
            dropped.clear();
            QMimeData mime;
            mime.setData(QStringLiteral("text/uri-list"), "file:///tmp/kept.txt\r\n");
            const QPoint at(3, 3);

            QDragEnterEvent enter(at, c.possible, &mime, Qt::LeftButton, c.modifiers);
            // Qt works out the proposal from the possible actions and the modifiers; this checks
            // the table's own premise before the answer is judged.
            ASSERT_EQ(enter.proposedAction(), c.proposed) << "the case proposes another action than it says";
            // sendEvent returns only after the event is handled, so the answer can be read from it
            // at once. The enter must go first, because QApplication passes moves and drops to the
            // widget that accepted it.
            QApplication::sendEvent(t.widget, &enter);
            EXPECT_EQ(enter.isAccepted(), c.taken) << "drag enter";
            if (c.taken) {
                EXPECT_EQ(enter.dropAction(), Qt::CopyAction) << "drag enter";
            }

            // A new event carries the source's proposal again, so a move has to be answered with a
            // copy in its own right, as does the drop.
            QDragMoveEvent move(at, c.possible, &mime, Qt::LeftButton, c.modifiers);
            QApplication::sendEvent(t.widget, &move);
            EXPECT_EQ(move.isAccepted(), c.taken) << "drag move";
            if (c.taken) {
                EXPECT_EQ(move.dropAction(), Qt::CopyAction) << "drag move";
            }

            QDropEvent drop(QPointF(at), c.possible, &mime, Qt::LeftButton, c.modifiers);
            QApplication::sendEvent(t.widget, &drop);
            EXPECT_EQ(drop.isAccepted(), c.taken) << "drop";
            if (c.taken) {
                EXPECT_EQ(drop.dropAction(), Qt::CopyAction) << "drop";
                // Exactly one name, with the file URL turned into a local path and the line end of
                // the list gone.
                EXPECT_EQ(dropped, std::vector<std::u16string>{u"/tmp/kept.txt"});
            } else {
                EXPECT_TRUE(dropped.empty()) << "a refused drag still delivered its files";
            }
        }
}

}  // namespace
