#include "platform/user/dragdrop.h"

#include <cstring>
#include <limits>
#include <string>

#include "platform/base/encoding.h"
#include "platform/kernel/global_memory.h"
#include "platform/user/dragdrop_p.h"

namespace {

constexpr size_t kHeaderSize = sizeof(DROPFILES);
constexpr size_t kPFiles = 0;
constexpr size_t kFWide = 16;

DWORD ReadDword(const unsigned char* p)
{
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

void WriteDword(unsigned char* p, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// A locked view of a drop record, bounded by the block's size.
class RecordView {
public:
    explicit RecordView(HDROP drop) : m_drop(drop), m_size(GlobalSize(drop))
    {
        m_data = static_cast<const unsigned char*>(GlobalLock(drop));
        if (!m_data || m_size < kHeaderSize)
            return;
        m_list = ReadDword(m_data + kPFiles);
        m_wide = ReadDword(m_data + kFWide) != 0;
        m_valid = m_list >= kHeaderSize && m_list <= m_size;
    }
    ~RecordView()
    {
        if (m_data)
            GlobalUnlock(m_drop);
    }
    RecordView(const RecordView&) = delete;
    RecordView& operator=(const RecordView&) = delete;

    bool Valid() const { return m_valid; }
    size_t ListStart() const { return m_list; }
    size_t Size() const { return m_size; }
    bool Wide() const { return m_wide; }
    size_t UnitSize() const { return m_wide ? 2 : 1; }

    unsigned Unit(size_t offset) const
    {
        return m_wide ? m_data[offset] | (m_data[offset + 1] << 8) : m_data[offset];
    }

    // The name at `offset`: its length in units, or npos when the name is empty (the end of
    // the list) or has no NUL before the block ends (not a name).
    size_t NameUnits(size_t offset) const
    {
        size_t step = UnitSize();
        size_t n = 0;
        for (size_t o = offset; o + step <= m_size; o += step, ++n) {
            if (Unit(o) == 0)
                return n == 0 ? npos : n;
        }
        return npos;
    }

    std::u16string Name(size_t offset, size_t units) const
    {
        if (!m_wide)
            return Utf16FromNative(std::string_view(reinterpret_cast<const char*>(m_data + offset), units));
        std::u16string name(units, u'\0');
        for (size_t i = 0; i < units; ++i)
            name[i] = static_cast<char16_t>(Unit(offset + 2 * i));
        return name;
    }

    static constexpr size_t npos = std::numeric_limits<size_t>::max();

private:
    HDROP m_drop;
    SIZE_T m_size;
    const unsigned char* m_data = nullptr;
    size_t m_list = 0;
    bool m_wide = false;
    bool m_valid = false;
};

// Where the last query on this thread ended, so that asking for the names one after the
// other (count, then each name's length and text) walks the list once instead of once
// per name: a drop of many thousands of files stays quick. It belongs to one record
// (handle, size and header alike) and is dropped by DragFinish and by every count query.
struct Cursor {
    HDROP drop = nullptr;
    SIZE_T size = 0;
    size_t list = 0;
    bool wide = false;
    UINT index = 0;
    size_t offset = 0;
};
thread_local Cursor t_cursor;

bool CursorFits(HDROP drop, const RecordView& view, UINT index)
{
    return t_cursor.drop == drop && t_cursor.size == view.Size() && t_cursor.list == view.ListStart() &&
           t_cursor.wide == view.Wide() && t_cursor.index <= index;
}

// Offset and length of name `index`; false when the list has no such name.
bool Locate(HDROP drop, const RecordView& view, UINT index, size_t& offset, size_t& units)
{
    UINT i = 0;
    size_t o = view.ListStart();
    if (CursorFits(drop, view, index)) {
        i = t_cursor.index;
        o = t_cursor.offset;
    }
    for (;;) {
        units = view.NameUnits(o);
        if (units == RecordView::npos)
            return false;
        if (i == index)
            break;
        o += (units + 1) * view.UnitSize();
        ++i;
    }
    offset = o;
    t_cursor = Cursor{drop, view.Size(), view.ListStart(), view.Wide(), i, o};
    return true;
}

UINT Count(const RecordView& view)
{
    UINT n = 0;
    size_t o = view.ListStart();
    for (;;) {
        size_t units = view.NameUnits(o);
        if (units == RecordView::npos)
            return n;
        o += (units + 1) * view.UnitSize();
        ++n;
    }
}

}  // namespace

UINT DragQueryFileW(HDROP hDrop, UINT iFile, LPWSTR lpszFile, UINT cch)
{
    if (!hDrop)
        return 0;
    RecordView view(hDrop);
    if (!view.Valid())
        return 0;
    if (iFile == 0xFFFFFFFFu) {
        t_cursor = Cursor{};
        return Count(view);
    }
    size_t offset, units;
    if (!Locate(hDrop, view, iFile, offset, units))
        return 0;
    std::u16string name = view.Name(offset, units);
    if (!lpszFile)
        return static_cast<UINT>(name.size());
    if (cch == 0)
        return 0;
    size_t copied = name.size() < cch - 1 ? name.size() : cch - 1;
    std::memcpy(lpszFile, name.data(), copied * sizeof(WCHAR));
    lpszFile[copied] = 0;
    return static_cast<UINT>(copied);
}

void DragFinish(HDROP hDrop)
{
    if (t_cursor.drop == hDrop)
        t_cursor = Cursor{};
    if (hDrop)
        GlobalFree(hDrop);
}

namespace quillet::user {

HDROP MakeDropRecord(const std::vector<std::u16string>& paths)
{
    size_t units = 1;  // the empty name that ends the list
    for (const auto& p : paths) {
        if (p.empty() || p.find(u'\0') != std::u16string::npos)
            continue;
        if (p.size() > (std::numeric_limits<size_t>::max() / 4) - units)
            return nullptr;
        units += p.size() + 1;
    }
    HGLOBAL block = GlobalAlloc(GHND, kHeaderSize + units * 2);
    if (!block)
        return nullptr;
    auto* data = static_cast<unsigned char*>(GlobalLock(block));
    WriteDword(data + kPFiles, static_cast<DWORD>(kHeaderSize));
    WriteDword(data + kFWide, 1);
    size_t o = kHeaderSize;
    for (const auto& p : paths) {
        if (p.empty() || p.find(u'\0') != std::u16string::npos)
            continue;
        for (char16_t c : p) {
            data[o++] = static_cast<unsigned char>(c & 0xFF);
            data[o++] = static_cast<unsigned char>(c >> 8);
        }
        o += 2;  // the NUL, already zero
    }
    GlobalUnlock(block);
    return block;
}

}  // namespace quillet::user
