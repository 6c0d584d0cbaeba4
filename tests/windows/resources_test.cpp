// The resources the resource compiler put into the program are the files in resources/,
// read back the way the system reads them: templates, string, pictures, the manifest
// and the version.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/windows/windows_test_support.h"

namespace {

using windows_test::Item;
using windows_test::ReadWholeFile;
using windows_test::SourceFile;
using windows_test::SourceTemplate;
using windows_test::Template;
using windows_test::Utf8;
using windows_test::Wide;

// Passing nullptr as the module makes the system look in the executable of the running process, so
// the resources under test have to be linked into this test program. A resource that is not found
// gives an empty string instead of a failure here, and the callers' comparisons have to catch it.
// The bytes are copied out with the size the system records, since they may hold zeros.
std::string ResourceBytes(LPCWSTR type, LPCWSTR name)
{
    HRSRC res = FindResourceW(nullptr, name, type);
    if (res == nullptr)
        return {};
    const char* data = static_cast<const char*>(LockResource(LoadResource(nullptr, res)));
    return std::string(data, SizeofResource(nullptr, res));
}

// ---- the compiled templates, read as the dialog manager reads them (DLGTEMPLATEEX)

class Reader {
public:
    // Keeps a reference, not a copy, so the string must outlive the reader.
    explicit Reader(const std::string& bytes) : m_bytes(bytes) {}
    template <typename T>
    T Get()
    {
        // A read beyond the end yields zero, but the position moves on all the same. That lets
        // parsing run through without checks at every field, and Past() still reports the overrun
        // afterwards.
        T value{};
        if (m_at + sizeof(T) <= m_bytes.size())
            std::memcpy(&value, m_bytes.data() + m_at, sizeof(T));
        m_at += sizeof(T);
        return value;
    }
    std::wstring String()
    {
        std::wstring s;
        // Stops at the terminating zero, which is consumed but not stored. The position test ends
        // the loop too once a read has gone past the data.
        for (WCHAR c; (c = Get<WCHAR>()) != 0 && m_at <= m_bytes.size();)
            s += c;
        return s;
    }
    // A name or an ordinal; the system's control classes by their names.
    std::wstring NameOrOrdinal()
    {
        // The word 0xFFFF announces an ordinal in the next word; anything else is the start of a
        // zero-terminated string, so nothing is consumed before this test. The bytes FF FF 82 00
        // give index 2, "Static"; ordinal 200 gives "#200"; a single zero word gives an empty
        // string.
        if (m_at + 2 <= m_bytes.size() && static_cast<BYTE>(m_bytes[m_at]) == 0xFF &&
            static_cast<BYTE>(m_bytes[m_at + 1]) == 0xFF) {
            Get<WORD>();
            static const wchar_t* const classes[] = {L"Button", L"Edit", L"Static", L"ListBox", L"ScrollBar", L"ComboBox"};
            const WORD ordinal = Get<WORD>();
            if (ordinal >= 0x80 && ordinal <= 0x85)
                return classes[ordinal - 0x80];
            return L"#" + std::to_wstring(ordinal);
        }
        return String();
    }
    // Rounds up to a multiple of four counted from the start of the resource: 30 becomes 32, and
    // 32 stays.
    void AlignTo4() { m_at = (m_at + 3) & ~size_t{3}; }
    bool Past() const { return m_at > m_bytes.size(); }

private:
    const std::string& m_bytes;
    size_t m_at = 0;
};

// Walks the template strictly in order, because its strings have no fixed length and each field's
// place depends on what was read before it. Fields the text format does not carry are still read,
// to keep the position right.
Template CompiledTemplate(const std::string& bytes)
{
    Template t;
    Reader r(bytes);
    EXPECT_EQ(r.Get<WORD>(), 1);  // version of an extended template
    EXPECT_EQ(r.Get<WORD>(), 0xFFFF);
    r.Get<DWORD>();  // help id
    // In the extended format the extended style comes before the style, the reverse of the plain
    // DLGTEMPLATE.
    t.exStyle = r.Get<DWORD>();
    t.style = r.Get<DWORD>();
    const WORD count = r.Get<WORD>();
    // The comma operator evaluates from left to right, so the four reads happen in the order of
    // the fields. As arguments of one call their order would not be guaranteed.
    t.x = r.Get<short>(), t.y = r.Get<short>(), t.cx = r.Get<short>(), t.cy = r.Get<short>();
    EXPECT_EQ(r.NameOrOrdinal(), L"");  // menu
    EXPECT_EQ(r.NameOrOrdinal(), L"");  // window class
    t.caption = r.String();
    // The font fields are present only with this style bit. Reading them without it would take the
    // first control's bytes for a font.
    if (t.style & DS_SETFONT) {
        t.pointSize = r.Get<WORD>(), t.weight = r.Get<WORD>(), t.italic = r.Get<BYTE>(), t.charSet = r.Get<BYTE>();
        t.face = r.String();
    }
    for (WORD i = 0; i < count; ++i) {
        // Each control starts on a four-byte boundary, while the strings and creation data before
        // it can end on any byte or word.
        r.AlignTo4();
        Item item;
        r.Get<DWORD>();  // help id
        item.exStyle = r.Get<DWORD>();
        item.style = r.Get<DWORD>();
        item.x = r.Get<short>(), item.y = r.Get<short>(), item.cx = r.Get<short>(), item.cy = r.Get<short>();
        // The id takes 32 bits in an extended template. The cast turns 0xFFFFFFFF into -1, the
        // value the text parser gets from either spelling.
        item.id = static_cast<long>(r.Get<DWORD>());
        item.className = r.NameOrOrdinal();
        item.text = r.NameOrOrdinal();
        // The creation data's length in bytes, not counting this word itself; skipping it leads to
        // the next control.
        const WORD extra = r.Get<WORD>();
        for (WORD k = 0; k < extra; ++k)
            r.Get<BYTE>();
        t.items.push_back(item);
    }
    EXPECT_FALSE(r.Past()) << "the template ends early";
    return t;
}

TEST(Resources, DialogTemplatesAreTheTextTemplates)
{
    for (int id : {102, 100}) {
        SCOPED_TRACE(id);
        const Template want = SourceTemplate(id);
        const Template got = CompiledTemplate(ResourceBytes(RT_DIALOG, MAKEINTRESOURCEW(id)));
        // A template file that cannot be read parses as one without controls, so this stops the
        // test before it compares against defaults.
        ASSERT_FALSE(want.items.empty());
        EXPECT_EQ(got.style, want.style);
        EXPECT_EQ(got.exStyle, want.exStyle);
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.cx, want.cx);
        EXPECT_EQ(got.cy, want.cy);
        EXPECT_EQ(got.pointSize, want.pointSize);
        EXPECT_EQ(got.weight, want.weight);
        EXPECT_EQ(got.italic, want.italic);
        EXPECT_EQ(got.charSet, want.charSet);
        EXPECT_EQ(got.face, want.face);
        EXPECT_EQ(got.caption, want.caption);
        // Controls are paired by position, so their order counts as well, and equal sizes are
        // needed before indexing both lists.
        ASSERT_EQ(got.items.size(), want.items.size());
        for (size_t i = 0; i < want.items.size(); ++i) {
            const Item& g = got.items[i];
            const Item& w = want.items[i];
            SCOPED_TRACE("control " + std::to_string(w.id));
            EXPECT_EQ(g.id, w.id);
            // Windows does not distinguish case in window class names, so neither does this
            // comparison.
            EXPECT_EQ(_wcsicmp(g.className.c_str(), w.className.c_str()), 0) << Utf8(g.className);
            EXPECT_EQ(g.text, w.text);
            EXPECT_EQ(g.x, w.x);
            EXPECT_EQ(g.y, w.y);
            EXPECT_EQ(g.cx, w.cx);
            EXPECT_EQ(g.cy, w.cy);
            EXPECT_EQ(g.style, w.style);
            EXPECT_EQ(g.exStyle, w.exStyle);
        }
    }
}

