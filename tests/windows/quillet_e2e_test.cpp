// The real quillet.exe under Wine, started with files and folders the Linux side made
// and md5sum hashed (make-e2e-files): its result box read with WM_GETTEXT, its keys
// pressed and its window measured against the template, as a user would see it.
#include <windows.h>
#include <gdiplus.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/windows/quillet_process.h"
#include "tests/windows/windows_test_support.h"

namespace {

using windows_test::ControlText;
using windows_test::FocusOf;
using windows_test::FromUnixPath;
using windows_test::QuilletProcess;
using windows_test::Utf8;
using windows_test::Wide;

const std::wstring kExe = FromUnixPath(QUILLET_EXE);
const std::wstring kFiles = FromUnixPath(QUILLET_E2E_FILES);

std::wstring FilePath(const std::wstring& name) { return kFiles + L"\\" + name; }

// md5sum's digest of each file, by its name from the files' folder ('/' between parts).
std::map<std::wstring, std::wstring> Md5sums()
{
    std::map<std::wstring, std::wstring> digests;
    const std::string text = windows_test::ReadWholeFile(FilePath(L"md5sums"));
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.size() < 35)
            continue;
        std::string digest = line.substr(0, 32);
        std::transform(digest.begin(), digest.end(), digest.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
        digests[Wide(line.substr(34))] = Wide(digest);
    }
    return digests;
}

// The result line of a file: md5sum's digest, a TAB and the name without its folder.
std::wstring LineOf(const std::wstring& name)
{
    static const std::map<std::wstring, std::wstring> digests = Md5sums();
    const auto it = digests.find(name);
    EXPECT_NE(it, digests.end()) << "no md5sum for " << Utf8(name);
    const size_t slash = name.rfind(L'/');
    return (it == digests.end() ? L"?" : it->second) + L"\t" + name.substr(slash == std::wstring::npos ? 0 : slash + 1);
}

std::string Show(const std::vector<std::wstring>& lines)
{
    std::string out;
    for (const auto& l : lines)
        out += "\n  " + Utf8(l);
    return out;
}

