// A test's view of the real main window: CQuilletDlg from template 102, run modally,
// with what a test needs to look at it. Results are logged as the digester hands them
// over (also after the window has closed), drop records can be copied as they arrive,
// and a test can act at the end of OnInitDialog, before the worker can take a path.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/quillet_dlg.h"

struct ResultLog {
    struct Entry {
        std::u16string path;
        std::u16string md5;
    };
    std::mutex mutex;
    std::vector<Entry> entries;

    std::vector<Entry> Snapshot()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return entries;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return entries.size();
    }
};

class ProbeDlg : public CQuilletDlg {
public:
    explicit ProbeDlg(std::shared_ptr<ResultLog> log = std::make_shared<ResultLog>()) : m_log(std::move(log)) {}
    // The worker is stopped here, as the window's own destructor would do it, while
    // this object is still whole: results that arrive meanwhile reach the log.
    ~ProbeDlg() override
    {
        if (::IsWindow(m_hWnd))
            DestroyWindow();
        if (m_pWorker)
            StopWorker();
    }

    std::shared_ptr<ResultLog> m_log;
    std::function<void(ProbeDlg&)> m_afterInit;
    bool m_captureDrops = false;
    std::vector<std::vector<BYTE>> m_dropRecords;

    // Observers; on the window's thread.
    std::u16string ResultText() const { return ItemText(IDC_EDIT_RESULT); }
    std::u16string PathText() const { return ItemText(IDC_EDIT_PATH); }
    // Whether `n` results have been handed over and the box shows a line for each; the
    // box's text then goes to `box`. Lines go in on this thread a moment after the worker
    // handed them over.
    bool ResultsShown(size_t n, std::u16string* box);
    int BarPos() const { return static_cast<int>(::SendMessageW(::GetDlgItem(m_hWnd, IDC_PROGRESS), PBM_GETPOS, 0, 0)); }
    PBRANGE BarRange() const;
    size_t QueuedCount();
    bool WorkEventSet() const;
    bool HasWorker() const { return m_pWorker != nullptr; }
    bool HasEvents() const { return m_hWorkEvent != nullptr && m_hStopEvent != nullptr; }

    // A drop as the shell makes it.
    void Drop(const std::vector<std::u16string>& paths);
    // A press of the close button.
    void ClickClose();

protected:
    BOOL OnInitDialog() override;
    void OnResult(LPCWSTR path, LPCWSTR md5Text) override;
    afx_msg void OnDropFiles(HDROP hDropInfo);
    DECLARE_MESSAGE_MAP()

private:
    std::u16string ItemText(int id) const;
};

// Runs the window modally. `step` is called on the window's thread every few
// milliseconds while it runs; when it returns true the close button is pressed. A
// window still open after `deadlineMs` fails the test and is closed the same way.
void RunWindow(ProbeDlg& dlg, const std::function<bool()>& step, int deadlineMs = 60000);

// Files for the tests, in a fresh folder that goes away with the object.
class TempTree {
public:
    TempTree();
    ~TempTree();
    const std::filesystem::path& Root() const { return m_root; }
    // A file of `content` at root/relative (folders made as needed); its path.
    std::filesystem::path File(const std::string& relative, const std::string& content);
    // A file of `size` zero bytes that takes no room on disk.
    std::filesystem::path SparseFile(const std::string& relative, long long size);
    std::filesystem::path Folder(const std::string& relative);

private:
    std::filesystem::path m_root;
};

// The path as the window gets it, and a name as the result line shows it.
std::u16string Wide(const std::filesystem::path& path);
// MD5 as 32 upper-case digits, computed by OpenSSL.
std::u16string ReferenceMd5(const std::string& data);
std::u16string ReferenceMd5OfZeros(long long size);