TEST(Resources, StringIsTheTextFile)
{
    std::string text = ReadWholeFile(SourceFile("resources/STRING/101"));
    // The text file may end in line breaks that are not part of the string resource.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    ASSERT_FALSE(text.empty());
    WCHAR buffer[256] = {};
    // Returns the number of characters without the terminator, or 0 when the string is absent. An
    // absent string then compares as empty and fails against the text, which was just required not
    // to be empty.
    const int n = LoadStringW(GetModuleHandleW(nullptr), 101, buffer, 256);
    EXPECT_EQ(std::wstring(buffer, static_cast<size_t>(n)), Wide(text));
}

TEST(Resources, PicturesAreTheFiles)
{
    // Every PNG drawn for the program's own scale, as the custom type "PNG".
    int pngs = 0;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(SourceFile("resources/PNG/*.png").c_str(), &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    do {
        const std::wstring name = found.cFileName;
        if (name.find(L'@') != std::wstring::npos)
            continue;  // drawn for another scale: Linux only
        SCOPED_TRACE(Utf8(name));
        // Reads the leading digits and stops at the dot, so 130.png gives 130. A name that does
        // not start with a number throws and fails the test.
        const int id = std::stoi(name);
        EXPECT_EQ(ResourceBytes(L"PNG", MAKEINTRESOURCEW(id)), ReadWholeFile(SourceFile("resources/PNG/" + Utf8(name))));
        ++pngs;
    } while (FindNextFileW(find, &found));
    FindClose(find);
    // Without this the test could pass with every file skipped and nothing compared.
    EXPECT_GT(pngs, 0);

    // A bitmap resource is the file without its 14-byte file header.
    const std::string bmp = ReadWholeFile(SourceFile("resources/BITMAP/129.bmp"));
    ASSERT_GT(bmp.size(), 14u);
    EXPECT_EQ(ResourceBytes(RT_BITMAP, MAKEINTRESOURCEW(129)), bmp.substr(14));
    EXPECT_NE(LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(129)), nullptr);

    // An icon is a group naming one resource per picture of the .ico file.
    const std::string ico = ReadWholeFile(SourceFile("resources/ICON/128.ico"));
    const std::string group = ResourceBytes(RT_GROUP_ICON, MAKEINTRESOURCEW(128));
    ASSERT_GE(ico.size(), 6u);
    ASSERT_GE(group.size(), 6u);
    WORD count = 0;
    std::memcpy(&count, ico.data() + 4, 2);
    // Both formats start with a 6-byte header holding the count at offset 4, but a file entry
    // takes 16 bytes and a group entry 14. Two pictures make a group of 6 + 28 = 34 bytes. The
    // check also keeps the id reads below inside the group.
    ASSERT_EQ(group.size(), 6u + 14u * count);
    for (WORD i = 0; i < count; ++i) {
        DWORD size = 0, offset = 0;
        // A file entry holds the picture's size at 8 and its offset in the file at 12; a group
        // entry holds a 2-byte resource id at 12 instead. For the second picture the size is at
        // 30, the offset at 34 and the id at 32.
        std::memcpy(&size, ico.data() + 6 + 16 * i + 8, 4);
        std::memcpy(&offset, ico.data() + 6 + 16 * i + 12, 4);
        WORD id = 0;
        std::memcpy(&id, group.data() + 6 + 14 * i + 12, 2);
        EXPECT_EQ(ResourceBytes(RT_ICON, MAKEINTRESOURCEW(id)), ico.substr(offset, size)) << "picture " << i;
    }
    EXPECT_GT(count, 0);
    EXPECT_NE(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(128)), nullptr);
}

