#include "platform/user/edit_state_p.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace quillet::user {

std::u16string WindowText::substr(size_t pos, size_t n) const
{
    n = std::min(n, size() - pos);
    std::u16string out(n, u'\0');
    CopyOut(pos, n, out.data());
    return out;
}

void WindowText::CopyOut(size_t pos, size_t n, char16_t* out) const
{
    const auto from = m_chars.begin() + static_cast<std::ptrdiff_t>(pos);
    std::copy(from, from + static_cast<std::ptrdiff_t>(n), out);  // block by block
}

void WindowText::assign(std::u16string_view text)
{
    m_chars.assign(text.begin(), text.end());
    m_chars.shrink_to_fit();
}

void WindowText::replace(size_t pos, size_t len, std::u16string_view text)
{
    const auto from = m_chars.begin() + static_cast<std::ptrdiff_t>(pos);
    auto at = len > 0 ? m_chars.erase(from, from + static_cast<std::ptrdiff_t>(len)) : from;
    m_chars.insert(at, text.begin(), text.end());
}

LRESULT EditState::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    std::unique_lock lock(m_mutex);
    if (m_retired)
        return 0;
    switch (msg) {
    case WM_SETTEXT: {
        // As the platform's edit: the new text, with the caret and the view at its start.
        auto* text = reinterpret_cast<LPCWSTR>(lParam);
        const std::u16string_view set = text ? std::u16string_view(text) : std::u16string_view();
        m_text.assign(set);
        m_lineBreaks = LineBreaks(0, m_text.size());
        m_sel = {};
        ShowWhole(true);
        m_selSet = true;
        m_frame->Schedule();
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        size_t n = std::min<size_t>(m_text.size(), wParam - 1);
        m_text.CopyOut(0, n, buffer);
        buffer[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(m_text.size());
    case EM_SETSEL:
        // Selecting does not scroll on the platform; replacing and the user do.
        m_sel = Clamp(static_cast<int>(wParam), static_cast<int>(lParam));
        m_selSet = true;
        m_frame->Schedule();
        return 0;
    case EM_GETLINECOUNT:
        // A single-line edit shows a line break as a character of the line.
        return m_multiLine ? static_cast<LRESULT>(m_lineBreaks + 1) : 1;
    case EM_GETSEL: {
        if (auto* ps = reinterpret_cast<DWORD*>(wParam))
            *ps = static_cast<DWORD>(m_sel.Start());
        if (auto* pe = reinterpret_cast<DWORD*>(lParam))
            *pe = static_cast<DWORD>(m_sel.End());
        // Positions that do not fit a word are only in the out-parameters.
        if (m_sel.End() > 0xFFFF)
            return -1;
        return MAKELONG(static_cast<WORD>(m_sel.Start()), static_cast<WORD>(m_sel.End()));
    }
    case EM_REPLACESEL: {
        // Also on a read-only edit: read-only keeps the user from typing, not the
        // program from writing.
        auto* text = reinterpret_cast<LPCWSTR>(lParam);
        if (WaitForRoom(lock))
            Replace(text ? std::u16string_view(text) : std::u16string_view());
        return 0;
    }
    case EM_SETLIMITTEXT:
        // 0 asks for the most the platform allows, which for a multi-line edit is no
        // limit at all.
        m_limit = wParam != 0 ? static_cast<size_t>(wParam) : m_multiLine ? SIZE_MAX : 0x7FFFFFFEu;
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(std::min<size_t>(m_limit, 0xFFFFFFFFu));
    default:
        return 0;
    }
}

void EditState::Retire()
{
    {
        std::lock_guard lock(m_mutex);
        m_retired = true;
    }
    m_room.notify_all();
}

// A worker can put lines in faster than the document takes them (a folder of tiny
// files whose lines the window shows a frame's worth at a time). Past this many changes
// waiting, a sender on another thread waits until the window's thread has taken them,
// so what waits stays bounded; the window's own thread never waits here. That thread
// takes them within a few frames while it runs its event loop. When it takes nothing
// for longer than showing a full bound ever takes, it is not running its loop: it may be
// waiting for this very sender. Senders then stop waiting until it takes again, so a
// wait of the window's thread on a sender is never a deadlock, whatever the order in
// which a program stops its threads and destroys its windows. False when the window
// went meanwhile.
bool EditState::WaitForRoom(std::unique_lock<std::mutex>& lock)
{
    constexpr size_t kMostWaiting = 16384;
    constexpr auto kStall = std::chrono::seconds(1);
    if (std::this_thread::get_id() != m_owner && !m_ownerStalled &&
        !m_room.wait_for(lock, kStall, [this] { return m_retired || m_waiting.changes.size() < kMostWaiting; }))
        m_ownerStalled = true;
    return !m_retired;
}

// EM_REPLACESEL: the selection becomes the text and the caret goes after it.
void EditState::Replace(std::u16string_view text)
{
    const size_t start = static_cast<size_t>(m_sel.Start()), end = static_cast<size_t>(m_sel.End());
    // As the platform's edit: what would pass the limit is cut off the end of the new
    // text, and a text already at or past it takes nothing more.
    const size_t kept = m_text.size() - (end - start);
    text = text.substr(0, kept < m_limit ? m_limit - kept : 0);
    const bool inPlace = m_multiLine && !MakesOrBreaksALineBreak(start, end, text);
    // The breaks a CR or LF at the edges could make or part are counted with the range.
    const size_t edge = start > 0 ? start - 1 : 0;
    m_lineBreaks -= LineBreaks(edge, end + 1);
    m_text.replace(start, end - start, text);
    m_lineBreaks += LineBreaks(edge, start + text.size() + 1);
    const int caret = static_cast<int>(start + text.size());
    m_sel = {caret, caret};
    if (inPlace)
        Push({start, end - start}, text);
    else
        ShowWhole(false);  // the line breaks around it change too
    m_selSet = m_waiting.scrollToCaret = true;
    m_frame->Schedule();
}

void EditState::Push(Change change, std::u16string_view text)
{
    change.from = m_waiting.texts.size();
    change.length = text.size();
    m_waiting.texts += text;
    m_waiting.changes.push_back(change);
}

// Qt is to show the whole text as it now stands. What was waiting to be shown no longer
// matters, but a view that a text set sends to the top still goes there.
void EditState::ShowWhole(bool toTop)
{
    for (const Change& c : m_waiting.changes)
        toTop = toTop || c.toTop;
    m_waiting.changes.clear();
    m_waiting.texts.clear();
    Change whole;
    whole.whole = true;
    whole.toTop = toTop;
    whole.length = m_text.size();
    m_waiting.texts.resize(whole.length);
    m_text.CopyOut(0, whole.length, m_waiting.texts.data());
    m_waiting.changes.push_back(whole);
}

// Whether a CR and an LF would meet or part at the edges of the replaced range.
bool EditState::MakesOrBreaksALineBreak(size_t start, size_t end, std::u16string_view text) const
{
    const size_t old = m_text.size();
    auto isPair = [&](size_t at) { return at > 0 && at < old && m_text[at - 1] == u'\r' && m_text[at] == u'\n'; };
    char16_t before = start > 0 ? m_text[start - 1] : 0, after = end < old ? m_text[end] : 0;
    char16_t first = text.empty() ? after : text.front(), last = text.empty() ? before : text.back();
    return isPair(start) || isPair(end) || (before == u'\r' && first == u'\n') || (last == u'\r' && after == u'\n');
}

// The CR LF pairs whose CR lies in [from, to).
size_t EditState::LineBreaks(size_t from, size_t to) const
{
    to = std::min(to, m_text.size() > 0 ? m_text.size() - 1 : 0);
    size_t n = 0;
    for (size_t i = from; i < to; ++i)
        n += m_text[i] == u'\r' && m_text[i + 1] == u'\n';
    return n;
}

EditState::Update EditState::TakeUpdate(Update spent)
{
    spent.texts.clear();
    spent.changes.clear();
    spent.selection.reset();
    spent.scrollToCaret = false;
    {
        std::lock_guard lock(m_mutex);
        std::swap(m_waiting, spent);
        if (std::exchange(m_selSet, false))
            spent.selection = m_sel;
        m_ownerStalled = false;
    }
    m_room.notify_all();
    return spent;
}

namespace {

// Where a position of the text before `c` is in the text after it. A range's start
// goes past what is put in at it, its end stays before; a position inside the replaced
// text goes to the edge of its replacement that keeps the range around it.
size_t StartAfter(const EditState::Change& c, size_t pos)
{
    if (pos < c.at)
        return pos;
    return pos >= c.at + c.removed ? pos - c.removed + c.length : c.at;
}

size_t EndAfter(const EditState::Change& c, size_t pos)
{
    if (pos <= c.at)
        return pos;
    return pos >= c.at + c.removed ? pos - c.removed + c.length : c.at + c.length;
}

}  // namespace

bool EditState::TextOfShown(EditSelection shown, std::span<const Change> unshown, std::u16string* text) const
{
    size_t start = static_cast<size_t>(shown.Start()), end = static_cast<size_t>(shown.End());
    auto follow = [&](const Change& c) {
        if (c.whole)
            return false;
        start = StartAfter(c, start);
        end = EndAfter(c, end);
        return true;
    };
    if (!std::ranges::all_of(unshown, follow))
        return false;
    std::lock_guard lock(m_mutex);
    if (!std::ranges::all_of(m_waiting.changes, follow))
        return false;
    end = std::min(end, m_text.size());
    *text = start < end ? m_text.substr(start, end - start) : std::u16string();
    return true;
}

// EM_SETSEL's range: -1 as the start takes the selection away and leaves the caret where
// it is; -1 (or past the end) as the end means the end of the text.
EditSelection EditState::Clamp(int start, int end) const
{
    const int len = static_cast<int>(m_text.size());
    if (start == -1)
        return {m_sel.caret, m_sel.caret};
    if (end == -1 || end > len)
        end = len;
    return {std::clamp(start, 0, len), std::clamp(end, 0, len)};
}

}  // namespace quillet::user