TEST(QuilletExe, HashesTheFilesAndFoldersNamedOnTheCommandLine)
{
    // A file no one else may open while this test holds it: it cannot be read.
    HANDLE holder = CreateFileW(FilePath(L"locked.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    // The first name relative to the folder the program starts in, as a shell may pass it.
    QuilletProcess quillet(kExe,
                           {L"中文 名字.txt", FilePath(L"name with spaces.bin"), FilePath(L"文件夹 一"),
                            FilePath(L"locked.bin"), FilePath(L"empty"), FilePath(L"missing")},
                           kFiles);
    ASSERT_TRUE(quillet.Started());
    ASSERT_NE(quillet.Window(), nullptr);
    std::vector<std::wstring> lines = quillet.WaitForLines(5);
    // The paths after the last line were taken too; nothing more comes.
    Sleep(500);
    lines = windows_test::SplitLines(ControlText(GetDlgItem(quillet.Window(), 1007)));
    CloseHandle(holder);

    // Newest first: the command line's order from the bottom up. The folder stands for
    // the files directly in it, in the order the file system lists them; its sub-folder
    // is not entered. The file that cannot be opened and the missing one give no line.
    ASSERT_EQ(lines.size(), 5u) << Show(lines);
    EXPECT_EQ(lines[0], LineOf(L"empty"));
    EXPECT_EQ((std::set<std::wstring>{lines[1], lines[2]}),
              (std::set<std::wstring>{LineOf(L"文件夹 一/a.txt"), LineOf(L"文件夹 一/b c.bin")}));
    EXPECT_EQ(lines[3], LineOf(L"name with spaces.bin"));
    EXPECT_EQ(lines[4], LineOf(L"中文 名字.txt"));
    // The path line is emptied once a file is done.
    EXPECT_EQ(ControlText(GetDlgItem(quillet.Window(), 1004)), L"");
}

// A named pipe whose server never writes: a read of it would wait for ever.
class SilentPipe {
public:
    SilentPipe()
        : m_name(L"\\\\.\\pipe\\quillet-silent-" + std::to_wstring(GetCurrentProcessId())),
          m_pipe(CreateNamedPipeW(m_name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 4, 4096, 4096, 0,
                                  nullptr))
    {
    }
    ~SilentPipe()
    {
        if (m_pipe != INVALID_HANDLE_VALUE)
            CloseHandle(m_pipe);
    }
    SilentPipe(const SilentPipe&) = delete;
    SilentPipe& operator=(const SilentPipe&) = delete;
    bool Serving() const { return m_pipe != INVALID_HANDLE_VALUE; }
    const std::wstring& Name() const { return m_name; }

private:
    std::wstring m_name;
    HANDLE m_pipe;
};

// Only files are hashed: the null device, the console and a pipe that never gives data
// get no line and hold nothing up; the files named around them keep theirs, and the
// program ends as usual.
TEST(QuilletExe, DevicesAndPipesGetNoLineAndHoldNothingUp)
{
    SilentPipe pipe;
    ASSERT_TRUE(pipe.Serving());
    QuilletProcess quillet(kExe,
                           {FilePath(L"中文 名字.txt"), L"NUL", FilePath(L"empty"), L"CON", pipe.Name(),
                            FilePath(L"name with spaces.bin")});
    ASSERT_TRUE(quillet.Started());
    HWND window = quillet.Window();
    ASSERT_NE(window, nullptr);
    quillet.WaitForLines(3, 20000);
    // Whatever came after the last file would be in by now.
    Sleep(500);
    const std::vector<std::wstring> lines = windows_test::SplitLines(ControlText(GetDlgItem(window, 1007)));
    EXPECT_EQ(lines, (std::vector<std::wstring>{LineOf(L"name with spaces.bin"), LineOf(L"empty"),
                                                 LineOf(L"中文 名字.txt")}))
        << Show(lines);
    EXPECT_EQ(ControlText(GetDlgItem(window, 1004)), L"");
    windows_test::PressKey(VK_ESCAPE);
    EXPECT_TRUE(quillet.WaitForExit(10000));
}

// A long run: every line stays, also past the 30,000 characters to which an edit
// control limits the text a program replaces until told otherwise.
TEST(QuilletExe, ResultBoxKeepsEveryLineOfAThousandFiles)
{
    QuilletProcess quillet(kExe, {FilePath(L"many")});
    ASSERT_NE(quillet.Window(), nullptr);
    const std::vector<std::wstring> lines = quillet.WaitForLines(1000, 60000);
    size_t characters = 0;
    std::set<std::wstring> got;
    for (const auto& line : lines) {
        characters += line.size() + 2;
        got.insert(line);
    }
    EXPECT_GT(characters, 30000u);
    std::set<std::wstring> want;
    for (int i = 0; i < 1000; ++i) {
        wchar_t name[16];
        swprintf(name, 16, L"many/f%03d", i);
        want.insert(LineOf(name));
    }
    EXPECT_EQ(lines.size(), 1000u);
    EXPECT_EQ(got, want);
}

// Enter and Esc end the program from the start: the dialog manager has put the focus on
// the first control that takes it (the minimise button), which does not keep either key.
TEST(QuilletExe, EnterAndEscEndTheProgram)
{
    for (WORD key : {VK_RETURN, VK_ESCAPE}) {
        SCOPED_TRACE(key == VK_RETURN ? "Enter" : "Esc");
        QuilletProcess quillet(kExe, {FilePath(L"中文 名字.txt")});
        HWND window = quillet.Window();
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(quillet.WaitForLines(1).size(), 1u);
        EXPECT_EQ(GetForegroundWindow(), window);
        EXPECT_EQ(GetDlgCtrlID(FocusOf(window)), 1011);
        windows_test::PressKey(key);
        EXPECT_TRUE(quillet.WaitForExit(10000));
    }
}

// Once the user has clicked into the result box, the box is a multi-line edit of the
// platform's: it asks for every key (DLGC_WANTALLKEYS), so the dialog manager hands it
// Enter, which it keeps, having no default button to pass it to. Esc it passes on as a
// close, which ends the program.
TEST(QuilletExe, TheResultBoxKeepsEnterAndPassesEscOn)
{
    QuilletProcess quillet(kExe, {FilePath(L"中文 名字.txt")});
    HWND window = quillet.Window();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(quillet.WaitForLines(1).size(), 1u);
    HWND box = GetDlgItem(window, 1007);
    RECT inBox;
    GetWindowRect(box, &inBox);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&inBox), 2);
    windows_test::ClickAt(window, POINT{inBox.left + 20, inBox.bottom - 10});
    for (int i = 0; i < 40 && FocusOf(window) != box; ++i)
        Sleep(50);
    ASSERT_EQ(FocusOf(window), box);

    windows_test::PressKey(VK_RETURN);
    EXPECT_FALSE(quillet.WaitForExit(1500));
    windows_test::PressKey(VK_ESCAPE);
    EXPECT_TRUE(quillet.WaitForExit(10000));
}

