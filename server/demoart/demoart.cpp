// velkari-demoart: draws the pictures of the demo library. Reads one job per line
// from standard input, fields separated by tabs:
//   cover  OUT.jpg  TITLE  ARTIST     a 47 x 47 album cover
//   banner OUT.jpg  TEXT   SUBTEXT    a 404 x 60 sponsor banner
//   liner  OUT.jpg  TEXT   SUBTEXT    a 404 x 60 liner-pane picture
// Colours and shapes follow from the texts, so the same input gives the same
// pictures. Every picture stays under the 24024 bytes the player reads.

#include <QtCore/QFile>
#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

constexpr qint64 kMaxBytes = 24024;

uint32_t fnv(const std::string& s)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : s)
        h = (h ^ c) * 16777619u;
    return h;
}

QColor hue(uint32_t seed, int shift, int saturation, int value)
{
    return QColor::fromHsv(static_cast<int>((seed + static_cast<uint32_t>(shift)) % 360),
                           saturation, value);
}

// Draws a line of text that fits its box: the font shrinks down to a smallest size,
// and only a text still too wide there is shortened, with an ellipsis, never cut
// mid-letter at the picture's edge.
void drawFitted(QPainter& p, QFont font, int smallest, const QRect& box, const QString& text)
{
    while (font.pixelSize() > smallest && QFontMetrics(font).horizontalAdvance(text) > box.width())
        font.setPixelSize(font.pixelSize() - 1);
    p.setFont(font);
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, box.width());
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// Breaks a text at its spaces into at most `count` lines of `width` pixels; the last
// line takes what is left (drawFitted shortens it when it must).
QStringList wrapped(const QFont& font, const QString& text, int width, int count)
{
    const QFontMetrics metrics(font);
    QStringList lines;
    QString line;
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int i = 0; i < words.size(); ++i) {
        const QString longer = line.isEmpty() ? words[i] : line + QLatin1Char(' ') + words[i];
        if (line.isEmpty() || metrics.horizontalAdvance(longer) <= width) {
            line = longer;
            continue;
        }
        lines << line;
        if (lines.size() == count - 1) {
            lines << QStringList(words.mid(i)).join(QLatin1Char(' '));
            return lines;
        }
        line = words[i];
    }
    if (!line.isEmpty() || lines.isEmpty())
        lines << line;
    return lines;
}

QImage cover(const QString& title, const QString& artist, uint32_t seed)
{
    QImage img(47, 47, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 47, 47);
    g.setColorAt(0, hue(seed, 0, 200, 230));
    g.setColorAt(1, hue(seed, 140, 220, 90));
    p.fillRect(img.rect(), g);
    // A few rings, placed by the seed: every album looks different.
    for (int i = 0; i < 4; ++i) {
        uint32_t s = seed >> (i * 7);
        p.setPen(QPen(hue(seed, 60 * i + 30, 120, 255), 1.5));
        p.setBrush(Qt::NoBrush);
        int r = 6 + static_cast<int>(s % 14);
        p.drawEllipse(QPoint(static_cast<int>(s % 47), static_cast<int>((s >> 5) % 47)), r, r);
    }
    // The title in two lines at most, the artist under it when there is room: on a
    // band dark enough that 7-pixel letters stay white, not grey.
    QFont f("DejaVu Sans");
    f.setPixelSize(8);
    f.setBold(true);
    f.setHintingPreference(QFont::PreferFullHinting);
    // One line while it fits at 7 pixels; a longer title wraps at 8.
    QFont small = f;
    small.setPixelSize(7);
    const QStringList lines = QFontMetrics(small).horizontalAdvance(title) <= 43
                                  ? QStringList{title}
                                  : wrapped(f, title, 43, 2);
    const int bandTop = 47 - 9 * static_cast<int>(lines.size()) - 8;
    p.fillRect(QRect(0, bandTop, 47, 47 - bandTop), QColor(0, 0, 0, 190));
    p.setPen(Qt::white);
    int y = bandTop + 1;
    for (const QString& line : lines) {
        drawFitted(p, f, 6, QRect(2, y, 43, 9), line);
        y += 9;
    }
    f.setBold(false);
    f.setPixelSize(7);
    p.setPen(QColor(225, 228, 232));
    drawFitted(p, f, 6, QRect(2, y - 1, 43, 8), artist);
    return img;
}

QImage wide(const QString& text, const QString& subtext, uint32_t seed, bool banner)
{
    QImage img(404, 60, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 404, 0);
    g.setColorAt(0, hue(seed, 0, banner ? 230 : 90, banner ? 150 : 60));
    g.setColorAt(1, hue(seed, 50, banner ? 180 : 60, banner ? 240 : 120));
    p.fillRect(img.rect(), g);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        QColor c = hue(seed, 90 + 30 * i, 160, 255);
        c.setAlpha(60);
        p.setBrush(c);
        int x = static_cast<int>((seed >> i) % 404);
        p.drawEllipse(QPoint(x, 30), 18 + 6 * i, 18 + 6 * i);
    }
    if (banner) {
        p.setPen(QPen(QColor(255, 255, 255, 200), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(2, 2, 400, 56), 8, 8);
    }
    QFont f("DejaVu Sans");
    f.setPixelSize(banner ? 22 : 20);
    f.setBold(true);
    // Inside the banner's rounded frame, with a margin on the right too.
    p.setPen(QColor(0, 0, 0, 120));
    drawFitted(p, f, 12, QRect(13, 5, 378, 30), text);
    p.setPen(Qt::white);
    drawFitted(p, f, 12, QRect(12, 4, 378, 30), text);
    f.setPixelSize(12);
    f.setBold(false);
    drawFitted(p, f, 9, QRect(12, 34, 378, 20), subtext);
    return img;
}

bool save(const QImage& img, const QString& path)
{
    for (int quality = 90; quality >= 30; quality -= 10) {
        if (!img.save(path, "JPG", quality))
            return false;
        QFile f(path);
        if (f.size() <= kMaxBytes)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc > 1) {
        std::fputs("usage: velkari-demoart < JOBS   (see the comment at the top of the source)\n",
                   stderr);
        return 2;
    }
    std::string line;
    int status = 0;
    while (std::getline(std::cin, line)) {
        if (line.empty())
            continue;
        QStringList f = QString::fromUtf8(line.c_str()).split('\t');
        while (f.size() < 4)
            f.append(QString());
        // Seeded by the texts, not the path: a library made elsewhere looks the same.
        const uint32_t seed = fnv((f[0] + "\t" + f[2] + "\t" + f[3]).toStdString());
        QImage img;
        if (f[0] == "cover")
            img = cover(f[2], f[3], seed);
        else if (f[0] == "banner" || f[0] == "liner")
            img = wide(f[2], f[3], seed, f[0] == "banner");
        else {
            std::fprintf(stderr, "velkari-demoart: unknown kind '%s'\n", qPrintable(f[0]));
            status = 1;
            continue;
        }
        if (!save(img, f[1])) {
            std::fprintf(stderr, "velkari-demoart: cannot write %s\n", qPrintable(f[1]));
            status = 1;
        }
    }
    return status;
}
