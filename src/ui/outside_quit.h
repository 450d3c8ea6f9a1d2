#pragma once
// A quit from outside (a signal, the session manager): nobody is there to answer,
// so every menu and modal window over the player window is cancelled, one after
// the other, until nothing but the window is left; then `done` runs. What closes
// may open something else (a message after a Cancel): that is cancelled too.

#include <QBasicTimer>
#include <QObject>
#include <functional>

class QWidget;

namespace velkari {

class OutsideQuit final : public QObject
{
public:
    OutsideQuit(QWidget& window, std::function<void()> done);

    // Once; a second start does nothing.
    void start();
    bool started() const { return m_started; }

protected:
    void timerEvent(QTimerEvent* e) override;

private:
    QWidget& m_window;
    std::function<void()> m_done;
    QBasicTimer m_timer;
    bool m_started = false;
};

} // namespace velkari