COLORREF PixelAt(HDC dc, HWND window, POINT client)
{
    ClientToScreen(window, &client);
    return GetPixel(dc, client.x, client.y);
}

// A point inside a control's client area: `dx`, `dy` from its bottom-left corner.
POINT InControl(HWND window, int id, int dx, int dy)
{
    HWND control = GetDlgItem(window, id);
    RECT r;
    GetClientRect(control, &r);
    POINT p{r.left + dx, r.bottom - 1 - dy};
    MapWindowPoints(control, window, &p, 1);
    return p;
}

// Saves what the screen shows of the window, for a person to look at.
void SaveWindowPicture(HWND window, const wchar_t* path)
{
    RECT r;
    GetWindowRect(window, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, picture);
    BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info.bmiHeader);
    file.bfSize = file.bfOffBits + stride * static_cast<DWORD>(height);
    HANDLE out = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(out, &file, sizeof(file), &written, nullptr);
    WriteFile(out, &info.bmiHeader, sizeof(info.bmiHeader), &written, nullptr);
    WriteFile(out, bits, stride * static_cast<DWORD>(height), &written, nullptr);
    CloseHandle(out);
    SelectObject(memory, old);
    DeleteObject(picture);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

INT_PTR CALLBACK NothingToDo(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// A rectangle in the dialog units of template `id`, in pixels as the dialog manager
// converts them for a dialog of that template here. MapDialogRect reads a dialog of
// this process only: it measures a hidden copy of the template without its controls
// (this program carries the same resources).
RECT DialogUnitsToPixels(int id, RECT units)
{
    HRSRC res = FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_DIALOG);
    const BYTE* bytes = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, res)));
    std::vector<BYTE> copy(bytes, bytes + SizeofResource(nullptr, res));
    DWORD style = 0;
    std::memcpy(&style, copy.data() + 12, 4);  // DLGTEMPLATEEX: version, signature, help id, extended style, style
    style &= ~static_cast<DWORD>(WS_VISIBLE);
    std::memcpy(copy.data() + 12, &style, 4);
    const WORD noControls = 0;
    std::memcpy(copy.data() + 16, &noControls, 2);
    HWND measure = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(copy.data()),
                                              nullptr, NothingToDo, 0);
    EXPECT_NE(measure, nullptr);
    MapDialogRect(measure, &units);
    DestroyWindow(measure);
    return units;
}

