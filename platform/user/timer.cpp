// Timers: each SetTimer id of a window is a Qt timer of its widget, on its owning
// thread, that sends WM_TIMER while the window lives.
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <algorithm>

#include "platform/user/message_p.h"
#include "platform/user/registry_p.h"
#include "platform/user/timer_p.h"

namespace quillet::user {

void StopWindowTimers(WindowRecord* rec)
{
    for (auto& [id, timer] : rec->timers)
        delete timer;
    // The map still holds the deleted pointers here; left in place, one would be restarted by a
    // later SetTimer with its id.
    rec->timers.clear();
    delete rec->hoverTimer;
    rec->hoverTimer = nullptr;
    rec->trackFlags = 0;
}

}  // namespace quillet::user

using namespace quillet::user;

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC)
{
    // A QTimer has to be started and stopped on its own thread, so the work runs on the window's.
    return static_cast<UINT_PTR>(CallOnOwner(hWnd, [&]() -> LRESULT {
        WindowRecord* rec = Lookup(hWnd);
        // A new id gets a null entry, filled through this reference; a known id keeps its timer,
        // which start() below restarts with the new interval.
        QTimer*& timer = rec->timers[nIDEvent];
        if (!timer) {
            timer = new QTimer(rec->widget);
            QObject::connect(timer, &QTimer::timeout, [hWnd, nIDEvent] {
                if (Lookup(hWnd))
                    SendMessageW(hWnd, WM_TIMER, nIDEvent, 0);
            });
        }
        // 0 becomes 1 ms, as a zero QTimer fires whenever the event loop is idle.
        timer->start(static_cast<int>(std::max<UINT>(uElapse, 1)));
        // Id 0 yields 1, since 0 would read as failure.
        return static_cast<LRESULT>(nIDEvent ? nIDEvent : 1);
    }));
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent)
{
    return CallOnOwner(hWnd, [&]() -> LRESULT {
        WindowRecord* rec = Lookup(hWnd);
        auto it = rec->timers.find(uIDEvent);
        if (it == rec->timers.end())
            return FALSE;
        delete it->second;
        rec->timers.erase(it);
        return TRUE;
    }) != 0;
}
