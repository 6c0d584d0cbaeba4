// File search over readdir, attributes over stat, and full path names over the current
// folder.
#include "platform/kernel/find.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/base/encoding.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/handle_p.h"
#include "platform/kernel/path.h"

namespace {

// '*' any run of characters, '?' any one character, on UTF-16 units. "*.*" is the
// platform's "every name", also for names without a dot.
bool Matches(std::u16string_view mask, std::u16string_view name)
{
    if (mask == u"*.*" || mask == u"*")
        return true;
    // Greedy match with a single point of return: starM is the last '*' seen and starN the name
    // position where the text after it was last tried. Mask "*ab" on "aab" first pairs 'a' with
    // the first 'a', fails on 'b', goes back with starN = 1 and then matches.
    size_t m = 0, n = 0, starM = std::u16string_view::npos, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == u'?' || mask[m] == name[n])) {
            ++m, ++n;
        } else if (m < mask.size() && mask[m] == u'*') {
            starM = m++;
            starN = n;
        } else if (starM != std::u16string_view::npos) {
            // Let the last '*' take one more character and retry the mask right after it. An
            // earlier '*' never needs revisiting, because the latest one can absorb whatever an
            // earlier one would have.
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up, so whatever is left of the mask must be able to match nothing: "a*"
    // accepts "a", while "a?" does not.
    while (m < mask.size() && mask[m] == u'*')
        ++m;
    return m == mask.size();
}

std::u16string CurrentFolder()
{
    std::vector<char> buf(4096);
    while (!::getcwd(buf.data(), buf.size())) {
        // ERANGE alone means the buffer was too short, and it is doubled (4096, 8192, ...) until
        // the path fits. Another errno would repeat forever, so it ends the loop with an empty
        // string.
        if (errno != ERANGE)
            return std::u16string();
        buf.resize(buf.size() * 2);
    }
    return Utf16FromNative(buf.data());
}

std::u16string FullPath(std::u16string_view path)
{
    std::u16string full = (!path.empty() && path[0] == kPathSeparator) ? std::u16string(path)
                                                                         : CurrentFolder() + kPathSeparator + std::u16string(path);
    // Rebuilt part by part, each one written with its separator in front. With "/home" as current
    // folder, "a//./b/" gives "/home/a/b" here and regains its last '/' below.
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
    // A trailing separator names the folder itself and stays.
    if (!path.empty() && path.back() == kPathSeparator && !out.empty())
        out += kPathSeparator;
    // No parts are left for "/" or "/.", and the root must still come out as "/".
    return out.empty() ? std::u16string(1, kPathSeparator) : out;
}

// One running search. The position lives in the directory stream, so a handle cannot be rewound,
// and Next may be called only after Open has succeeded.
class FindObject : public quillet::kernel::KernelObject {
public:
    ~FindObject() override
    {
        if (m_dir)
            ::closedir(m_dir);
    }

    // The folder opened without following a FIFO or device into a blocking open.
    bool Open(const std::u16string& folder, std::u16string mask)
    {
        std::string native = NativeFromUtf16(folder);
        int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            quillet::kernel::SetLastErrorFromErrno(errno);
            return false;
        }
        // On success the stream owns fd, and closedir in the destructor closes both. Only a
        // failure leaves fd to be closed here.
        m_dir = ::fdopendir(fd);
        if (!m_dir) {
            // Kept before close, which may overwrite errno.
            int err = errno;
            ::close(fd);
            quillet::kernel::SetLastErrorFromErrno(err);
            return false;
        }
        m_mask = std::move(mask);
        return true;
    }

    // The next matching entry; false at the end of the folder, or at a read error,
    // which ends the listing alike.
    bool Next(WIN32_FIND_DATAW* data)
    {
        for (;;) {
            dirent* d = ::readdir(m_dir);
            if (!d)
                return false;
            std::u16string name = Utf16FromNative(d->d_name);
            if (!Matches(m_mask, name))
                continue;
            *data = WIN32_FIND_DATAW{};
            data->dwFileAttributes = Attributes(*d);
            // The structure was zeroed just before, so stopping at MAX_PATH - 1 units leaves the
            // terminating NUL in place.
            size_t n = std::min(name.size(), static_cast<size_t>(MAX_PATH - 1));
            std::copy_n(name.data(), n, data->cFileName);
            return true;
        }
    }

