/*
 * Draws into a QImage that the Canvas refers to but does not own. Lines, textures and shapes end
 * in put or blend, which skip coordinates outside the image, while rectangle fills and copies use
 * QPainter in Source mode and so replace alpha as well as colour. fillShape samples a predicate
 * such as circle or roundedRect and passes the coverage to blend as alpha. Texture noise comes
 * from hash3 through jitter and depends only on coordinates and seed, so drawing order does not
 * change it.
 */
#include "canvas.h"

#include <QPainter>
#include <algorithm>

namespace velkari::skingen {
namespace {

int clampChannel(int v)
{
    return std::clamp(v, 0, 255);
}

// Smooth one-dimensional value noise: hashed lattice values every `period` pixels,
// joined by straight lines. Integer only.
int valueNoise(int x, int row, uint32_t seed, int period, int amplitude)
{
    // Expects x of zero or more, since division truncates towards zero. With period 7, x = 10 lies
    // in cell 1 at offset 3, so the two lattice values weigh 4 and 3.
    const int cell = x / period;
    const int t = x % period;
    // Lattice values are held in sixteenths of a level to keep precision while joining them; the
    // final division by period * 16 removes the scale.
    const int a = jitter(cell, row, seed, amplitude * 16);
    const int b = jitter(cell + 1, row, seed, amplitude * 16);
    return (a * (period - t) + b * t) / (period * 16);
}

} // namespace

Rgb lighter(Rgb c, int delta)
{
    return {clampChannel(c.r + delta), clampChannel(c.g + delta), clampChannel(c.b + delta)};
}

Rgb mix(Rgb a, Rgb b, int weightOfB, int outOf)
{
    // Adding half of outOf rounds to nearest for non-negative channels: 11 and 20 mixed 1 of 2
    // give (11 + 20 + 1) / 2 = 16. outOf must be positive and weightOfB between 0 and outOf.
    const int wa = outOf - weightOfB;
    return {(a.r * wa + b.r * weightOfB + outOf / 2) / outOf,
            (a.g * wa + b.g * weightOfB + outOf / 2) / outOf,
            (a.b * wa + b.b * weightOfB + outOf / 2) / outOf};
}

QRgb toQRgb(Rgb c, int alpha)
{
    return qRgba(clampChannel(c.r), clampChannel(c.g), clampChannel(c.b), alpha);
}

Rgb fromQRgb(QRgb c)
{
    return {qRed(c), qGreen(c), qBlue(c)};
}

uint32_t hash3(uint32_t x, uint32_t y, uint32_t seed)
{
    // Unsigned arithmetic wraps modulo 2^32, so overflow here is well defined and part of the
    // mixing.
    uint32_t h = seed * 0x9E3779B1u;
    h ^= x * 0x85EBCA77u;
    h = (h << 13) | (h >> 19);
    h ^= y * 0xC2B2AE3Du;
    h *= 0x27D4EB2Fu;
    h ^= h >> 15;
    h *= 0x165667B1u;
    h ^= h >> 13;
    return h;
}

int jitter(int x, int y, uint32_t seed, int amplitude)
{
    if (amplitude <= 0) {
        return 0;
    }
    const uint32_t h = hash3(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed);
    // With amplitude 5 the remainder is 0 to 10, and subtracting 5 gives -5 to 5.
    return static_cast<int>(h % static_cast<uint32_t>(2 * amplitude + 1)) - amplitude;
}

Rgb Canvas::at(int x, int y) const
{
    // Unlike put, this has no bounds check; the caller must stay inside the image.
    return fromQRgb(m_image.pixel(x, y));
}

void Canvas::put(int x, int y, Rgb c)
{
    if (x < 0 || y < 0 || x >= width() || y >= height()) {
        return;
    }
    m_image.setPixel(x, y, toQRgb(c));
}

void Canvas::blend(int x, int y, Rgb c, int alpha)
{
    if (x < 0 || y < 0 || x >= width() || y >= height() || alpha <= 0) {
        return;
    }
    alpha = std::min(alpha, 255);
    const QRgb old = m_image.pixel(x, y);
    if (m_image.hasAlphaChannel()) {
        // Straight (non-premultiplied) "over".
        const int ab = qAlpha(old);
        // Alpha 128 over alpha 128 gives 128 + 63 = 191.
        const int outA = alpha + ab * (255 - alpha) / 255;
        if (outA == 0) {
            return;
        }
        // Weights the old colour by its own remaining alpha, then divides by the total, so hidden
        // colour in a transparent pixel does not bleed in.
        auto ch = [&](int src, int dst) {
            return (src * alpha + dst * ab * (255 - alpha) / 255) / outA;
        };
        m_image.setPixel(
            x, y, qRgba(ch(c.r, qRed(old)), ch(c.g, qGreen(old)), ch(c.b, qBlue(old)), outA));
        return;
    }
    // Without an alpha channel this is a plain mix; alpha 255 yields exactly c.
    put(x, y, mix(fromQRgb(old), c, alpha, 255));
}

void Canvas::fill(const SkinRect& r, Rgb c)
{
    QPainter p(&m_image);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(r.toQRect(), QColor::fromRgb(toQRgb(c)));
}

void Canvas::fillArgb(const SkinRect& r, QRgb c)
{
    QPainter p(&m_image);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // fromRgba keeps the alpha of c, so a transparent colour clears the rectangle.
    p.fillRect(r.toQRect(), QColor::fromRgba(c));
}

void Canvas::hline(int x0, int x1, int y, Rgb c)
{
    for (int x = x0; x < x1; ++x) {
        put(x, y, c);
    }
}

void Canvas::vline(int x, int y0, int y1, Rgb c)
{
    for (int y = y0; y < y1; ++y) {
        put(x, y, c);
    }
}

void Canvas::bevel(const SkinRect& r, Rgb light, Rgb dark)
{
    // The four lines stop short of the top right and bottom left corners, which are left for the
    // middle tone.
    hline(r.left, r.right - 1, r.top, light);
    vline(r.left, r.top, r.bottom - 1, light);
    hline(r.left + 1, r.right, r.bottom - 1, dark);
    vline(r.right - 1, r.top + 1, r.bottom, dark);
    // The two corners where light meets shade take the middle tone.
    put(r.right - 1, r.top, mix(light, dark, 1, 2));
    put(r.left, r.bottom - 1, mix(light, dark, 1, 2));
}

void Canvas::outline(const SkinRect& r, Rgb c)
{
    hline(r.left, r.right, r.top, c);
    hline(r.left, r.right, r.bottom - 1, c);
    vline(r.left, r.top, r.bottom, c);
    vline(r.right - 1, r.top, r.bottom, c);
}

void Canvas::brushedMetal(const SkinRect& r, Rgb base, uint32_t seed, int rowAmplitude,
                          int topLight)
{
    for (int y = r.top; y < r.bottom; ++y) {
        // One value for the whole row, as x is fixed at 0.
        const int row = jitter(0, y, seed, rowAmplitude);
        // Runs from +topLight to -topLight: with 6 and a height of 13, rows 0, 6 and 12 get 6, 0
        // and -6. A single row gets 0, avoiding a division by zero.
        const int fall =
            r.height() > 1 ? topLight - (2 * topLight * (y - r.top)) / (r.height() - 1) : 0;
        for (int x = r.left; x < r.right; ++x) {
            // Separate seeds keep the long streaks, short streaks and grain from following the
            // same pattern.
            const int streak = valueNoise(x, y, seed + 1, 23, 3) + valueNoise(x, y, seed + 2, 7, 1);
            const int grain = jitter(x, y, seed + 3, 1);
            put(x, y, lighter(base, row + fall + streak + grain));
        }
    }
}

void Canvas::verticalGradient(const SkinRect& r, Rgb top, Rgb bottom)
{
    // The last row gets the full weight and thus the exact bottom colour; a single row takes the
    // top colour.
    const int span = std::max(1, r.height() - 1);
    for (int y = r.top; y < r.bottom; ++y) {
        const Rgb c = mix(top, bottom, y - r.top, span);
        hline(r.left, r.right, y, c);
    }
}

void Canvas::fillShape(const SkinRect& bounds, const Inside& inside, const Paint& paint,
                       int opacity)
{
    for (int y = bounds.top; y < bounds.bottom; ++y) {
        for (int x = bounds.left; x < bounds.right; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    // Samples sit at 0.125, 0.375, 0.625 and 0.875 within the pixel, on both axes.
                    if (inside(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0)) {
                        ++hits;
                    }
                }
            }
            if (hits > 0) {
                // Rounds coverage to nearest: at opacity 255, 8 hits give 128 and 16 hits give
                // 255.
                blend(x, y, paint(x, y), (hits * opacity + 8) / 16);
            }
        }
    }
}

