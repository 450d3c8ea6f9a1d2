#pragma once
// The banner drawer: a metal plate on two hinges that slides out below the face
// while the player is in the service, and carries the sponsor banner. It is not a
// window of its own: the player window grows by the drawer's depth and its region
// shows only what the drawer covers at each moment of the slide.
//
// Everything here runs on the user-interface thread, except the picture fetch,
// which draws the banner into the drawer's picture on a worker thread and then
// raises the image-ready flag; the open drawer's tick reads the flag and only then
// copies the picture (under the picture's lock).

#include "display/imagetarget.h"
#include "display/picturefetch.h"
#include "ports/protocolports.h"
#include "ports/stationsports.h"
#include "ports/uiports.h"

#include <QImage>
#include <QRegion>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>

namespace velkari {

class Clock;
class Prompts;
class playerdialog;

// The player window as the drawer moves it.
class DrawerWindow
{
public:
    virtual ~DrawerWindow() = default;
    // New height, keeping the window's place, band and pixels; false when the
    // window did not take it.
    virtual bool ResizeWindow(int height) = 0;
    // The visible part of the window; false when it was not taken.
    virtual bool SetWindowRegion(const QRegion& region) = 0;
    // Draws straight onto the window (rows from 116 down are below the face).
    virtual void DrawOnWindow(const QPoint& to, const QImage& image, const QRect& source) = 0;
    virtual const QImage& skinImage() const = 0;
    // Makes the banner link active and points it at `address`.
    virtual void ShowBannerLink(const std::string& address) = 0;
};

// Starts a picture download; returns at once (PictureFetcher::FetchImage).
using BannerFetch = std::function<void(ImageFetchRequest)>;

class CBannerDrawer final : public DrawerPort, public BannerDrawer
{
public:
    enum class Stage
    {
        Closed = 0,
        Opening = 1,
        Closing = 2,
        Open = 3
    };

    // The referenced objects outlive the drawer. So must the drawer outlive every
    // fetch it started: its picture is their target.
    CBannerDrawer(DrawerWindow& window, BannerService& service, BannerFetch fetch,
                  const Clock& clock, Prompts& prompts);

    // The window region becomes the face alone.
    void Prepare();
    void ApplyRegion(bool faceOnly);
    void Draw();
    void OpenDrawer() override;
    void CloseDrawer() override;
    // Every 50 ms from the window's timer.
    void DrawerTick();
    // Neither moving nor waiting for a banner's picture or the end of its time.
    bool atRest() const;

    void ShowBanner(int durationSeconds, const std::string& imageUrl, const std::string& clickUrl,
                    int bannerId) override;
    void HoldBanner(int bannerId, const std::string& imageUrl,
                    const std::string& clickUrl) override;
    void ReleaseBanner() override;
    void FinishBanner() override;
    // The banner link was pressed: reports the click when a banner is known.
    void BannerClicked();

    Stage stage() const { return m_stage; }
    int offset() const { return m_offset; }
    int bannerId() const { return m_bannerId; }
    bool done() const { return m_done; }
    bool held() const { return m_held; }
    bool showingBanner() const { return m_showBanner; }
    const std::string& clickAddress() const { return m_clickAddress; }
    const QRegion& region() const { return m_region; }
    ImageTarget& picture() { return m_target; }
    std::atomic<int32_t>& imageReady() { return m_imageReady; }

private:
    void enterStage(Stage s);
    void resize(int height);
    void fetch(const std::string& url);
    // Draws a skin piece moved to the drawer's offset, clipped to below the face.
    void drawPiece(const QRect& place, const QImage& image, const QPoint& source);

    DrawerWindow& m_window;
    BannerService& m_service;
    BannerFetch m_fetch;
    const Clock& m_clock;
    Prompts& m_prompts;

    int m_bannerId = 0;
    Stage m_stage = Stage::Closed;
    int m_offset = 0;
    bool m_done = false;
    std::string m_imageAddress;
    std::time_t m_shownSince = 0;
    int m_duration = 0;
    bool m_showBanner = false;
    bool m_reopenPending = false;
    bool m_held = false;
    std::string m_clickAddress;
    int64_t m_stageStart = 0;
    QRegion m_region;

    QImage m_picture;
    std::mutex m_pictureMutex;
    ImageTarget m_target;
    std::atomic<int32_t> m_imageReady{0};
};

// The drawer's window operations on the player window.
class PlayerDrawerWindow final : public DrawerWindow
{
public:
    explicit PlayerDrawerWindow(playerdialog& window) : m_window(window) {}
    bool ResizeWindow(int height) override;
    bool SetWindowRegion(const QRegion& region) override;
    void DrawOnWindow(const QPoint& to, const QImage& image, const QRect& source) override;
    const QImage& skinImage() const override;
    void ShowBannerLink(const std::string& address) override;

private:
    playerdialog& m_window;
};

} // namespace velkari
