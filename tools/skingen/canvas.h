#pragma once
// Pixel-level drawing for the skin artwork. Everything here is integer or exactly
// rounded arithmetic (no libm transcendentals, no time, no fonts), so the same source
// gives the same pixels on every machine.

#include "state/skinlayout.h"

#include <QImage>
#include <cstdint>
#include <functional>

namespace velkari::skingen {

using skin::SkinRect;

struct Rgb
{
    int r = 0;
    int g = 0;
    int b = 0;
    friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

Rgb lighter(Rgb c, int delta); // adds delta to every channel, clamped
Rgb mix(Rgb a, Rgb b, int weightOfB, int outOf);
QRgb toQRgb(Rgb c, int alpha = 255);
Rgb fromQRgb(QRgb c);

// A repeatable pseudo-random value in [0, 2^32) for a coordinate and a seed.
uint32_t hash3(uint32_t x, uint32_t y, uint32_t seed);
// Value in [-amplitude, amplitude].
int jitter(int x, int y, uint32_t seed, int amplitude);

class Canvas
{
public:
    explicit Canvas(QImage& image) : m_image(image) {}

    QImage& image() { return m_image; }
    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }

    Rgb at(int x, int y) const;
    void put(int x, int y, Rgb c);
    // Alpha in 0..255 over what is there; for transparent images the alpha adds up.
    void blend(int x, int y, Rgb c, int alpha);
    void fill(const SkinRect& r, Rgb c);
    void fillArgb(const SkinRect& r, QRgb c); // exact, including alpha

    // Light from the top left: light on the top and left edges, dark on the others.
    void bevel(const SkinRect& r, Rgb light, Rgb dark);
    void outline(const SkinRect& r, Rgb c);
    void hline(int x0, int x1, int y, Rgb c); // x1 exclusive
    void vline(int x, int y0, int y1, Rgb c); // y1 exclusive

    // Horizontal brushed metal: every row a slightly different grey, long faint
    // streaks, a fine grain, and light falling off from top to bottom.
    void brushedMetal(const SkinRect& r, Rgb base, uint32_t seed, int rowAmplitude = 5,
                      int topLight = 6);
    // Vertical gradient from top colour to bottom colour.
    void verticalGradient(const SkinRect& r, Rgb top, Rgb bottom);

    // Coverage-based shapes, 4 x 4 samples a pixel. The colour function may vary over
    // the shape (gradients); it receives pixel coordinates.
    using Inside = std::function<bool(double x, double y)>;
    using Paint = std::function<Rgb(int x, int y)>;
    void fillShape(const SkinRect& bounds, const Inside& inside, const Paint& paint,
                   int opacity = 255);
    void fillShape(const SkinRect& bounds, const Inside& inside, Rgb colour, int opacity = 255);

    // Copies a rectangle of this canvas to another place (may be the same canvas).
    void copy(const SkinRect& from, int toX, int toY);
    void copyFrom(const QImage& source, const SkinRect& from, int toX, int toY);

private:
    QImage& m_image;
};

// Shape predicates in pixel coordinates: a pixel (x, y) covers [x, x + 1) x [y, y + 1).
Canvas::Inside circle(double cx, double cy, double radius);
Canvas::Inside ring(double cx, double cy, double inner, double outer);
Canvas::Inside roundedRect(double left, double top, double right, double bottom, double radius);

} // namespace velkari::skingen
