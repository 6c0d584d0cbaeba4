/*
 * Searches, cuts, formats and lends out the buffer of one wide string, with positions and lengths
 * passed as int. Searches turn npos into -1, and the cutting methods clamp their arguments instead
 * of failing. GetBuffer and ReleaseBuffer form a pair: between them the length may include
 * characters not yet written, until the second call trims it.
 */
#include "platform/mfc/cstring.h"

#include <cstdarg>
#include <cstdio>

int CString::Find(LPCWSTR pszSub, int iStart) const
{
    if (!pszSub || iStart < 0)
        return -1;
    size_t pos = m_str.find(pszSub, static_cast<size_t>(iStart));
    return pos == StringType::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(WCHAR ch, int iStart) const
{
    if (iStart < 0)
        return -1;
    size_t pos = m_str.find(ch, static_cast<size_t>(iStart));
    return pos == StringType::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(WCHAR ch) const
{
    size_t pos = m_str.rfind(ch);
    return pos == StringType::npos ? -1 : static_cast<int>(pos);
}

CString CString::Left(int n) const
{
    if (n <= 0)
        return CString();
    return CString(m_str.substr(0, static_cast<size_t>(n)));
}

CString CString::Mid(int iFirst) const
{
    if (iFirst < 0)
        iFirst = 0;
    if (static_cast<size_t>(iFirst) >= m_str.size())
        return CString();
    return CString(m_str.substr(static_cast<size_t>(iFirst)));
}

CString CString::Mid(int iFirst, int n) const
{
    if (iFirst < 0)
        iFirst = 0;
    // substr throws for a start past the end, hence the test; a count that is too large is simply
    // cut. On "abcdef", Mid(4, 10) gives "ef", and Mid(-2, 3) gives "abc" because n is not
    // reduced.
    if (n <= 0 || static_cast<size_t>(iFirst) >= m_str.size())
        return CString();
    return CString(m_str.substr(static_cast<size_t>(iFirst), static_cast<size_t>(n)));
}

LPWSTR CString::GetBuffer(int nMinLength)
{
    // Only grows, keeping the text and filling the rest with NULs. The returned pointer lasts
    // until the string is next changed.
    if (nMinLength > GetLength())
        m_str.resize(static_cast<size_t>(nMinLength));
    return m_str.data();
}

void CString::ReleaseBuffer(int nNewLength)
{
    if (nNewLength < 0)
        nNewLength = ::lstrlenW(m_str.c_str());
    if (static_cast<size_t>(nNewLength) < m_str.size())
        m_str.resize(static_cast<size_t>(nNewLength));
}

// A small printf for UTF-16 formats: %s takes a wide string, %d/%i/%u/%x/%X take an
// int with optional '0' flag and width, %% is a percent sign. Anything else is copied.
void CString::Format(LPCWSTR pszFormat, ...)
{
    // The result is built apart from m_str, so an argument may point into this very string, as in
    // s.Format(_T("%s!"), s.GetString()).
    StringType out;
    va_list args;
    va_start(args, pszFormat);
    for (LPCWSTR p = pszFormat; p && *p; ++p) {
        if (*p != _T('%')) {
            out += *p;
            continue;
        }
        LPCWSTR start = p++;
        if (*p == _T('%')) {
            out += _T('%');
            continue;
        }
        bool zero = false;
        if (*p == _T('0')) {
            zero = true;
            ++p;
        }
        int width = 0;
        while (*p >= _T('0') && *p <= _T('9'))
            width = width * 10 + (*p++ - _T('0'));
        char spec[16];
        char buf[64];
        switch (*p) {
        case _T('s'): {
            LPCWSTR s = va_arg(args, LPCWSTR);
            StringType v = s ? s : _T("(null)");
            // Width only pads on the left and never cuts: %5s with "abc" gives two spaces and
            // "abc".
            if (static_cast<int>(v.size()) < width)
                out.append(static_cast<size_t>(width) - v.size(), _T(' '));
            out += v;
            break;
        }
        case _T('d'):
        case _T('i'):
        case _T('u'):
        case _T('x'):
        case _T('X'): {
            // Rebuilds the conversion as a narrow format for snprintf: %02X gives zero = true and
            // width 2, so spec is "%02X" and the value 10 prints as "0A".
            std::snprintf(spec, sizeof spec, zero ? "%%0%d%c" : "%%%d%c", width, static_cast<char>(*p == _T('i') ? 'd' : *p));
            int v = va_arg(args, int);
            std::snprintf(buf, sizeof buf, spec, v);
            for (const char* c = buf; *c; ++c)
                out += static_cast<WCHAR>(*c);
            break;
        }
        default:
            // Unknown conversion: copy it literally so nothing is lost silently.
            for (LPCWSTR c = start; c <= p && *c; ++c)
                out += *c;
            // When the format ends inside a conversion, p is on the terminator. Stepping back lets
            // the loop's increment land there again and stop, not run past the end.
            if (!*p)
                --p;
            break;
        }
    }
    va_end(args);
    m_str = std::move(out);
}
