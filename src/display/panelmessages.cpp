/*
 * Shows queued texts page by page. AddPanelMessage() breaks a text into lines and queues it;
 * step() drives the message with m_currentId through Entering, Holding, Leaving and Gap, once per
 * page, until Done hands over to the next in the queue, wrapping to the front. advance() works out
 * the offset, drawPage() composes m_buffer from the cached m_page, and step() copies that to the
 * face. The current message is looked up by id, so it may be removed between two steps.
 */
#include "display/panelmessages.h"

#include "display/blit.h"
#include "platform/clock.h"
#include "state/skinlayout.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>

namespace velkari {

namespace {

constexpr int kMaxCandidate = 55;
constexpr int64_t kEnterMs = 400;
constexpr int64_t kLeaveMs = 500;
constexpr int64_t kGapMs = 400;
const QRect kRegion = skin::kMessageRegion.toQRect();

} // namespace

PanelMessageQueue::PanelMessageQueue(const Clock& clock, const QFont& font)
    : m_clock(clock), m_font(font), m_buffer(kWidth, kHeight, QImage::Format_RGB32)
{
}

void PanelMessageQueue::attach(FaceSurface& face, QRgb background)
{
    m_face = &face;
    m_background = background;
    m_buffer.fill(m_background);
}

namespace {

// Below 10 pixels the fallback font's ideographs are blots; at 10 its own bitmap
// strokes draw them (fonts-ipafont-gothic).
constexpr int kIdeographPixels = 10;

} // namespace

bool PanelMessageQueue::hasIdeographs(const QString& text)
{
    for (QChar ch : text) {
        switch (ch.script()) {
        case QChar::Script_Han:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
        case QChar::Script_Hangul:
        case QChar::Script_Bopomofo:
            return true;
        default:
            break;
        }
    }
    return false;
}

// Line breaking and drawing both take their font from here, so the measured widths match what is
// painted. A font sized in points reports a pixel size of -1 and is also raised to 10 for
// ideographs.
QFont PanelMessageQueue::fontFor(const PanelMessage& message) const
{
    if (!message.ideographic || m_font.pixelSize() >= kIdeographPixels)
        return m_font;
    QFont font = m_font;
    font.setPixelSize(kIdeographPixels);
    return font;
}

QStringList PanelMessageQueue::breakLines(QString text, const QFontMetrics& metrics)
{
    QStringList lines;
    // Each round takes at least one character off the text: chopping stops at one, so even a glyph
    // wider than the area gets a line of its own and the loop ends.
    while (!text.isEmpty()) {
        QString candidate = text.left(kMaxCandidate);
        while (metrics.horizontalAdvance(candidate) >= kWidth) {
            const qsizetype space = candidate.lastIndexOf(QLatin1Char(' '));
            if (space > 0) {
                candidate.truncate(space);
                continue;
            }
            // One word wider than the area: break it where it stops fitting.
            while (candidate.size() > 1 && metrics.horizontalAdvance(candidate) >= kWidth)
                candidate.chop(1);
            break;
        }
        // The space the line was broken at goes with it; a word broken in the middle
        // loses nothing.
        qsizetype consumed = candidate.size();
        // For "hello world" with room for the first word only, the candidate is cut to 5
        // characters, the space raises consumed to 6, and "world" remains.
        if (consumed < text.size() && text[consumed] == QLatin1Char(' '))
            ++consumed;
        text.remove(0, consumed);
        if (!candidate.isEmpty())
            lines.append(candidate);
    }
    return lines;
}

// Returns false when the queue is full, when fewer than two characters remain without the carriage
// returns, or when the text holds nothing but line breaks.
bool PanelMessageQueue::AddPanelMessage(const std::string& utf8, int repeat, int category)
{
    if (m_queue.size() >= size_t(kMaxQueued))
        return false;
    QString text = QString::fromStdString(utf8);
    text.remove(QLatin1Char('\r'));
    if (text.size() < 2)
        return false;

    PanelMessage message;
    message.category = category;
    message.repeat = repeat;
    // Each line of the text is broken to the area's width on its own; an empty line
    // would only waste one of the three rows.
    message.ideographic = hasIdeographs(text);
    const QFontMetrics metrics(fontFor(message));
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        message.lines += breakLines(line, metrics);
    if (message.lines.isEmpty())
        return false;
    message.holdSeconds = 12;
    // A waiting message stands in Gap, which lets RemovePanelMessages() erase it outright.
    message.state = PanelMessage::Gap;
    message.lastOffset = -1;
    message.id = m_nextId++;

    const bool wasEmpty = m_queue.empty();
    m_queue.push_back(std::move(message));
    if (wasEmpty) {
        m_currentId = m_queue.back().id;
        start(m_queue.back());
    }
    return true;
}

// A message in view is not erased but hurried out. A hold of 0 seconds ends at the next check,
// repeat 1 rules out the stand-alone case in advance(), timesShown 1 lets step() erase it at Done,
// and withdrawn drops its later pages.
void PanelMessageQueue::RemovePanelMessages(int mask)
{
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if ((it->category & mask) == 0) {
            ++it;
            continue;
        }
        it->repeat = 1;
        it->holdSeconds = 0;
        it->timesShown = 1;
        it->withdrawn = true;
        if (it->state == PanelMessage::Gap || it->state == PanelMessage::Done)
            it = m_queue.erase(it);
        else
            ++it;
    }
}

