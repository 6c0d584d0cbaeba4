#include "platform/mfc/filefind.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/encoding.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/handle_p.h"

namespace {

struct Entry {
    std::u16string name;
    DWORD attributes = 0;
};

// '*' any run of characters, '?' any one character, on UTF-16 units. "*.*" is the
// platform's "every name", also for names without a dot.
bool Matches(std::u16string_view mask, std::u16string_view name)
{
    if (mask == u"*.*" || mask == u"*")
        return true;
    size_t m = 0, n = 0, starM = std::u16string_view::npos, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == u'?' || mask[m] == name[n])) {
            ++m, ++n;
        } else if (m < mask.size() && mask[m] == u'*') {
            starM = m++;
            starN = n;
        } else if (starM != std::u16string_view::npos) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*')
        ++m;
    return m == mask.size();
}

std::u16string CurrentFolder()
{
    std::vector<char> buf(4096);
    while (!::getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE)
            return std::u16string();
        buf.resize(buf.size() * 2);
    }
    return Utf16FromNative(buf.data());
}

// The folder made absolute against the current folder, without resolving anything:
// doubled separators and "." parts go, ".." parts stay (a symbolic link in front of one
// makes it mean something else than the text suggests).
std::u16string AbsoluteFolder(std::u16string_view folder)
{
    std::u16string full = (!folder.empty() && folder[0] == kPathSeparator) ? std::u16string(folder)
                                                                             : CurrentFolder() + u'/' + std::u16string(folder);
    std::u16string out;
    size_t i = 0;
    while (i < full.size()) {
        size_t j = full.find(kPathSeparator, i);
        if (j == std::u16string::npos)
            j = full.size();
        std::u16string_view part(full.data() + i, j - i);
        if (!part.empty() && part != u".") {
            out += kPathSeparator;
            out += part;
        }
        i = j + 1;
    }
    return out.empty() ? std::u16string(1, kPathSeparator) : out;
}

}  // namespace

namespace quillet::mfc {

struct FindContext {
    DIR* dir = nullptr;
    std::u16string mask;
    std::u16string root;
    Entry found;
    Entry next;
    bool haveFound = false;
    bool haveNext = false;

    ~FindContext()
    {
        if (dir)
            ::closedir(dir);
    }

    // Reads on to the next matching entry into `next`; false at the end of the folder.
    bool Fetch()
    {
        for (;;) {
            errno = 0;
            dirent* d = ::readdir(dir);
            if (!d)
                return false;  // the end, or a read error that ends the listing alike
            std::u16string name = Utf16FromNative(d->d_name);
            if (!Matches(mask, name))
                continue;
            next.name = std::move(name);
            next.attributes = Attributes(*d);
            return true;
        }
    }

    DWORD Attributes(const dirent& d) const
    {
        bool folder = d.d_type == DT_DIR;
        if (d.d_type == DT_UNKNOWN || d.d_type == DT_LNK) {
            struct stat st;
            folder = ::fstatat(::dirfd(dir), d.d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        DWORD attributes = folder ? FILE_ATTRIBUTE_DIRECTORY : 0;
        bool dots = std::strcmp(d.d_name, ".") == 0 || std::strcmp(d.d_name, "..") == 0;
        if (d.d_name[0] == '.' && !dots)
            attributes |= FILE_ATTRIBUTE_HIDDEN;
        return attributes;
    }
};

}  // namespace quillet::mfc

CFileFind::CFileFind() = default;

CFileFind::~CFileFind() = default;

void CFileFind::Close() { m_pContext.reset(); }

BOOL CFileFind::FindFile(LPCTSTR pstrName, DWORD)
{
    Close();
    std::u16string pattern = pstrName ? pstrName : u"*.*";
    size_t slash = pattern.rfind(kPathSeparator);
    std::u16string folder = slash == std::u16string::npos ? u"." : pattern.substr(0, slash == 0 ? 1 : slash);
    std::u16string mask = slash == std::u16string::npos ? pattern : pattern.substr(slash + 1);
    if (mask.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }

    auto context = std::make_unique<quillet::mfc::FindContext>();
    std::string native = NativeFromUtf16(folder);
    int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        quillet::kernel::SetLastErrorFromErrno(errno);
        return FALSE;
    }
    context->dir = ::fdopendir(fd);
    if (!context->dir) {
        int err = errno;
        ::close(fd);
        quillet::kernel::SetLastErrorFromErrno(err);
        return FALSE;
    }
    context->mask = std::move(mask);
    context->root = AbsoluteFolder(folder);
    context->haveNext = context->Fetch();
    if (!context->haveNext) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    m_pContext = std::move(context);
    return TRUE;
}

BOOL CFileFind::FindNextFile()
{
    if (!m_pContext || !m_pContext->haveNext)
        return FALSE;
    m_pContext->found = std::move(m_pContext->next);
    m_pContext->haveFound = true;
    m_pContext->haveNext = m_pContext->Fetch();
    return m_pContext->haveNext ? TRUE : FALSE;
}

BOOL CFileFind::IsDots() const
{
    if (!m_pContext || !m_pContext->haveFound || !IsDirectory())
        return FALSE;
    const std::u16string& name = m_pContext->found.name;
    return (name == u"." || name == u"..") ? TRUE : FALSE;
}

BOOL CFileFind::IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }

BOOL CFileFind::MatchesMask(DWORD dwMask) const
{
    if (!m_pContext || !m_pContext->haveFound)
        return FALSE;
    return (m_pContext->found.attributes & dwMask) ? TRUE : FALSE;
}

CString CFileFind::GetFileName() const
{
    if (!m_pContext || !m_pContext->haveFound)
        return CString();
    return CString(m_pContext->found.name);
}

CString CFileFind::GetFilePath() const
{
    if (!m_pContext || !m_pContext->haveFound)
        return CString();
    std::u16string path = m_pContext->root;
    if (path.empty() || path.back() != kPathSeparator)
        path += kPathSeparator;
    path += m_pContext->found.name;
    return CString(std::move(path));
}

CString CFileFind::GetRoot() const { return m_pContext ? CString(m_pContext->root) : CString(); }