private:
    DWORD Attributes(const dirent& d) const
    {
        bool folder = d.d_type == DT_DIR;
        // Some file systems report no type, and for a link d_type describes the link itself. Both
        // need a stat, which follows links with flags 0; a dangling link fails it and counts as no
        // folder.
        if (d.d_type == DT_UNKNOWN || d.d_type == DT_LNK) {
            struct stat st;
            folder = ::fstatat(::dirfd(m_dir), d.d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        DWORD attributes = folder ? FILE_ATTRIBUTE_DIRECTORY : 0;
        bool dots = std::strcmp(d.d_name, ".") == 0 || std::strcmp(d.d_name, "..") == 0;
        if (d.d_name[0] == '.' && !dots)
            attributes |= FILE_ATTRIBUTE_HIDDEN;
        return attributes;
    }

    DIR* m_dir = nullptr;
    std::u16string m_mask;
};

}  // namespace

HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData)
{
    if (!lpFileName || !lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::u16string pattern = lpFileName;
    size_t slash = pattern.rfind(kPathSeparator);
    std::u16string folder = slash == std::u16string::npos ? u"." : pattern.substr(0, slash == 0 ? 1 : slash);
    std::u16string mask = slash == std::u16string::npos ? pattern : pattern.substr(slash + 1);
    if (mask.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto* find = new (std::nothrow) FindObject;
    if (!find) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    // Open has already set the last error from errno, so it is passed on unchanged.
    if (!find->Open(folder, std::move(mask))) {
        delete find;
        return INVALID_HANDLE_VALUE;
    }
    // The first match is consumed here, so FindNextFileW carries on with the second.
    if (!find->Next(lpFindFileData)) {
        delete find;
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return quillet::kernel::ToHandle(find);
}

BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData)
{
    auto* find = quillet::kernel::As<FindObject>(hFindFile);
    if (!find || !lpFindFileData) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!find->Next(lpFindFileData)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

BOOL FindClose(HANDLE hFindFile)
{
    // CloseHandle would release an object of another kind too; the type check keeps this call to
    // search handles.
    if (!quillet::kernel::As<FindObject>(hFindFile)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(hFindFile);
}

DWORD GetFileAttributesW(LPCWSTR lpFileName)
{
    if (!lpFileName || !*lpFileName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    const std::string native = NativeFromUtf16(lpFileName);
    struct stat st;
    if (::stat(native.c_str(), &st) != 0) {
        quillet::kernel::SetLastErrorFromErrno(errno);
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
    // The name is what the path ends with, a trailing separator aside.
    std::string name = native;
    // Stops at one character so that "/" survives. "/tmp/.cfg//" becomes "/tmp/.cfg", and the next
    // step leaves ".cfg".
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    // Without a '/', rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name. For
    // "/" the result is empty, hence the check before name[0].
    name = name.substr(name.rfind('/') + 1);
    if (!name.empty() && name[0] == '.' && name != "." && name != "..")
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
}

DWORD GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR* lpFilePart)
{
    if (!lpFileName || !*lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string full = FullPath(lpFileName);
    // "/a/b" needs 5 units with the NUL: a buffer of 4 gets 5 returned and nothing written,
    // lpFilePart included, while a buffer of 5 gets 4 returned. A null buffer serves to ask for
    // the size.
    if (full.size() + 1 > nBufferLength || !lpBuffer)
        return static_cast<DWORD>(full.size() + 1);
    std::copy(full.begin(), full.end(), lpBuffer);
    lpBuffer[full.size()] = 0;
    if (lpFilePart) {
        // The full path starts with '/', so a separator is always found. When it is also the last
        // character there is no name after it, and the caller gets null.
        size_t slash = full.rfind(kPathSeparator);
        *lpFilePart = slash + 1 < full.size() ? lpBuffer + slash + 1 : nullptr;
    }
    return static_cast<DWORD>(full.size());
}