void Canvas::fillShape(const SkinRect& bounds, const Inside& inside, Rgb colour, int opacity)
{
    fillShape(
        bounds, inside, [colour](int, int) { return colour; }, opacity);
}

void Canvas::copy(const SkinRect& from, int toX, int toY)
{
    // Taking a separate piece first lets source and target overlap. The piece starts at 0, 0,
    // hence the shifted rectangle.
    const QImage piece = m_image.copy(from.toQRect());
    copyFrom(piece, {0, 0, from.width(), from.height()}, toX, toY);
}

void Canvas::copyFrom(const QImage& source, const SkinRect& from, int toX, int toY)
{
    QPainter p(&m_image);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(toX, toY), source, from.toQRect());
}

Canvas::Inside circle(double cx, double cy, double radius)
{
    return [=](double x, double y) {
        const double dx = x - cx;
        const double dy = y - cy;
        return dx * dx + dy * dy < radius * radius;
    };
}

Canvas::Inside ring(double cx, double cy, double inner, double outer)
{
    return [=](double x, double y) {
        const double dx = x - cx;
        const double dy = y - cy;
        const double d2 = dx * dx + dy * dy;
        // The inner edge belongs to the ring and the outer does not, so a circle of the inner
        // radius fits inside without sharing samples.
        return d2 < outer * outer && d2 >= inner * inner;
    };
}

Canvas::Inside roundedRect(double left, double top, double right, double bottom, double radius)
{
    return [=](double x, double y) {
        if (x < left || x >= right || y < top || y >= bottom) {
            return false;
        }
        // Finds the nearest point of the rectangle inset by the radius; the sample is inside if
        // closer to it than the radius. The radius must be above zero and at most half the shorter
        // side, or the clamp bounds would cross.
        const double cx = std::clamp(x, left + radius, right - radius);
        const double cy = std::clamp(y, top + radius, bottom - radius);
        const double dx = x - cx;
        const double dy = y - cy;
        return dx * dx + dy * dy < radius * radius;
    };
}

} // namespace velkari::skingen
