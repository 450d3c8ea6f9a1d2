/*
 * Clears the way to a quit from a repeating timer, closing at most one popup or modal window per
 * tick and calling the callback once none is left.
 */
#include "ui/outside_quit.h"

#include <QApplication>
#include <QDialog>
#include <QTimerEvent>
#include <QWidget>

namespace velkari {

OutsideQuit::OutsideQuit(QWidget& window, std::function<void()> done)
    : m_window(window), m_done(std::move(done))
{
}

void OutsideQuit::start()
{
    if (m_started)
        return;
    m_started = true;
    // Even the first look comes from the event loop, never from inside start().
    m_timer.start(0, this);
}

void OutsideQuit::timerEvent(QTimerEvent* e)
{
    if (e->timerId() != m_timer.timerId()) {
        QObject::timerEvent(e);
        return;
    }
    // Each close gets a moment to open what it opens before the next look.
    m_timer.start(20, this);
    // Popups go first, since a menu may be open over a dialog.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        return;
    }
    if (QWidget* modal = QApplication::activeModalWidget();
        modal != nullptr && modal != &m_window) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        return;
    }
    // Stopped before the callback, so it runs only once.
    m_timer.stop();
    if (m_done)
        m_done();
}

} // namespace velkari