const PanelMessage* PanelMessageQueue::currentMessage() const
{
    for (const PanelMessage& m : m_queue)
        if (m.id == m_currentId)
            return &m;
    return nullptr;
}

void PanelMessageQueue::setInk(QRgb ink)
{
    if (ink == m_ink)
        return;
    m_ink = ink;
    // The cached page has the old colour, so it is given up. A moving message takes the new colour
    // at its next drawPage(); one that is holding gets no such call and is redrawn here.
    m_pageId = -1;
    const PanelMessage* shown = currentMessage();
    if (m_face && shown != nullptr && shown->state == PanelMessage::Holding) {
        drawPage(*shown, 0);
        copyPixels(m_face->backBuffer(), kRegion.topLeft(), m_buffer, m_buffer.rect());
        m_face->FlushRect(kRegion, false);
    }
}

void PanelMessageQueue::start(PanelMessage& message)
{
    ++message.timesShown;
    message.firstLine = 0;
    message.state = PanelMessage::Entering;
    message.lastOffset = -1;
    message.startMs = m_clock.monotonicMs();
}

// The offset counts the rows left blank at the top: 0 shows the page in full, kHeight shows
// nothing. The text is painted once per page, and the animation steps only copy from it.
void PanelMessageQueue::drawPage(const PanelMessage& message, int offset)
{
    if (m_pageId != message.id || m_pageFirstLine != message.firstLine) {
        // Word-broken lines may run below their own row, at most one area height.
        m_page = QImage(kWidth, kLineHeight * (kLinesPerPage - 1) + kHeight, QImage::Format_RGB32);
        m_page.fill(m_background);
        QPainter painter(&m_page);
        painter.setFont(fontFor(message));
        painter.setPen(QColor::fromRgb(m_ink));
        for (int k = 0; k < kLinesPerPage && message.firstLine + k < message.lines.size(); ++k)
            painter.drawText(QRect(0, kLineHeight * k, kWidth, kHeight),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                             message.lines[message.firstLine + k]);
        m_pageId = message.id;
        m_pageFirstLine = message.firstLine;
    }
    m_buffer.fill(m_background);
    copyPixels(m_buffer, QPoint(0, offset), m_page, QRect(0, 0, kWidth, kHeight - offset));
}

