// Shared by the Windows tests: text between UTF-16 and UTF-8, a scratch folder, and
// files of the digester's case pattern.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace windows_test {

std::string Utf8(const std::wstring& text);
std::wstring Wide(const std::string& utf8);

// The Windows name of a Unix path, as Wine shows the Unix root: drive Z.
std::wstring FromUnixPath(const std::string& path);

// The whole content of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::wstring& path);

// A folder of its own under the user's temporary folder, deleted with everything in it.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::wstring Path(const std::wstring& name) const { return m_path + L"\\" + name; }
    // A file of `length` bytes of the digester's case pattern; its path.
    std::wstring MakePatternFile(const std::wstring& name, long long length) const;

private:
    std::wstring m_path;
};

}  // namespace windows_test
