// How the window names what plays.

#include "state/playerstate.h"
#include "ui/track_texts.h"

#include <gtest/gtest.h>

namespace velkari::test {
namespace {

// The separator appears only when both names are there; with one name empty the other stands
// alone, and two empty names give an empty text. The accented row compares UTF-8 bytes, because
// toStdString encodes as UTF-8.
TEST(TrackTexts, TheSongIsArtistDashTitleOrWhicheverThereIs)
{
    const struct
    {
        const char* title;
        const char* artist;
        const char* song;
    } cases[] = {
        {"Late Tram", "Mira Solenne", "Mira Solenne - Late Tram"},
        {"Late Tram", "", "Late Tram"},
        {"", "Mira Solenne", "Mira Solenne"},
        {"", "", ""},
        {"Café", "Ünder", "Ünder - Café"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NowPlayingSong(c.title, c.artist).toStdString(), c.song) << c.song;
}

TEST(TrackTexts, TheTrackLineTipNamesAllThreeAndNeverReadsMarkup)
{
    TrackInfo t;
    t.artist = "A";
    t.album = "B";
    t.title = "C";
    EXPECT_EQ(TrackLineTip(t), QStringLiteral("artist - A  |  album - B  |  track - C"));
    // Only the artist changes; album and title keep their values from above.
    t.artist = "<b>Loud</b>";
    const QString tip = TrackLineTip(t);
    // A Qt tool tip may render text that looks like markup, so the tag has to arrive escaped.
    EXPECT_FALSE(tip.contains(QStringLiteral("<b>"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("&lt;b&gt;Loud"))) << tip.toStdString();
}

} // namespace
} // namespace velkari::test
