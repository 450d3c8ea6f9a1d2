#pragma once
// The display panel as words: an invisible area over the display that assistive
// technology reads as text (the song, the station, and the time when asked) and
// the keyboard can stop at. It takes no mouse input; the controls beneath keep it.
//
// User-interface thread only.

#include "state/playerstate.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace velkari {

// The time as the readout says it: "3:07 played" or "3:07 remaining", nothing
// when no time shows.
QString ReadoutTimeText(const std::optional<TimeReadout>& time, bool remaining);

class DisplayReadout final : public QWidget
{
    Q_OBJECT
public:
    explicit DisplayReadout(QWidget* parent);

    // What plays and from where; a change is told to assistive technology.
    void setNowPlaying(const QString& song, const QString& station);
    // Read each time the text is asked for, so the time is never stale and its
    // ticking is not announced.
    void setTimeSource(std::function<QString()> time) { m_time = std::move(time); }

    QString song() const { return m_song; }
    QString station() const { return m_station; }
    QString time() const { return m_time ? m_time() : QString(); }
    // The whole reading: song, station and time, one a line, empty ones left out.
    QString text() const;

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    QString m_song;
    QString m_station;
    std::function<QString()> m_time;
};

} // namespace velkari
