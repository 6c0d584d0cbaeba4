// Frame pacing of controls whose state changes faster than a screen can show it. The
// first Schedule after a frame posts one event to the widget (so a worker thread wakes
// the owning thread at most once per frame, and the event for a widget that is gone
// is dropped with it); the widget then waits for the next tick of its screen's
// refresh rate. Ticks are counted from one epoch, so every control of the thread that
// has something to show shows it in the same pass, and Qt paints them together.
#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtGui/QScreen>
#include <QtWidgets/QWidget>

#include <chrono>
#include <cmath>

#include "platform/user/message_p.h"
#include "platform/user/next_frame_p.h"

namespace quillet::user {

namespace {

const QEvent::Type kFrameEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

NextFrame::NextFrame(QWidget* widget, std::function<void()> show)
    : m_widget(widget), m_show(std::move(show)), m_timer(new QTimer(widget))
{
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_timer, &QTimer::timeout, widget, [this] {
        // Cleared first: what changes while the frame is shown asks for the next one.
        m_scheduled.store(false);
        m_show();
    });
}

NextFrame::~NextFrame() { m_timer->stop(); }

void NextFrame::Schedule()
{
    if (!m_scheduled.exchange(true))
        PostAcross(m_widget, new QEvent(kFrameEvent));
}

std::chrono::nanoseconds NextFrame::Period() const
{
    const QScreen* screen = m_widget->screen();
    const qreal hz = screen && screen->refreshRate() >= 1 ? screen->refreshRate() : 60.0;
    return std::chrono::nanoseconds(std::llround(1e9 / hz));
}

bool NextFrame::Event(QEvent* e)
{
    TookPosted();  // before the event is read: it may come from another thread
    if (e->type() != kFrameEvent)
        return false;
    using namespace std::chrono;
    const nanoseconds period = Period();
    const nanoseconds sinceTick = steady_clock::now().time_since_epoch() % period;
    m_timer->start(ceil<milliseconds>(period - sinceTick));
    return true;
}

}  // namespace quillet::user