bool PanelMessageQueue::advance(PanelMessage& m)
{
    const int64_t now = m_clock.monotonicMs();
    const int64_t t = now - m.startMs;
    switch (m.state) {
    case PanelMessage::Entering: {
        // The text rises fast and then slows: after 100 of 400 ms the root of 0.25 has already
        // brought in half the height. Offset 0, which starts the hold, is reached only at 400 ms.
        const int offset =
            t >= kEnterMs ? 0 : kHeight - int(kHeight * std::sqrt(double(t) / kEnterMs));
        if (offset == m.lastOffset)
            return false;
        drawPage(m, offset);
        m.lastOffset = offset;
        if (offset == 0) {
            m.state = PanelMessage::Holding;
            m.holdStart = m_clock.seconds();
        }
        return true;
    }
    case PanelMessage::Holding: {
        if (m_clock.seconds() - m.holdStart < m.holdSeconds)
            return false;
        // An unlimited one-page message with no other in the queue stays up after its hold. The
        // hold remains expired, so a newly queued message sends it off at the next step. atRest()
        // has to use the same conditions.
        const bool standsAlone =
            m.repeat == 0 && m_queue.size() == 1 && m.lines.size() <= kLinesPerPage;
        if (standsAlone)
            return false;
        m.state = PanelMessage::Leaving;
        m.startMs = now;
        return false;
    }
    case PanelMessage::Leaving: {
        // Starts from the offset 0 that Entering left behind and speeds up: after 375 of 500 ms
        // half the height is gone.
        const int offset = t >= kLeaveMs
                               ? kHeight
                               : kHeight - int(kHeight * std::sqrt(1.0 - double(t) / kLeaveMs));
        if (offset == m.lastOffset)
            return false;
        drawPage(m, offset);
        m.lastOffset = offset;
        if (offset == kHeight) {
            m.state = PanelMessage::Gap;
            m.startMs = now;
        }
        return true;
    }
    case PanelMessage::Gap:
        if (t < kGapMs)
            return false;
        // A further page enters without counting as another showing, since only start() raises
        // timesShown.
        if (!m.withdrawn && m.firstLine + kLinesPerPage < m.lines.size()) {
            m.firstLine += kLinesPerPage;
            m.state = PanelMessage::Entering;
            m.lastOffset = -1;
            m.startMs = now;
        } else {
            m.state = PanelMessage::Done;
        }
        return false;
    case PanelMessage::Done:
        return false;
    }
    return false;
}

bool PanelMessageQueue::atRest() const
{
    if (m_queue.empty())
        return true;
    const PanelMessage& m = m_queue.front();
    return m_queue.size() == 1 && m.id == m_currentId && m.state == PanelMessage::Holding &&
           m.repeat == 0 && m.lines.size() <= kLinesPerPage;
}

DueIn PanelMessageQueue::nextDue() const
{
    if (atRest())
        return std::nullopt;
    const PanelMessage* m = currentMessage();
    // With no current message the next step has to start the first one queued, so it is due at
    // once.
    if (!m)
        return 0;
    switch (m->state) {
    case PanelMessage::Holding:
        return msUntilSecond(m_clock, m->holdStart + m->holdSeconds);
    case PanelMessage::Gap:
        return std::max<int64_t>(0, m->startMs + kGapMs - m_clock.monotonicMs());
    default:
        return 0;
    }
}

void PanelMessageQueue::step()
{
    auto it = m_queue.begin();
    while (it != m_queue.end() && it->id != m_currentId)
        ++it;
    if (it == m_queue.end()) {
        // The current message was withdrawn: the first one queued takes its place.
        if (!m_queue.empty()) {
            m_currentId = m_queue.front().id;
            start(m_queue.front());
        }
        return;
    }

    const bool changed = advance(*it);
    if (it->state == PanelMessage::Done) {
        // The iterator is taken before the erase and used after it, so m_queue needs a container
        // whose erase() leaves other iterators valid. A lone message with showings left wraps
        // round to itself, and one with repeat 0 is never erased here.
        auto next = std::next(it);
        if (it->repeat > 0 && it->timesShown >= it->repeat)
            m_queue.erase(it);
        if (next == m_queue.end())
            next = m_queue.begin();
        if (next != m_queue.end()) {
            m_currentId = next->id;
            start(*next);
        }
    }
    if (changed && m_face) {
        copyPixels(m_face->backBuffer(), kRegion.topLeft(), m_buffer, m_buffer.rect());
        m_face->FlushRect(kRegion, false);
    }
}

} // namespace velkari
