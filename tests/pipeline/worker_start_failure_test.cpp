// When the worker thread cannot be started, the window still works without one: drops
// are queued, nothing is hashed, no event is left open, and closing does not wait for
// a thread that never was. Thread creation is made to fail by standing in for
// pthread_create in this test program only.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>

#include <gtest/gtest.h>

#include "tests/pipeline/quillet_dlg_probe.h"

namespace {
std::atomic<bool> g_refuseThreads{false};
}

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static Create real = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
    if (g_refuseThreads.load())
        return EAGAIN;
    return real(thread, attr, start, arg);
}

namespace {

class NoThreadDlg : public ProbeDlg {
protected:
    BOOL OnInitDialog() override
    {
        g_refuseThreads = true;
        BOOL result = ProbeDlg::OnInitDialog();
        g_refuseThreads = false;
        return result;
    }
};

TEST(WorkerStartFailure, WindowRunsWithoutAWorker)
{
    TempTree tree;
    auto file = tree.File("a.txt", "a");
    auto log = std::make_shared<ResultLog>();
    {
        NoThreadDlg dlg;
        dlg.m_log = log;
        dlg.m_initialPaths = {Wide(file)};
        bool checked = false;
        dlg.m_afterInit = [&](ProbeDlg& d) {
            checked = true;
            EXPECT_FALSE(d.HasWorker());
            EXPECT_FALSE(d.HasEvents()) << "the events are closed again when no thread takes them";
            EXPECT_EQ(d.QueuedCount(), 1u) << "the command-line path is still queued";
        };
        int ticks = 0;
        size_t queuedAfterDrop = 0;
        bool hintStayed = true;
        RunWindow(dlg, [&] {
            if (ticks++ == 0) {
                dlg.Drop({Wide(file)});
                queuedAfterDrop = dlg.QueuedCount();
            }
            hintStayed = hintStayed && dlg.PathText() == u"拖动文件或目录到窗口来计算MD5";
            return ticks > 50;
        });
        EXPECT_TRUE(checked);
        EXPECT_EQ(queuedAfterDrop, 2u) << "a drop is queued like any other";
        EXPECT_TRUE(hintStayed) << "no path is ever shown: nothing is hashed";
    }
    EXPECT_EQ(log->Count(), 0u);
}

}  // namespace