// The window and every control where template `id` puts them, in the dialog units of
// the window's font, not in pixels of one renderer: no caption and no border, so the
// window is its client area.
void ExpectTemplateLayout(HWND window, int id)
{
    const windows_test::Template t = windows_test::SourceTemplate(id);
    ASSERT_FALSE(t.items.empty());
    const RECT want = DialogUnitsToPixels(id, RECT{0, 0, t.cx, t.cy});
    RECT client, outer;
    GetClientRect(window, &client);
    GetWindowRect(window, &outer);
    EXPECT_EQ(client.right, want.right);
    EXPECT_EQ(client.bottom, want.bottom);
    EXPECT_EQ(outer.right - outer.left, client.right);
    EXPECT_EQ(outer.bottom - outer.top, client.bottom);
    const DWORD frame = WS_CAPTION | WS_THICKFRAME | WS_BORDER | WS_DLGFRAME;
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)) & (frame | WS_POPUP), static_cast<DWORD>(WS_POPUP));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)) & t.exStyle, t.exStyle);
    for (const auto& item : t.items) {
        SCOPED_TRACE("control " + std::to_string(item.id));
        HWND control = GetDlgItem(window, static_cast<int>(item.id));
        ASSERT_NE(control, nullptr);
        // Place and size convert each on its own, as the dialog manager converts them.
        const RECT expected = DialogUnitsToPixels(id, RECT{item.x, item.y, item.cx, item.cy});
        RECT got;
        GetWindowRect(control, &got);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&got), 2);
        EXPECT_EQ(got.left, expected.left);
        EXPECT_EQ(got.top, expected.top);
        EXPECT_EQ(got.right - got.left, expected.right);
        EXPECT_EQ(got.bottom - got.top, expected.bottom);
        EXPECT_TRUE(IsWindowVisible(control));
        WCHAR cls[64] = {};
        GetClassNameW(control, cls, 64);
        EXPECT_EQ(_wcsicmp(cls, item.className.c_str()), 0) << Utf8(cls);
    }
}

POINT CentreOf(HWND window)
{
    RECT r;
    GetWindowRect(window, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The main window as its template says, centred in the work area (DS_CENTER), with the
// skin's colours where no text or picture is drawn.
TEST(QuilletExe, WindowIsTheTemplateInDialogUnitsWithTheSkinsColours)
{
    QuilletProcess quillet(kExe, {FilePath(L"中文 名字.txt")});
    HWND window = quillet.Window();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(quillet.WaitForLines(1).size(), 1u);
    ExpectTemplateLayout(window, 102);
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_NEAR(CentreOf(window).x, (work.left + work.right) / 2, 1);
    EXPECT_NEAR(CentreOf(window).y, (work.top + work.bottom) / 2, 1);
    WCHAR title[16] = {};
    GetWindowTextW(window, title, 16);
    EXPECT_STREQ(title, L"MD5");

    Sleep(300);  // the last paint after the result
    RECT client;
    GetClientRect(window, &client);
    HDC screen = GetDC(nullptr);
    // The background bitmap stretched over the window: its lower part is one flat blue.
    EXPECT_EQ(PixelAt(screen, window, POINT{2, client.bottom - 3}), RGB(66, 113, 201));
    // The light colour of the path line, the progress bar's background and the result
    // box, away from their texts.
    EXPECT_EQ(PixelAt(screen, window, InControl(window, 1004, 0, 0)), RGB(248, 251, 254));
    EXPECT_EQ(PixelAt(screen, window, InControl(window, 1002, 10, 0)), RGB(248, 251, 254));
    EXPECT_EQ(PixelAt(screen, window, InControl(window, 1007, 5, 5)), RGB(248, 251, 254));
    ReleaseDC(nullptr, screen);
    SaveWindowPicture(window, L"quillet-under-wine.bmp");
}

// A picture of the program's "PNG" resources (this program carries the same ones), as
// GDI+ decodes it: ARGB, alpha not multiplied in.
struct Picture {
    int width = 0, height = 0;
    std::vector<Gdiplus::ARGB> pixels;
};

Picture PngResource(UINT id)
{
    static const Gdiplus::Status started = [] {  // once, for the whole test program
        Gdiplus::GdiplusStartupInput input;
        ULONG_PTR token = 0;
        return Gdiplus::GdiplusStartup(&token, &input, nullptr);
    }();
    EXPECT_EQ(started, Gdiplus::Ok);
    Picture picture;
    HRSRC res = FindResourceW(nullptr, MAKEINTRESOURCEW(id), L"PNG");
    EXPECT_NE(res, nullptr) << "PNG " << id;
    if (res == nullptr)
        return picture;
    const BYTE* bytes = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, res)));
    IStream* stream = SHCreateMemStream(bytes, SizeofResource(nullptr, res));
    Gdiplus::Bitmap* bitmap = Gdiplus::Bitmap::FromStream(stream);
    if (bitmap != nullptr && bitmap->GetLastStatus() == Gdiplus::Ok) {
        picture.width = static_cast<int>(bitmap->GetWidth());
        picture.height = static_cast<int>(bitmap->GetHeight());
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                Gdiplus::Color c;
                bitmap->GetPixel(x, y, &c);
                picture.pixels.push_back(c.GetValue());
            }
    }
    delete bitmap;
    stream->Release();
    EXPECT_GT(picture.width, 0) << "PNG " << id;
    return picture;
}

