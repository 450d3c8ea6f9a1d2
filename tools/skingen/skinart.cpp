/*
 * Paints the skin bitmap, the icons, the cursors and the about picture out of shapes, gradients
 * and bitmap letters. renderSkin builds the face in stages and keeps a copy after each one: the
 * bare metal with its wells, the art without the emblem, and the finished face. drawSprites then
 * cuts from those copies the ground for the button states and the animation frames, so the order
 * of the stages matters. The drawing helpers keep no state of their own; they paint through a
 * Canvas on an image that their caller owns. The icon drawing is shared by the icon files and the
 * about picture.
 */
#include "skinart.h"

#include "canvas.h"
#include "glyphs.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace velkari::skingen {

using namespace velkari::skin;

namespace {

// ---- Palette ---------------------------------------------------------------------------
// Dark titanium with a mint LCD; light falls from the top left.

constexpr Rgb kMetal{84, 88, 97};
constexpr Rgb kOutline{20, 21, 24};
constexpr Rgb kWell{36, 38, 43};
constexpr Rgb kGlass{150, 178, 156};
// Nine steps below kGlass in each channel, so marks in this colour are just visible on the glass.
constexpr Rgb kGhost{141, 169, 147};
// The unlit segments of the time figures: a tenth darker than the glass in
// luminance, so the figures' texture shows without competing with the lit ones.
constexpr Rgb kUnlitSegment{142, 170, 148};
constexpr Rgb kGlassEdge{122, 148, 128};
constexpr Rgb kInk{22, 30, 28};
constexpr Rgb kInkSoft{58, 76, 66};
constexpr Rgb kInkWarm{112, 34, 26};
constexpr Rgb kAmber{255, 178, 70};
constexpr Rgb kAmberDeep{214, 120, 40};
constexpr Rgb kIcon{212, 216, 223};
constexpr Rgb kIconShadow{26, 28, 32};
constexpr Rgb kKeyTop{106, 111, 121};
constexpr Rgb kKeyBottom{64, 68, 76};
constexpr Rgb kEngraveDark{44, 47, 53};
constexpr Rgb kEngraveLight{124, 129, 139};
constexpr Rgb kLegend{178, 183, 192};
constexpr Rgb kLed{255, 190, 90};
constexpr Rgb kLedOff{70, 48, 40};
// Fills the whole bitmap first and remains wherever neither the face nor a sprite is painted.
constexpr Rgb kSpriteGround{28, 30, 34};

// Glass: the display panel's inside; its bezel is two pixels outside it.
constexpr SkinRect kGlassRect{15, 25, 419, 86};
// The tray the lid covers.
constexpr SkinRect kTray{291, 89, 418, 115};

// Keys, presets and round buttons draw Pressed and Latched with the same sunken look. Pill buttons
// have one lit look for whatever is not Normal, and glass labels treat Latched like Normal.
enum class State
{
    Normal,
    Hover,
    Pressed,
    Latched
};

using Glyph = std::vector<std::string_view>;

// Paints the '#' pixels and leaves the rest alone, so the same rows can be drawn twice, first as a
// shadow one pixel away and then as ink. Nothing is cleared, so a caller that needs a plain ground
// must fill it first.
void drawBitmap(Canvas& c, int x, int y, const Glyph& rows, Rgb ink)
{
    for (std::size_t gy = 0; gy < rows.size(); ++gy) {
        for (std::size_t gx = 0; gx < rows[gy].size(); ++gx) {
            if (rows[gy][gx] == '#') {
                c.put(x + static_cast<int>(gx), y + static_cast<int>(gy), ink);
            }
        }
    }
}

// The first row speaks for all of them, so the rows of a glyph must be equally long for it to be
// centred correctly.
int bitmapWidth(const Glyph& rows)
{
    return rows.empty() ? 0 : static_cast<int>(rows.front().size());
}

// ---- Keys ----------------------------------------------------------------------------

// A raised key with a rounded outline; pressed keys are darker and lit from below.
void drawKey(Canvas& c, const SkinRect& r, State state)
{
    // Takes over the area of r except its four corner pixels, which are blended with what is
    // already there.
    const bool down = state == State::Pressed || state == State::Latched;
    Rgb top = kKeyTop;
    Rgb bottom = kKeyBottom;
    if (state == State::Hover) {
        top = lighter(top, 14);
        bottom = lighter(bottom, 10);
    } else if (down) {
        // The gradient is turned round for a sunken key: red runs from 64 - 14 = 50 at the top to
        // 64 + 2 = 66 at the bottom, while a raised key runs from 106 down to 64.
        top = lighter(kKeyBottom, -14);
        bottom = lighter(kKeyBottom, 2);
    }
    const SkinRect inner = r.shrunk(1);
    c.verticalGradient(inner, top, bottom);
    // Outline with softened corners.
    c.hline(r.left + 1, r.right - 1, r.top, kOutline);
    c.hline(r.left + 1, r.right - 1, r.bottom - 1, kOutline);
    c.vline(r.left, r.top + 1, r.bottom - 1, kOutline);
    c.vline(r.right - 1, r.top + 1, r.bottom - 1, kOutline);
    for (auto [x, y] : {std::pair{r.left, r.top}, std::pair{r.right - 1, r.top},
                        std::pair{r.left, r.bottom - 1}, std::pair{r.right - 1, r.bottom - 1}}) {
        // An alpha of 110 out of 255 lets more than half of the ground show through. The right
        // ground must therefore be in place before a key is drawn, which is why drawSprites stamps
        // it first.
        c.blend(x, y, kOutline, 110);
    }
    if (down) {
        c.hline(inner.left, inner.right, inner.top, lighter(kOutline, 18));
        c.vline(inner.left, inner.top, inner.bottom, lighter(kOutline, 26));
    } else {
        // The four lines stop short of each other at the top right and bottom left, where light
        // meets dark; those two pixels keep the gradient's colour.
        c.hline(inner.left, inner.right - 1, inner.top, lighter(top, 34));
        c.vline(inner.left, inner.top + 1, inner.bottom - 1, lighter(top, 16));
        c.hline(inner.left + 1, inner.right, inner.bottom - 1, lighter(bottom, -16));
        c.vline(inner.right - 1, inner.top + 1, inner.bottom - 1, lighter(bottom, -8));
    }
}

void drawIcon(Canvas& c, const SkinRect& key, const Glyph& icon, State state)
{
    const bool down = state == State::Pressed || state == State::Latched;
    // Centres the icon and moves it one pixel right and down with a sunken key. In a key 24 pixels
    // wide, a 9-pixel icon starts at (24 - 9) / 2 = 7, or at 8 when the key is down.
    const int x = key.left + (key.width() - bitmapWidth(icon)) / 2 + (down ? 1 : 0);
    const int y = key.top + (key.height() - static_cast<int>(icon.size())) / 2 + (down ? 1 : 0);
    const Rgb ink = state == State::Normal ? kIcon : kAmber;
    // The shadow goes first so that the icon's own ink covers it where the two overlap.
    drawBitmap(c, x + 1, y + 1, icon, kIconShadow);
    drawBitmap(c, x, y, icon, ink);
}

const Glyph kEjectIcon = {"....#....", "...###...", "..#####..", ".#######.",
                          "#########", ".........", "#########"};
const Glyph kPreviousIcon = {"#...#...#", "#..##..##", "#.###.###", "#########",
                             "#.###.###", "#..##..##", "#...#...#"};
const Glyph kNextIcon = {"#...#...#", "##..##..#", "###.###.#", "#########",
                         "###.###.#", "##..##..#", "#...#...#"};
const Glyph kStopIcon = {"#######", "#######", "#######", "#######",
                         "#######", "#######", "#######"};
const Glyph kPlayIcon = {"#.....", "###...", "#####.", "######", "#####.", "###...", "#....."};
const Glyph kPauseIcon = {"##..##", "##..##", "##..##", "##..##", "##..##", "##..##", "##..##"};
const Glyph kCrossIcon = {"#...#", ".#.#.", "..#..", ".#.#.", "#...#"};
const Glyph kQuestionIcon = {".###.", "#...#", "...#.", "..#..", ".....", "..#.."};

// The pill inside a display-button image: a column of metal on each side, because the
// images are drawn one pixel right of where they are cut.
SkinRect pillArt(const SkinRect& image)
{
    // The pill is nine rows high whatever the height of the image, so the five-row letters of
    // drawPillButton start (9 - 5) / 2 = 2 rows below its top.
    return {image.left + 1, image.top, image.right - 1, image.top + 9};
}

// Pairs each transport key with its picture. drawFaceArt and drawSprites both walk this list, so
// the normal images and the state images cover the same keys. The pointers refer to constants that
// live as long as the program.
std::vector<std::pair<FaceControlId, const Glyph*>> transportIcons()
{
    return {{FileButton, &kEjectIcon}, {PreviousButton, &kPreviousIcon}, {StopButton, &kStopIcon},
            {PlayButton, &kPlayIcon},  {PauseButton, &kPauseIcon},       {NextButton, &kNextIcon}};
}

void drawTransportButton(Canvas& c, const SkinRect& r, const Glyph& icon, State state)
{
    drawKey(c, r, state);
    drawIcon(c, r, icon, state);
}

// With a null unlit colour the 'o' pixels are left as they are. The face uses that to print a bare
// figure, while the digit sprites pass a colour and so repaint the unlit segments as well.
void drawSegmentFigure(Canvas& c, int x, int y, int digit, Rgb lit, const Rgb* unlit)
{
    const std::vector<std::string> rows = segmentDigit(digit);
    for (std::size_t gy = 0; gy < rows.size(); ++gy) {
        for (std::size_t gx = 0; gx < rows[gy].size(); ++gx) {
            const char p = rows[gy][gx];
            if (p == '#') {
                c.put(x + static_cast<int>(gx), y + static_cast<int>(gy), lit);
            } else if (p == 'o' && unlit) {
                c.put(x + static_cast<int>(gx), y + static_cast<int>(gy), *unlit);
            }
        }
    }
}

// The LCD's figures and the letters of "KBPS", in the order of kLcdGlyphChars: bold
// 5 x 7 cells with two-pixel stems. The presets' figures are the same shapes.
const Glyph kLcdGlyphs[] = {
    {".###.", "##.##", "##.##", "##.##", "##.##", "##.##", ".###."}, // 0
    {"..##.", ".###.", "..##.", "..##.", "..##.", "..##.", ".####"}, // 1
    {".###.", "##.##", "...##", "..##.", ".##..", "##...", "#####"}, // 2
    {"####.", "...##", "..##.", "...##", "...##", "##.##", ".###."}, // 3
    {"...##", "..###", ".####", "##.##", "#####", "...##", "...##"}, // 4
    {"#####", "##...", "####.", "...##", "...##", "##.##", ".###."}, // 5
    {".###.", "##...", "####.", "##.##", "##.##", "##.##", ".###."}, // 6
    {"#####", "...##", "..##.", "..##.", ".##..", ".##..", ".##.."}, // 7
    {".###.", "##.##", "##.##", ".###.", "##.##", "##.##", ".###."}, // 8
    {".###.", "##.##", "##.##", ".####", "...##", "...##", ".###."}, // 9
    {"####.", "##.##", "##.##", "####.", "##.##", "##.##", "####."}, // B
    {"##.##", "##.##", "####.", "###..", "####.", "##.##", "##.##"}, // K
    {"####.", "##.##", "##.##", "####.", "##...", "##...", "##..."}, // P
    {".####", "##...", "##...", ".###.", "...##", "...##", "####."}, // S
};
// lcdGlyphRows finds a shape by its character's position, so the two lists must be equally long
// and in the same order. The length is checked here; the order is not.
static_assert(std::size(kLcdGlyphs) == kLcdGlyphChars.size());

const Glyph& lcdGlyphRows(char c)
{
    // The character must be one of kLcdGlyphChars, because a failed find would give an index far
    // outside the table. The callers pass characters of that list itself or the preset figures 1
    // to 5.
    return kLcdGlyphs[kLcdGlyphChars.find(c)];
}

void drawLcdGlyphs(Canvas& c)
{
    for (char ch : kLcdGlyphChars) {
        const SkinRect cell = lcdGlyph(ch);
        // drawBitmap lays down ink alone, so each cell is first filled with the glass colour that
        // belongs behind the figure.
        c.fill(cell, kGlass);
        drawBitmap(c, cell.left, cell.top, lcdGlyphRows(ch), kInk);
    }
}

// A square station preset: a figure and an indicator lamp that lights when engaged.
void drawPresetButton(Canvas& c, const SkinRect& r, int number, State state)
{
    drawKey(c, r, state);
    const bool down = state == State::Pressed || state == State::Latched;
    // Figure and lamp both move by this pixel, so they stay in line with each other on a sunken
    // key.
    const int shift = down ? 1 : 0;
    // Turns the number into one character, so it has to be a single digit.
    const Glyph& figure = lcdGlyphRows(static_cast<char>('0' + number));
    const int fx = r.left + (r.width() - bitmapWidth(figure)) / 2 + shift;
    const int fy = r.top + 9 + shift;
    const Rgb ink = state == State::Normal ? kIcon : kAmber;
    drawBitmap(c, fx + 1, fy + 1, figure, kIconShadow);
    drawBitmap(c, fx, fy, figure, ink);
    // Indicator lamp, top centre.
    const int lx = r.left + r.width() / 2 - 3 + shift;
    const int ly = r.top + 4 + shift;
    const SkinRect lamp{lx, ly, lx + 6, ly + 2};
    c.fill(lamp, down ? kLed : kLedOff);
    // The dark line above the lamp sticks out one pixel on each side, eight pixels over a lamp of
    // six, and reads as a small hood.
    c.hline(lx - 1, lx + 7, ly - 1, lighter(kOutline, 10));
    c.hline(lx, lx + 6, ly + 2, down ? kAmberDeep : lighter(kKeyTop, 20));
}

// Round push button inside a flat well, for the small window buttons.
void drawRoundButton(Canvas& c, double cx, double cy, double radius, Rgb body, State state)
{
    const bool down = state == State::Pressed || state == State::Latched;
    // The box has to enclose the outline, whose radius is 0.6 larger than the button's. For a
    // centre 5 pixels in and a radius of 4, it runs from pixel 0 up to, but not including, pixel
    // 11, and the outline spans 0.4 to 9.6.
    const int x0 = static_cast<int>(cx - radius) - 1;
    const int y0 = static_cast<int>(cy - radius) - 1;
    const SkinRect box{x0, y0, static_cast<int>(cx + radius) + 2,
                       static_cast<int>(cy + radius) + 2};
    // The body is painted over this disc with a radius 1.0 smaller, which leaves an outline about
    // one pixel wide.
    c.fillShape(box, circle(cx, cy, radius + 0.6), kOutline);
    // A raised button is lighter above than below; a sunken one is the other way round. Hovering
    // widens the difference between the two.
    const Rgb hi = lighter(body, down ? -10 : (state == State::Hover ? 56 : 44));
    const Rgb lo = lighter(body, down ? 18 : (state == State::Hover ? -6 : -22));
    const double top = cy - radius;
    const double span = 2 * radius;
    c.fillShape(box, circle(cx, cy, radius - 0.4), [&](int, int y) {
        // Measures the row's centre from the top of the circle in sixteenths of its height. With a
        // radius of 4 the rows give 1, 3, 5 and so on up to 15. The clamp catches edge rows that
        // lie partly outside the circle.
        const int t = std::clamp(static_cast<int>((y + 0.5 - top) * 16 / span), 0, 16);
        return mix(hi, lo, t, 16);
    });
    // The bright spot near the upper left belongs to a raised button, so it is left out when the
    // button is down.
    if (!down) {
        c.fillShape(box, circle(cx - radius * 0.35, cy - radius * 0.4, radius * 0.32),
                    lighter(hi, 40), 150);
    }
}

// Pill-shaped display button under the display, with a label.
void drawPillButton(Canvas& c, const SkinRect& r, std::string_view text, State state)
{
    const bool lit = state != State::Normal;
    const Rgb body = lit ? Rgb{52, 56, 64} : Rgb{38, 41, 47};
    c.fillShape(r, roundedRect(r.left, r.top, r.right, r.bottom, 3.5), kOutline);
    // The first row inside the outline is ten steps lighter than the rest of the body, which gives
    // the pill a thin upper edge.
    c.fillShape(r, roundedRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, 2.5),
                [&](int, int y) { return lighter(body, y == r.top + 1 ? 10 : 0); });
    // Lower rim catches the light.
    c.fillShape(
        {r.left + 2, r.bottom - 1, r.right - 2, r.bottom}, [](double, double) { return true; },
        lighter(kMetal, 26), 120);
    const BitmapFont& font = stationFont();
    // Leaving the empty column out of the width keeps the visible letters, not their cells, in the
    // middle.
    const int w = font.textWidth(text) - 1; // the last cell's gap column
    // The added 1 sends an odd leftover pixel to the left side: with 5 pixels to spare, the text
    // starts 3 pixels in.
    const int x = r.left + (r.width() - w + 1) / 2;
    const int y = r.top + (r.height() - 5) / 2;
    font.draw(c, x, y, text, lit ? kAmber : Rgb{184, 190, 199});
}