// The counter's address travels through the LONG_PTR parameter. Returning TRUE keeps the
// enumeration going, so that a second manifest would be counted too.
BOOL CALLBACK CountName(HMODULE, LPCWSTR, LPWSTR, LONG_PTR count)
{
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

TEST(Resources, ManifestAsksForTheCallersRightsAndLongPathsOnly)
{
    int manifests = 0;
    EnumResourceNamesW(nullptr, RT_MANIFEST, CountName, reinterpret_cast<LONG_PTR>(&manifests));
    EXPECT_EQ(manifests, 1);
    // Name 1 is where the system looks for an executable's manifest when it creates a process.
    const std::string manifest = ResourceBytes(RT_MANIFEST, MAKEINTRESOURCEW(1));
    EXPECT_EQ(manifest, ReadWholeFile(SourceFile("resources/windows/quillet.manifest")));
    EXPECT_NE(manifest.find(R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)"), std::string::npos);
    EXPECT_NE(manifest.find(R"(<application xmlns="urn:schemas-microsoft-com:asm.v3">)"), std::string::npos);
    EXPECT_NE(manifest.find(R"(<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>)"),
              std::string::npos);
    // Nothing that changes how the controls look or how the program is scaled.
    for (const char* absent : {"Common-Controls", "dependency", "dpiAware", "dpiAwareness"})
        EXPECT_EQ(manifest.find(absent), std::string::npos) << absent;
}

TEST(Resources, VersionNamesTheProductItsVersionAndTheLicencesCopyright)
{
    WCHAR exe[MAX_PATH];
    // The version functions read from a file by its path, not from the loaded module.
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe, &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(exe, 0, size, info.data()));
    auto value = [&](const wchar_t* name) {
        // VerQueryValueW hands back a pointer into `info`, so the text is copied before it is
        // returned. A missing name, or a string table under another language and code page, gives
        // an empty string.
        LPVOID text = nullptr;
        UINT chars = 0;
        const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        if (!VerQueryValueW(info.data(), key.c_str(), &text, &chars) || chars == 0)
            return std::wstring();
        return std::wstring(static_cast<const wchar_t*>(text));
    };
    EXPECT_EQ(value(L"ProductName"), L"Quillet");
    EXPECT_EQ(value(L"ProductVersion"), Wide(QUILLET_VERSION));
    EXPECT_EQ(value(L"FileVersion"), Wide(QUILLET_VERSION));
    EXPECT_EQ(value(L"OriginalFilename"), L"quillet.exe");

    const std::string license = ReadWholeFile(SourceFile("LICENSE"));
    const size_t at = license.find("Copyright ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(value(L"LegalCopyright"), Wide(license.substr(at, license.find('\n', at) - at)));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root block is the binary part of the version, separate from the strings above. `fixed`
    // also points into `info`.
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<LPVOID*>(&fixed), &length));
    // MAKELONG takes the low word first, so version 1.2 gives 0x00010002.
    EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(MAKELONG(QUILLET_VERSION_MINOR, QUILLET_VERSION_MAJOR)));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

}  // namespace