// What the screen shows of a window's client area, row by row from the top.
struct Screenshot {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
    COLORREF At(POINT p) const { return pixels[static_cast<size_t>(p.y) * width + p.x]; }
};

Screenshot ClientPixels(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    Screenshot shot;
    shot.width = client.right;
    shot.height = client.bottom;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = shot.width;
    info.bmiHeader.biHeight = -shot.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, shot.width, shot.height, screen, origin.x, origin.y, SRCCOPY);
    GdiFlush();
    const DWORD* bgrx = static_cast<const DWORD*>(bits);
    for (int i = 0; i < shot.width * shot.height; ++i)
        shot.pixels.push_back(RGB((bgrx[i] >> 16) & 0xFF, (bgrx[i] >> 8) & 0xFF, bgrx[i] & 0xFF));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return shot;
}

// The button's pixels are its picture at its top left, laid over the window's background
// beneath it by the picture's alpha. The background bitmap is one colour along each of
// its rows, stretched over the window, so the window's pixel at `background`'s column,
// in the same row, is what lies beneath. Fails too when the picture would look like the
// bare background there, so that a button that draws nothing cannot pass.
testing::AssertionResult ShowsPicture(const Screenshot& shot, RECT button, int background, const Picture& picture)
{
    const int tolerance = 4;  // GDI+'s blending rounds (3 levels seen); a bare background is 50 off
    int compared = 0, distinct = 0, wrong = 0;
    std::string firstWrong;
    for (int y = button.top; y < button.bottom && y - button.top < picture.height; ++y)
        for (int x = button.left; x < button.right && x - button.left < picture.width; ++x) {
            const Gdiplus::ARGB argb = picture.pixels[static_cast<size_t>(y - button.top) * picture.width + (x - button.left)];
            const int alpha = static_cast<int>(argb >> 24);
            const COLORREF beneath = shot.At(POINT{background, y});
            const COLORREF got = shot.At(POINT{x, y});
            const int picturePart[3] = {static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
                                        static_cast<int>(argb & 0xFF)};
            const int beneathPart[3] = {GetRValue(beneath), GetGValue(beneath), GetBValue(beneath)};
            const int gotPart[3] = {GetRValue(got), GetGValue(got), GetBValue(got)};
            bool isWrong = false, isDistinct = false;
            int want[3];
            for (int c = 0; c < 3; ++c) {
                want[c] = (picturePart[c] * alpha + beneathPart[c] * (255 - alpha) + 127) / 255;
                isWrong = isWrong || std::abs(gotPart[c] - want[c]) > tolerance;
                isDistinct = isDistinct || std::abs(beneathPart[c] - want[c]) > 4 * tolerance;
            }
            ++compared;
            distinct += isDistinct;
            if (isWrong && wrong++ < 5) {
                char text[96];
                snprintf(text, sizeof(text), "\n  (%ld, %ld): %02X%02X%02X, not %02X%02X%02X", x - button.left,
                         y - button.top, gotPart[0], gotPart[1], gotPart[2], want[0], want[1], want[2]);
                firstWrong += text;
            }
        }
    if (distinct < 20)
        return testing::AssertionFailure() << "only " << distinct << " of " << compared
                                           << " pixels tell the picture from the background";
    if (wrong > 0)
        return testing::AssertionFailure() << wrong << " of " << compared << " pixels (RRGGBB) wrong" << firstWrong;
    return testing::AssertionSuccess();
}

