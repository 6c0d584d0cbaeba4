#include "platform/user/edit_state_p.h"

#include <algorithm>
#include <cstdint>
#include <utility>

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
    std::lock_guard lock(m_mutex);
    if (m_retired)
        return 0;
    switch (msg) {
    case WM_SETTEXT: {
        // As the platform's edit: the new text, with the caret and the view at its start.
        auto* text = reinterpret_cast<LPCWSTR>(lParam);
        m_text.assign(text ? std::u16string_view(text) : std::u16string_view());
        m_lineBreaks = LineBreaks(0, m_text.size());
        m_textSet = true;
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
    case EM_GETLINECOUNT:
        // A single-line edit shows a line break as a character of the line.
        return m_multiLine ? static_cast<LRESULT>(m_lineBreaks + 1) : 1;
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
    std::lock_guard lock(m_mutex);
    m_retired = true;
}

std::optional<std::u16string> EditState::TakeTextSet()
{
    std::lock_guard lock(m_mutex);
    if (!std::exchange(m_textSet, false))
        return std::nullopt;
    return m_text.substr(0, m_text.size());
}

bool EditState::TextSetWaiting() const
{
    std::lock_guard lock(m_mutex);
    return m_textSet;
}

std::u16string EditState::Replace(size_t start, size_t end, std::u16string_view text, bool* inPlace)
{
    std::lock_guard lock(m_mutex);
    start = std::min(start, m_text.size());
    end = std::clamp(end, start, m_text.size());
    // As the platform's edit: what would pass the limit is cut off the end of the new
    // text, and a text already at or past it takes nothing more.
    const size_t kept = m_text.size() - (end - start);
    text = text.substr(0, kept < m_limit ? m_limit - kept : 0);
    *inPlace = !MakesOrBreaksALineBreak(start, end, text);
    // The breaks a CR or LF at the edges could make or part are counted with the range.
    const size_t edge = start > 0 ? start - 1 : 0;
    m_lineBreaks -= LineBreaks(edge, end + 1);
    m_text.replace(start, end - start, text);
    m_lineBreaks += LineBreaks(edge, start + text.size() + 1);
    return std::u16string(text);
}

size_t EditState::Length() const
{
    std::lock_guard lock(m_mutex);
    return m_text.size();
}

std::u16string EditState::Text(size_t pos, size_t n) const
{
    std::lock_guard lock(m_mutex);
    pos = std::min(pos, m_text.size());
    return m_text.substr(pos, n);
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

}  // namespace quillet::user
