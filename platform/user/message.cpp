// Sending and posting messages. A message for a window of this thread is a direct
// call into its procedure chain. A message for a window of another thread becomes a
// request queued for that thread's dispatcher object; the sender waits on the
// request's condition variable until the owning thread has run it from whatever event
// loop it is in (main or nested). Destroying a window completes its pending requests
// with 0, and a request that arrives for a dead window completes with 0 too.
#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QObject>
#include <QtCore/QThread>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/user/window_p.h"

namespace quillet::user {

namespace {

struct Request {
    HWND hwnd = nullptr;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    const std::function<LRESULT()>* fn = nullptr;  // instead of a message
    LRESULT result = 0;
    bool done = false;
    std::atomic<bool> answered{false};  // `done`, readable without the lock
    std::mutex mutex;
    std::condition_variable cv;

    void Complete(LRESULT r)
    {
        std::lock_guard lock(mutex);
        if (done)
            return;
        result = r;
        done = true;
        answered.store(true, std::memory_order_release);
        cv.notify_all();
    }
};

// Most messages are answered within tens of microseconds. Waking a sleeping thread
// costs about as much again on a virtual machine whose idle core has halted, and a
// worker sends several messages per file, so the sender watches for the answer for a
// short while before it goes to sleep on the condition variable.
//
// Watching pays only while answers do come that fast. When the cores are busy with
// other programs, the window's thread waits for a core itself, and a sender that
// watches takes a core it may need: then the watch shrinks to nothing, and grows back
// once answers come quickly again.
constexpr long kWatchMicros = 200;

class WatchBudget {
public:
    explicit WatchBudget(long full) : m_full(full), m_micros(full) {}
    long Micros() const { return m_micros; }
    // How long the answer (or the next request) took, watched or not.
    void Took(std::chrono::steady_clock::duration d)
    {
        if (d <= std::chrono::microseconds(m_full))
            m_micros = std::min(m_full, m_micros * 2 + 8);
        else
            m_micros /= 4;
    }

private:
    long m_full;
    long m_micros;
};

// Watches until `seen` holds or `micros` have passed. The first microseconds are a bare
// spin: a system call, yielding included, costs about a microsecond on a virtual
// machine, as much as a quick answer takes. After that the watcher yields the core
// between looks, in case a thread that shares it has work. With one core to run on,
// the other side can only answer while the watcher yields, so it yields at once.
long SpinMicros()
{
    static const long micros = [] {
        cpu_set_t cores;
        CPU_ZERO(&cores);
        if (sched_getaffinity(0, sizeof cores, &cores) != 0)
            return 0L;
        return CPU_COUNT(&cores) > 1 ? 20L : 0L;
    }();
    return micros;
}

template <class Seen>
void WatchFor(Seen seen, long micros)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto spinUntil = start + std::chrono::microseconds(std::min(micros, SpinMicros()));
    const auto until = start + std::chrono::microseconds(micros);
    for (;;) {
        for (int i = 0; i < 32; ++i) {
            if (seen())
                return;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        const auto now = Clock::now();
        if (now >= until)
            return;
        if (now >= spinUntil)
            std::this_thread::yield();
    }
}

std::mutex g_pendingMutex;
std::unordered_multimap<HWND, std::shared_ptr<Request>> g_pending;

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

void Unpend(const std::shared_ptr<Request>& req)
{
    std::lock_guard lock(g_pendingMutex);
    auto range = g_pending.equal_range(req->hwnd);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == req) {
            g_pending.erase(it);
            break;
        }
}

// Sends to a thread's windows queue up here, outside Qt's event queue. While the
// thread is watching for the next send it takes each one straight from the queue: a
// send then costs neither a posted event nor a wake-up of the thread's event loop.
// Only a send that finds the thread elsewhere (asleep in its loop, painting, or in a
// handler) posts one wake event, and that event serves everything queued by then.
class Dispatcher : public QObject {
public:
    ~Dispatcher() override
    {
        // Nothing serves the queue any more: its senders must not wait for good.
        while (auto req = Take())
            req->Complete(0);
    }

    void Enqueue(std::shared_ptr<Request> req)
    {
        {
            std::lock_guard lock(m_queueMutex);
            m_queue.push_back(std::move(req));
        }
        // Sequentially consistent with the watcher's store and load below: either this
        // sender sees the watch, or the watcher sees this request when it stops watching.
        m_queued.fetch_add(1);
        if (!m_watching.load())
            PostWake();
    }

