#include "app/quillet_dlg.h"

#include <cstdlib>
#include <memory>

#include "app/about_dlg.h"
#include "pipeline/job_queue.h"
#include "platform/mfc/app.h"
#include "platform/mfc/menu.h"
#include "platform/win32.h"

namespace {

constexpr COLORREF kPanelColor = 0xFEFBF8;

void CollectDroppedPaths(std::vector<CString>& paths, HDROP hDropInfo);

// Releases a drop on every way out of its handler, also when collecting or queueing
// its names throws.
class DropRelease {
public:
    explicit DropRelease(HDROP hDrop) : m_hDrop(hDrop) {}
    ~DropRelease() { ::DragFinish(m_hDrop); }
    DropRelease(const DropRelease&) = delete;
    DropRelease& operator=(const DropRelease&) = delete;

private:
    HDROP m_hDrop;
};

}  // namespace

BEGIN_MESSAGE_MAP(CQuilletDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_WM_DROPFILES()
    ON_BN_CLICKED(IDC_BUTTON_CLOSE, &CQuilletDlg::OnBnClickedClose)
    ON_BN_CLICKED(IDC_BUTTON_MINIMIZE, &CQuilletDlg::OnBnClickedMinimize)
    ON_WM_LBUTTONDOWN()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CQuilletDlg::CQuilletDlg()
    : CDialog(IDD, nullptr),
      m_hIcon(nullptr),
      m_bStop(0),
      m_pWorker(nullptr),
      m_hWorkEvent(nullptr),
      m_hStopEvent(nullptr)
{
    m_hIcon = ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME));
}

// The worker uses the queue, the lock, the events and the controls, so it is stopped
// before any member goes.
CQuilletDlg::~CQuilletDlg()
{
    // Normally DoModal has destroyed the window already. If it still stands, it goes
    // first: the worker may be waiting on one of its controls, and this thread would
    // never serve that message while it waits for the worker.
    if (::IsWindow(m_hWnd))
        DestroyWindow();
    if (m_pWorker)
        StopWorker();
}

void CQuilletDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PROGRESS, m_progress);
    DDX_Control(pDX, IDC_BUTTON_CLOSE, m_btnClose);
    DDX_Control(pDX, IDC_BUTTON_MINIMIZE, m_btnMinimize);
    DDX_Control(pDX, IDC_EDIT_RESULT, m_edtResult);
    DDX_Control(pDX, IDC_EDIT_PATH, m_edtPath);
    DDX_Control(pDX, IDC_STATIC_PATH, m_lblPath);
    DDX_Control(pDX, IDC_STATIC_TITLE, m_lblTitle);
}

BOOL CQuilletDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    CMenu* pSysMenu = GetSystemMenu(FALSE);
    if (pSysMenu != nullptr) {
        WCHAR szAboutMenu[64] = {};
        ::LoadStringW(AfxGetResourceHandle(), IDS_ABOUTBOX, szAboutMenu, 64);
        CString strAboutMenu(szAboutMenu);
        if (!strAboutMenu.IsEmpty()) {
            pSysMenu->AppendMenu(MF_SEPARATOR);
            pSysMenu->AppendMenu(MF_STRING, IDM_SYSMENU_ABOUT, strAboutMenu);
        }
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    SetWindowText(_T("MD5"));

    m_bmpBackground.Attach(::LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDB_BACKGROUND)));

    m_lblTitle.SetTransparent(TRUE);
    m_lblTitle.SetFontWeight(600);

    m_btnClose.LoadStateImages(IDB_PNG_CLOSE_NORMAL, IDB_PNG_CLOSE_HOVER, IDB_PNG_CLOSE_PRESSED);
    m_btnMinimize.LoadStateImages(IDB_PNG_MINIMIZE_NORMAL, IDB_PNG_MINIMIZE_HOVER, IDB_PNG_MINIMIZE_PRESSED);

    m_lblPath.SetTransparent(TRUE);

    m_edtPath.SetBkColor(kPanelColor);
    m_edtPath.SetWindowText(_T("拖动文件或目录到窗口来计算MD5"));

    m_progress.SendMessage(PBM_SETBKCOLOR, 0, kPanelColor);

    m_edtResult.SetBkColor(kPanelColor);

    // The result box shows the dialog's own font with a fixed-pitch face, so the
    // digests line up.
    LOGFONT lf{};
    HFONT hFont = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT, 0, 0));
    ::GetObjectW(hFont, sizeof(LOGFONT), &lf);
    const WCHAR kFace[] = _T("Courier New");
    size_t i = 0;
    for (; i + 1 < LF_FACESIZE && kFace[i]; ++i)
        lf.lfFaceName[i] = kFace[i];
    lf.lfFaceName[i] = 0;
    m_edtResult.SetTextFont(lf);

    StartWorker();

    // Each call runs OnDropFiles on this thread before it returns, so every initial
    // path is queued, in order, before any drop of the user.
    for (const CString& path : m_initialPaths)
        SendPathAsDrop(path, m_hWnd);
    m_initialPaths.clear();

    return TRUE;
}