// Outlined label drawn on the glass beside the display.
void drawGlassLabel(Canvas& c, const SkinRect& r, std::string_view text, State state)
{
    // The label starts from plain glass and replaces everything in its rectangle, so unlike the
    // key sprites it needs no ground stamped under it.
    c.fill(r, kGlass);
    // A word that would fill its outline edge to edge is set tighter, so every
    // label keeps air on both sides.
    const BitmapFont& font =
        labelFont().textWidth(text) + 6 > r.width() ? labelFontTight() : labelFont();
    const int w = font.textWidth(text);
    const int x = r.left + (r.width() - w + 1) / 2;
    const int y = r.top + 2;
    const SkinRect box{r.left + 1, r.top, r.right - 1, r.bottom};
    // A pressed label is inverted, with glass-coloured letters on a solid ink block, and has no
    // outline. That is why this case returns before the lines are drawn.
    if (state == State::Pressed) {
        c.fillShape(box, roundedRect(box.left, box.top, box.right, box.bottom, 1.5), kInk);
        font.draw(c, x, y, text, kGlass);
        return;
    }
    const Rgb line = state == State::Hover ? kInk : kInkSoft;
    // The lines leave out the four corner pixels, which makes the box look slightly rounded.
    c.hline(box.left + 1, box.right - 1, box.top, line);
    c.hline(box.left + 1, box.right - 1, box.bottom - 1, line);
    c.vline(box.left, box.top + 1, box.bottom - 1, line);
    c.vline(box.right - 1, box.top + 1, box.bottom - 1, line);
    if (state == State::Hover) {
        // Fills the inside alone, so the outline drawn before it survives. The text has to follow,
        // or this fill would cover it.
        c.fill(box.shrunk(1), kGhost);
    }
    font.draw(c, x, y, text, state == State::Hover ? kInk : kInkSoft);
}

