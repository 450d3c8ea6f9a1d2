#include "display/displaypanel.h"

#include "display/blit.h"
#include "display/localcover.h"
#include "display/picturefetch.h"
#include "platform/clock.h"
#include "state/skinlayout.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace velkari {

namespace {

// The ticker's ink: on the mint glass a mid grey reads as a smudge, not as a lit
// segment.
constexpr QRgb kBitRateColour = 0xff111111;

// LCD text is antialiased onto the glass it lies on (every LCD buffer starts as the
// glass), its stems hinted to whole pixels: aliased at these sizes, stems came out
// one or two pixels wide by chance and neighbouring letters merged. Glyphs the font
// lacks (Japanese, Chinese) come from the fallback font at the same size.
QFont pixelFont(const char* family, int pixels, bool bold)
{
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QRect r(const skin::SkinRect& rect)
{
    return rect.toQRect();
}

} // namespace

// Arial is Liberation Sans, MS Sans Serif is DejaVu Sans; 9, 8 and 7 points at
// 96 dpi round to 12, 11 and 9 pixels.
QFont DisplayPanel::tickerFont()
{
    return pixelFont("Liberation Sans", 12, true);
}

QFont DisplayPanel::bitRateFont()
{
    return pixelFont("Liberation Sans", 11, true);
}

QFont DisplayPanel::messageFont()
{
    // Antialiased at 9 pixels, Liberation Sans has no stem that covers a whole
    // pixel and reads grey on the glass; DejaVu Sans, the dialogs' font, keeps
    // whole-pixel stems at that size.
    return pixelFont("DejaVu Sans", 9, false);
}

namespace {

// What the panel shows before it has readouts to follow: nothing playing.
class NoReadouts final : public PanelSource
{
public:
    PlayerMode playerMode() const override { return PlayerMode::Idle; }
    std::optional<TimeReadout> timeReadout() const override { return std::nullopt; }
    int bitRate() const override { return 0; }
    bool stereo() const override { return false; }
    std::string currentStationName() const override { return {}; }
};

const NoReadouts kNoReadouts;

} // namespace

DisplayPanel::DisplayPanel(const Clock& clock, PictureFetcher& fetcher)
    : DisplayPanel(clock, kNoReadouts, fetcher)
{
}

void DisplayPanel::showReadoutsOf(const PanelSource& source)
{
    m_source = &source;
    m_ticker.setSource(source);
    m_cover.setSource(source);
}

DisplayPanel::DisplayPanel(const Clock& clock, const PanelSource& source, PictureFetcher& fetcher)
    : m_clock(clock), m_source(&source), m_fetcher(fetcher), m_ticker(clock, source),
      m_messages(clock, messageFont()), m_cover(clock, source), m_bitRateFont(bitRateFont()),
      m_stationStrip(skin::kStationNameRegion.width(), skin::kStationNameRegion.height(),
                     QImage::Format_RGB32)
{
}

void DisplayPanel::InitDisplayPanel(FaceSurface& face)
{
    m_face = &face;
    const QImage& skinImage = face.skinImage();
    const QRgb background =
        skinImage.pixel(skin::kMessageBackgroundPixel.x, skin::kMessageBackgroundPixel.y);
    m_ticker.attach(face, tickerFont());
    m_messages.attach(face, background);
    m_cover.attach(face);
    // The colon takes the lit colour of the time figures themselves.
    const skin::SkinRect eight = skin::timeDigit(8);
    m_colonColour = skinImage.pixel(eight.left, eight.top);
}

void DisplayPanel::FetchCover(const std::string& url)
{
    ImageFetchRequest request;
    request.url = url;
    request.target = &m_cover.coverBuffer();
    request.doneFlag = &m_cover.coverReady();
    request.failedFlag = &m_cover.coverFailed();
    // Told first: the download may draw before FetchImage has even returned.
    if (m_coverRequested)
        m_coverRequested();
    m_fetcher.FetchImage(std::move(request));
}

void DisplayPanel::showFileCover(const std::string& path, const std::string& embedded)
{
    const QImage cover = path.empty() ? QImage() : LocalCoverPicture(path, embedded);
    if (cover.isNull())
        ShowDefaultCover();
    else
        showLocalCover(cover);
}

void DisplayPanel::showLocalCover(const QImage& picture)
{
    const int side = CoverArea::kSize;
    const QImage filled =
        picture.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QImage square =
        filled.copy((filled.width() - side) / 2, (filled.height() - side) / 2, side, side);
    if (m_coverRequested)
        m_coverRequested();
    ImageTarget& target = m_cover.coverBuffer();
    target.drawPictureIfNewest(square.convertToFormat(QImage::Format_RGB32), target.takeTicket());
    DrawCoverArea();
}

void DisplayPanel::ShowDefaultCover()
{
    ResetCover();
    DrawCoverArea();
    if (m_coverReset)
        m_coverReset();
}

void DisplayPanel::DisplayTick()
{
    if (!m_face)
        return;
    logoStep();
    m_ticker.step();
    m_messages.step();
    m_cover.CoverStep();
}

bool DisplayPanel::atRest() const
{
    if (!m_face)
        return true;
    const bool listening = m_source->playerMode() == PlayerMode::ServiceListening;
    return m_sweepDone && m_logoFrame < 0 && !listening && m_ticker.atRest() &&
           m_messages.atRest() && m_cover.atRest();
}

DueIn DisplayPanel::logoDue() const
{
    if (!m_sweepDone)
        return 0;
    const bool listening = m_source->playerMode() == PlayerMode::ServiceListening;
    if (!listening && m_logoFrame < 0)
        return std::nullopt;
    // Frames every 60 ms for 18 steps, then a pause as long (see logoStep).
    const int64_t t = m_clock.monotonicMs() - m_firstTickMs;
    const int64_t inCycle = t % (36 * 60);
    if (inCycle >= 18 * 60)
        return m_logoFrame >= 0 ? 0 : 36 * 60 - inCycle;
    const int step = int(inCycle / 60);
    if ((step < 9 ? step : 17 - step) != m_logoFrame)
        return 0;
    return 60 - inCycle % 60;
}

DueIn DisplayPanel::nextDue() const
{
    if (!m_face)
        return std::nullopt;
    if (!m_ticked)
        return 0;
    return sooner(sooner(logoDue(), m_ticker.nextDue()),
                  sooner(m_messages.nextDue(), m_cover.nextDue()));
}

void DisplayPanel::logoStep()
{
    const int64_t now = m_clock.monotonicMs();
    if (!m_ticked) {
        m_ticked = true;
        m_firstTickMs = now;
    }
    const int64_t t = now - m_firstTickMs;
    const QRect logo = r(skin::kLogoRegion);

    if (!m_sweepDone) {
        m_face->RestoreFromSkin(logo);
        const int first = int(skin::kLogoRegion.right - t / 7); // x of slice 0
        for (int k = 0; k < skin::kLogoSweepSlices; ++k) {
            const int x = first + skin::kLogoSweepSliceWidth * k;
            if (x >= skin::kLogoRegion.left &&
                x + skin::kLogoSweepSliceWidth <= skin::kLogoRegion.right)
                copyPixels(m_face->backBuffer(), QPoint(x, 0), m_face->skinImage(),
                           QRect(x + skin::kLogoSweepSourceShift, skin::logoSweepBandTop(k),
                                 skin::kLogoSweepSliceWidth, skin::kLogoSweepBandHeight));
        }
        m_face->FlushRect(logo, false);
        const int lastRight = first + skin::kLogoSweepSliceWidth * skin::kLogoSweepSlices;
        if (lastRight < skin::kLogoRegion.left)
            m_sweepDone = true;
        return;
    }

    // Nine frames forwards and back, then a rest as long; a cycle that has begun
    // plays to its end even when listening stops.
    const int step = int((t / 60) % 36);
    const bool listening = m_source->playerMode() == PlayerMode::ServiceListening;
    if (step >= 18) {
        m_logoFrame = -1;
        return;
    }
    if (!listening && m_logoFrame < 0)
        return;
    const int frame = step < 9 ? step : 17 - step;
    if (frame == m_logoFrame)
        return;
    m_logoFrame = frame;
    copyPixels(m_face->backBuffer(), r(skin::kLogoFrameRegion).topLeft(), m_face->skinImage(),
               r(skin::logoFrame(frame)));
    m_face->FlushRect(r(skin::kLogoFrameRegion), false);
}

void DisplayPanel::RefreshDisplayPanel()
{
    if (!m_face)
        return;
    DrawStationName();
    DrawTimeReadout();
    drawBitRate();
    m_cover.DrawCoverArea();
    drawStereoLamp();
}

void DisplayPanel::DrawTimeReadout()
{
    if (!m_face)
        return;
    const QRect region = r(skin::kTimeRegion);
    m_face->RestoreFromSkin(region);
    if (const auto readout = m_source->timeReadout()) {
        // Four cells: two for the minutes, two for the seconds. Values that do not
        // fit show their last two digits.
        const int minutes = std::max(0, readout->minutes);
        const int seconds = std::max(0, readout->seconds);
        const int digits[4] = {minutes / 10 % 10, minutes % 10, seconds / 10 % 10, seconds % 10};
        for (int i = 0; i < 4; ++i)
            copyPixels(m_face->backBuffer(),
                       QPoint(skin::kTimeDigitX[size_t(i)], skin::kTimeDigitTop),
                       m_face->skinImage(), r(skin::timeDigit(digits[i])));
        // Two square dots that sit inside the figures' own rows, either side of
        // their middle stroke.
        QImage& face = m_face->backBuffer();
        for (const skin::SkinRect& dot : skin::kTimeColonDots)
            for (int y = dot.top; y < dot.bottom; ++y)
                for (int x = dot.left; x < dot.right; ++x)
                    face.setPixel(x, y, m_colonColour);
    }
    m_face->FlushRect(region, false);
}

void DisplayPanel::drawBitRate()
{
    const QRect region = r(skin::kBitRateRegion);
    m_face->RestoreFromSkin(region);
    const int rate = m_source->bitRate();
    if (rate != 0) {
        QString text;
        if (m_source->playerMode() == PlayerMode::ServiceListening)
            text = rate == 24 ? QStringLiteral("low band") : QStringLiteral("high band");
        else
            text = QString::asprintf("%d KBPS", rate);
        if (drawLcdText(text, region)) {
            m_face->FlushRect(region, false);
            return;
        }
        // The region is as narrow as the text at the design's font; where this
        // font runs wider, a smaller size keeps the whole text readable.
        QFont font = m_bitRateFont;
        while (font.pixelSize() > 8 &&
               QFontMetrics(font).horizontalAdvance(text) > region.width() - 2)
            font.setPixelSize(font.pixelSize() - 1);
        // Sit the text on the region's floor so its capitals stay clear of the time
        // figures above; descenders keep the bottom rows.
        const QFontMetrics metrics(font);
        const int baseline = region.bottom() - metrics.descent() + 1;
        QPainter painter(&m_face->backBuffer());
        painter.setClipRect(region);
        painter.setFont(font);
        painter.setPen(QColor::fromRgb(kBitRateColour));
        painter.drawText(region.right() + 1 - metrics.horizontalAdvance(text), baseline, text);
    }
    m_face->FlushRect(region, false);
}

bool DisplayPanel::drawLcdText(const QString& text, const QRect& region)
{
    int width = -1;
    for (QChar ch : text) {
        if (ch == QLatin1Char(' '))
            width += skin::kLcdSpaceAdvance;
        else if (ch.unicode() < 0x80 && !skin::lcdGlyph(char(ch.unicode())).isEmpty())
            width += skin::kLcdGlyphAdvance;
        else
            return false;
    }
    // Right-aligned like the text it replaces, in the middle of the region's rows.
    const QImage& skin = m_face->skinImage();
    QImage& face = m_face->backBuffer();
    int x = region.right() + 1 - width;
    const int y = region.top() + (region.height() - skin::kLcdGlyphHeight + 1) / 2;
    for (QChar ch : text) {
        if (ch == QLatin1Char(' ')) {
            x += skin::kLcdSpaceAdvance;
            continue;
        }
        const QRect cell = skin::lcdGlyph(char(ch.unicode())).toQRect();
        // Only the ink: the glass around it stays the face's own.
        const QRgb glass = skin.pixel(cell.right(), cell.top());
        for (int gy = 0; gy < cell.height(); ++gy)
            for (int gx = 0; gx < cell.width(); ++gx) {
                const QRgb p = skin.pixel(cell.left() + gx, cell.top() + gy);
                if (p != glass && region.contains(x + gx, y + gy))
                    face.setPixel(x + gx, y + gy, p);
            }
        x += skin::kLcdGlyphAdvance;
    }
    return true;
}

void DisplayPanel::drawStereoLamp()
{
    const QRect region = r(skin::kStereoLampRegion);
    if (m_source->stereo())
        copyPixels(m_face->backBuffer(), region.topLeft(), m_face->skinImage(),
                   r(skin::kStereoLampSprite));
    else
        m_face->RestoreFromSkin(region);
    m_face->FlushRect(region, false);
}

void DisplayPanel::DrawStationName()
{
    if (!m_face)
        return;
    const QRect region = r(skin::kStationNameRegion);
    const std::string name = m_source->currentStationName();
    const PlayerMode mode = m_source->playerMode();
    if ((mode == PlayerMode::ServiceListening || mode == PlayerMode::UserStream) && !name.empty()) {
        m_stationStrip.fill(Qt::black);
        const auto glyphOf = [](QChar ch) {
            return ch.unicode() < 0x80 ? skin::findStationGlyph(char(ch.unicode())) : nullptr;
        };
        const auto advance = [&](QChar ch) {
            const skin::StationGlyph* glyph = glyphOf(ch);
            return glyph ? glyph->width : skin::kMissingGlyphAdvance;
        };
        QString text = QString::fromStdString(name).toUpper();
        // A name longer than the strip ends in an ellipsis, not in half a letter.
        const int room = m_stationStrip.width() - skin::kStationNameStart.x;
        int width = 0;
        for (QChar ch : text)
            width += advance(ch);
        if (width > room) {
            const QString dots = QStringLiteral("...");
            int kept = 3 * advance(QLatin1Char('.'));
            qsizetype n = 0;
            while (n < text.size() && kept + advance(text[n]) <= room)
                kept += advance(text[n++]);
            text = text.left(n).trimmed() + dots;
        }
        int x = skin::kStationNameStart.x;
        for (QChar ch : text) {
            if (const skin::StationGlyph* glyph = glyphOf(ch))
                copyPixels(m_stationStrip, QPoint(x, skin::kStationNameStart.y),
                           m_face->skinImage(), r(glyph->rect()));
            x += advance(ch);
        }
        copyPixels(m_face->backBuffer(), region.topLeft(), m_stationStrip, m_stationStrip.rect());
    } else {
        m_face->RestoreFromSkin(region);
    }
    m_face->FlushRect(region, false);
}

} // namespace velkari