// Whether the button shows the picture within `timeoutMs`; the last comparison when not.
testing::AssertionResult ShowsPictureSoon(HWND window, int id, int background, const Picture& picture,
                                          DWORD timeoutMs = 3000)
{
    RECT button;
    GetClientRect(GetDlgItem(window, id), &button);
    MapWindowPoints(GetDlgItem(window, id), window, reinterpret_cast<POINT*>(&button), 2);
    const ULONGLONG until = GetTickCount64() + timeoutMs;
    for (;;) {
        testing::AssertionResult shown = ShowsPicture(ClientPixels(window), button, background, picture);
        if (shown || GetTickCount64() > until)
            return shown;
        Sleep(100);
    }
}

// The image buttons draw themselves: each shows its picture, its hover picture while
// the pointer is over it, and its picture again once the pointer has left.
TEST(QuilletExe, ImageButtonsShowTheirPicturesAndTheHoverPictureUnderThePointer)
{
    const struct {
        const char* name;
        int id;
        UINT normal, hover;
    } buttons[] = {
        {"close", 1010, 135, 133},
        {"minimise", 1011, 136, 138},
    };
    const POINT away{0, 0};  // the window is centred on the screen, away from its corner
    SetCursorPos(away.x, away.y);
    QuilletProcess quillet(kExe, {});
    HWND window = quillet.Window();
    ASSERT_NE(window, nullptr);
    // Beneath the buttons' rows, left of the buttons, the window shows only its background.
    RECT minimise;
    GetWindowRect(GetDlgItem(window, 1011), &minimise);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&minimise), 2);
    const int background = minimise.left - 4;

    for (const auto& b : buttons) {
        SCOPED_TRACE(b.name);
        const Picture normal = PngResource(b.normal), hover = PngResource(b.hover);
        EXPECT_TRUE(ShowsPictureSoon(window, b.id, background, normal));
        RECT r;
        GetWindowRect(GetDlgItem(window, b.id), &r);
        SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        EXPECT_TRUE(ShowsPictureSoon(window, b.id, background, hover)) << "with the pointer over it";
        SetCursorPos(away.x, away.y);
        EXPECT_TRUE(ShowsPictureSoon(window, b.id, background, normal)) << "once the pointer has left";
    }
}

struct OwnedSearch {
    HWND owner;
    HWND found;
};

