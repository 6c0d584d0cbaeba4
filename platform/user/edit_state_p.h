// Private: what an edit control holds apart from how Qt shows it. The window text, CR
// LF between lines exactly as it was set; the selection that messages set and read;
// and the changes Qt has not shown yet. The messages that read or change these are
// handled here under the edit's lock, on whichever thread sends them; the edit's
// thread shows the result at its next frame.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/user/control_state_p.h"
#include "platform/user/next_frame_p.h"
#include "platform/user/window.h"

namespace quillet::user {

// The window text. Lines arrive at the front, one per hashed file. A deque takes them
// there at the cost of their own length and never moves the text it holds: a
// contiguous buffer would now and then have to be copied whole into a larger one, and
// at a hundred thousand lines that copy held the window's thread for a tenth of a second.
class WindowText {
public:
    size_t size() const { return m_chars.size(); }
    char16_t operator[](size_t i) const { return m_chars[i]; }
    std::u16string substr(size_t pos, size_t n) const;
    void CopyOut(size_t pos, size_t n, char16_t* out) const;
    void assign(std::u16string_view text);
    void replace(size_t pos, size_t len, std::u16string_view text);

private:
    std::deque<char16_t> m_chars;
};

// A selection in window-text positions (CR LF counts two): where it was started and
// where the caret is.
struct EditSelection {
    int anchor = 0, caret = 0;
    int Start() const { return std::min(anchor, caret); }
    int End() const { return std::max(anchor, caret); }
};

class EditState : public ControlState {
public:
    static constexpr UINT kHandled[] = {WM_SETTEXT,      WM_GETTEXT,      WM_GETTEXTLENGTH, EM_SETSEL,
                                        EM_GETSEL,       EM_REPLACESEL,   EM_GETLINECOUNT,  EM_SETLIMITTEXT,
                                        EM_GETLIMITTEXT};
    // What the platform's edit takes until a program sets a limit of its own.
    static constexpr size_t kDefaultLimit = 30000;

    // A multi-line edit shows a change in place where it can; a single-line edit shows
    // its text anew.
    EditState(bool multiLine, NextFrame* frame)
        : m_multiLine(multiLine), m_frame(frame), m_owner(std::this_thread::get_id())
    {
    }

    std::span<const UINT> HandledMessages() const override { return kHandled; }
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Retire() override;

    // A change Qt has yet to show: `removed` characters at `at` became the text, positions
    // as the text stood just before, with no CR and LF meeting or parting at its edges,
    // so the document changes in that place only. Or, `whole`, the text as it stood
    // then, to be shown anew: a text set (with the view to its start), or a change that
    // made or broke a line break. The texts of all changes lie one after another in one
    // buffer: a worker puts a line on top every few dozen microseconds, and a string of
    // its own for each would cost an allocation per line.
    struct Change {
        size_t at = 0, removed = 0;
        size_t from = 0, length = 0;  // its text in the buffer
        bool whole = false, toTop = false;
    };
    // What the edit's thread takes to bring Qt up to date with the state.
    struct Update {
        std::u16string texts;
        std::vector<Change> changes;
        // After the changes: the selection the program set since Qt last showed it, and
        // whether a replacement brings its caret into view.
        std::optional<EditSelection> selection;
        bool scrollToCaret = false;
        std::u16string_view TextOf(const Change& c) const { return std::u16string_view(texts).substr(c.from, c.length); }
        bool Empty() const { return changes.empty() && !selection; }
    };
    // Everything waiting, oldest change first. `spent`, the update the caller is done
    // with, is emptied and filled next: two buffers go to and fro between the threads and
    // keep their room, instead of a fresh one growing on the sender for every frame.
    Update TakeUpdate(Update spent);

    // The text at a range of the text as Qt shows it, `unshown` being the changes taken
    // and not shown yet: the range moves with every change made since, as the text it
    // covers does. False when one of those changes put a text in place of the whole; what
    // Qt shows is then no longer in the window text.
    bool TextOfShown(EditSelection shown, std::span<const Change> unshown, std::u16string* text) const;

private:
    EditSelection Clamp(int start, int end) const;
    bool WaitForRoom(std::unique_lock<std::mutex>& lock);
    void Replace(std::u16string_view text);
    void Push(Change change, std::u16string_view text);
    void ShowWhole(bool toTop);
    bool MakesOrBreaksALineBreak(size_t start, size_t end, std::u16string_view text) const;
    size_t LineBreaks(size_t from, size_t to) const;

    mutable std::mutex m_mutex;
    std::condition_variable m_room;  // the window's thread took what waited
    const bool m_multiLine;
    NextFrame* m_frame;
    const std::thread::id m_owner;
    bool m_retired = false;
    WindowText m_text;
    size_t m_lineBreaks = 0;  // CR LF pairs in the text
    EditSelection m_sel;
    // The most characters a replacement may leave; setting the text ignores it.
    size_t m_limit = kDefaultLimit;
    // Not yet shown: the changes since Qt last took them, and whether the program set
    // the selection and replaced something meanwhile.
    Update m_waiting;
    bool m_selSet = false;
    // The window's thread took nothing while a sender waited for it (see WaitForRoom).
    bool m_ownerStalled = false;
};

}  // namespace quillet::user
