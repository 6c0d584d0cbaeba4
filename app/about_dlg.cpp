/*
 * Binds the About window's controls to their members, styles them once at start-up and paints a
 * bitmap behind them. The bitmap is loaded during initialisation and kept as a member, because
 * every repaint draws from it again.
 */
#include "app/about_dlg.h"

#include "platform/mfc/app.h"
#include "platform/win32.h"

CAboutDlg::CAboutDlg() : CDialog(IDD) {}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ABOUT_WEBLINK, m_lblWebLink);
    DDX_Control(pDX, IDC_ABOUT_EMAIL, m_lblEmail);
    DDX_Control(pDX, IDC_ABOUT_PANEL, m_lblPanel);
    DDX_Control(pDX, IDC_ABOUT_TITLE, m_lblTitle);
    DDX_Control(pDX, IDC_ABOUT_NOTICE, m_lblNotice);
    DDX_Control(pDX, IDC_ABOUT_EMAIL_CAPTION, m_lblEmailCaption);
    DDX_Control(pDX, IDC_ABOUT_EMBLEM, m_btnEmblem);
}

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
    ON_WM_LBUTTONDOWN()
    ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CAboutDlg::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches the controls; the styling below needs
    // their windows.
    CDialog::OnInitDialog();

    m_bmpBackground.Attach(::LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDB_BACKGROUND)));

    m_lblPanel.SetBkColor(0xFEFBF8, 0, FALSE);
    m_lblTitle.SetTransparent(TRUE);
    m_lblNotice.SetTransparent(TRUE);
    // A COLORREF keeps blue in its high byte, so 0xFF0000 is pure blue, not red.
    m_lblWebLink.SetLink(TRUE, FALSE)
        .SetTextColor(0xFF0000)
        .SetFontUnderline(TRUE)
        .SetLinkCursor(::LoadCursor(nullptr, IDC_HAND))
        .SetTransparent(TRUE);
    m_lblEmailCaption.SetTransparent(TRUE);
    m_lblEmail.SetMailLink(TRUE, FALSE)
        .SetTextColor(0xFF0000)
        .SetFontUnderline(TRUE)
        .SetLinkCursor(::LoadCursor(nullptr, IDC_HAND))
        .SetTransparent(TRUE);

    m_btnEmblem.LoadStateImages(IDB_PNG_EMBLEM, 0, 0);
    return TRUE;
}

// Clicks on the panel and the plain labels fall through to the window (they have no
// SS_NOTIFY); the links take their own.
void CAboutDlg::OnLButtonDown(UINT /*nFlags*/, CPoint /*point*/)
{
    // Ends the DoModal loop begun in CQuilletDlg::OnSysCommand, which ignores the result.
    CDialog::OnOK();
}

void CAboutDlg::OnPaint()
{
    // CPaintDC also validates the update region; without it WM_PAINT would keep coming.
    CPaintDC dc(this);
    CRect rect;
    GetClientRect(&rect);

    CDC dcMem;
    dcMem.CreateCompatibleDC(&dc);
    dcMem.SelectObject(&m_bmpBackground);
    BITMAP bitmap{};
    m_bmpBackground.GetObject(sizeof(BITMAP), &bitmap);
    // Source and target sizes are both read at run time, so a bitmap of any size fills the window,
    // stretched without keeping its proportions.
    dc.StretchBlt(0, 0, rect.Width(), rect.Height(), &dcMem, 0, 0, bitmap.bmWidth, bitmap.bmHeight, SRCCOPY);
}