BOOL CALLBACK FindOwnedDialog(HWND window, LPARAM lParam)
{
    auto* search = reinterpret_cast<OwnedSearch*>(lParam);
    if (GetWindow(window, GW_OWNER) == search->owner && IsWindowVisible(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The About window, opened from the system menu with the keyboard (Alt+Space, the last
// entry): its template in dialog units, centred over the main window, the panel in its
// light colour; Esc closes it and hashing goes on.
TEST(QuilletExe, AboutWindowIsItsTemplateCentredOverTheMainWindow)
{
    QuilletProcess quillet(kExe, {});
    HWND window = quillet.Window();
    ASSERT_NE(window, nullptr);
    windows_test::PressKey(VK_SPACE, VK_MENU);
    Sleep(500);
    windows_test::PressKey(VK_UP);
    windows_test::PressKey(VK_RETURN);
    OwnedSearch search{window, nullptr};
    for (int i = 0; i < 100 && search.found == nullptr; ++i) {
        Sleep(50);
        EnumWindows(FindOwnedDialog, reinterpret_cast<LPARAM>(&search));
    }
    HWND about = search.found;
    ASSERT_NE(about, nullptr);
    WCHAR cls[64] = {};
    GetClassNameW(about, cls, 64);
    EXPECT_STREQ(cls, L"#32770");
    ExpectTemplateLayout(about, 100);
    EXPECT_NEAR(CentreOf(about).x, CentreOf(window).x, 1);
    EXPECT_NEAR(CentreOf(about).y, CentreOf(window).y, 1);
    Sleep(300);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(PixelAt(screen, about, InControl(about, 1017, 2, 2)), RGB(248, 251, 254));
    ReleaseDC(nullptr, screen);
    SaveWindowPicture(about, L"about-under-wine.bmp");

    windows_test::PressKey(VK_ESCAPE);
    for (int i = 0; i < 40 && IsWindow(about); ++i)
        Sleep(50);
    EXPECT_FALSE(IsWindow(about));
    EXPECT_TRUE(IsWindow(window));
}

// A drag with the left button from one point of `window`'s client area to another, as
// input, over a few moves.
void DragIn(HWND window, POINT from, POINT to)
{
    ClientToScreen(window, &from);
    ClientToScreen(window, &to);
    SetCursorPos(from.x, from.y);
    INPUT down{};
    down.type = INPUT_MOUSE;
    down.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    SendInput(1, &down, sizeof(INPUT));
    for (int step = 1; step <= 4; ++step) {
        Sleep(15);
        SetCursorPos(from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4);
        INPUT move{};
        move.type = INPUT_MOUSE;
        move.mi.dwFlags = MOUSEEVENTF_MOVE;
        SendInput(1, &move, sizeof(INPUT));
    }
    INPUT up{};
    up.type = INPUT_MOUSE;
    up.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &up, sizeof(INPUT));
}

std::wstring ClipboardText()
{
    std::wstring text;
    for (int i = 0; i < 20 && !OpenClipboard(nullptr); ++i)
        Sleep(50);
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// The user clicks and drags selections in the result box while a folder of 1,500 files
// hashes: every line is md5sum's, once each, and none is lost. Then Ctrl+A and Ctrl+C
// in the box copy every line.
TEST(QuilletExe, ClicksAndSelectionsDuringARunLeaveEveryLineRightAndCtrlACopiesThemAll)
{
    constexpr size_t kFiles = 1500;
    QuilletProcess quillet(kExe, {FilePath(L"race")});
    HWND window = quillet.Window();
    ASSERT_NE(window, nullptr);
    HWND box = GetDlgItem(window, 1007);
    RECT r;
    GetWindowRect(box, &r);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    // Points inside the box, clear of its scroll bar.
    unsigned seed = 5;
    auto inBox = [&] {
        seed = seed * 1103515245u + 12345u;
        const LONG x = r.left + 6 + static_cast<LONG>((seed >> 8) % static_cast<unsigned>(r.right - r.left - 40));
        seed = seed * 1103515245u + 12345u;
        const LONG y = r.top + 4 + static_cast<LONG>((seed >> 8) % static_cast<unsigned>(r.bottom - r.top - 8));
        return POINT{x, y};
    };
    for (int i = 0; i < 24 && SendMessageW(box, EM_GETLINECOUNT, 0, 0) < static_cast<LRESULT>(kFiles); ++i) {
        if (i % 4 == 3)
            DragIn(window, inBox(), inBox());
        else
            windows_test::ClickAt(window, inBox());
        Sleep(40);
    }
    const std::vector<std::wstring> lines = quillet.WaitForLines(kFiles, 120000);
    Sleep(300);  // nothing more comes
    const std::wstring text = ControlText(box);
    const std::vector<std::wstring> all = windows_test::SplitLines(text);
    std::set<std::wstring> want, got(all.begin(), all.end());
    for (size_t i = 0; i < kFiles; ++i) {
        wchar_t name[16];
        swprintf(name, 16, L"race/r%04zu.dat", i);
        want.insert(LineOf(name));
    }
    EXPECT_EQ(all.size(), kFiles) << "lines lost, split or joined";
    EXPECT_EQ(got.size(), all.size()) << "a line twice";
    std::vector<std::wstring> wrong;
    std::set_difference(got.begin(), got.end(), want.begin(), want.end(), std::back_inserter(wrong));
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong lines:" << Show(std::vector<std::wstring>(
                                      wrong.begin(), wrong.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(wrong.size(), 5))));

    windows_test::ClickAt(window, inBox());
    for (int i = 0; i < 40 && FocusOf(window) != box; ++i)
        Sleep(50);
    ASSERT_EQ(FocusOf(window), box);
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
    windows_test::PressKey('A', VK_CONTROL);
    windows_test::PressKey('C', VK_CONTROL);
    std::wstring copied;
    for (int i = 0; i < 40 && copied.empty(); ++i) {
        Sleep(50);
        copied = ClipboardText();
    }
    EXPECT_EQ(copied.size(), text.size());
    EXPECT_TRUE(copied == text) << "Ctrl+A, Ctrl+C did not copy every line";
}

}  // namespace