// A flat recess: dark on the top and left edges, catching light at the bottom right.
void drawWell(Canvas& c, const SkinRect& flat)
{
    // The rim lies one pixel outside the rectangle passed in, so the caller's whole rectangle
    // stays flat. The rim's four corner pixels keep the metal around them.
    const SkinRect rim{flat.left - 1, flat.top - 1, flat.right + 1, flat.bottom + 1};
    c.fill(flat, kWell);
    c.hline(rim.left + 1, rim.right - 1, rim.top, lighter(kMetal, -40));
    c.vline(rim.left, rim.top + 1, rim.bottom - 1, lighter(kMetal, -32));
    c.hline(rim.left + 1, rim.right - 1, rim.bottom - 1, lighter(kMetal, 34));
    c.vline(rim.right - 1, rim.top + 1, rim.bottom - 1, lighter(kMetal, 24));
}

void drawScrew(Canvas& c, double cx, double cy)
{
    const SkinRect box{static_cast<int>(cx) - 4, static_cast<int>(cy) - 4, static_cast<int>(cx) + 5,
                       static_cast<int>(cy) + 5};
    // Three discs painted one over the other: a light one shifted down and right for the catch of
    // light, a dark one for the edge, and a smaller one for the head.
    c.fillShape(box, circle(cx + 0.4, cy + 0.4, 3.4), lighter(kMetal, 30), 200);
    c.fillShape(box, circle(cx, cy, 3.3), kOutline);
    c.fillShape(box, circle(cx, cy, 2.7), [&](int, int y) {
        return y < cy - 0.5 ? lighter(kMetal, 36) : lighter(kMetal, -4);
    });
    // The slot, on a slant.
    c.fillShape(
        box,
        [&](double x, double y) {
            // Coordinates turned by 45 degrees, u along the slot and v across it. The slot follows
            // the points where both offsets are equal, from top left to bottom right. The values
            // are not divided by the square root of 2, so a limit of 0.75 on v gives a slot about
            // 1.06 pixels wide.
            const double u = (x - cx) + (y - cy);
            const double v = (x - cx) - (y - cy);
            return std::abs(v) < 0.75 && std::abs(u) < 3.6;
        },
        kOutline, 230);
}

// ---- The face ------------------------------------------------------------------------

void drawBezel(Canvas& c)
{
    const SkinRect outer{kGlassRect.left - 2, kGlassRect.top - 2, kGlassRect.right + 2,
                         kGlassRect.bottom + 2};
    // The bezel is two pixels wide: the outer ring carries the light and dark metal edges, and
    // this inner ring is nearly black all round.
    const SkinRect inner = outer.shrunk(1);
    c.hline(outer.left, outer.right - 1, outer.top, lighter(kMetal, -34));
    c.vline(outer.left, outer.top, outer.bottom - 1, lighter(kMetal, -28));
    c.hline(outer.left + 1, outer.right, outer.bottom - 1, lighter(kMetal, 36));
    c.vline(outer.right - 1, outer.top + 1, outer.bottom, lighter(kMetal, 26));
    c.outline(inner, Rgb{14, 16, 17});
    c.fill(kGlassRect, kGlass);
    // The glass sits a little below the bezel: a soft shade along its top and left.
    c.hline(kGlassRect.left, kGlassRect.right, kGlassRect.top, kGlassEdge);
    // The left edge is shaded half as strongly as the top one, with a colour midway between the
    // edge shade and the glass.
    c.vline(kGlassRect.left, kGlassRect.top, kGlassRect.bottom, mix(kGlassEdge, kGlass, 1, 2));
}

void drawFaceBase(Canvas& c)
{
    // Whatever is painted in this function becomes the ground under the state images, since
    // renderSkin copies the result before adding any art. A button or label drawn here would show
    // through around those images.
    c.brushedMetal(kFaceRect, kMetal, 11);
    // Outer edge of the case.
    c.outline(kFaceRect, kOutline);
    c.hline(1, kSkinWidth - 2, 1, lighter(kMetal, 42));
    c.vline(1, 1, kFaceHeight - 2, lighter(kMetal, 30));
    c.hline(2, kSkinWidth - 1, kFaceHeight - 2, lighter(kMetal, -30));
    c.vline(kSkinWidth - 2, 2, kFaceHeight - 1, lighter(kMetal, -26));
    for (auto [x, y] :
         {std::pair{0, 0}, std::pair{kSkinWidth - 1, 0}, std::pair{0, kFaceHeight - 1},
          std::pair{kSkinWidth - 1, kFaceHeight - 1}}) {
        c.put(x, y, Rgb{8, 8, 9});
    }
    drawBezel(c);

    // Wells for the small buttons: flat where a button image may land, since the
    // shared images are drawn a pixel away from where they are cut.
    drawWell(c, {4, 4, 15, 15});    // menu
    drawWell(c, {369, 8, 379, 18}); // stay on top
    drawWell(c, {384, 8, 394, 18}); // minimise
    drawWell(c, {396, 5, 409, 20}); // help
    drawWell(c, {414, 3, 426, 16}); // close

    // The tray under the lid.
    c.fill(kTray.shrunk(1), Rgb{46, 49, 55});
    // These edges lie outside kTray.shrunk(1), the part that the lid panel covers, so the tray's
    // frame stays visible however far the lid is open.
    c.hline(kTray.left, kTray.right, kTray.top, lighter(kMetal, -42));
    c.vline(kTray.left, kTray.top, kTray.bottom, lighter(kMetal, -36));
    c.hline(kTray.left + 1, kTray.right, kTray.bottom - 1, lighter(kMetal, 32));
    c.vline(kTray.right - 1, kTray.top + 1, kTray.bottom, lighter(kMetal, 22));
    c.hline(kTray.left + 1, kTray.right - 1, kTray.top + 1, Rgb{34, 36, 41});
}

void drawSliderTrack(Canvas& c, const SkinRect& track)
{
    // The groove is four rows deep, from two to five rows below the track's top. drawKnob paints
    // the same four colours into its outer columns, so a change of colour or row here has to be
    // made there as well.
    const int y = track.top + 2; // the knob is seven rows from the track top
    c.hline(track.left + 2, track.right - 2, y, Rgb{16, 17, 19});
    c.hline(track.left + 2, track.right - 2, y + 1, Rgb{34, 36, 40});
    c.hline(track.left + 2, track.right - 2, y + 2, Rgb{30, 32, 36});
    c.hline(track.left + 2, track.right - 2, y + 3, lighter(kMetal, 32));
    c.vline(track.left + 1, y, y + 3, lighter(kMetal, -30));
    c.vline(track.right - 2, y, y + 4, lighter(kMetal, 26));
}

// Silk-screened legends: light ink with a faint shadow.
void drawEngraved(Canvas& c, int x, int y, std::string_view text)
{
    labelFont().drawEmbossed(c, x, y, text, kLegend, kEngraveDark, 1, 1);
}

void drawEngravedCentred(Canvas& c, int centreX, int y, std::string_view text)
{
    // Halving in whole numbers puts an odd pixel to the right of the centre: a text 23 wide starts
    // 11 pixels left of centreX.
    drawEngraved(c, centreX - labelFont().textWidth(text) / 2, y, text);
}

void drawMeterGhosts(Canvas& c)
{
    for (int i = 0; i < kMeterBarCount; ++i) {
        const int x = meterBarLeft(i);
        for (int y = kMeterArea.top; y < kMeterArea.bottom; ++y) {
            // Segments of two rows and a gap, counted from the bottom; the lowest
            // segment is printed in ink, so a meter at rest is the scale's own base.
            const int fromBottom = kMeterArea.bottom - 1 - y;
            // Rows 0 and 1 from the bottom are printed and row 2 is the gap, then 3 and 4 are
            // printed and 5 is the gap, and so on. drawMeterBar uses the same rule, so a bar
            // aligned at the bottom covers these marks row for row.
            if (fromBottom % 3 == 2) {
                continue;
            }
            const Rgb ink = fromBottom < kMeterBarMinHeight ? kInk : mix(kGlass, kGhost, 2, 3);
            c.hline(x, x + kMeterBarWidth, y, ink);
        }
    }
    // Tick marks under the scale, every third bar, and a hairline joining them.
    const int base = kMeterArea.bottom;
    // The hairline ends with the last bar itself, not with the spacing that would follow it.
    const int right = meterBarLeft(kMeterBarCount - 1) + kMeterBarWidth;
    for (int x = kMeterArea.left; x < right; ++x) {
        c.put(x, base, kGhost);
    }
    // Runs after the hairline so that the darker ticks replace its pixels. Each tick stands under
    // the second column of its bar.
    for (int i = 0; i < kMeterBarCount; i += 3) {
        c.put(meterBarLeft(i) + 1, base, kInkSoft);
    }
}

