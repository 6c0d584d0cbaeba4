// The layer's own menus in the user's language. ctest runs this program once per
// language (LANG=C and LANG=zh_CN.UTF-8); each run checks the texts of that language:
// the system menu's entries, the edits' Copy / Select All, and the program's own entry,
// which stays as the program wrote it.
#include <QtCore/QLocale>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "platform/user/dialog_p.h"
#include "platform/user/dialog_template.h"
#include "tests/platform/user_test_util.h"

using namespace testutil;

namespace {

struct Texts {
    std::vector<std::u16string> systemMenu;  // Restore, Move, Minimize, Close
    QStringList singleLineEdit;              // Copy, Select All
    QStringList multiLineEdit;
};

const std::map<QString, Texts> kByLanguage = {
    {"C",
     {{u"&Restore", u"&Move", u"Mi&nimize", u"&Close\tAlt+F4"}, {"&Copy", "Select &All"}, {"&Copy", "Select &All"}}},
    {"zh_CN",
     {{u"恢复(&R)", u"移动(&M)", u"最小化(&N)", u"关闭(&C)\tAlt+F4"}, {"复制(&C)", "全选"}, {"复制(&C)", "全选"}}},
};

const Texts& Expected()
{
    QString language = QLocale::system().name();
    auto it = kByLanguage.find(language);
    if (it == kByLanguage.end()) {
        ADD_FAILURE() << "no texts known for the language " << language.toStdString();
        static const Texts none;
        return none;
    }
    return it->second;
}

class LayerMenus : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::optional<DialogTemplate> t = LoadDialogTemplate(61001);
        ASSERT_TRUE(t);
        m_dlg = quillet::user::CreateDialogFromTemplate(*t, nullptr, nullptr);
        ASSERT_NE(m_dlg, nullptr);
        ShowWindow(m_dlg, SW_SHOW);
    }
    void TearDown() override
    {
        if (m_dlg)
            DestroyWindow(m_dlg);
        Pump(10);
    }

    // The entries of the context menu the edit opens, then closed.
    QStringList EditMenu(int id)
    {
        QStringList entries;
        OnNextMenu([&](QMenu* menu) { entries = EntryTexts(menu); });
        HWND edit = GetDlgItem(m_dlg, id);
        QPoint at = WidgetOf(edit)->mapToGlobal(QPoint(2, 2));
        SendMessageW(edit, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit),
                     MAKELPARAM(static_cast<WORD>(at.x()), static_cast<WORD>(at.y())));
        return entries;
    }

    HWND m_dlg = nullptr;
};

TEST_F(LayerMenus, SystemMenuFollowsTheUserLanguageTheProgramsOwnEntryStays)
{
    HMENU menu = GetSystemMenu(m_dlg, FALSE);
    ASSERT_NE(menu, nullptr);
    AppendMenuW(menu, MF_STRING, 16, u"关于 MD5(&A)...");
    std::vector<std::u16string> texts;
    for (UINT id : {SC_RESTORE, SC_MOVE, SC_MINIMIZE, SC_CLOSE, 16u}) {
        char16_t buffer[64] = {};
        int n = GetMenuStringW(menu, id, buffer, 64, MF_BYCOMMAND);
        texts.emplace_back(buffer, static_cast<size_t>(n));
    }
    std::vector<std::u16string> want = Expected().systemMenu;
    want.push_back(u"关于 MD5(&A)...");
    EXPECT_EQ(texts, want);
}

TEST_F(LayerMenus, EditMenusFollowTheUserLanguage)
{
    SetWindowTextW(GetDlgItem(m_dlg, 1004), u"path");
    SetWindowTextW(GetDlgItem(m_dlg, 1007), u"line");
    EXPECT_EQ(EditMenu(1004), Expected().singleLineEdit);
    EXPECT_EQ(EditMenu(1007), Expected().multiLineEdit);
}

}  // namespace
