#pragma once
// Two hours without the pointer moving while listening ask whether anyone is
// there; a Cancel, or no answer at all, leaves the service. A step of the tick.
// User-interface thread only.

#include "platform/clock.h"

#include <QPoint>
#include <QtGlobal>
#include <ctime>
#include <functional>
#include <optional>

namespace velkari {

class Prompts;
class ServiceCommands;

inline constexpr const char* kIdleNoticeText =
    QT_TRANSLATE_NOOP("Face", "The forces of evil command you to click the OK button.");
inline constexpr int kIdleSeconds = 7200;
// How often the idle check reads the pointer, in clock seconds.
inline constexpr int kCursorSampleSeconds = 5;

class IdleWatch final
{
public:
    // Where the pointer is on the desktop; none when it cannot be told.
    using CursorReader = std::function<std::optional<QPoint>()>;

    IdleWatch(const Clock& clock, Prompts& prompts, ServiceCommands& service,
              std::function<bool()> listening, CursorReader cursor);

    void setCursorReader(CursorReader cursor) { m_cursor = std::move(cursor); }

    void IdleCheck();
    // When the check next reads the pointer (see DueIn): never unless listening.
    DueIn nextDue() const;

private:
    const Clock& m_clock;
    Prompts& m_prompts;
    ServiceCommands& m_service;
    std::function<bool()> m_listening;
    CursorReader m_cursor;
    bool m_started = false;
    std::time_t m_lastActivity = 0;
    QPoint m_lastCursor{0, 0};
    std::time_t m_cursorReadAt = -1;
};

} // namespace velkari