const Glyph kStereoIcon = {"..........", "..##..##..", ".#..##..#.", "#...##...#",
                           "#...##...#", "#...##...#", ".#..##..#.", "..##..##..",
                           "..........", "..........", ".........."};

// Used in the pale colour on the face and in ink for the lamp's sprite. The shared one-row offset
// makes the two drawings fall on the same pixels relative to their rectangles.
void drawStereoIcon(Canvas& c, int x, int y, Rgb ink)
{
    drawBitmap(c, x, y + 1, kStereoIcon, ink);
}

void drawFaceDisplay(Canvas& c)
{
    // Cover frame.
    const SkinRect coverFrame{kCoverRegion.left - 1, kCoverRegion.top - 1, kCoverRegion.right + 1,
                              kCoverRegion.bottom + 1};
    c.outline(coverFrame, kGhost);
    // Divider between the ticker and the message lines.
    for (int x = kMessageRegion.left; x < kTickerRegion.right; x += 2) {
        c.put(x, kTickerRegion.bottom + 1, kGhost);
    }
    // Station name strip: a black window set into the glass, its lower and right
    // edges catching the light like the bezel's, so it does not read as a smudge
    // over the panel's frame.
    c.fill(kStationNameRegion, Rgb{0, 0, 0});
    // The right and bottom limits of a rectangle are exclusive, so these two lines lie just
    // outside the black window and do not shorten it.
    c.hline(kStationNameRegion.left, kStationNameRegion.right + 1, kStationNameRegion.bottom,
            lighter(kGlass, 24));
    c.vline(kStationNameRegion.right, kStationNameRegion.top, kStationNameRegion.bottom,
            lighter(kGlass, 24));
    // Unlit time figures: the segments of a display at rest.
    for (int x : kTimeDigitX) {
        // An 8 uses all seven segments, so one figure in the unlit colour prints every segment.
        // There are no 'o' pixels left to colour, hence the null pointer.
        drawSegmentFigure(c, x, kTimeDigitTop, 8, kUnlitSegment, nullptr);
    }
    drawStereoIcon(c, kStereoLampRegion.left, kStereoLampRegion.top, kGhost);
    drawMeterGhosts(c);
}

// Draws at fixed face coordinates, so the canvas has to be a full-size picture of the face. Frame
// 0 is the badge at rest, without the pulse.
void drawEmblem(Canvas& c, int frame)
{
    // A round badge; frames 1-8 send a pulse out from the mark.
    const double cx = 26.0;
    const double cy = 11.5;
    const double r = 8.5;
    const SkinRect box{16, 1, 36, 22};
    // Two discs, shifted slightly to the lower right and the upper left, show past the outline as
    // a light and a dark rim, as if the badge were set into the metal.
    c.fillShape(box, circle(cx + 0.5, cy + 0.6, r + 0.8), lighter(kMetal, 36), 180);
    c.fillShape(box, circle(cx - 0.3, cy - 0.3, r + 0.8), lighter(kMetal, -40), 200);
    c.fillShape(box, circle(cx, cy, r + 0.2), kOutline);
    c.fillShape(box, circle(cx, cy, r - 0.6), [&](int, int y) {
        return mix(Rgb{56, 60, 70}, Rgb{26, 28, 34}, std::clamp(y - 3, 0, 16), 16);
    });
    if (frame > 0) {
        // The ring grows and fades with each frame: frame 1 has a radius of 2.35 and an alpha of
        // 228, frame 8 a radius of 8.3 and an alpha of 74.
        const double pr = 1.5 + 0.85 * frame;
        const int alpha = 250 - 22 * frame;
        c.fillShape(
            box,
            [&](double x, double y) {
                const double dx = x - cx;
                const double dy = y - cy;
                const double d2 = dx * dx + dy * dy;
                // The first two conditions make a ring 1.4 pixels wide; the last one clips it to
                // 7.7 pixels from the centre. In frame 8 the ring spans 7.6 to 9.0, so a mere
                // sliver of it is left inside the badge.
                return d2 < (pr + 0.7) * (pr + 0.7) && d2 >= (pr - 0.7) * (pr - 0.7) &&
                       d2 < (r - 0.8) * (r - 0.8);
            },
            kAmber, alpha);
    }
    const Glyph mark = {"##...##", "##...##", ".#...#.", ".##.##.",
                        "..#.#..", "..###..", "...#..."};
    // Drawn after the pulse so that the ring passes behind the mark.
    drawBitmap(c, 23, 8, mark, frame > 0 ? Rgb{255, 214, 140} : kAmber);
    c.fillShape(box, circle(cx - 3.2, cy - 4.2, 2.2), Rgb{255, 255, 255}, 70);
}

void drawWordmark(Canvas& c, int x, int y, const BitmapFont& font)
{
    const std::string_view name = "VELKARI";
    // The dark copy to the lower right and the light copy to the upper left must come before the
    // silver letters, which then cover all but a one-pixel edge of each. The caller has to leave a
    // free pixel around the text for them.
    font.draw(c, x + 1, y + 1, name, Rgb{24, 25, 29});
    font.draw(c, x - 1, y - 1, name, lighter(kMetal, 40));
    // Silver that darkens towards the bottom.
    QImage mask(font.textWidth(name), 9, QImage::Format_RGB32);
    // The font draws in a single colour, so the letters are first set white on black in a scratch
    // picture. The loop below then colours them row by row.
    mask.fill(Qt::black);
    Canvas m(mask);
    font.draw(m, 0, 0, name, Rgb{255, 255, 255});
    for (int yy = 0; yy < 9; ++yy) {
        // The nine rows use weights 0 to 8 out of 8, so the first row has exactly the light colour
        // and the last exactly the dark one.
        const Rgb ink = mix(Rgb{236, 239, 244}, Rgb{150, 156, 168}, yy, 8);
        for (int xx = 0; xx < mask.width(); ++xx) {
            if (qRed(mask.pixel(xx, yy)) != 0) {
                c.put(x + xx, y + yy, ink);
            }
        }
    }
}

// Adds everything on the face in its normal state apart from the emblem and the three glass
// labels. renderSkin adds the emblem after taking a copy, and drawSprites draws the labels.
void drawFaceArt(Canvas& c)
{
    // Top strip: wordmark, tagline, labels.
    const BitmapFont& wordmark = wordmarkFont();
    const int markWidth = wordmark.textWidth("VELKARI");
    const SkinRect link = faceControlRect(LogoLink);
    drawWordmark(c, link.left + (link.width() - markWidth) / 2, 9, wordmark);
    const std::string_view tagline = "INTERNET RADIO * MPEG AUDIO PLAYER";
    drawEngraved(c, 150, 12, tagline);
    // A small speaker grille between the tagline and the window buttons.
    const int grilleLeft = 150 + labelFont().textWidth(tagline) + 12;
    for (int row = 0; row < 4; ++row) {
        // Each hole is two pixels square with its light lower row, and every second row is shifted
        // by two pixels. The limit of 362 keeps the holes clear of the labels over the window
        // buttons.
        for (int x = grilleLeft + (row % 2) * 2; x + 2 < 362; x += 4) {
            const int y = 7 + row * 3;
            c.put(x, y, Rgb{22, 23, 27});
            c.put(x + 1, y, Rgb{34, 36, 41});
            c.put(x, y + 1, lighter(kMetal, -6));
            c.put(x + 1, y + 1, lighter(kMetal, 30));
        }
    }
    // MENU keeps two columns from the case's bevel; TOP and MIN sit a row below the
    // top edge, set tight so both keep air to each other and to the "?" well.
    drawEngraved(c, 3, 18, "MENU");
    labelFontTight().draw(c, 374 - labelFontTight().textWidth("TOP") / 2, 2, "TOP", kLegend);
    labelFontTight().draw(c, 389 - (labelFontTight().textWidth("MIN") + 1) / 2, 2, "MIN", kLegend);

    // Small buttons, each drawn where its image is cut; minimise and stay on top show
    // the menu button's image, so the face carries that same image under them.
    drawRoundButton(c, kSmallButtonNormal.left + 5.0, kSmallButtonNormal.top + 5.0, 4.0, kKeyTop,
                    State::Normal);
    // The copy has to come after the menu button has been drawn. It takes the ground along with
    // the button, so both places hold exactly the pixels of the shared image.
    for (FaceControlId id : {MinimiseButton, StayOnTopButton}) {
        const SkinRect dest = faceControlRect(id);
        c.copy(kSmallButtonNormal, dest.left, dest.top);
    }
    // The result is dereferenced at once, so the layout needs an entry for each id looked up in
    // this way: close, help, the transport keys and the three display buttons.
    const ButtonSprites& close = *findButtonSprites(CloseButton);
    drawRoundButton(c, close.normal.left + 6.0, close.normal.top + 6.0, 5.0, Rgb{168, 52, 44},
                    State::Normal);
    drawBitmap(c, close.normal.left + 4, close.normal.top + 4, kCrossIcon, Rgb{250, 226, 220});
    const ButtonSprites& help = *findButtonSprites(HelpButton);
    drawRoundButton(c, help.normal.left + 6.5, help.normal.top + 7.0, 5.5, kKeyTop, State::Normal);
    drawBitmap(c, help.normal.left + 4, help.normal.top + 4, kQuestionIcon, kIcon);

    drawFaceDisplay(c);

    // Lower strip.
    drawScrew(c, 11.5, 102.5);
    drawScrew(c, 424.5, 102.5);
    // Presets are indexed from 0 but labelled from 1.
    for (int i = 0; i < 5; ++i) {
        drawPresetButton(c, presetSprites(i).normal, i + 1, State::Normal);
    }
    const SkinRect volume = faceControlRect(VolumeSlider);
    const SkinRect balance = faceControlRect(BalanceSlider);
    drawSliderTrack(c, volume);
    drawSliderTrack(c, balance);
    drawEngravedCentred(c, volume.left + volume.width() / 2, 97, "VOLUME");
    drawEngravedCentred(c, balance.left + balance.width() / 2, 97, "BALANCE");
    drawEngraved(c, balance.left + 2, 97, "L");
    drawEngraved(c, balance.right - 5, 97, "R");
    // The knob's centre when it stands halfway along its travel. With a knob 12 pixels wide and a
    // travel of 48, the mark lies 6 + 24 = 30 pixels right of the track's start.
    const int middle =
        balance.left + kBalanceKnob.width() / 2 + sliderTravel(balance, kBalanceKnob) / 2;
    c.vline(middle, balance.top + 7, balance.top + 9, kEngraveLight);
    drawPillButton(c, pillArt(kStationsButtonNormal), "STATIONS", State::Normal);
    drawPillButton(c, pillArt(kEqualizerButtonNormal), "EQ", State::Normal);
    drawPillButton(c, pillArt(kPlaylistButtonNormal), "PL", State::Normal);

    // The keys are drawn straight onto the brushed face, whose metal shows through their softened
    // corners.
    for (const auto& [id, icon] : transportIcons()) {
        drawTransportButton(c, findButtonSprites(id)->normal, *icon, State::Normal);
    }
}

