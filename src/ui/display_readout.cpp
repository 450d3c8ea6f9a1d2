/*
 * Keeps the song and station and joins them with the time, fetched at the moment of asking, into
 * the text that assistive technology reads. Only setNowPlaying() announces a change.
 */
#include "ui/display_readout.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QStringList>

namespace velkari {

QString ReadoutTimeText(const std::optional<TimeReadout>& time, bool remaining)
{
    if (!time)
        return QString();
    // Seconds are padded to two digits and minutes are not: 12 and 5 give "12:05".
    const QString text =
        QStringLiteral("%1:%2").arg(time->minutes).arg(time->seconds, 2, 10, QLatin1Char('0'));
    return remaining ? QCoreApplication::translate("Face", "%1 remaining").arg(text)
                     : QCoreApplication::translate("Face", "%1 played").arg(text);
}

DisplayReadout::DisplayReadout(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::TabFocus);
}

void DisplayReadout::setNowPlaying(const QString& song, const QString& station)
{
    if (song == m_song && station == m_station)
        return;
    m_song = song;
    m_station = station;
    // The fields are already stored by now, so assistive technology that becomes active later
    // still reads the current text.
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent description(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&description);
    QAccessibleTextUpdateEvent text(this, 0, QString(), this->text());
    QAccessible::updateAccessibility(&text);
}

QString DisplayReadout::text() const
{
    QStringList lines;
    // Skipping empty parts avoids blank lines: without a station, the time follows the song
    // directly.
    for (const QString& line : {m_song, m_station, time()})
        if (!line.isEmpty())
            lines.push_back(line);
    return lines.join(QLatin1Char('\n'));
}

} // namespace velkari
