#pragma once
// The display panel: everything the program draws on the face's display itself:
// the headline ticker, the message area, the station name in bitmap letters, the
// time readout in skin digits, the bit rate, the stereo lamp, the animated logo
// and the cover area. One object for the program, created before the player
// window and initialised by it; until then calls only change what it will show.
//
// User-interface thread only (the cover download runs on its own thread and meets
// the panel only through the cover buffer and its two flags). Texts are UTF-8.

#include "display/coverarea.h"
#include "display/headlineticker.h"
#include "display/panelmessages.h"
#include "platform/clock.h"
#include "ports/displayports.h"
#include "ports/playbackports.h"
#include "ports/protocolports.h"
#include "ports/stationsports.h"

#include <QFont>
#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velkari {

class Clock;
class PictureFetcher;

// The panel is the display port of the connection, playback control and the
// stations alike.
class DisplayPanel final : public DisplayPanelPort, public DisplayPort, public StationDisplay
{
public:
    // Fonts at fixed pixel sizes (9, 8 and 7 points at 96 dpi), so the face
    // looks the same everywhere.
    static QFont tickerFont();
    static QFont bitRateFont();
    static QFont messageFont();

    DisplayPanel(const Clock& clock, const PanelSource& source, PictureFetcher& fetcher);
    // Playback control, which answers the readouts, is made after the panel it
    // reports to: until showReadoutsOf the panel shows no readouts.
    DisplayPanel(const Clock& clock, PictureFetcher& fetcher);
    void showReadoutsOf(const PanelSource& source);

    // Called once by the player window, with its face.
    void InitDisplayPanel(FaceSurface& face);

    // Every 50 ms: logo, ticker, message area, cover, in this order.
    void DisplayTick();
    // Until something outside changes it, a tick would leave the panel as it is.
    bool atRest() const;
    // When a tick has something to draw next (the soonest of the logo's next
    // frame or the end of its pause, the ticker, the messages and the cover).
    DueIn nextDue() const;
    // Station name, time readout, bit rate, cover area and stereo lamp.
    void RefreshDisplayPanel() override;
    void DrawTimeReadout() override;
    // The station name strip alone (the connection redraws it when it leaves).
    void DrawStationName() override;

    void SetHeadline(const std::string& text, bool keep) override
    {
        m_ticker.SetHeadline(text, keep);
    }
    void SetAlbum(const std::string& text) override { m_ticker.SetAlbum(text); }
    void SetArtist(const std::string& text) override { m_ticker.SetArtist(text); }
    void SetSong(const std::string& text) override { m_ticker.SetSong(text); }
    void ClearTicker() override { m_ticker.ClearTicker(); }
    // The ticker's and the message area's texts in `ink`, or in their own colours.
    void setInk(std::optional<QRgb> ink)
    {
        m_ticker.setInk(ink.value_or(HeadlineTicker::kInk));
        m_messages.setInk(ink.value_or(PanelMessageQueue::kInk));
    }

    // repeat 0 shows the message for ever; category is a bit mask for withdrawal.
    // A message the queue has no room for is dropped.
    void AddPanelMessage(const std::string& text, int repeat, int category) override
    {
        m_messages.AddPanelMessage(text, repeat, category);
    }
    void RemovePanelMessages(int mask) override { m_messages.RemovePanelMessages(mask); }

    void ResetCover() { m_cover.ResetCover(); }
    void DrawCoverArea() { m_cover.DrawCoverArea(); }
    // The default cover, drawn at once.
    void ShowDefaultCover() override;
    // Starts downloading the cover at url into the cover buffer; it shows on the
    // next tick while listening, a failure brings back the default cover.
    void FetchCover(const std::string& url) override;
    // A local file's own cover, scaled to fill the cover area, drawn at once; a
    // download still under way no longer draws over it.
    void showLocalCover(const QImage& picture);
    // A local file's cover: the tag's picture (`embedded`, its bytes) or a picture
    // beside the file, else the default cover; the default for no file.
    void showFileCover(const std::string& path, const std::string& embedded);
    // Told when the cover goes back to the default and when a new one is asked
    // for (the desktop's media controls follow the cover).
    void watchCover(std::function<void()> reset, std::function<void()> requested)
    {
        m_coverReset = std::move(reset);
        m_coverRequested = std::move(requested);
    }

    HeadlineTicker& ticker() { return m_ticker; }
    PanelMessageQueue& messages() { return m_messages; }
    CoverArea& cover() { return m_cover; }

private:
    void logoStep();
    DueIn logoDue() const;
    void drawBitRate();
    // Draws text from the skin's LCD figures, right-aligned in region; false (and
    // nothing drawn) when a character has no figure.
    bool drawLcdText(const QString& text, const QRect& region);
    void drawStereoLamp();

    const Clock& m_clock;
    const PanelSource* m_source;
    PictureFetcher& m_fetcher;
    FaceSurface* m_face = nullptr;
    HeadlineTicker m_ticker;
    PanelMessageQueue m_messages;
    CoverArea m_cover;
    QFont m_bitRateFont;
    QRgb m_colonColour = 0xff000000;
    QImage m_stationStrip;
    std::function<void()> m_coverReset;
    std::function<void()> m_coverRequested;

    bool m_ticked = false;
    int64_t m_firstTickMs = 0;
    bool m_sweepDone = false;
    int m_logoFrame = -1; // frame on the face, -1 when the cycle rests
};

} // namespace velkari