// ---- Sprites below the face ---------------------------------------------------------

void stampFrom(Canvas& c, const QImage& from, const SkinRect& source, const SkinRect& target)
{
    // The size comes from the target, and of the source just its top left corner counts. A target
    // larger than the source would also pick up the pixels beside the source.
    c.copyFrom(
        from, {source.left, source.top, source.left + target.width(), source.top + target.height()},
        target.left, target.top);
}

void drawKnob(Canvas& c, const SkinRect& knob)
{
    // The outer columns carry the track under the knob, so two knobs at the ends of
    // neighbouring tracks keep a gap between them and read as two controls.
    for (int x : {knob.left, knob.right - 1}) {
        c.vline(x, knob.top, knob.bottom, kMetal);
        // The same groove colours as in drawSliderTrack, rows 2 to 5 from the top. The track seems
        // to run on under the knob as long as both share the same top row.
        c.put(x, knob.top + 2, Rgb{16, 17, 19});
        c.put(x, knob.top + 3, Rgb{34, 36, 40});
        c.put(x, knob.top + 4, Rgb{30, 32, 36});
        c.put(x, knob.top + 5, lighter(kMetal, 32));
    }
    // The visible knob is two columns narrower than its sprite, one on each side.
    const SkinRect r{knob.left + 1, knob.top, knob.right - 1, knob.bottom};
    c.fill(r, kOutline);
    const SkinRect body = r.shrunk(1);
    c.verticalGradient(body, Rgb{206, 210, 218}, Rgb{112, 117, 128});
    c.hline(body.left, body.right, body.top, Rgb{236, 239, 244});
    c.vline(body.left, body.top, body.bottom, Rgb{188, 192, 200});
    c.vline(body.right - 1, body.top + 1, body.bottom, Rgb{96, 100, 110});
    // A dark column with a light one to its right looks like a notch cut into the middle of the
    // knob.
    const int mid = r.left + r.width() / 2;
    c.vline(mid - 1, body.top + 1, body.bottom, Rgb{60, 63, 70});
    c.vline(mid, body.top + 1, body.bottom, Rgb{238, 240, 244});
    for (auto [x, y] : {std::pair{r.left, r.top}, std::pair{r.right - 1, r.top},
                        std::pair{r.left, r.bottom - 1}, std::pair{r.right - 1, r.bottom - 1}}) {
        c.put(x, y, Rgb{46, 48, 54});
    }
}

void drawMeterBar(Canvas& c, const SkinRect& r)
{
    // The gaps between the segments are filled with glass too, so the sprite is opaque and hides
    // whatever it is copied over.
    c.fill(r, kGlass);
    for (int y = r.top; y < r.bottom; ++y) {
        const int fromBottom = r.bottom - 1 - y;
        // Each segment takes three rows with its gap, so row 18 from the bottom is the first row
        // of the seventh segment, where the warm ink begins.
        if (fromBottom % 3 == 2) {
            continue;
        }
        // The top three segments are printed in warm ink.
        const Rgb ink = fromBottom >= 18 ? kInkWarm : kInk;
        c.hline(r.left, r.right, y, ink);
    }
}

void drawHinge(Canvas& c, const SkinRect& r)
{
    static const int kShade[] = {-34, 6, 30, 40, 30, 16, 4, -8, -18, -26, -40};
    // The shades run from dark to light and back to dark across eleven columns, like a round bar
    // lit from the left. The remainder repeats them if the sprite is wider.
    for (int x = 0; x < r.width(); ++x) {
        c.vline(r.left + x, r.top, r.bottom, lighter(kMetal, kShade[x % 11]));
    }
    c.hline(r.left, r.right, r.top + 3, lighter(kMetal, -30));
    c.hline(r.left, r.right, r.top + 4, lighter(kMetal, 20));
    c.vline(r.left, r.top, r.bottom, kOutline);
    c.vline(r.right - 1, r.top, r.bottom, kOutline);
}

void drawPlate(Canvas& c, const SkinRect& r)
{
    c.brushedMetal(r, kMetal, 31, 4, 4);
    c.outline(r, kOutline);
    c.bevel(r.shrunk(1), lighter(kMetal, 40), lighter(kMetal, -30));
    for (auto [x, y] : {std::pair{r.left, r.top}, std::pair{r.right - 1, r.top},
                        std::pair{r.left, r.bottom - 1}, std::pair{r.right - 1, r.bottom - 1}}) {
        c.put(x, y, Rgb{8, 8, 9});
    }
    // A dark field of the banner's size, set in by the same margin on the left and at the top.
    const SkinRect banner =
        rectAt(r.left + kBannerInset, r.top + kBannerInset, kBannerWidth, kBannerHeight);
    c.verticalGradient(banner, Rgb{40, 43, 49}, Rgb{24, 26, 30});
    const SkinRect rim{banner.left - 1, banner.top - 1, banner.right + 1, banner.bottom + 1};
    c.hline(rim.left, rim.right, rim.top, lighter(kMetal, -44));
    c.vline(rim.left, rim.top, rim.bottom, lighter(kMetal, -38));
    c.hline(rim.left + 1, rim.right, rim.bottom - 1, lighter(kMetal, 30));
    c.vline(rim.right - 1, rim.top + 1, rim.bottom, lighter(kMetal, 24));
    const BitmapFont& mark = wordmarkFont();
    const int mw = mark.textWidth("VELKARI");
    const int mx = banner.left + (banner.width() - mw) / 2;
    const int my = banner.top + 20;
    // The dark edge lies to the upper left of the letters, the opposite side from the legends on
    // the face, so the words look pressed into the field.
    mark.drawEmbossed(c, mx, my, "VELKARI", Rgb{58, 62, 70}, Rgb{16, 17, 20}, -1, -1);
    const std::string_view tag = "INTERNET RADIO";
    labelFont().drawEmbossed(c, banner.left + (banner.width() - labelFont().textWidth(tag)) / 2,
                             my + 14, tag, Rgb{58, 62, 70}, Rgb{16, 17, 20}, -1, -1);
}

void drawStationGlyphs(Canvas& c)
{
    // The strip is black, so the letters' cells are black too.
    c.fill({0, kLetterRowTop - 1, kSkinWidth, kLetterRowTop + kGlyphHeight + 1}, Rgb{0, 0, 0});
    c.fill({256, kFigureRowTop - 1, 350, kFigureRowTop + kGlyphHeight + 1}, Rgb{0, 0, 0});
    for (const StationGlyph& g : kStationGlyphs) {
        const BitmapGlyph* bitmap = stationFont().glyph(g.ch);
        // The letters are placed by the layout's widths, so a glyph of another width would run
        // into the next cell or leave a gap. The tool stops here instead of writing such a bitmap.
        if (!bitmap || bitmap->width() != g.width) {
            qFatal("station glyph '%c' does not fit its cell", g.ch);
        }
        stationFont().draw(c, g.x, g.top, std::string_view(&g.ch, 1), kAmber);
    }
}

