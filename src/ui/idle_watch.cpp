#include "ui/idle_watch.h"

#include "platform/prompts.h"
#include "ports/uiports.h"

#include <QCoreApplication>

namespace velkari {

IdleWatch::IdleWatch(const Clock& clock, Prompts& prompts, ServiceCommands& service,
                     std::function<bool()> listening, CursorReader cursor)
    : m_clock(clock), m_prompts(prompts), m_service(service), m_listening(std::move(listening)),
      m_cursor(std::move(cursor))
{
}

DueIn IdleWatch::nextDue() const
{
    if (!m_listening())
        return std::nullopt;
    return m_cursorReadAt < 0 ? 0 : msUntilSecond(m_clock, m_cursorReadAt + kCursorSampleSeconds);
}

void IdleWatch::IdleCheck()
{
    const std::time_t now = m_clock.seconds();
    if (!m_started) {
        m_started = true;
        m_lastActivity = now;
    }
    // Reading the pointer is a round trip to the display server. Every few
    // seconds is plenty for a two-hour rule, and it is read again just before
    // the notice would be shown, so a movement is never missed for it.
    const bool due = m_listening() && now - m_lastActivity > kIdleSeconds;
    if (due || m_cursorReadAt < 0 || now - m_cursorReadAt >= kCursorSampleSeconds) {
        m_cursorReadAt = now;
        const std::optional<QPoint> at = m_cursor();
        if (!at)
            return;
        if (*at != m_lastCursor)
            m_lastActivity = now;
        m_lastCursor = *at;
    }
    if (m_listening() && now - m_lastActivity > kIdleSeconds) {
        m_lastActivity = now;
        const std::string text = QCoreApplication::translate("Face", kIdleNoticeText).toStdString();
        if (m_prompts.notice(text) == NoticeResult::Cancel)
            m_service.Disconnect();
    }
}

} // namespace velkari
