// Private: the window text of an edit control, apart from how Qt shows it: CR LF
// between lines exactly as it was set, and the limit on what replacements leave. The
// messages that only read or set the text are handled here under the edit's lock, on
// whichever thread sends them (the worker sets the path line as each file starts); a
// text set is shown by the edit's thread at its next frame. Everything that involves the
// selection (EM_SETSEL, EM_GETSEL, EM_REPLACESEL) or the view runs on the edit's own
// thread, on Qt's one selection, which the user's mouse and keys move too (see
// edit_control.cpp).
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/user/control_state_p.h"
#include "platform/user/next_frame_p.h"
#include "platform/user/window.h"

namespace quillet::user {

// The window text. Lines arrive at the front, a batch of them at a time. A deque takes
// them there at the cost of their own length and never moves the text it holds: a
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

class EditState : public ControlState {
public:
    static constexpr UINT kHandled[] = {WM_SETTEXT,      WM_GETTEXT,      WM_GETTEXTLENGTH,
                                        EM_GETLINECOUNT, EM_SETLIMITTEXT, EM_GETLIMITTEXT};
    // What the platform's edit takes until a program sets a limit of its own.
    static constexpr size_t kDefaultLimit = 30000;

    EditState(bool multiLine, NextFrame* frame) : m_multiLine(multiLine), m_frame(frame) {}

    std::span<const UINT> HandledMessages() const override { return kHandled; }
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Retire() override;

    // On the edit's thread. The text set since Qt last showed one, to be shown anew with
    // the caret and the view at its start; taken once.
    std::optional<std::u16string> TakeTextSet();
    bool TextSetWaiting() const;

    // EM_REPLACESEL's change of the text: [start, end) becomes `text`, cut where it would
    // pass the limit. The text put in; `inPlace` says that no CR and LF meet or part at its
    // edges, so the lines around it stay as they are.
    std::u16string Replace(size_t start, size_t end, std::u16string_view text, bool* inPlace);
    size_t Length() const;
    std::u16string Text(size_t pos, size_t n) const;

private:
    bool MakesOrBreaksALineBreak(size_t start, size_t end, std::u16string_view text) const;
    size_t LineBreaks(size_t from, size_t to) const;

    mutable std::mutex m_mutex;
    const bool m_multiLine;
    NextFrame* m_frame;
    bool m_retired = false;
    WindowText m_text;
    size_t m_lineBreaks = 0;  // CR LF pairs in the text
    // The most characters a replacement may leave; setting the text ignores it.
    size_t m_limit = kDefaultLimit;
    bool m_textSet = false;  // Qt has yet to show the text as set
};

}  // namespace quillet::user
