/*
 * Provides the fixtures and the expected values for the Windows tests: text conversion, file
 * access, a scratch folder and a parser for text dialog templates. A template travels from a path
 * in the sources through FromUnixPath and ReadWholeFile to ParseTemplate, which cuts each line
 * into words and fills a Template. File errors are mostly not reported here but show as empty
 * content, while an unknown template line is recorded as a test failure. Apart from each scratch
 * folder's own path, no state is kept between calls.
 */
#include "tests/windows/windows_test_support.h"

#include <gtest/gtest.h>

#include "tests/digest/md5file_cases.h"

namespace windows_test {

std::string Utf8(const std::wstring& text)
{
    // The first call only measures, the second fills. With an explicit length no terminator is
    // counted, and zeros inside the text survive. Empty text makes the call return 0, which gives
    // an empty string.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring Wide(const std::string& utf8)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// The path has to be absolute: /home/a becomes Z:\home\a, while one without the leading slash
// would be relative to the drive's current folder.
std::wstring FromUnixPath(const std::string& path)
{
    std::wstring out = L"Z:" + Wide(path);
    for (auto& c : out) {
        if (c == L'/')
            c = L'\\';
    }
    return out;
}

std::string ReadWholeFile(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::string content;
    char block[65536];
    DWORD got = 0;
    // A successful read of zero bytes marks the end of the file.
    while (ReadFile(file, block, sizeof(block), &got, nullptr) && got > 0)
        content.append(block, got);
    CloseHandle(file);
    return content;
}

namespace {

// Works depth first, because RemoveDirectoryW removes only empty folders.
void RemoveTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            // Following these two entries would recurse into the same folder again and into its
            // parent.
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = folder + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(find, &found));
        // The search handle is closed before the folder is removed, since an open one can keep the
        // folder in use.
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace

ScratchFolder::ScratchFolder()
{
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // Tick count and process id make a clash between test runs unlikely, and a name already taken
    // moves on to the next number. Any other error ends the loop, which would otherwise never
    // finish.
    for (unsigned n = GetTickCount() ^ GetCurrentProcessId();; ++n) {
        m_path = std::wstring(temp) + L"quillet-test-" + std::to_wstring(n);
        if (CreateDirectoryW(m_path.c_str(), nullptr) || GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
}

// In the long form, so that trees past MAX_PATH go too, also on a system that keeps the
// limit.
ScratchFolder::~ScratchFolder() { RemoveTree(L"\\\\?\\" + m_path); }

std::wstring ScratchFolder::MakePatternFile(const std::wstring& name, long long length) const
{
    const std::wstring path = Path(name);
    const std::vector<BYTE> bytes = md5file_cases::Pattern(length);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // WriteFile may take fewer bytes than offered, so the loop goes on from where it stopped.
    for (size_t written = 0; file != INVALID_HANDLE_VALUE && written < bytes.size();) {
        DWORD n = 0;
        if (!WriteFile(file, bytes.data() + written, static_cast<DWORD>(bytes.size() - written), &n, nullptr) || n == 0)
            break;
        written += n;
    }
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return path;
}

namespace {

// The words of a line up to a comment; quoted strings unescaped and marked by a
// leading '"'.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
        } else if (line[i] == '"') {
            // The mark keeps a quoted "STYLE" from being taken for the keyword, and keeps an empty
            // string as a word.
            std::string w = "\"";
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                // The character after a backslash is consumed here, so an escaped quote does not
                // end the string.
                if (line[i] == '\\' && i + 1 < line.size()) {
                    const char e = line[++i];
                    w += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
                } else {
                    w += line[i];
                }
            }
            ++i;
            words.push_back(w);
        } else if (line[i] == '#') {
            // Only a # at the start of a word opens a comment; inside quotes or within a word it
            // is ordinary text.
            break;
        } else {
            const size_t end = line.find_first_of(" \t\r", i);
            words.push_back(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
            i = end == std::string::npos ? line.size() : end;
        }
    }
    return words;
}

// Base 0 accepts decimal, 0x and octal forms. A style such as 0x80000000 does not fit the 32-bit
// long of Windows and would make std::stol throw, so it is read as long long; the cast to DWORD in
// the caller restores the same bits.
long Number(const std::string& word) { return static_cast<long>(std::stoll(word, nullptr, 0)); }
std::wstring Text(const std::string& word) { return Wide(word.substr(1)); }

}  // namespace

Template ParseTemplate(const std::string& text)
{
    Template t;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // Blank lines and pure comments give no words and are skipped. Below, at() throws on a
        // line with too few words, which fails the test instead of reading past the list.
        const std::vector<std::string> w = Words(text.substr(start, end - start));
        start = end + 1;
        if (w.empty())
            continue;
        if (w[0] == "STYLE") {
            t.style = static_cast<DWORD>(Number(w.at(1)));
        } else if (w[0] == "EXSTYLE") {
            t.exStyle = static_cast<DWORD>(Number(w.at(1)));
        } else if (w[0] == "RECT") {
            t.x = Number(w.at(1)), t.y = Number(w.at(2)), t.cx = Number(w.at(3)), t.cy = Number(w.at(4));
        } else if (w[0] == "FONT") {
            t.pointSize = Number(w.at(1)), t.weight = Number(w.at(2)), t.italic = Number(w.at(3));
            t.charSet = Number(w.at(4)), t.face = Text(w.at(5));
        } else if (w[0] == "CAPTION") {
            t.caption = Text(w.at(1));
        } else if (w[0] == "CONTROL") {
            Item item;
            item.className = Text(w.at(1)), item.text = Text(w.at(2));
            item.id = Number(w.at(3)), item.x = Number(w.at(4)), item.y = Number(w.at(5));
            item.cx = Number(w.at(6)), item.cy = Number(w.at(7));
            item.style = static_cast<DWORD>(Number(w.at(8))), item.exStyle = static_cast<DWORD>(Number(w.at(9)));
            t.items.push_back(item);
        } else {
            ADD_FAILURE() << "not a template line: " << w[0];
        }
    }
    return t;
}

std::wstring SourceFile(const std::string& relative) { return FromUnixPath(QUILLET_SOURCE_DIR "/" + relative); }

Template SourceTemplate(int id) { return ParseTemplate(ReadWholeFile(SourceFile("resources/DIALOG/" + std::to_string(id)))); }

}  // namespace windows_test
