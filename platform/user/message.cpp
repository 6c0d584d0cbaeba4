// Sending and posting messages. A message for a window of this thread is a direct
// call into its procedure chain. A message for a window of another thread is, where
// the registry says it runs on the sending thread, handled right here by the
// control's state under its own lock (ControlState); otherwise it becomes a pending
// send in the owning thread's dispatcher queue, and the sender sleeps until the owning
// thread has run it from whatever event loop it is in (main or nested). The queue is
// the one record of waiting senders: destroying a window completes its pending sends
// with 0, and a send to a window that is already gone is never queued.
#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QObject>
#include <QtCore/QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/user/control_state_p.h"
#include "platform/user/message_p.h"
#include "platform/user/registry_p.h"
#include "platform/user/subclass_p.h"
#include "platform/user/window_class_p.h"

namespace quillet::user {

namespace {

// A message (or a function) sent from another thread, waiting for the owning thread to
// run it.
struct PendingSend {
    HWND hwnd = nullptr;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    const std::function<LRESULT()>* fn = nullptr;  // instead of a message
    LRESULT result = 0;
    bool done = false;
    std::mutex mutex;
    std::condition_variable cv;

    // The completer holds its own reference, so the sender may return (and let go of
    // the pending send) as soon as it sees `done`; waking it after the lock is let go spares
    // it waking only to wait for the lock.
    void Complete(LRESULT r)
    {
        {
            std::lock_guard lock(mutex);
            result = r;
            done = true;
        }
        cv.notify_all();
    }

    LRESULT Wait()
    {
        std::unique_lock lock(mutex);
        cv.wait(lock, [this] { return done; });
        return result;
    }
};

// Qt's own locks (futexes) are invisible to ThreadSanitizer; this counter makes the
// hand-over of an event from the posting thread to the owning thread visible to it.
std::atomic<unsigned> g_handOver{0};

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kPostEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class PostEvent : public QEvent {
public:
    PostEvent(HWND h, UINT m, WPARAM w, LPARAM l) : QEvent(kPostEvent), msg{h, m, w, l, 0, {0, 0}} {}
    MSG msg;
};

// The messages sent to one thread's windows from other threads. Each send that finds
// no wake-up on its way posts one, and that one serves everything queued by the time it
// is handled.
class Dispatcher : public QObject {
public:
    ~Dispatcher() override
    {
        // Nothing serves the queue any more: its senders must not wait for good.
        std::deque<std::shared_ptr<PendingSend>> left;
        {
            std::lock_guard lock(m_queueMutex);
            left.swap(m_queue);
            m_closed = true;
        }
        for (auto& req : left)
            req->Complete(0);
    }

    // False when the window is gone (or the thread's loop with it): nothing to wait for.
    bool Enqueue(std::shared_ptr<PendingSend> req)
    {
        {
            // Under the queue's lock, so a destruction either finds the send here or
            // the window already gone.
            std::lock_guard lock(m_queueMutex);
            if (m_closed || !IsWindow(req->hwnd))
                return false;
            m_queue.push_back(std::move(req));
        }
        if (!m_wakePosted.exchange(true))
            PostAcross(this, new QEvent(kWakeEvent));
        return true;
    }

    void Release(HWND hwnd)
    {
        std::vector<std::shared_ptr<PendingSend>> released;
        {
            std::lock_guard lock(m_queueMutex);
            auto gone = std::stable_partition(m_queue.begin(), m_queue.end(),
                                              [hwnd](const auto& req) { return req->hwnd != hwnd; });
            released.assign(std::make_move_iterator(gone), std::make_move_iterator(m_queue.end()));
            m_queue.erase(gone, m_queue.end());
        }
        for (auto& req : released)
            req->Complete(0);
    }

