#pragma once
// The one-line ticker above the message area: it cycles through album, artist,
// song and the service's headline, sliding each item in row by row from the
// bottom, holding it for six seconds and sliding it out again.
// User-interface thread only. Texts are UTF-8.

#include "platform/clock.h"
#include "ports/displayports.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <array>
#include <cstdint>
#include <ctime>
#include <string>

namespace velkari {

class Clock;

class HeadlineTicker
{
public:
    enum Item
    {
        None = 0,
        Album = 1,
        Artist = 2,
        Song = 3,
        Headline = 4
    };
    enum Phase
    {
        Shown = 0,
        Showing = 1,
        SlidingIn = 2,
        SlidingOut = 3,
        SlidOut = 4
    };
    static constexpr int kRows = 14;
    static constexpr int kWidth = 256;
    static constexpr int kHoldSeconds = 6;
    // The texts' colour on the glass.
    static constexpr QRgb kInk = 0xff111111;

    HeadlineTicker(const Clock& clock, const PanelSource& source);
    // The readouts to follow from now on; the source outlives this object.
    void setSource(const PanelSource& source) { m_source = &source; }

    // Drawing starts once the ticker has a face; before that only the items change.
    void attach(FaceSurface& face, const QFont& font);

    void SetHeadline(const std::string& text, bool keep);
    void SetAlbum(const std::string& text);
    void SetArtist(const std::string& text);
    void SetSong(const std::string& text);
    void ClearTicker();
    // The texts' colour from now on; a text that stands on the glass is drawn anew.
    void setInk(QRgb ink);

    // One 50 ms step of the animation.
    void step();
    // Nothing slides or waits to: the steps change nothing until an item does.
    bool atRest() const;
    // When a step has something to do next: every step while a row slides, the
    // end of the hold while an item is shown.
    DueIn nextDue() const;

    Item current() const { return m_current; }
    Phase phase() const { return m_phase; }
    const std::array<int, kRows>& rowOffsets() const { return m_rowOffset; }
    QString headline() const { return m_headline; }
    // What the ticker shows for an item now.
    QString itemText(Item item) const;

private:
    const QString& raw(Item item) const;
    int nonEmptyCount() const;
    Item firstNonEmpty() const;
    void show(Item item);
    void startIfIdle();
    void advance();
    void slideIn();
    void slideOut();

    const Clock& m_clock;
    const PanelSource* m_source;
    FaceSurface* m_face = nullptr;
    QFont m_font;
    QImage m_buffer;
    QRgb m_ink = kInk;

    QString m_album, m_headline, m_artist, m_song;
    Item m_current = None;
    Item m_saved = None;
    Phase m_phase = Showing;
    std::time_t m_lastChange = 0;
    bool m_keepHeadline = false;
    std::array<int, kRows> m_rowOffset{};
    int64_t m_elapsedMs = 0;
    int64_t m_slideStartMs = 0;
};

} // namespace velkari
