// CString: the framework's wide string, a value type over a string of WCHAR. Only what
// the program uses is here: construction, comparison, concatenation, Format with the
// few conversions the program writes (%s %d %u %X %02X %%), and buffer access.
#pragma once

#include <string>

#include "platform/win32.h"

class CString {
public:
    using StringType = std::basic_string<WCHAR>;

    CString() = default;
    CString(LPCWSTR psz) : m_str(psz ? psz : _T("")) {}
    CString(LPCWSTR pch, int nLength) : m_str(pch ? StringType(pch, static_cast<size_t>(nLength < 0 ? 0 : nLength)) : StringType()) {}
    CString(const StringType& s) : m_str(s) {}
    CString(StringType&& s) : m_str(std::move(s)) {}

    int GetLength() const { return static_cast<int>(m_str.size()); }
    BOOL IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    LPCWSTR GetString() const { return m_str.c_str(); }
    operator LPCWSTR() const { return m_str.c_str(); }
    WCHAR GetAt(int i) const { return m_str.at(static_cast<size_t>(i)); }
    WCHAR operator[](int i) const { return GetAt(i); }

    int Find(LPCWSTR pszSub, int iStart = 0) const;
    int Find(WCHAR ch, int iStart = 0) const;
    int ReverseFind(WCHAR ch) const;
    CString Left(int n) const;
    CString Mid(int iFirst) const;
    CString Mid(int iFirst, int n) const;

    // Writable buffer of at least nMinLength characters; ReleaseBuffer trims at the NUL.
    LPWSTR GetBuffer(int nMinLength = 0);
    void ReleaseBuffer(int nNewLength = -1);

    void Format(LPCWSTR pszFormat, ...);

    CString& operator=(LPCWSTR psz)
    {
        m_str = psz ? psz : _T("");
        return *this;
    }
    CString& operator+=(const CString& s)
    {
        m_str += s.m_str;
        return *this;
    }
    CString& operator+=(LPCWSTR psz)
    {
        if (psz)
            m_str += psz;
        return *this;
    }
    CString& operator+=(WCHAR ch)
    {
        m_str += ch;
        return *this;
    }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_str + b.m_str); }
    friend CString operator+(const CString& a, LPCWSTR b) { return CString(a.m_str + (b ? b : _T(""))); }
    friend CString operator+(LPCWSTR a, const CString& b) { return CString((a ? StringType(a) : StringType()) + b.m_str); }
    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CString& a, LPCWSTR b) { return a.m_str == (b ? b : _T("")); }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator<(const CString& a, const CString& b) { return a.m_str < b.m_str; }

    const StringType& Str() const { return m_str; }

private:
    StringType m_str;
};
