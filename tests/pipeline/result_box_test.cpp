// The result box as the worker fills it: lines handed over from another thread go in
// whole and in order on the box's own thread, whatever the user clicks and selects
// meanwhile; the user's selection and view stay on their text; Ctrl+A selects all;
// what waits is bounded, and a worker waiting at the bound goes on when the box goes
// or the stop event is set.
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QTextBlock>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollBar>

#include <atomic>
#include <chrono>
#include <future>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "app/resource_ids.h"
#include "controls/read_only_edit.h"
#include "platform/mfc/dialog.h"
#include "platform/user/registry_p.h"

namespace {

using namespace std::chrono_literals;

constexpr UINT IDD_SINKS = 901;

class BoxDlg : public CDialog {
public:
    BoxDlg() : CDialog(IDD_SINKS) {}
    CReadOnlyEdit m_line;
    CReadOnlyEdit m_box;
    std::function<void()> m_onInit;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        CDialog::DoDataExchange(pDX);
        DDX_Control(pDX, IDC_EDIT_PATH, m_line);
        DDX_Control(pDX, IDC_EDIT_RESULT, m_box);
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        if (m_onInit)
            m_onInit();
        return TRUE;
    }
};

QWidget* WidgetOf(HWND h)
{
    auto* rec = quillet::user::Lookup(h);
    return rec ? rec->widget : nullptr;
}

std::u16string TextOf(CWnd& wnd)
{
    CString text;
    wnd.GetWindowText(text);
    return text.Str();
}

std::u16string LineOf(int i)
{
    return u"0123456789ABCDEF0123456789ABCDEF\tfile " + QString::number(i).toStdU16String();
}

// The box's text after lines 0..n-1 went on top, newest first.
std::u16string Expected(int n)
{
    std::u16string text;
    for (int i = n - 1; i >= 0; --i) {
        text += LineOf(i);
        if (i > 0)
            text += u"\r\n";
    }
    return text;
}

int LineCount(const std::u16string& text)
{
    if (text.empty())
        return 0;
    int n = 1;
    for (size_t at = text.find(u"\r\n"); at != std::u16string::npos; at = text.find(u"\r\n", at + 2))
        ++n;
    return n;
}

// Runs the dialog modally; `step` is called on its thread every millisecond until it
// returns true (or 60 s have passed, which fails the test).
void RunBox(BoxDlg& dlg, const std::function<bool()>& step)
{
    QElapsedTimer clock;
    QTimer timer;
    timer.setInterval(1);
    bool late = false;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!::IsWindow(dlg.m_hWnd))
            return;
        late = clock.elapsed() > 60000;
        if (late || step())
            dlg.EndDialog(IDOK);
    });
    clock.start();
    timer.start();
    dlg.DoModal();
    EXPECT_FALSE(late) << "the box did not get there within 60 s";
}

// What a user does with the mouse in the box while lines come in: clicks, drags of a
// selection, a Shift+click, a Shift+arrow.
class User {
public:
    explicit User(QPlainTextEdit* edit) : m_edit(edit), m_random(7) {}

    void Act()
    {
        QWidget* view = m_edit->viewport();
        auto somewhere = [&] {
            return QPoint(std::uniform_int_distribution<int>(2, view->width() - 3)(m_random),
                          std::uniform_int_distribution<int>(2, view->height() - 3)(m_random));
        };
        switch (m_step++ % 4) {
        case 0:
            QTest::mouseClick(view, Qt::LeftButton, {}, somewhere());
            break;
        case 1: {
            // A drag over a few events, with lines going in between them.
            const QPoint from = somewhere();
            Send(QEvent::MouseButtonPress, from, Qt::LeftButton);
            m_dragTo = somewhere();
            break;
        }
        case 2:
            Send(QEvent::MouseMove, m_dragTo, Qt::LeftButton);
            Send(QEvent::MouseButtonRelease, m_dragTo, Qt::NoButton);
            break;
        default:
            QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, somewhere());
            QTest::keyClick(m_edit, Qt::Key_Down, Qt::ShiftModifier);
            break;
        }
    }