    bool event(QEvent* e) override
    {
        g_handOver.load(std::memory_order_acquire);
        if (e->type() == kWakeEvent) {
            m_wakePosted.store(false);
            if (!m_serving && m_gaveUpAt != std::chrono::steady_clock::time_point()) {
                m_watch.Took(std::chrono::steady_clock::now() - m_gaveUpAt);
                m_gaveUpAt = {};
            }
            ServeSends();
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
    std::deque<std::shared_ptr<Request>> m_queue;
    std::atomic<int> m_queued{0};
    std::atomic<bool> m_watching{false};
    std::atomic<bool> m_wakePosted{false};

    bool m_serving = false;
    WatchBudget m_watch{100};
    std::chrono::steady_clock::time_point m_gaveUpAt;

    void PostWake()
    {
        if (!m_wakePosted.exchange(true)) {
            auto* wake = new QEvent(kWakeEvent);
            g_handOver.fetch_add(1, std::memory_order_release);
            QCoreApplication::postEvent(this, wake);
        }
    }

    std::shared_ptr<Request> Take()
    {
        std::lock_guard lock(m_queueMutex);
        if (m_queue.empty())
            return nullptr;
        auto req = std::move(m_queue.front());
        m_queue.pop_front();
        m_queued.fetch_sub(1, std::memory_order_relaxed);
        return req;
    }

    static void Serve(const std::shared_ptr<Request>& req)
    {
        Unpend(req);
        LRESULT r = 0;
        if (Lookup(req->hwnd))
            r = req->fn ? (*req->fn)() : CallWindowChain(req->hwnd, req->msg, req->wParam, req->lParam);
        req->Complete(r);
    }

    // A worker sends its messages in short bursts (several per file). Going back to
    // sleep in the event loop between two of them costs a wake-up each time, so this
    // thread watches briefly for the next request and serves it at once; after a few
    // milliseconds it returns to the loop anyway, so painting and input keep their turn.
    void ServeSends()
    {
        if (m_serving) {
            // A handler runs an event loop of its own: serve, but leave the watching
            // to the outer call.
            while (auto req = Take())
                Serve(req);
            return;
        }
        m_serving = true;
        using Clock = std::chrono::steady_clock;
        const auto end = Clock::now() + std::chrono::milliseconds(4);
        for (;;) {
            while (auto req = Take())
                Serve(req);
            const auto servedAt = Clock::now();
            if (servedAt >= end)
                break;
            m_watching.store(true);
            WatchFor([this] { return m_queued.load() != 0; }, m_watch.Micros());
            m_watching.store(false);
            if (m_queued.load() == 0) {
                m_gaveUpAt = servedAt;  // the next request tells how long the watch would have had to be
                break;
            }
            m_watch.Took(Clock::now() - servedAt);
        }
        m_serving = false;
        // A request that came while this thread watched posted no wake event.
        if (m_queued.load() != 0)
            PostWake();
    }
};

std::mutex g_dispatcherMutex;
std::unordered_map<std::thread::id, Dispatcher*> g_dispatchers;

LRESULT SendAcross(HWND hwnd, QObject* dispatcher, UINT msg, WPARAM wParam, LPARAM lParam,
                   const std::function<LRESULT()>* fn)
{
    auto req = std::make_shared<Request>();
    req->hwnd = hwnd;
    req->msg = msg;
    req->wParam = wParam;
    req->lParam = lParam;
    req->fn = fn;
    {
        std::lock_guard lock(g_pendingMutex);
        g_pending.emplace(hwnd, req);
    }
    // The window may have gone between the check and the registration above; its
    // destruction released nobody then, so look again.
    if (!IsWindow(hwnd)) {
        Unpend(req);
        return 0;
    }
    thread_local WatchBudget watch(kWatchMicros);
    const auto sent = std::chrono::steady_clock::now();
    static_cast<Dispatcher*>(dispatcher)->Enqueue(req);
    if (watch.Micros() > 0)
        WatchFor([&req] { return req->answered.load(std::memory_order_acquire); }, watch.Micros());
    std::unique_lock lock(req->mutex);
    req->cv.wait(lock, [&] { return req->done; });
    watch.Took(std::chrono::steady_clock::now() - sent);
    return req->result;
}

}  // namespace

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

void ReleasePendingRequests(HWND hwnd)
{
    std::vector<std::shared_ptr<Request>> released;
    {
        std::lock_guard lock(g_pendingMutex);
        auto range = g_pending.equal_range(hwnd);
        for (auto it = range.first; it != range.second; ++it)
            released.push_back(it->second);
        g_pending.erase(hwnd);
    }
    for (auto& req : released)
        req->Complete(0);
}

LRESULT CallWindowChain(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* rec = Lookup(hwnd);
    if (!rec)
        return 0;
    if (rec->subclass)
        return rec->subclass(rec->subclassCtx, hwnd, msg, wParam, lParam);
    return rec->host->ClassProc(msg, wParam, lParam);
}

LRESULT CallClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* rec = Lookup(hwnd);
    return rec ? rec->host->ClassProc(msg, wParam, lParam) : 0;
}

LRESULT CallOnOwner(HWND hwnd, const std::function<LRESULT()>& fn)
{
    std::thread::id thread;
    QObject* dispatcher = nullptr;
    if (!OwnerOf(hwnd, &thread, &dispatcher))
        return 0;
    if (thread == std::this_thread::get_id())
        return fn();
    return SendAcross(hwnd, dispatcher, 0, 0, 0, &fn);
}

}  // namespace quillet::user

using namespace quillet::user;

LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    std::thread::id thread;
    QObject* dispatcher = nullptr;
    if (!OwnerOf(hWnd, &thread, &dispatcher))
        return 0;
    if (thread == std::this_thread::get_id())
        return CallWindowChain(hWnd, Msg, wParam, lParam);
    return SendAcross(hWnd, dispatcher, Msg, wParam, lParam, nullptr);
}

BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    std::thread::id thread;
    QObject* dispatcher = nullptr;
    if (!OwnerOf(hWnd, &thread, &dispatcher))
        return FALSE;
    auto* event = new PostEvent(hWnd, Msg, wParam, lParam);
    g_handOver.fetch_add(1, std::memory_order_release);
    QCoreApplication::postEvent(dispatcher, event);
    return TRUE;
}
