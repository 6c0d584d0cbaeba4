// Shared by the Windows tests: text between UTF-16 and UTF-8, a scratch folder, files of
// the digester's case pattern, and the text dialog templates of resources/DIALOG.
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

// A text dialog template (the format of platform/user/dialog_template.h), read
// independently of the resource script's generator, which the tests check.
struct Item {
    std::wstring className, text;
    long id = 0, x = 0, y = 0, cx = 0, cy = 0;
    DWORD style = 0, exStyle = 0;
};

struct Template {
    DWORD style = 0, exStyle = 0;
    long x = 0, y = 0, cx = 0, cy = 0;
    long pointSize = 0, weight = 0, italic = 0, charSet = 0;
    std::wstring face, caption;
    std::vector<Item> items;
};

// The template; a test failure for a line it does not know.
Template ParseTemplate(const std::string& text);

// The text template resources/DIALOG/<id> of the sources.
Template SourceTemplate(int id);

// A file of the sources, by its path from the top.
std::wstring SourceFile(const std::string& relative);

}  // namespace windows_test