private:
    void Send(QEvent::Type type, QPoint p, Qt::MouseButtons buttons)
    {
        QWidget* view = m_edit->viewport();
        QMouseEvent e(type, p, view->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
        QApplication::sendEvent(view, &e);
    }

    QPlainTextEdit* m_edit;
    std::mt19937 m_random;
    int m_step = 0;
    QPoint m_dragTo;
};

// The platform's edit has one selection, the user's and the program's alike: a line
// that went in as two steps from the worker landed where the user had just clicked.
TEST(ResultBox, LinesFromAWorkerGoInWholeWhateverTheUserClicks)
{
    constexpr int kLines = 3000;
    BoxDlg dlg;
    std::thread worker;
    std::atomic<bool> sent{false};
    dlg.m_onInit = [&] {
        worker = std::thread([&] {
            for (int i = 0; i < kLines; ++i) {
                dlg.m_box.PrependLine(LineOf(i).c_str());
                if (i % 20 == 0)  // a few lines per turn of the window, as files are hashed
                    std::this_thread::sleep_for(200us);
            }
            sent = true;
        });
    };
    std::unique_ptr<User> user;
    std::u16string text;
    QElapsedTimer sentAt;
    RunBox(dlg, [&] {
        if (!user) {
            auto* edit = static_cast<QPlainTextEdit*>(WidgetOf(dlg.m_box.m_hWnd));
            edit->setFocus();
            user = std::make_unique<User>(edit);
        }
        user->Act();
        text = TextOf(dlg.m_box);
        if (sent && !sentAt.isValid())
            sentAt.start();
        // Once all is sent the lines are in within a few frames, or never.
        return sent && (LineCount(text) >= kLines || sentAt.elapsed() > 3000);
    });
    worker.join();
    EXPECT_EQ(LineCount(text), kLines);
    EXPECT_TRUE(text == Expected(kLines)) << "a line went in elsewhere than on top, or in pieces";
}

// A selection made backwards keeps its caret at the start: the end the user moves.
struct KeepCase {
    const char* what;
    int firstVisible;      // the user's scroll position
    int anchorLine, anchorColumn, caretLine, caretColumn;
};

class ResultBoxKeeps : public testing::TestWithParam<KeepCase> {};

TEST_P(ResultBoxKeeps, TheUsersSelectionAndViewAcrossNewLines)
{
    const KeepCase& c = GetParam();
    constexpr int kBefore = 300, kAfter = 50;
    BoxDlg dlg;
    std::thread worker;
    QPlainTextEdit* edit = nullptr;
    std::u16string selectedBefore, anchorTextBefore, caretTextBefore, firstTextBefore;
    std::u16string selectedAfter, anchorTextAfter, caretTextAfter, firstTextAfter;
    int firstAfter = -1;
    auto lineAt = [&](int block) { return edit->document()->findBlockByNumber(block).text().toStdU16String(); };
    auto restOfLine = [&](int pos) {
        QTextCursor cur(edit->document());
        cur.setPosition(pos);
        cur.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        return cur.selectedText().toStdU16String();
    };
    int phase = 0;
    std::u16string text;
    RunBox(dlg, [&] {
        switch (phase) {
        case 0: {
            // On the box's own thread the lines go in at once.
            for (int i = 0; i < kBefore; ++i)
                dlg.m_box.PrependLine(LineOf(i).c_str());
            edit = static_cast<QPlainTextEdit*>(WidgetOf(dlg.m_box.m_hWnd));
            edit->setFocus();
            // The user scrolls and selects, with the scroll bar and the mouse's selection.
            edit->verticalScrollBar()->setValue(c.firstVisible);
            QTextCursor cur(edit->document());
            cur.setPosition(edit->document()->findBlockByNumber(c.anchorLine).position() + c.anchorColumn);
            cur.setPosition(edit->document()->findBlockByNumber(c.caretLine).position() + c.caretColumn,
                            QTextCursor::KeepAnchor);
            const int x = edit->horizontalScrollBar()->value(), y = edit->verticalScrollBar()->value();
            edit->setTextCursor(cur);
            edit->horizontalScrollBar()->setValue(x);
            edit->verticalScrollBar()->setValue(y);
            selectedBefore = cur.selectedText().toStdU16String();
            anchorTextBefore = restOfLine(cur.anchor());
            caretTextBefore = restOfLine(cur.position());
            firstTextBefore = lineAt(edit->cursorForPosition(QPoint(1, 1)).blockNumber());
            worker = std::thread([&] {
                for (int i = kBefore; i < kBefore + kAfter; ++i)
                    dlg.m_box.PrependLine(LineOf(i).c_str());
            });
            phase = 1;
            return false;
        }
        default: {
            text = TextOf(dlg.m_box);
            if (LineCount(text) < kBefore + kAfter)
                return false;
            const QTextCursor cur = edit->textCursor();
            selectedAfter = cur.selectedText().toStdU16String();
            anchorTextAfter = restOfLine(cur.anchor());
            caretTextAfter = restOfLine(cur.position());
            firstAfter = edit->cursorForPosition(QPoint(1, 1)).blockNumber();
            firstTextAfter = lineAt(firstAfter);
            return true;
        }
        }
    });
    worker.join();
    EXPECT_TRUE(text == Expected(kBefore + kAfter)) << c.what;
    EXPECT_TRUE(selectedAfter == selectedBefore) << c.what << ": the selection moved off its text";
    EXPECT_TRUE(anchorTextAfter == anchorTextBefore) << c.what;
    EXPECT_TRUE(caretTextAfter == caretTextBefore) << c.what << ": the caret is not at the end the user moves";
    if (c.firstVisible > 0)
        EXPECT_TRUE(firstTextAfter == firstTextBefore) << c.what << ": the view moved off the lines the user reads";
    else
        EXPECT_EQ(firstAfter, 0) << c.what << ": at the top the newest lines show";
}

