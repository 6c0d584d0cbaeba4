/*
 * Drives the real main window from a test and supplies the files and digests to check it against.
 * RunWindow runs the dialog modally and polls the test's step from a timer on the window's thread,
 * then presses the close button. Meanwhile the worker reports through OnResult into the log, which
 * both threads reach under its mutex. Drops and the close button go in as window messages, so they
 * take the window's own handlers. The digests come from OpenSSL, independent of the window's
 * hashing.
 */
#include "tests/pipeline/quillet_dlg_probe.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/base/encoding.h"
#include "platform/kernel/global_memory.h"
#include "platform/kernel/handle.h"
#include "platform/user/dragdrop_p.h"

// OnDropFiles is not virtual, so this entry is what brings drops to the probe's handler. Messages
// not listed here go on to CQuilletDlg's map.
BEGIN_MESSAGE_MAP(ProbeDlg, CQuilletDlg)
    ON_WM_DROPFILES()
END_MESSAGE_MAP()

// The queue's lock is held from before the worker starts until the test has looked: the
// worker, which may run as soon as it starts, takes no path meanwhile. The window's own
// queueing takes the same lock again on this thread.
BOOL ProbeDlg::OnInitDialog()
{
    CSingleLock hold(&m_queueLock, TRUE);
    BOOL result = CQuilletDlg::OnInitDialog();
    if (m_afterInit)
        m_afterInit(*this);
    return result;
}

// Runs on the worker.
void ProbeDlg::OnResult(LPCWSTR path, LPCWSTR md5Text)
{
    // The window's own handling comes first, so a logged result has already been handed to it. The
    // box may still lag behind, which is why ResultsShown checks both.
    CQuilletDlg::OnResult(path, md5Text);
    std::lock_guard<std::mutex> lock(m_log->mutex);
    m_log->entries.push_back({path, md5Text});
}

bool ProbeDlg::ResultsShown(size_t n, std::u16string* box)
{
    if (m_log->Count() != n)
        return false;
    const std::u16string text = ResultText();
    // One more than the number of CR LF pairs, but 0 for an empty box: "a\r\nb" counts as 2.
    size_t lines = text.empty() ? 0 : 1;
    for (size_t at = text.find(u"\r\n"); at != std::u16string::npos; at = text.find(u"\r\n", at + 2))
        ++lines;
    if (lines != n)
        return false;
    *box = text;
    return true;
}

void ProbeDlg::OnDropFiles(HDROP hDropInfo)
{
    // Copied before the base handler runs, because the receiver of a drop is the one that releases
    // the record.
    if (m_captureDrops) {
        SIZE_T size = ::GlobalSize(hDropInfo);
        const auto* bytes = static_cast<const BYTE*>(::GlobalLock(hDropInfo));
        m_dropRecords.emplace_back(bytes, bytes + size);
        ::GlobalUnlock(hDropInfo);
    }
    CQuilletDlg::OnDropFiles(hDropInfo);
}

std::u16string ProbeDlg::ItemText(int id) const
{
    CWnd* pItem = GetDlgItem(id);
    // A marker instead of an empty text, so a step waiting for the path line to empty is not
    // satisfied by a missing control.
    if (pItem == nullptr)
        return u"<no control>";
    CString text;
    pItem->GetWindowText(text);
    return text.Str();
}

PBRANGE ProbeDlg::BarRange() const
{
    // Stays at -1 if the bar does not answer, so no caller mistakes that for a range.
    PBRANGE range{-1, -1};
    ::SendMessageW(::GetDlgItem(m_hWnd, IDC_PROGRESS), PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    return range;
}

size_t ProbeDlg::QueuedCount()
{
    CSingleLock lock(&m_queueLock, TRUE);
    return m_pathQueue.size();
}

bool ProbeDlg::WorkEventSet() const
{
    // A zero timeout only polls. The event keeps its state through this wait only if it is
    // manual-reset, and tests do read it twice in a row.
    return m_hWorkEvent != nullptr && ::WaitForSingleObject(m_hWorkEvent, 0) == WAIT_OBJECT_0;
}

void ProbeDlg::Drop(const std::vector<std::u16string>& paths)
{
    HDROP hDrop = quillet::user::MakeDropRecord(paths);
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_NE(hDrop, nullptr);
    ::SendMessageW(m_hWnd, WM_DROPFILES, reinterpret_cast<WPARAM>(hDrop), 0);
}

void ProbeDlg::ClickClose()
{
    ::SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_BUTTON_CLOSE, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(m_hWnd, IDC_BUTTON_CLOSE)));
}

