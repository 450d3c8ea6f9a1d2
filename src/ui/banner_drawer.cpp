/*
 * Runs the drawer as a small state machine that DrawerTick advances. While it slides, each tick
 * computes m_offset from the time since the stage began, then cuts the window region to match and
 * redraws; 0 is shut and kDepth fully out. Banners are a second, separate state: ShowBanner and
 * HoldBanner start a fetch, a worker raises m_imageReady, and a tick in the Open stage turns that
 * into a visible picture and link. PlayerDrawerWindow carries the window operations over to the
 * scaled player window.
 */
#include "ui/banner_drawer.h"

#include "platform/clock.h"
#include "platform/prompts.h"
#include "state/skinlayout.h"
#include "ui/player_window.h"
#include "ui/skin_link.h"

#include <QCoreApplication>
#include <cmath>

namespace velkari {

using namespace skin;

namespace {

constexpr int kDepth = kDrawerTravel;

// The place in the fully open drawer; drawPiece shifts it for other offsets.
QRect banner()
{
    return QRect(kDrawerPlate.left + kBannerInset, kDrawerPlate.top + kBannerInset, kBannerWidth,
                 kBannerHeight);
}

} // namespace

// m_target is built from references to the picture and its mutex, so both must stay declared
// before it in the class.
CBannerDrawer::CBannerDrawer(DrawerWindow& window, BannerService& service, BannerFetch fetch,
                             const Clock& clock, Prompts& prompts)
    : m_window(window), m_service(service), m_fetch(std::move(fetch)), m_clock(clock),
      m_prompts(prompts), m_picture(kBannerWidth, kBannerHeight, QImage::Format_RGB32),
      m_target(m_picture, m_pictureMutex)
{
    m_picture.fill(Qt::black);
}

void CBannerDrawer::Prepare()
{
    ApplyRegion(true);
}

// Stage and start time change together, because DrawerTick measures the slide from this moment.
void CBannerDrawer::enterStage(Stage s)
{
    m_stage = s;
    m_stageStart = m_clock.monotonicMs();
}

void CBannerDrawer::resize(int height)
{
    if (!m_window.ResizeWindow(height))
        m_prompts.messageBox(QCoreApplication::translate("Face", "setwnpos failed").toStdString());
}

void CBannerDrawer::ApplyRegion(bool faceOnly)
{
    const QRect face(0, 0, m_window.skinImage().width(), kFaceHeight);
    QRegion region(face);
    if (!faceOnly) {
        // Zero when the drawer is fully out and negative before, which moves the pieces up towards
        // the face.
        const int dy = m_offset - kDepth;
        for (const SkinRect& piece : {kDrawerLeftHinge, kDrawerRightHinge, kDrawerPlate})
            region += piece.toQRect().translated(0, dy);
    }
    if (!m_window.SetWindowRegion(region)) {
        m_prompts.messageBox(QCoreApplication::translate("Face", "setwnrgn failed").toStdString());
    } else {
        m_region = region;
    }
    Draw();
}

// Clips a piece at the lower edge of the face, so the drawer seems to come out from behind it.
// With a face of 116 rows, a piece whose top lands on row 100 loses 16 rows: the source starts 16
// rows lower and the target begins at 116.
void CBannerDrawer::drawPiece(const QRect& place, const QImage& image, const QPoint& source)
{
    QRect to = place.translated(0, m_offset - kDepth);
    QPoint from = source;
    if (to.bottom() < kFaceHeight)
        return;
    if (to.top() < kFaceHeight) {
        const int hidden = kFaceHeight - to.top();
        from.ry() += hidden;
        to.setTop(kFaceHeight);
    }
    m_window.DrawOnWindow(to.topLeft(), image, QRect(from, to.size()));
}

void CBannerDrawer::Draw()
{
    if (m_stage == Stage::Closed)
        return;
    const QImage& skin = m_window.skinImage();
    const QPoint hinge(kHingeSprite.left, kHingeSprite.top);
    drawPiece(kDrawerLeftHinge.toQRect(), skin, hinge);
    drawPiece(kDrawerRightHinge.toQRect(), skin, hinge);
    drawPiece(kDrawerPlate.toQRect(), skin, QPoint(kPlateSprite.left, kPlateSprite.top));
    // Drawn last, over the plate; read() gives access to the picture that the worker thread also
    // writes.
    if (m_stage == Stage::Open && m_showBanner)
        m_target.read([&](const QImage& picture) { drawPiece(banner(), picture, QPoint(0, 0)); });
}

// A request during a close is remembered and carried out when the slide ends; one during opening
// or open changes nothing.
void CBannerDrawer::OpenDrawer()
{
    if (m_stage == Stage::Closing) {
        m_reopenPending = true;
        return;
    }
    if (m_stage != Stage::Closed)
        return;
    // The window must grow first, or the sliding drawer would have no rows to appear in.
    resize(kFaceHeight + kDepth);
    enterStage(Stage::Opening);
    m_offset = 0;
    // No banner is running yet, so the open drawer must not request one because an earlier
    // banner's time has run out.
    m_done = true;
    m_shownSince = 0;
}

void CBannerDrawer::CloseDrawer()
{
    // A reopen asked for during an earlier close is withdrawn by this one.
    m_reopenPending = false;
    if (m_stage == Stage::Closed)
        return;
    enterStage(Stage::Closing);
    m_showBanner = false;
}

// A raised picture flag counts as unrest, since it takes another tick to show the banner.
bool CBannerDrawer::atRest() const
{
    if (m_stage == Stage::Closed)
        return true;
    if (m_stage != Stage::Open || m_imageReady.load() != 0)
        return false;
    return m_held || m_done || m_shownSince == 0;
}

void CBannerDrawer::DrawerTick()
{
    const double e = static_cast<double>(m_clock.monotonicMs() - m_stageStart);
    switch (m_stage) {
    case Stage::Closed:
        return;
    case Stage::Opening: {
        // Past two seconds the curve would turn back; a late tick is simply open.
        const double a = std::max(0.0, 1.0 - e * 0.0005);
        // The slide starts at a tenth of the depth and slows down: after 500 ms a is 0.75 and the
        // offset about 0.78 of the depth. It reaches the full depth at about 875 ms, where the 1.1
        // would overshoot and the clamp below ends the stage.
        m_offset = static_cast<int>((1.1 - a * a * a * a) * kDepth);
        if (m_offset >= kDepth) {
            m_offset = kDepth;
            enterStage(Stage::Open);
        }
        ApplyRegion(false);
        return;
    }
    case Stage::Closing: {
        const double t = e * 0.0005;
        // Starts slowly and speeds up: after 1000 ms t is 0.5 and only a sixteenth of the way is
        // done; the drawer is shut after about 2000 ms.
        m_offset = kDepth - static_cast<int>(std::min(1.0, t * t * t * t) * kDepth);
        if (m_offset > 0) {
            ApplyRegion(false);
            return;
        }
        m_offset = 0;
        // The stage must be Closed before OpenDrawer runs, which would otherwise just note another
        // pending reopen. That path skips the shrinking, as the window is needed at full height
        // again.
        enterStage(Stage::Closed);
        if (m_reopenPending) {
            m_reopenPending = false;
            OpenDrawer();
            return;
        }
        ApplyRegion(true);
        resize(kFaceHeight);
        return;
    }
    case Stage::Open:
        // exchange reads and clears the flag in one step, so a picture finished at the same moment
        // is not lost. A flag raised during the slide waits here until the drawer is open.
        if (m_imageReady.exchange(0) != 0) {
            m_showBanner = true;
            m_window.ShowBannerLink(m_clickAddress);
            Draw();
        }
        // The time counts from ShowBanner, not from the picture's arrival: with 30 seconds and a 5
        // second download the banner is visible for about 25. m_done keeps later ticks from asking
        // again.
        if (!m_held && !m_done && m_shownSince != 0 &&
            m_clock.seconds() - m_shownSince >= m_duration) {
            m_service.RequestBanner();
            m_done = true;
        }
        return;
    }
}

void CBannerDrawer::fetch(const std::string& url)
{
    if (!m_fetch)
        return;
    ImageFetchRequest request;
    request.url = url;
    request.target = &m_target;
    request.doneFlag = &m_imageReady;
    request.lowPriority = true;
    m_fetch(std::move(request));
}

void CBannerDrawer::ShowBanner(int durationSeconds, const std::string& imageUrl,
                               const std::string& clickUrl, int bannerId)
{
    if (m_held)
        return;
    m_shownSince = m_clock.seconds();
    m_imageAddress = imageUrl;
    m_duration = durationSeconds;
    m_done = false;
    // Cleared before the fetch starts; clearing it afterwards could wipe out the signal of a quick
    // download.
    m_imageReady = 0;
    m_bannerId = bannerId;
    m_clickAddress = clickUrl;
    fetch(m_imageAddress);
}

void CBannerDrawer::HoldBanner(int bannerId, const std::string& imageUrl,
                               const std::string& clickUrl)
{
    m_showBanner = false;
    // While held, ShowBanner is ignored and the tick does not end the banner's time.
    m_held = true;
    Draw();
    m_bannerId = bannerId;
    m_clickAddress = clickUrl;
    m_imageAddress = imageUrl;
    fetch(m_imageAddress);
}

void CBannerDrawer::ReleaseBanner()
{
    if (!m_held)
        return;
    // Must come before the request: if the service answers within the call, ShowBanner would drop
    // the banner while the hold is still set.
    m_held = false;
    Draw();
    m_service.RequestBanner();
    m_done = true;
}

void CBannerDrawer::FinishBanner()
{
    m_service.RequestBanner();
    m_done = true;
}

void CBannerDrawer::BannerClicked()
{
    if (m_bannerId != 0)
        m_service.ReportBannerClicked(m_bannerId);
}

// --- on the player window

bool PlayerDrawerWindow::ResizeWindow(int height)
{
    m_window.ResizeWindow(height);
    // `height` is in unscaled skin rows, so the result is compared after scaling; the width of 1
    // is a filler, as only the height is read.
    return m_window.height() == m_window.face().scale().windowSize(QSize(1, height)).height();
}

bool PlayerDrawerWindow::SetWindowRegion(const QRegion& region)
{
    m_window.SetWindowRegion(region);
    return m_window.mask() == m_window.face().scale().toWindow(region);
}

void PlayerDrawerWindow::DrawOnWindow(const QPoint& to, const QImage& image, const QRect& source)
{
    m_window.face().DrawOnWindow(to, image, source);
}

const QImage& PlayerDrawerWindow::skinImage() const
{
    return m_window.face().skinImage();
}

void PlayerDrawerWindow::ShowBannerLink(const std::string& address)
{
    // The cast gives null if the control is absent or of another class, and the link is then left
    // alone.
    if (auto* link = qobject_cast<CSkinLink*>(m_window.control(BannerLink))) {
        link->Activate();
        link->SetAddress(address);
    }
}

} // namespace velkari