void CQuilletDlg::OnSysCommand(UINT nID, LPARAM lParam)
{
    if ((nID & 0xFFF0) == IDM_SYSMENU_ABOUT) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else {
        CDialog::OnSysCommand(nID, lParam);
    }
}

void CQuilletDlg::OnPaint()
{
    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);

        int cxIcon = ::GetSystemMetrics(SM_CXICON);
        int cyIcon = ::GetSystemMetrics(SM_CYICON);
        CRect rect;
        GetClientRect(&rect);
        int x = (rect.Width() - cxIcon + 1) / 2;
        int y = (rect.Height() - cyIcon + 1) / 2;
        dc.DrawIcon(x, y, m_hIcon);
    } else {
        CPaintDC dc(this);
        CRect rect;
        GetClientRect(&rect);
        CDC dcMem;
        dcMem.CreateCompatibleDC(&dc);
        dcMem.SelectObject(&m_bmpBackground);
        BITMAP bitmap{};
        m_bmpBackground.GetBitmap(&bitmap);
        dc.StretchBlt(0, 0, rect.Width(), rect.Height(), &dcMem, 0, 0, bitmap.bmWidth, bitmap.bmHeight, SRCCOPY);
        dcMem.DeleteDC();
    }
}

HCURSOR CQuilletDlg::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(m_hIcon);
}

void CQuilletDlg::OnDropFiles(HDROP hDropInfo)
{
    m_bStop = 0;
    std::vector<CString> paths;
    {
        DropRelease release(hDropInfo);
        CollectDroppedPaths(paths, hDropInfo);
        QueuePaths(paths);
    }
    Default();
}

void CQuilletDlg::OnBnClickedClose()
{
    EndDialog(0);
}

void CQuilletDlg::OnBnClickedMinimize()
{
    ShowWindow(SW_MINIMIZE);
}

// A press on the background moves the window; presses on the controls go to them.
void CQuilletDlg::OnLButtonDown(UINT nFlags, CPoint point)
{
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y)));
    CDialog::OnLButtonDown(nFlags, point);
}

namespace {

// Names keep the drop's order; files and folders alike, nothing filtered. A name
// whose buffer cannot be had is skipped; the others still count.
void CollectDroppedPaths(std::vector<CString>& paths, HDROP hDropInfo)
{
    paths.clear();
    UINT n = ::DragQueryFileW(hDropInfo, 0xFFFFFFFF, nullptr, 0);
    paths.reserve(n);
    for (UINT i = 0; i < n; ++i) {
        UINT len = ::DragQueryFileW(hDropInfo, i, nullptr, 0);
        // calloc yields null when the byte count would overflow.
        std::unique_ptr<WCHAR, decltype(&std::free)> buffer(
            static_cast<WCHAR*>(std::calloc(static_cast<size_t>(len) + 1, sizeof(WCHAR))), &std::free);
        if (!buffer)
            continue;
        ::DragQueryFileW(hDropInfo, i, buffer.get(), len + 1);
        paths.push_back(CString(buffer.get()));
    }
}

}  // namespace