INSTANTIATE_TEST_SUITE_P(Cases, ResultBoxKeeps,
                         testing::Values(KeepCase{"scrolled down, selected forwards", 120, 125, 3, 127, 10},
                                         KeepCase{"scrolled down, selected backwards", 120, 127, 10, 125, 3},
                                         KeepCase{"at the top, a caret", 0, 2, 5, 2, 5},
                                         KeepCase{"at the top, selected across the view", 0, 1, 0, 40, 2}));

// The platform's classic edit has no Ctrl+A; the box and the path line have it, and
// Ctrl+C then copies every line.
TEST(ResultBox, CtrlAThenCtrlCCopiesEveryLine)
{
    constexpr int kLines = 2000;
    BoxDlg dlg;
    std::thread worker;
    std::atomic<bool> sent{false};
    dlg.m_onInit = [&] {
        dlg.m_line.SetWindowText(_T("/a/path/being hashed"));
        worker = std::thread([&] {
            for (int i = 0; i < kLines; ++i)
                dlg.m_box.PrependLine(LineOf(i).c_str());
            sent = true;
        });
    };
    QString boxCopy, lineCopy;
    RunBox(dlg, [&] {
        if (!sent || LineCount(TextOf(dlg.m_box)) < kLines)
            return false;
        auto copyAll = [](QWidget* w) {
            w->setFocus();
            QGuiApplication::clipboard()->clear();
            QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier);
            return QGuiApplication::clipboard()->text();
        };
        boxCopy = copyAll(WidgetOf(dlg.m_box.m_hWnd));
        lineCopy = copyAll(WidgetOf(dlg.m_line.m_hWnd));
        return true;
    });
    worker.join();
    EXPECT_TRUE(boxCopy == QString::fromStdU16String(Expected(kLines))) << boxCopy.left(200).toStdString();
    EXPECT_EQ(lineCopy, QString("/a/path/being hashed"));
}

