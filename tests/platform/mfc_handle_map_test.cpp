// Temporary wrappers: found by handle and kind together, kept until the outermost
// message of their thread returns, then deleted once each with the handle given back,
// so the object a wrapper stood for lives on.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

#include "platform/mfc/gdi_objects.h"
#include "platform/mfc/handle_map_p.h"
#include "platform/mfc/menu.h"

using quillet::mfc::HandleKind;
using quillet::mfc::MessageScope;
using quillet::mfc::TemporaryWrapper;

namespace {

// A wrapper that records its life without being read after it is gone: the live ones
// are a set of addresses.
struct Probe {
    static inline std::set<const Probe*> live;
    const void* handle;
    explicit Probe(const void* h) : handle(h) { live.insert(this); }
    ~Probe()
    {
        EXPECT_EQ(handle, nullptr) << "deleted while still holding its handle";
        live.erase(this);
    }
    const void* Detach()
    {
        const void* h = handle;
        handle = nullptr;
        return h;
    }
};

Probe* Wrap(const void* handle, HandleKind kind, int* made)
{
    return TemporaryWrapper<Probe>(handle, kind, [&] {
        ++*made;
        return new Probe(handle);
    });
}

constexpr HandleKind kKinds[] = {HandleKind::Window, HandleKind::Menu,  HandleKind::DC,  HandleKind::Bitmap,
                                 HandleKind::Brush,  HandleKind::Font, HandleKind::Pen};

// Windows, menus, contexts and GDI objects number their handles in tables of their own,
// and a freed GDI handle can come back as another type: one value, every kind at once.
TEST(TemporaryWrappers, OneValueWrappedAsEveryKindKeepsAWrapperPerKindAlive)
{
    const void* value = reinterpret_cast<const void*>(0x10024);
    {
        MessageScope message;
        std::vector<Probe*> wrappers;
        int made = 0;
        for (HandleKind kind : kKinds)
            wrappers.push_back(Wrap(value, kind, &made));
        EXPECT_EQ(made, 7);
        EXPECT_EQ(std::set<Probe*>(wrappers.begin(), wrappers.end()).size(), 7u) << "one wrapper per kind";
        for (size_t i = 0; i < wrappers.size(); ++i) {
            ASSERT_TRUE(Probe::live.count(wrappers[i])) << "the wrapper of kind " << i << " was deleted";
            int again = 0;
            EXPECT_EQ(Wrap(value, kKinds[i], &again), wrappers[i]) << "kind " << i;
            EXPECT_EQ(again, 0) << "kind " << i;
        }
    }
    EXPECT_TRUE(Probe::live.empty()) << "deleted when the message returned";
}

TEST(TemporaryWrappers, KeptUntilTheOutermostMessageReturns)
{
    const void* value = reinterpret_cast<const void*>(0x20008);
    int made = 0;
    MessageScope* outer = new MessageScope;
    Probe* wrapper = nullptr;
    {
        MessageScope inner;  // a message sent while another is handled
        wrapper = Wrap(value, HandleKind::Menu, &made);
    }
    EXPECT_TRUE(Probe::live.count(wrapper)) << "the outer message still runs";
    EXPECT_EQ(Wrap(value, HandleKind::Menu, &made), wrapper);
    delete outer;
    EXPECT_TRUE(Probe::live.empty());
    MessageScope next;
    EXPECT_NE(Wrap(value, HandleKind::Menu, &made), nullptr);
    EXPECT_EQ(made, 2) << "a new wrapper for the next message";
    EXPECT_EQ(Wrap(nullptr, HandleKind::Menu, &made), nullptr);
    EXPECT_EQ(made, 2) << "none for a null handle";
}

// The framework's classes: a temporary wrapper is the same one for the whole message,
// and deleting it leaves the object it stood for to its owner.
TEST(TemporaryWrappers, TheFrameworksWrappersLeaveTheirObjectsAlive)
{
    HMENU menu = ::CreatePopupMenu();
    ::AppendMenuW(menu, MF_STRING, 16, u"About");
    HBRUSH brush = ::CreateSolidBrush(RGB(1, 2, 3));
    HDC dc = ::CreateCompatibleDC(nullptr);
    HBITMAP bitmap = ::CreateCompatibleBitmap(dc, 4, 4);
    struct Case {
        const char* name;
        std::function<const void*()> wrap;  // the wrapper's address
        std::function<bool()> alive;
    } cases[] = {
        {"menu", [&] { return static_cast<const void*>(CMenu::FromHandle(menu)); },
         [&] { return ::GetMenuItemCount(menu) == 1; }},
        {"brush", [&] { return static_cast<const void*>(CBrush::FromHandle(brush)); },
         [&] { return ::GetObjectType(brush) == OBJ_BRUSH; }},
        {"bitmap", [&] { return static_cast<const void*>(CBitmap::FromHandle(bitmap)); },
         [&] { return ::GetObjectType(bitmap) == OBJ_BITMAP; }},
        {"context", [&] { return static_cast<const void*>(CDC::FromHandle(dc)); },
         [&] { return ::GetObjectType(dc) == OBJ_MEMDC; }},
    };
    for (const Case& c : cases) {
        {
            MessageScope message;
            const void* first = c.wrap();
            ASSERT_NE(first, nullptr) << c.name;
            EXPECT_EQ(c.wrap(), first) << c.name;
        }
        EXPECT_TRUE(c.alive()) << c.name << " destroyed with its temporary wrapper";
    }
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    ::DeleteObject(brush);
    ::DestroyMenu(menu);
}

}  // namespace