void drawSweepBands(Canvas& c, const QImage& face)
{
    // The three bands brighten the same piece of the face by 54, 30 and 12 steps, from the
    // brightest part of the glint to its faint tail.
    static const int kGlint[] = {54, 30, 12};
    for (int band = 0; band < 3; ++band) {
        const SkinRect target = logoSweepBand(band);
        // The band is stamped first and then brightened in place, since the loop reads back the
        // pixels it has just been given.
        stampFrom(c, face, kLogoRegion, target);
        for (int y = 0; y < kLogoRegion.height(); ++y) {
            // The rows run downwards, so once the bezel is reached every later row lies in it or
            // below it, and the loop can end.
            if (kLogoRegion.top + y >= kGlassRect.top - 2) {
                break; // the bezel and the glass do not shine
            }
            for (int x = 0; x < kLogoRegion.width(); ++x) {
                const Rgb p = c.at(target.left + x, target.top + y);
                c.put(target.left + x, target.top + y, lighter(p, kGlint[band]));
            }
        }
    }
}

void drawLogoFrames(Canvas& c, const QImage& withoutEmblem)
{
    // Every frame starts from a new copy of the face without the emblem. Drawing on the previous
    // frame would leave its pulse rings behind.
    for (int f = 0; f < kLogoFrameCount; ++f) {
        QImage scratch = withoutEmblem.copy();
        Canvas s(scratch);
        drawEmblem(s, f);
        stampFrom(c, scratch, kLogoFrameRegion, logoFrame(f));
    }
}

QImage lidPanel()
{
    // The panel is a picture of its own, with its origin at its top left corner, and exactly fills
    // the tray inside its frame: 125 by 24 pixels for the present tray.
    const SkinRect tray = kTray.shrunk(1);
    QImage panel(tray.width(), tray.height(), QImage::Format_RGB32);
    Canvas p(panel);
    const SkinRect all{0, 0, panel.width(), panel.height()};
    p.brushedMetal(all, lighter(kMetal, 14), 47, 4, 5);
    p.hline(0, all.right, 0, lighter(kMetal, 58));
    p.vline(0, 0, all.bottom, lighter(kMetal, 50));
    p.vline(1, 1, all.bottom, lighter(kMetal, 26));
    p.hline(1, all.right, all.bottom - 1, lighter(kMetal, -26));
    // Three upright ridges at the left serve as a grip, each a dark column with a light one beside
    // it.
    for (int x : {5, 8, 11}) {
        p.vline(x, 6, 18, lighter(kMetal, -30));
        p.vline(x + 1, 6, 18, lighter(kMetal, 44));
    }
    const std::string_view text = "MP3 CONTROLS";
    const int w = labelFont().textWidth(text) + 6;
    // Centres the text and its arrow in the space to the right of the ridges. With 125 columns,
    // 110 remain after the first 15, so a text and arrow 60 wide would start at 15 + 25 = 40.
    const int x = 15 + (all.width() - 15 - w) / 2;
    labelFont().drawEmbossed(p, x, 9, text, kLegend, kEngraveDark, 1, 1);
    const Glyph arrow = {"#..", "##.", "###", "##.", "#.."};
    drawBitmap(p, x + w - 2, 10, arrow, kEngraveDark);
    drawBitmap(p, x + w - 3, 9, arrow, kLegend);
    return panel;
}

void drawLidFrames(Canvas& c, const QImage& face)
{
    const QImage panel = lidPanel();
    const SkinRect tray = kTray.shrunk(1);
    // The lid moves by the same whole number of pixels per frame. If there were eight frames, 128
    // / 8 = 16, and the last one would be shifted by 7 * 16 = 112 pixels.
    const int step = (panel.width() + 3) / (kLidLastFrame - kLidFirstFrame + 1);
    for (int f = kLidFirstFrame; f <= kLidLastFrame; ++f) {
        QImage scratch = face.copy();
        Canvas s(scratch);
        const int shift = step * (f - kLidFirstFrame);
        // The first frame has no shift and shows the lid closed. Later frames copy less of the
        // panel and place it further right, so the lid seems to slide away under the tray's right
        // edge.
        s.copyFrom(panel, {0, 0, panel.width() - shift, panel.height()}, tray.left + shift,
                   tray.top);
        if (shift > 0) {
            // The lid's edge throws a shadow on the tray floor.
            for (int y = tray.top; y < tray.bottom; ++y) {
                // Two columns of shadow, the stronger one next to the lid. At shift 0 they would
                // fall on the tray's frame and outside it, which is why the closed frame goes
                // without them.
                s.blend(tray.left + shift - 1, y, Rgb{0, 0, 0}, 120);
                s.blend(tray.left + shift - 2, y, Rgb{0, 0, 0}, 50);
            }
        }
        const SkinRect lid = faceControlRect(Lid);
        // The frame is cut with the same row offset that its name gives for drawing it, so it
        // includes the surrounding face at that position.
        stampFrom(c, scratch,
                  rectAt(lid.left, lid.top + kLidFrameDrawRowOffset, kLidBaseFrame.width(),
                         kLidBaseFrame.height()),
                  lidFrame(f));
    }
}

// Concentric rings with a colour that turns with the distance: a disc catching light.
void drawDisc(Canvas& c, double cx, double cy, double radius, const SkinRect& box)
{
    c.fillShape(box, circle(cx, cy, radius + 0.5), Rgb{10, 12, 16});
    c.fillShape(box, circle(cx, cy, radius), [&](int x, int y) {
        const double dx = x + 0.5 - cx;
        const double dy = y + 0.5 - cy;
        // The distance from the centre as a share of the radius; it drives both the falling
        // brightness and the choice of tint.
        const double d = std::sqrt(dx * dx + dy * dy) / radius; // 0..1
        // Light along the diagonal from the top left, a rainbow across it.
        const double along = (dx - dy) / radius; // -1.4..1.4
        const int base = 150 + static_cast<int>(60 * (1.0 - d));
        // Strongest on the diagonal where dx equals dy, and zero once the value of along reaches 1
        // / 1.6 = 0.625 on either side of it.
        const int sheen = static_cast<int>(50 * std::max(0.0, 1.0 - std::abs(along) * 1.6));
        // Nine rings take the three tints in turn. Halfway out, 0.5 * 9 gives 4, and 4 % 3 = 1
        // picks the second tint.
        const int band = static_cast<int>(d * 9) % 3;
        Rgb tint = band == 0 ? Rgb{20, -6, 30} : band == 1 ? Rgb{-10, 18, 24} : Rgb{26, 16, -12};
        return Rgb{base + sheen + tint.r, base + sheen + tint.g, base + sheen + tint.b};
    });
    c.fillShape(box, ring(cx, cy, radius * 0.28, radius * 0.34), Rgb{120, 126, 136}, 200);
    c.fillShape(box, circle(cx, cy, radius * 0.16), Rgb{18, 20, 26});
}

void drawDefaultCover(Canvas& c, const SkinRect& r)
{
    c.verticalGradient(r, Rgb{38, 52, 84}, Rgb{14, 18, 34});
    drawDisc(c, r.left + 23.5, r.top + 22.0, 19.5, r);
    const std::string_view text = "VELKARI";
    const int w = labelFont().textWidth(text);
    // The label letters are five rows high, so starting six rows above the bottom leaves one free
    // row below them.
    labelFont().draw(c, r.left + (r.width() - w) / 2, r.bottom - 6, text, Rgb{200, 208, 226});
}

void drawBadgeV(Canvas& c, const SkinRect& box, double cx, double top, double height,
                double thickness, Rgb colour)
{
    // Ties the spread of the V to its height. renderIconSvg repeats the factor 0.62, so both have
    // to change together.
    const double halfWidth = height * 0.62;
    c.fillShape(
        box,
        [=](double x, double y) {
            if (y < top || y >= top + height) {
                return false;
            }
            const double t = (top + height - y) / height; // 1 at the top, 0 at the point
            const double arm = t * halfWidth;
            // Taking the absolute value twice handles both arms at once. With a height of 12 the
            // arms start 7.44 pixels from the centre, and halfway down they are centred 3.72
            // pixels to either side. The thickness is measured along the row, not across the
            // slanted stroke.
            const double d = std::abs(std::abs(x - cx) - arm);
            return d < thickness * 0.5;
        },
        colour);
}

void drawZoomPicture(Canvas& c, const SkinRect& r)
{
    c.verticalGradient(r, Rgb{64, 40, 96}, Rgb{16, 14, 40});
    const double cx = r.left + 24.0;
    const double cy = r.top + 24.0;
    for (int k = 0; k < 3; ++k) {
        // Three rings spreading out from the disc, with inner radii 10, 15.5 and 21 and alphas
        // 170, 125 and 80.
        const double rr = 10.0 + 5.5 * k;
        c.fillShape(r, ring(cx, cy, rr, rr + 1.6), kAmber, 170 - 45 * k);
    }
    c.fillShape(r, circle(cx, cy, 9.5), Rgb{20, 18, 30});
    drawBadgeV(c, r, cx, cy - 6.0, 12.0, 3.2, Rgb{255, 206, 120});
}

