/*
 * Builds the strings that name the current track, one joined from plain UTF-8 names and one from
 * translated labels.
 */
#include "ui/track_texts.h"

#include "state/playerstate.h"
#include "ui/face_text.h"

#include <QCoreApplication>
#include <QTextDocument>

namespace velkari {

QString NowPlayingSong(const std::string& title, const std::string& artist)
{
    if (artist.empty() || title.empty())
        return QString::fromStdString(title.empty() ? artist : title);
    return QString::fromStdString(artist + " - " + title);
}

QString TrackLineTip(const TrackInfo& t)
{
    // The labels go through the translation one by one, the names as they are.
    const QString tip = faceText(QT_TRANSLATE_NOOP("Face", "artist - ")) + localText(t.artist) +
                        QStringLiteral("  |  ") + faceText(QT_TRANSLATE_NOOP("Face", "album - ")) +
                        localText(t.album) + QStringLiteral("  |  ") +
                        faceText(QT_TRANSLATE_NOOP("Face", "track - ")) + localText(t.title);
    // A tooltip treats text that looks like markup as rich text, so a title holding a tag is
    // escaped first and shows literally; WhiteSpacePre keeps the double spaces around the bars.
    return Qt::mightBeRichText(tip) ? Qt::convertFromPlainText(tip, Qt::WhiteSpacePre) : tip;
}

} // namespace velkari