void RunWindow(ProbeDlg& dlg, const std::function<bool()>& step, int deadlineMs)
{
    QElapsedTimer clock;
    // The timer can fire again while the modal loop winds down; this keeps step from running, and
    // the button from being pressed, a second time.
    bool closing = false;
    QTimer timer;
    timer.setInterval(2);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (closing || !::IsWindow(dlg.m_hWnd))
            return;
        bool done = step();
        // The step is asked before the clock, so a condition met just past the deadline still
        // passes.
        if (!done && clock.elapsed() > deadlineMs) {
            ADD_FAILURE() << "the window was still waiting after " << deadlineMs << " ms";
            done = true;
        }
        if (done) {
            closing = true;
            dlg.ClickClose();
        }
    });
    clock.start();
    timer.start();
    INT_PTR result = dlg.DoModal();
    timer.stop();
    EXPECT_EQ(result, 0) << "the window ends with the close button's code";
}

TempTree::TempTree()
{
    // mkdtemp fills in the six X's in place, so it needs a writable string of its own.
    std::string pattern = (std::filesystem::temp_directory_path() / "quillet-pipeline-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    if (made == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_root = made;
}

TempTree::~TempTree()
{
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
}

std::filesystem::path TempTree::File(const std::string& relative, const std::string& content)
{
    std::filesystem::path path = m_root / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
    // The stream is closed as the function returns, so the caller finds the content complete.
    return path;
}

std::filesystem::path TempTree::SparseFile(const std::string& relative, long long size)
{
    std::filesystem::path path = m_root / relative;
    std::filesystem::create_directories(path.parent_path());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Growing an empty file this way gives bytes that read as zero without any being written.
    if (fd < 0 || ::ftruncate(fd, size) != 0)
        throw std::runtime_error("cannot make a sparse file");
    ::close(fd);
    return path;
}

std::filesystem::path TempTree::Folder(const std::string& relative)
{
    std::filesystem::path path = m_root / relative;
    std::filesystem::create_directories(path);
    return path;
}

std::u16string Wide(const std::filesystem::path& path)
{
    return Utf16FromNative(path.native());
}

namespace {
// High half of each byte first: 0xD4 gives 13 and 4, hence "D4". The 16 bytes of an MD5 make 32
// digits.
std::u16string Hex(const unsigned char* digest, unsigned int size)
{
    static const char digits[] = "0123456789ABCDEF";
    std::u16string text;
    for (unsigned int i = 0; i < size; ++i) {
        text += static_cast<char16_t>(digits[digest[i] >> 4]);
        text += static_cast<char16_t>(digits[digest[i] & 15]);
    }
    return text;
}
}  // namespace

std::u16string ReferenceMd5(const std::string& data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest, &size, EVP_md5(), nullptr);
    return Hex(digest, size);
}

std::u16string ReferenceMd5OfZeros(long long size)
{
    std::vector<unsigned char> zeros(1 << 20);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
    // Feeds at most 1 MiB a round, so 16 MiB takes 16 rounds. For 1.5 MiB the second round takes
    // the remaining half, and left drops below zero, which ends the loop.
    for (long long left = size; left > 0; left -= static_cast<long long>(zeros.size()))
        EVP_DigestUpdate(ctx, zeros.data(), static_cast<size_t>(std::min<long long>(left, static_cast<long long>(zeros.size()))));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx, digest, &length);
    EVP_MD_CTX_free(ctx);
    return Hex(digest, length);
}