// The window's thread runs no loop for 2 s while a worker hands over 100,000 lines: the
// worker waits at the bound, what waits stays under it, and once the loop runs again
// every line goes in, in order.
TEST(ResultBox, AWorkerWaitsAtTheBoundAndNothingIsLost)
{
    constexpr int kLines = 100000;
    BoxDlg dlg;
    std::thread worker, watcher;
    std::atomic<int> handed{0};
    std::atomic<bool> stalled{true};
    int mostWaiting = 0, handedDuringStall = 0;
    dlg.m_onInit = [&] {
        worker = std::thread([&] {
            for (int i = 0; i < kLines; ++i) {
                dlg.m_box.PrependLine(LineOf(i).c_str());
                handed = i + 1;
            }
        });
        watcher = std::thread([&] {
            while (stalled) {
                mostWaiting = std::max(mostWaiting, dlg.m_box.WaitingChars());
                std::this_thread::sleep_for(1ms);
            }
            handedDuringStall = handed;
        });
        // The window thread holds still: no loop runs, no line is taken.
        std::this_thread::sleep_for(2s);
        stalled = false;
        watcher.join();
    };
    std::u16string text;
    RunBox(dlg, [&] {
        text = TextOf(dlg.m_box);
        return handed == kLines && LineCount(text) == kLines;
    });
    worker.join();
    EXPECT_GT(mostWaiting, 0);
    EXPECT_LE(mostWaiting, CReadOnlyEdit::kMaxWaitingChars);
    EXPECT_LT(handedDuringStall, kLines) << "the worker did not wait";
    EXPECT_TRUE(text == Expected(kLines)) << "a line was lost or out of order";
}

// A worker waiting at the bound goes on, without its line, when the box goes while the
// window's thread would never take lines again; a box that is gone takes nothing.
TEST(ResultBox, ABoxThatIsGoneNeverHoldsTheWorker)
{
    BoxDlg dlg;
    std::thread worker;
    std::promise<void> done;
    std::future<void> ended = done.get_future();
    std::atomic<int> handed{0};
    dlg.m_onInit = [&] {
        worker = std::thread([&] {
            for (int i = 0; i < 100000; ++i) {
                dlg.m_box.PrependLine(LineOf(i).c_str());
                handed = i + 1;
            }
            done.set_value();
        });
        // Until the worker is at the bound, with nothing taken.
        for (int i = 0; i < 10000 && dlg.m_box.WaitingChars() + 200 < CReadOnlyEdit::kMaxWaitingChars; ++i)
            std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(50ms);
    };
    int handedAtClose = 0;
    RunBox(dlg, [&] {
        handedAtClose = handed;
        return true;
    });
    // The dialog and its box are destroyed; this thread never takes a line again.
    const bool finished = ended.wait_for(10s) == std::future_status::ready;
    if (!finished) {
        HANDLE stop = ::CreateEventW(nullptr, TRUE, TRUE, nullptr);
        dlg.m_box.SetStopEvent(stop);  // lets the worker go, so the test can end
        worker.join();
        ::CloseHandle(stop);
    } else {
        worker.join();
    }
    EXPECT_TRUE(finished) << "the worker waited for a box that is gone";
    EXPECT_LT(handedAtClose, 100000) << "the worker never reached the bound";
    EXPECT_EQ(dlg.m_box.WaitingChars(), 0) << "a box that is gone keeps lines";
}

// The stop event ends the wait at the bound while the window's thread still holds still.
TEST(ResultBox, TheStopEventEndsTheWaitAtTheBound)
{
    BoxDlg dlg;
    std::thread worker;
    HANDLE stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> workerEnded{false};
    bool endedWhileStalled = false;
    dlg.m_onInit = [&] {
        dlg.m_box.SetStopEvent(stop);
        worker = std::thread([&] {
            for (int i = 0; i < 100000 && ::WaitForSingleObject(stop, 0) == WAIT_TIMEOUT; ++i)
                dlg.m_box.PrependLine(LineOf(i).c_str());
            workerEnded = true;
        });
        for (int i = 0; i < 10000 && dlg.m_box.WaitingChars() + 200 < CReadOnlyEdit::kMaxWaitingChars; ++i)
            std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(50ms);
        EXPECT_FALSE(workerEnded) << "the worker should be waiting at the bound";
        ::SetEvent(stop);
        for (int i = 0; i < 2000 && !workerEnded; ++i)
            std::this_thread::sleep_for(1ms);
        endedWhileStalled = workerEnded;
    };
    RunBox(dlg, [] { return true; });
    worker.join();
    dlg.m_box.SetStopEvent(nullptr);
    ::CloseHandle(stop);
    EXPECT_TRUE(endedWhileStalled) << "the stop event did not end the wait";
}

}  // namespace
