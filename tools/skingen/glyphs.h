#pragma once
// Hand-drawn bitmap glyphs. '#' is ink, anything else is background. Drawing pixel
// glyphs instead of rendering a font keeps the skin identical across font versions.

#include "canvas.h"

#include <string>
#include <string_view>
#include <vector>

namespace velkari::skingen {

struct BitmapGlyph
{
    char ch = 0;
    std::vector<std::string_view> rows;
    int width() const { return rows.empty() ? 0 : static_cast<int>(rows.front().size()); }
    int height() const { return static_cast<int>(rows.size()); }
    bool ink(int x, int y) const
    {
        return rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#';
    }
};

class BitmapFont
{
public:
    BitmapFont(std::vector<BitmapGlyph> glyphs, int spacing, int spaceWidth);

    const BitmapGlyph* glyph(char c) const;
    int textWidth(std::string_view text) const;
    // Draws ink pixels only; returns the x after the text.
    int draw(Canvas& canvas, int x, int y, std::string_view text, Rgb ink) const;
    // Ink with a one-pixel offset companion: an engraved or raised look.
    void drawEmbossed(Canvas& canvas, int x, int y, std::string_view text, Rgb ink, Rgb edge,
                      int edgeDx, int edgeDy) const;

private:
    std::vector<BitmapGlyph> m_glyphs;
    int m_spacing;
    int m_spaceWidth;
};

// The station-name letters and figures: each glyph exactly as wide as its cell in the
// skin, spacing column included.
const BitmapFont& stationFont();
// A condensed 3 x 5 face for engraved labels.
const BitmapFont& labelFont();
// The same with a narrow I, for words that must fit a small outline.
const BitmapFont& labelFontTight();
// The 9-row wordmark letters.
const BitmapFont& wordmarkFont();
// Seven-segment figures, 6 x 7: '#' a lit segment, 'o' an unlit one, '.' background.
std::vector<std::string> segmentDigit(int digit);

} // namespace velkari::skingen