void drawPresetSquare(Canvas& c, const SkinRect& r, bool lit)
{
    c.fill(r, kMetal);
    const double cx = r.left + 13.0;
    const double cy = r.top + 13.0;
    c.fillShape(r, circle(cx + 0.6, cy + 0.6, 10.6), lighter(kMetal, 36));
    c.fillShape(r, circle(cx - 0.4, cy - 0.4, 10.6), lighter(kMetal, -40));
    c.fillShape(r, circle(cx, cy, 10.0), kOutline);
    c.fillShape(r, circle(cx, cy, 9.2), [&](int, int y) {
        // The gradient counts rows from the top of this square, so the lit and the unlit version
        // get the same shading wherever they lie in the bitmap.
        return mix(Rgb{112, 117, 128}, Rgb{58, 62, 70}, std::clamp(y - r.top - 4, 0, 18), 18);
    });
    // The glow is painted before the lamp's dark rim and the lamp, so it shows as a halo around
    // them and does not tint them.
    if (lit) {
        c.fillShape(r, circle(cx, cy, 6.5), kAmber, 90);
    }
    c.fillShape(r, circle(cx, cy, 4.2), kOutline);
    c.fillShape(r, circle(cx, cy, 3.5), lit ? kLed : kLedOff);
    c.fillShape(r, circle(cx - 1.2, cy - 1.2, 1.3), Rgb{255, 255, 255}, lit ? 200 : 60);
}

// Draws everything that depends on earlier stages: base is the metal without buttons, face the
// finished front and noEmblem the front before the badge. The three are read and not changed,
// while c goes on painting the final bitmap.
void drawSprites(Canvas& c, const QImage& base, const QImage& face, const QImage& noEmblem)
{
    // Presets.
    for (int i = 0; i < 5; ++i) {
        const ButtonSprites s = presetSprites(i);
        // The ground comes from base, not from c, where the normal key has already been drawn.
        // Otherwise the normal key's corners would show through the softened corners of the new
        // one.
        stampFrom(c, base, s.normal, s.hover);
        drawPresetButton(c, s.hover, i + 1, State::Hover);
        stampFrom(c, base, s.normal, s.pressed);
        drawPresetButton(c, s.pressed, i + 1, State::Pressed);
    }
    // Transport.
    for (const auto& [id, icon] : transportIcons()) {
        const ButtonSprites& s = *findButtonSprites(id);
        stampFrom(c, base, s.normal, s.hover);
        drawTransportButton(c, s.hover, *icon, State::Hover);
        stampFrom(c, base, s.normal, s.pressed);
        drawTransportButton(c, s.pressed, *icon, State::Pressed);
    }
    // Small round buttons: lit while hovered or pressed, lit and sunk when latched.
    // State images take their ground from the normal image, which is what surrounds
    // them on the face at run time.
    for (auto [rect, state] : {std::pair{kSmallButtonActive, State::Hover},
                               std::pair{kStayOnTopLatched, State::Latched}}) {
        stampFrom(c, base, kSmallButtonNormal, rect);
        // The centre has the same offsets as in drawFaceArt, so the button does not jump when its
        // image changes.
        drawRoundButton(c, rect.left + 5.0, rect.top + 5.0, 4.0, kKeyTop, state);
        c.fillShape(rect, circle(rect.left + 5.0, rect.top + 5.0, 1.6), kAmber,
                    state == State::Latched ? 255 : 200);
    }
    // Close and help.
    const ButtonSprites& close = *findButtonSprites(CloseButton);
    for (auto [rect, state] :
         {std::pair{close.hover, State::Hover}, std::pair{close.pressed, State::Pressed}}) {
        stampFrom(c, base, close.normal, rect);
        drawRoundButton(c, rect.left + 6.0, rect.top + 6.0, 5.0,
                        state == State::Hover ? Rgb{206, 70, 56} : Rgb{140, 40, 34}, state);
        // Moves the cross by a pixel to match the sunken button.
        const int d = state == State::Pressed ? 1 : 0;
        drawBitmap(c, rect.left + 4 + d, rect.top + 4 + d, kCrossIcon, Rgb{255, 240, 232});
    }
    const ButtonSprites& help = *findButtonSprites(HelpButton);
    stampFrom(c, base, help.normal, help.hover);
    drawRoundButton(c, help.hover.left + 6.5, help.hover.top + 7.0, 5.5, kKeyTop, State::Hover);
    drawBitmap(c, help.hover.left + 4, help.hover.top + 4, kQuestionIcon, kAmber);

    // Labels on the glass.
    struct Label
    {
        std::string_view text;
        SkinRect normal, hover, pressed;
    };
    // The normal labels are drawn here too, after the copies were taken, so neither the sweep
    // bands nor the lid frames contain them.
    for (const Label& l :
         {Label{"MYSTATION", kMyStationLabelNormal, kMyStationLabelHover, kMyStationLabelPressed},
          Label{"ARTIST", kArtistLabelNormal, kArtistLabelHover, kArtistLabelPressed},
          Label{"RATE", kRateLabelNormal, kRateLabelHover, kRateLabelPressed}}) {
        drawGlassLabel(c, l.normal, l.text, State::Normal);
        drawGlassLabel(c, l.hover, l.text, State::Hover);
        drawGlassLabel(c, l.pressed, l.text, State::Pressed);
    }
    // Display buttons.
    for (auto [id, text] : {std::pair{StationsButton, std::string_view("STATIONS")},
                            std::pair{EqualizerButton, std::string_view("EQ")},
                            std::pair{PlaylistButton, std::string_view("PL")}}) {
        const ButtonSprites& s = *findButtonSprites(id);
        stampFrom(c, base, s.normal, s.hover);
        // The pill covers nine rows and leaves a column free on each side; the stamped ground
        // supplies the rest of the image.
        drawPillButton(c, pillArt(s.hover), text, State::Hover);
    }

    drawKnob(c, kVolumeKnob);
    drawKnob(c, kBalanceKnob);

    for (int d = 0; d < 10; ++d) {
        const SkinRect cell = timeDigit(d);
        // Each digit carries its glass and its unlit segments, so it fully replaces the pale 8
        // printed on the face.
        c.fill(cell, kGlass);
        drawSegmentFigure(c, cell.left, cell.top, d, kInk, &kUnlitSegment);
    }
    c.fill(kStereoLampSprite, kGlass);
    drawStereoIcon(c, kStereoLampSprite.left, kStereoLampSprite.top, kInk);
    drawMeterBar(c, kMeterBarSprite);

    drawHinge(c, kHingeSprite);
    drawPlate(c, kPlateSprite);
    drawStationGlyphs(c);
    drawLcdGlyphs(c);
    // The sweep bands and the lid frames are cut from the finished face. The logo frames use the
    // copy without the emblem, because each of them adds a badge of its own.
    drawSweepBands(c, face);
    drawLogoFrames(c, noEmblem);
    drawDefaultCover(c, kDefaultCover);
    drawZoomPicture(c, kZoomPicture);
    drawLidFrames(c, face);
    drawPresetSquare(c, kStationsPresetSquare, false);
    drawPresetSquare(c, kStationsPresetSquareLit, true);
}

} // namespace

// Runs the stages in their one workable order: bare face, art, emblem, sprites. Each copy has to
// be taken at exactly the point where it stands.
QImage renderSkin()
{
    QImage image(kSkinWidth, kSkinHeight, QImage::Format_RGB32);
    image.fill(toQRgb(kSpriteGround));
    Canvas c(image);
    drawFaceBase(c);
    // copy() duplicates the pixels, so later painting through c leaves this stage untouched.
    const QImage base = image.copy();
    drawFaceArt(c);
    // Must be taken before drawEmblem, or the animation frames would show a second badge under
    // their own.
    const QImage noEmblem = image.copy();
    drawEmblem(c, 0);
    const QImage face = image.copy();
    drawSprites(c, base, face, noEmblem);
    return image;
}

QImage renderIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    // A new image holds undefined pixels, and blending adds to the alpha that is already there, so
    // the picture has to start out fully transparent.
    image.fill(Qt::transparent);
    Canvas c(image);
    const SkinRect all{0, 0, size, size};
    const double cx = size / 2.0;
    const double cy = size / 2.0;
    // Leaves 3 percent of the size free on each side of the badge, about 1.4 pixels at size 48.
    const double r = size * 0.47;
    c.fillShape(all, circle(cx, cy, r), kOutline);
    // The outline grows with the size but is at least one pixel wide: size 16 would give 0.8 and
    // gets 1.0, while size 256 gets 12.8.
    c.fillShape(all, circle(cx, cy, r - std::max(1.0, size / 20.0)), [&](int, int y) {
        return mix(Rgb{150, 156, 168}, Rgb{70, 74, 84}, y, std::max(1, size - 1));
    });
    c.fillShape(all, circle(cx, cy, r * 0.74), kOutline);
    c.fillShape(all, circle(cx, cy, r * 0.74 - std::max(0.8, size / 28.0)), [&](int, int y) {
        return mix(Rgb{58, 62, 72}, Rgb{22, 24, 30}, y, std::max(1, size - 1));
    });
    const double vh = size * 0.40;
    // The V starts slightly more than half its height above the centre, so it sits a little high.
    // Its strokes are at least 1.6 pixels thick, which keeps them visible in the smallest icons.
    drawBadgeV(c, all, cx, cy - vh * 0.52, vh, std::max(1.6, size * 0.12), kAmber);
    // Below 24 pixels the highlight's radius would be under two pixels, so it is left out.
    if (size >= 24) {
        c.fillShape(all, circle(cx - r * 0.38, cy - r * 0.45, r * 0.18), Rgb{255, 255, 255}, 90);
    }
    return image;
}

