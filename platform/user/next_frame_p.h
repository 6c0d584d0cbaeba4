// Private: frame pacing of the controls. Qt types allowed; never included above the
// layer.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>

class QEvent;
class QTimer;
class QWidget;

namespace quillet::user {

// Shows a control's new state at its thread's next display frame. A control whose
// state changes in quick bursts (a box that gets a line per hashed file, a bar that
// moves per block), from any thread, is brought up to date and painted once per frame,
// not once per change. Frames of all controls of a thread fall on the same ticks.
class NextFrame {
public:
    // `show` runs on the widget's thread at the frame.
    NextFrame(QWidget* widget, std::function<void()> show);
    ~NextFrame();
    // Asks for the next frame. Any thread, while the widget lives.
    void Schedule();
    // The widget's event handler offers each event first; true when it was the frame's.
    bool Event(QEvent* e);
private:
    // The time between two frames of the widget's screen.
    std::chrono::nanoseconds Period() const;

    QWidget* m_widget;
    std::function<void()> m_show;
    QTimer* m_timer;
    std::atomic<bool> m_scheduled{false};
};

}  // namespace quillet::user
