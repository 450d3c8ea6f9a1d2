/*
 * Runs one text at a time through a small state machine. show() composes an item over a copy of
 * the skin in m_buffer and sets Shown; step() then takes it through SlidingIn, Showing, SlidingOut
 * and SlidOut, drops an unkept headline and picks what follows. The slides copy rows of m_buffer
 * into the face's back buffer at the offsets in m_rowOffset, so show() has to fill m_buffer before
 * a slide begins. Slides are timed by the monotonic clock, holds by the clock's seconds.
 */
#include "display/headlineticker.h"

#include "display/blit.h"
#include "platform/clock.h"
#include "state/skinlayout.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>

namespace velkari {

namespace {

const QRect kRegion = skin::kTickerRegion.toQRect();

// Horizontal offset of a row for e milliseconds before (slide-in) or after
// (slide-out) its arrival: a fourth-power ease.
// Past 1000 ms every row is out of the ticker; a late tick (after a suspend, say)
// must not overflow the conversion.
int easedOffset(int64_t e)
{
    if (e >= 2000)
        return 1 << 16;
    // At e = 1000 this gives 4 to the fourth, 256, which is exactly kWidth; at 500 it gives 16.
    // Below 250 it truncates to 0, so a row comes to rest before its e runs out and leaves with a
    // short delay.
    const double v = 0.004 * double(e);
    return int(v * v * v * v);
}

} // namespace

HeadlineTicker::HeadlineTicker(const Clock& clock, const PanelSource& source)
    : m_clock(clock), m_source(&source), m_buffer(kWidth, kRows, QImage::Format_RGB32)
{
    m_buffer.fill(Qt::black);
}

void HeadlineTicker::attach(FaceSurface& face, const QFont& font)
{
    m_face = &face;
    m_font = font;
    show(m_current);
}

const QString& HeadlineTicker::raw(Item item) const
{
    static const QString empty;
    switch (item) {
    case Album:
        return m_album;
    case Artist:
        return m_artist;
    case Song:
        return m_song;
    case Headline:
        return m_headline;
    case None:
        break;
    }
    return empty;
}

QString HeadlineTicker::itemText(Item item) const
{
    const QString& text = raw(item);
    if (text.isEmpty())
        return {};
    switch (item) {
    case Album:
        return QStringLiteral("album - ") + text;
    case Artist:
        return QStringLiteral("artist - ") + text;
    case Song:
        return inService(m_source->playerMode()) ? QStringLiteral("song - ") + text : text;
    case Headline:
        return text;
    case None:
        break;
    }
    return {};
}

int HeadlineTicker::nonEmptyCount() const
{
    return !m_album.isEmpty() + !m_artist.isEmpty() + !m_song.isEmpty() + !m_headline.isEmpty();
}

HeadlineTicker::Item HeadlineTicker::firstNonEmpty() const
{
    for (Item item : {Headline, Artist, Album, Song})
        if (!raw(item).isEmpty())
            return item;
    return None;
}

// Replaces the item at once and leaves the phase at Shown, so the next step slides it in from the
// start. Without a face only the state changes. The back buffer is written but not flushed; step()
// puts the bare skin back before the first row moves.
void HeadlineTicker::show(Item item)
{
    m_current = item;
    m_phase = Shown;
    if (!m_face)
        return;
    copyPixels(m_buffer, QPoint(0, 0), m_face->skinImage(), kRegion);
    const QString text = itemText(item);
    if (!text.isEmpty()) {
        QPainter painter(&m_buffer);
        painter.setFont(m_font);
        painter.setPen(QColor::fromRgb(m_ink));
        // A text longer than the ticker ends in an ellipsis, not in half a letter.
        const QString shown =
            QFontMetrics(m_font).elidedText(text, Qt::ElideRight, m_buffer.width());
        painter.drawText(m_buffer.rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
    }
    copyPixels(m_face->backBuffer(), kRegion.topLeft(), m_buffer, m_buffer.rect());
}

void HeadlineTicker::setInk(QRgb ink)
{
    if (ink == m_ink)
        return;
    m_ink = ink;
    if (m_face && m_current != None && (m_phase == Shown || m_phase == Showing)) {
        show(m_current);
        m_face->FlushRect(kRegion, false);
    }
}

// While an item is on screen this does nothing: the text just stored waits for a later show().
// Otherwise the cycle starts with the first non-empty item.
void HeadlineTicker::startIfIdle()
{
    if (m_current != None)
        return;
    const Item first = firstNonEmpty();
    if (first != None)
        m_lastChange = m_clock.seconds();
    show(first);
}

void HeadlineTicker::SetHeadline(const std::string& text, bool keep)
{
    m_headline = QString::fromStdString(text);
    m_keepHeadline = keep;
    if (m_current == Headline) {
        m_lastChange = m_clock.seconds();
        show(Headline);
    } else {
        startIfIdle();
    }
}

void HeadlineTicker::SetAlbum(const std::string& text)
{
    m_album = QString::fromStdString(text);
    startIfIdle();
}

void HeadlineTicker::SetArtist(const std::string& text)
{
    m_artist = QString::fromStdString(text);
    startIfIdle();
}

void HeadlineTicker::SetSong(const std::string& text)
{
    m_song = QString::fromStdString(text);
    startIfIdle();
}

void HeadlineTicker::ClearTicker()
{
    m_album.clear();
    m_headline.clear();
    m_artist.clear();
    m_song.clear();
    m_lastChange = 0;
    show(None);
}

void HeadlineTicker::advance()
{
    if (!m_headline.isEmpty()) {
        // A kept headline follows itself; the cycle must still resume where it was.
        if (m_current != Headline)
            m_saved = m_current;
        show(Headline);
        return;
    }
    // After a headline the cycle goes on from the item it interrupted: if that was Album, Artist
    // comes next.
    Item item = m_current == Headline ? m_saved : m_current;
    // step() calls advance() with at least two texts set, so once the headline is empty at most
    // one of the other three is missing. From Album with no artist, the first try gives Artist and
    // the second Song.
    auto next = [](Item i) { return Item(i >= Song || i == None ? Album : i + 1); };
    item = next(item);
    if (raw(item).isEmpty())
        item = next(item);
    if (raw(item).isEmpty())
        item = next(item);
    show(item);
}

void HeadlineTicker::slideIn()
{
    QImage& face = m_face->backBuffer();
    for (int i = 0; i < kRows; ++i) {
        if (m_rowOffset[i] == 0)
            continue;
        // Lower rows lead by 10 ms each. On the first step row 0 has e = 900 and offset 167, while
        // row 13 has e = 770 and offset 89. Row 0 therefore arrives last, and its offset alone
        // tells when the slide has ended.
        int64_t e = (900 - m_elapsedMs) - 10 * i;
        if (e < 0)
            e = 0;
        const int x = easedOffset(e);
        if (x < kWidth) {
            m_rowOffset[i] = x;
            // Offsets only shrink during a slide-in, so each copy covers the row's previous pixels
            // and no skin has to be restored.
            copyPixels(face, QPoint(kRegion.left() + x, kRegion.top() + i), m_buffer,
                       QRect(0, i, kWidth - x, 1));
        }
    }
    m_face->FlushRect(kRegion, false);
    if (m_rowOffset[0] == 0) {
        m_phase = Showing;
        m_lastChange = m_clock.seconds();
    }
}

// Upper rows leave first, each 10 ms before the one below. The first row that has not started
// therefore ends the loop, and the last row's offset tells when all are out: row 13 needs about
// 130 + 1000 ms.
void HeadlineTicker::slideOut()
{
    QImage& face = m_face->backBuffer();
    for (int i = 0; i < kRows; ++i) {
        if (m_rowOffset[i] >= kWidth)
            continue;
        const int64_t e = m_elapsedMs - 10 * i;
        if (e <= 0)
            break;
        int x = easedOffset(e);
        if (x > kWidth)
            x = kWidth;
        const int old = m_rowOffset[i];
        if (x > old)
            m_face->RestoreFromSkin(QRect(kRegion.left() + old, kRegion.top() + i, x - old, 1));
        if (x < kWidth)
            copyPixels(face, QPoint(kRegion.left() + x, kRegion.top() + i), m_buffer,
                       QRect(0, i, kWidth - x, 1));
        m_rowOffset[i] = x;
    }
    m_face->FlushRect(kRegion, false);
    if (m_rowOffset[kRows - 1] >= kWidth)
        m_phase = SlidOut;
}

bool HeadlineTicker::atRest() const
{
    if (!m_face)
        return true;
    // The phase is tested before the item because show(None) also goes through Shown and a
    // slide-in without text, which brings the bare skin to the glass.
    if (m_phase == Shown || m_phase == SlidingIn || m_phase == SlidingOut)
        return false;
    if (m_current == None)
        return true;
    // A lone item other than the headline stays where it is (see step).
    return m_phase == Showing && m_headline.isEmpty() && nonEmptyCount() == 1 &&
           firstNonEmpty() == m_current;
}

DueIn HeadlineTicker::nextDue() const
{
    if (atRest())
        return std::nullopt;
    if (m_phase != Showing)
        return 0;
    return msUntilSecond(m_clock, m_lastChange + kHoldSeconds);
}

void HeadlineTicker::step()
{
    if (!m_face)
        return;
    const int64_t now = m_clock.monotonicMs();
    m_elapsedMs = now - m_slideStartMs;

    if (m_phase == Shown) {
        m_phase = SlidingIn;
        m_elapsedMs = 0;
        // slideIn() skips rows at offset 0, so they must start at kWidth here; slideOut() skips
        // rows at kWidth and needs zeros.
        m_rowOffset.fill(kWidth);
        m_face->RestoreFromSkin(kRegion);
        m_slideStartMs = now;
    }
    if (m_phase == SlidingIn) {
        slideIn();
        return;
    }
    if (m_current == None || m_clock.seconds() - m_lastChange < kHoldSeconds)
        return;

    bool slide = true;
    if (m_phase == Showing) {
        if (nonEmptyCount() == 1 && m_headline.isEmpty()) {
            // A lone item stays where it is.
            m_lastChange = 0;
            // The zeroed time keeps the hold expired, so a second item makes the lone one slide
            // out at the next step.
            slide = false;
        } else {
            m_phase = SlidingOut;
            m_rowOffset.fill(0);
            m_slideStartMs = now;
            m_elapsedMs = 0;
        }
    }
    bool slidOut = false;
    if (slide) {
        if (m_phase == SlidingOut) {
            slideOut();
            return;
        }
        m_phase = Showing;
        slidOut = true;
    }

    // An unkept headline is dropped after one showing. The count is taken afterwards, so a
    // headline that was alone gives 0 and the ticker empties.
    if (m_current == Headline && !m_keepHeadline)
        m_headline.clear();
    const int count = nonEmptyCount();
    if (count == 0) {
        show(None);
    } else if (count == 1) {
        // The one remaining item comes back when it has just slid out (a kept
        // headline alone) or is not the one on screen (the headline was emptied).
        const Item only = firstNonEmpty();
        if (slidOut || only != m_current) {
            m_lastChange = m_clock.seconds();
            show(only);
        }
    } else {
        m_lastChange = m_clock.seconds();
        advance();
    }
}

} // namespace velkari