// renderIcon's shapes at their large-size proportions, on a 100-unit square.
QByteArray renderIconSvg()
{
    const auto hex = [](Rgb c) { return QString::asprintf("#%02x%02x%02x", c.r, c.g, c.b); };
    // QString::number writes a decimal point whatever the user's locale is, which the SVG needs.
    const auto num = [](double v) { return QString::number(v, 'f', 2); };
    const double size = 100.0;
    const double cx = size / 2.0;
    const double cy = size / 2.0;
    // These proportions repeat the ones in renderIcon and drawBadgeV and must be changed along
    // with them. At size 100 none of the minimum widths used there takes effect, so they are left
    // out here.
    const double r = size * 0.47;
    const double inner = r * 0.74;
    const double vh = size * 0.40;
    const double top = cy - vh * 0.52;
    const double bottom = top + vh;
    const double halfWidth = vh * 0.62;
    const double half = size * 0.12 / 2.0;
    QString svg;
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
           "viewBox=\"0 0 100 100\">\n<defs>\n";
    const auto gradient = [&](const char* id, Rgb from, Rgb to) {
        // The gradient runs over the whole 100-unit square and not over each circle's own box.
        // That matches renderIcon, which mixes its colours by the row of the whole picture.
        svg += QStringLiteral("<linearGradient id=\"%1\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" "
                              "y1=\"0\" x2=\"0\" y2=\"100\"><stop offset=\"0\" stop-color=\"%2\"/>"
                              "<stop offset=\"1\" stop-color=\"%3\"/></linearGradient>\n")
                   .arg(QLatin1String(id), hex(from), hex(to));
    };
    gradient("rim", Rgb{150, 156, 168}, Rgb{70, 74, 84});
    gradient("well", Rgb{58, 62, 72}, Rgb{22, 24, 30});
    svg += "</defs>\n";
    const auto disc = [&](double radius, const QString& fill, const QString& extra = {}) {
        svg += QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\"%5/>\n")
                   .arg(num(cx), num(cy), num(radius), fill, extra);
    };
    disc(r, hex(kOutline));
    disc(r - size / 20.0, QStringLiteral("url(#rim)"));
    disc(inner, hex(kOutline));
    disc(inner - size / 28.0, QStringLiteral("url(#well)"));
    // The badge's V: two strokes of constant horizontal width meeting at the point.
    for (const double side : {-1.0, 1.0}) {
        // For the left stroke this is 50 - 24.8 = 25.2, so its upper edge runs from 19.2 to 31.2
        // and its lower edge from 44 to 56. Both strokes share that lower edge and so form the
        // point.
        const double outer = cx + side * halfWidth;
        svg += QStringLiteral("<polygon points=\"%1,%2 %3,%2 %4,%5 %6,%5\" fill=\"%7\"/>\n")
                   .arg(num(outer - half), num(top), num(outer + half), num(cx + half), num(bottom),
                        num(cx - half), hex(kAmber));
    }
    // The same highlight as in renderIcon, with its alpha of 90 out of 255 written as an opacity
    // of 0.35.
    svg += QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"#ffffff\" "
                          "fill-opacity=\"%4\"/>\n")
               .arg(num(cx - r * 0.38), num(cy - r * 0.45), num(r * 0.18), num(90.0 / 255.0));
    svg += "</svg>\n";
    return svg.toUtf8();
}

namespace {

// 'X' outline, 'o' fill, anything else transparent.
QImage pixelCursor(const std::vector<std::string_view>& rows, Rgb line, Rgb fill)
{
    // The rows may be shorter than the image, and the rest stays transparent. No row may be longer
    // than kCursorSize, and there may be no more rows than that, since each pixel is set without a
    // range check.
    QImage image(kCursorSize, kCursorSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            const char p = rows[y][x];
            if (p == 'X' || p == 'o') {
                image.setPixel(static_cast<int>(x), static_cast<int>(y),
                               toQRgb(p == 'X' ? line : fill));
            }
        }
    }
    return image;
}

} // namespace

QImage renderArrowCursor()
{
    return pixelCursor({"X", "XX", "XoX", "XooX", "XoooX", "XooooX", "XoooooX", "XooooooX",
                        "XoooooooX", "XooooooooX", "XoooooXXXXX", "XooXooX", "XoX.XooX", "XX..XooX",
                        "X....XooX", ".....XooX", "......XooX", "......XooX", ".......XX"},
                       Rgb{0, 0, 0}, Rgb{255, 255, 255});
}

QImage renderHandCursor()
{
    // The tip of the index finger is the hot spot.
    static_assert(kHandCursorHotSpot.x == 5 && kHandCursorHotSpot.y == 0);
    // Five blanks precede the first outline pixel, which therefore lies at x 5 and y 0, the point
    // asserted above.
    return pixelCursor(
        {".....XX",           "....XooX",         "....XooX",          "....XooX",
         "....XooX",          "....XooXXX",       "....XooXooXXX",     "....XooXooXooXX",
         ".XX.XooXooXooXoX",  "XooXXooooooooXoX", "XoooXoooooooooooX", ".XooXoooooooooooX",
         "..XoooooooooooooX", "..XooooooooooooX", "...XoooooooooooX",  "...XooooooooooX",
         "....XoooooooooX",   "....XooooooooX",   ".....XooooooX",     ".....XXXXXXXX"},
        Rgb{0, 0, 0}, Rgb{255, 255, 255});
}

QImage renderAboutPicture()
{
    QImage image(kAboutPictureWidth, kAboutPictureHeight, QImage::Format_RGB32);
    Canvas c(image);
    const SkinRect all{0, 0, image.width(), image.height()};
    // Covers the whole picture, which is why the new image needs no fill beforehand.
    c.brushedMetal(all, kMetal, 53, 5, 8);
    c.outline(all, kOutline);
    c.bevel(all.shrunk(1), lighter(kMetal, 40), lighter(kMetal, -30));

    // The badge, large; blended here rather than by QPainter so that the result does
    // not depend on the painter's rounding.
    const QImage badge = renderIcon(72);
    for (int y = 0; y < badge.height(); ++y) {
        for (int x = 0; x < badge.width(); ++x) {
            const QRgb p = badge.pixel(x, y);
            // Passing on the icon's own alpha keeps its edge smooth against the brushed metal and
            // leaves the metal unchanged where the icon is transparent.
            c.blend(14 + x, 12 + y, fromQRgb(p), qAlpha(p));
        }
    }
    Canvas& after = c;

    // The wordmark at three times its size, pixel for pixel.
    const BitmapFont& mark = wordmarkFont();
    const int w = mark.textWidth("VELKARI");
    // One spare pixel on every side makes room for the light and dark copies that drawWordmark
    // puts around the nine-row letters.
    QImage letters(w + 2, 11, QImage::Format_RGB32);
    // Plain metal serves as the "nothing here" colour: the loop below skips pixels that still have
    // it, so the brushed surface shows between the letters.
    letters.fill(toQRgb(kMetal));
    Canvas l(letters);
    drawWordmark(l, 1, 1, mark);
    // The fast transformation repeats pixels and mixes no new colours, so the comparison with
    // kMetal still works on the enlarged picture.
    const QImage big = letters.scaled(letters.width() * 3, letters.height() * 3,
                                      Qt::IgnoreAspectRatio, Qt::FastTransformation);
    for (int y = 0; y < big.height(); ++y) {
        for (int x = 0; x < big.width(); ++x) {
            if (big.pixel(x, y) != toQRgb(kMetal)) {
                after.put(100 + x, 16 + y, fromQRgb(big.pixel(x, y)));
            }
        }
    }
    const std::string_view tag = "INTERNET RADIO PLAYER";
    const BitmapFont& font = labelFont();
    QImage line(font.textWidth(tag) + 1, 6, QImage::Format_RGB32);
    line.fill(Qt::black);
    Canvas ln(line);
    font.draw(ln, 0, 0, tag, Rgb{255, 255, 255});
    const QImage line2 = line.scaled(line.width() * 2, line.height() * 2, Qt::IgnoreAspectRatio,
                                     Qt::FastTransformation);
    for (int y = 0; y < line2.height(); ++y) {
        for (int x = 0; x < line2.width(); ++x) {
            // White letters on black, so the red channel alone tells ink from background.
            if (qRed(line2.pixel(x, y)) != 0) {
                // The shadow lands one pixel right and down, on a spot that the loops reach later.
                // If that spot belongs to a letter too, its own ink then replaces the shadow, so a
                // single pass is enough.
                after.put(102 + x + 1, 62 + y + 1, kEngraveDark);
                after.put(102 + x, 62 + y, kLegend);
            }
        }
    }
    return image;
}

} // namespace velkari::skingen