    bool event(QEvent* e) override
    {
        TookPosted();
        if (e->type() == kWakeEvent) {
            // Cleared before the queue is read: a send queued from now on posts again.
            m_wakePosted.store(false);
            // A handler may run an event loop of its own; it serves what comes meanwhile.
            while (auto req = Take())
                Serve(*req);
            return true;
        }
        if (e->type() == kPostEvent) {
            const MSG& m = static_cast<PostEvent*>(e)->msg;
            if (Lookup(m.hwnd))
                CallWindowChain(m.hwnd, m.message, m.wParam, m.lParam);
            return true;
        }
        return QObject::event(e);
    }

private:
    std::mutex m_queueMutex;
    std::deque<std::shared_ptr<PendingSend>> m_queue;
    bool m_closed = false;
    std::atomic<bool> m_wakePosted{false};

    std::shared_ptr<PendingSend> Take()
    {
        std::lock_guard lock(m_queueMutex);
        if (m_queue.empty())
            return nullptr;
        auto req = std::move(m_queue.front());
        m_queue.pop_front();
        return req;
    }

    static void Serve(PendingSend& req)
    {
        LRESULT r = 0;
        if (Lookup(req.hwnd))
            r = req.fn ? (*req.fn)() : CallWindowChain(req.hwnd, req.msg, req.wParam, req.lParam);
        req.Complete(r);
    }
};

std::mutex g_dispatcherMutex;
std::unordered_map<std::thread::id, Dispatcher*> g_dispatchers;

LRESULT SendAcross(HWND hwnd, QObject* dispatcher, UINT msg, WPARAM wParam, LPARAM lParam,
                   const std::function<LRESULT()>* fn)
{
    auto req = std::make_shared<PendingSend>();
    req->hwnd = hwnd;
    req->msg = msg;
    req->wParam = wParam;
    req->lParam = lParam;
    req->fn = fn;
    if (!static_cast<Dispatcher*>(dispatcher)->Enqueue(req))
        return 0;
    return req->Wait();
}

}  // namespace

void PostAcross(QObject* receiver, QEvent* event)
{
    g_handOver.fetch_add(1, std::memory_order_release);
    QCoreApplication::postEvent(receiver, event);
}

void TookPosted() { g_handOver.load(std::memory_order_acquire); }

QObject* ThreadDispatcher()
{
    std::lock_guard lock(g_dispatcherMutex);
    Dispatcher*& d = g_dispatchers[std::this_thread::get_id()];
    if (!d) {
        d = new Dispatcher;
        // The user-interface thread's dispatcher ends with the application object.
        QCoreApplication* app = QCoreApplication::instance();
        if (app && app->thread() == QThread::currentThread()) {
            d->setParent(app);
            QObject::connect(d, &QObject::destroyed, [id = std::this_thread::get_id()] {
                std::lock_guard relock(g_dispatcherMutex);
                g_dispatchers.erase(id);
            });
        }
    }
    return d;
}

void ReleasePendingSends(HWND hwnd) { static_cast<Dispatcher*>(ThreadDispatcher())->Release(hwnd); }

LRESULT CallOnOwner(HWND hwnd, const std::function<LRESULT()>& fn)
{
    Owner owner;
    if (!OwnerOf(hwnd, &owner))
        return 0;
    if (owner.thread == std::this_thread::get_id())
        return fn();
    return SendAcross(hwnd, owner.dispatcher, 0, 0, 0, &fn);
}

}  // namespace quillet::user

using namespace quillet::user;

LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    Owner owner;
    std::shared_ptr<ControlState> stateForSender;
    if (!RouteOf(hWnd, Msg, &owner, &stateForSender))
        return 0;
    if (owner.thread == std::this_thread::get_id())
        return CallWindowChain(hWnd, Msg, wParam, lParam);
    if (stateForSender)
        return stateForSender->HandleMessage(Msg, wParam, lParam);
    return SendAcross(hWnd, owner.dispatcher, Msg, wParam, lParam, nullptr);
}

BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    Owner owner;
    if (!OwnerOf(hWnd, &owner))
        return FALSE;
    PostAcross(owner.dispatcher, new PostEvent(hWnd, Msg, wParam, lParam));
    return TRUE;
}
