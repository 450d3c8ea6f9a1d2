// Compile-time checks of the skin layout table. A wrong number in the table shows up
// here as a build failure instead of as a smudge on the face.
#include "state/skinlayout.h"

namespace velkari::skin {
namespace {

// Checks the skin layout's tables and derived rectangles while compiling, so none of it has to run
// in the program. Each predicate returns false at its first offending entry, and the static_assert
// after it turns that into a build error. The area checks build on each other: the listed sprite
// areas must be disjoint and below the face, then button images, station glyphs and time digits
// must lie on the face or inside one of those areas. The literal checks at the end pin the
// formulas themselves.
template <typename T, std::size_t N, typename Key>
constexpr bool isSorted(const T (&table)[N], Key key)
{
    for (std::size_t i = 1; i < N; ++i) {
        // Strict less-than also rejects equal neighbours, so a duplicated id or character fails
        // too.
        if (!(key(table[i - 1]) < key(table[i]))) {
            return false;
        }
    }
    return true;
}

static_assert(isSorted(kFaceControls, [](const FaceControl& c) { return int(c.id); }));
static_assert(isSorted(kButtonSprites, [](const ButtonSprites& b) { return int(b.id); }));
static_assert(isSorted(kStationGlyphs, [](const StationGlyph& g) { return g.ch; }));

// The dialog manager's rounding: halves go away from zero.
static_assert(dialogUnitsToPixelsX(3) == 5 && dialogUnitsToPixelsX(7) == 11);
// -3 units give -18, then -20 / 4 = -5; 288 units give 1730 / 4, truncated to 432.
static_assert(dialogUnitsToPixelsX(-3) == -5 && dialogUnitsToPixelsX(288) == kSkinWidth);
static_assert(dialogUnitsToPixelsY(4) == 7 && dialogUnitsToPixelsY(2) == 3);
static_assert(dialogUnitsToPixelsY(-4) == -7 && dialogUnitsToPixelsY(3) == 5);

constexpr bool controlsOnFace()
{
    for (const FaceControl& c : kFaceControls) {
        // The skin picture is 143 units high, which becomes 232 pixels, so it cannot fit the
        // 116-row face and is exempt.
        if (c.id != SkinPicture && !kFaceRect.containsRect(c.rect())) {
            return false;
        }
    }
    return true;
}
static_assert(controlsOnFace());

// Every sprite a button draws exists, and a button's images all have one size.
constexpr bool buttonSpritesConsistent()
{
    for (const ButtonSprites& b : kButtonSprites) {
        const SkinRect* states[] = {&b.pressed, &b.hover, &b.latched};
        // The normal image may lie on the face or below it, but it must not be empty: its size is
        // the reference for the other states.
        if (b.normal.isEmpty() || !kSkinRect.containsRect(b.normal) || faceControlIndex(b.id) < 0) {
            return false;
        }
        for (const SkinRect* s : states) {
            // An empty state is allowed; most buttons have no latched image and show the pressed
            // one instead.
            if (s->isEmpty()) {
                continue;
            }
            if (s->width() != b.normal.width() || s->height() != b.normal.height() ||
                !kSkinRect.containsRect(*s)) {
                return false;
            }
        }
    }
    return true;
}
static_assert(buttonSpritesConsistent());

constexpr bool spriteAreasDisjointAndBelowFace()
{
    constexpr SkinRect below{0, kFaceHeight, kSkinWidth, kSkinHeight};
    constexpr std::size_t n = std::size(kSpriteAreas);
    for (std::size_t i = 0; i < n; ++i) {
        // Emptiness needs its own test because intersects() is false for an empty rectangle, which
        // would otherwise pass as disjoint.
        if (kSpriteAreas[i].rect.isEmpty() || !below.containsRect(kSpriteAreas[i].rect)) {
            return false;
        }
        for (std::size_t j = i + 1; j < n; ++j) {
            if (kSpriteAreas[i].rect.intersects(kSpriteAreas[j].rect)) {
                return false;
            }
        }
    }
    return true;
}
static_assert(spriteAreasDisjointAndBelowFace());

// Everything a button shows from below the face is one of the listed areas.
constexpr bool coveredByAreas(const SkinRect& r)
{
    // bottom is exclusive, so an image ending at 116 is still wholly on the face. One that
    // straddles row 116 goes on to the loop and fails, since no area starts above that row.
    if (r.isEmpty() || r.bottom <= kFaceHeight) {
        return true;
    }
    for (const SpriteArea& a : kSpriteAreas) {
        // One area must hold the whole image; two adjoining areas that cover it together do not
        // count.
        if (a.rect.containsRect(r)) {
            return true;
        }
    }
    return false;
}
constexpr bool buttonImagesListed()
{
    for (const ButtonSprites& b : kButtonSprites) {
        if (!coveredByAreas(b.normal) || !coveredByAreas(b.pressed) || !coveredByAreas(b.hover) ||
            !coveredByAreas(b.latched)) {
            return false;
        }
    }
    for (const StationGlyph& g : kStationGlyphs) {
        if (!coveredByAreas(g.rect())) {
            return false;
        }
    }
    for (int d = 0; d < 10; ++d) {
        if (!coveredByAreas(timeDigit(d))) {
            return false;
        }
    }
    return true;
}
static_assert(buttonImagesListed());

// Glyphs in one row must not overlap.
constexpr bool glyphsDisjoint()
{
    for (const StationGlyph& a : kStationGlyphs) {
        for (const StationGlyph& b : kStationGlyphs) {
            // Comparing addresses skips only the entry itself, so two entries with the same
            // rectangle are still caught.
            if (&a != &b && a.rect().intersects(b.rect())) {
                return false;
            }
        }
    }
    return true;
}
static_assert(glyphsDisjoint());

// Spot checks of values the rules above derive against the designed literals.
static_assert(lidFrame(1) == SkinRect{2, 249, 128, 275});
static_assert(lidFrame(3) == SkinRect{2, 301, 128, 327});
// Frames fill columns of three: frame 6 is column 1, row 5 % 3 = 2, hence left 2 + 126 and top 249
// + 52.
static_assert(lidFrame(6) == SkinRect{128, 301, 254, 327});
static_assert(lidFrame(7) == SkinRect{254, 249, 380, 275});
static_assert(findButtonSprites(NextButton)->pressed == SkinRect{393, 137, 410, 155});
static_assert(findButtonSprites(FileButton)->hover == SkinRect{293, 117, 310, 135});
static_assert(presetSprites(4).normal == SkinRect{119, 91, 141, 113});
static_assert(kStayOnTopLatched == SkinRect{405, 180, 415, 190});
static_assert(faceControlRect(Lid) == SkinRect{291, 89, 419, 115});
static_assert(faceControlRect(CloseButton) == SkinRect{414, 3, 425, 13});
static_assert(sliderTravel(faceControlRect(VolumeSlider), kVolumeKnob) ==
              faceControlRect(VolumeSlider).width() - 19);
static_assert(sliderTravel(faceControlRect(BalanceSlider), kBalanceKnob) ==
              faceControlRect(BalanceSlider).width() - 16);
// Bands follow the distance from middle slice 2, so slices 0 and 4 share the band at 168 + 27 * 2
// = 222.
static_assert(logoSweepBandTop(2) == 168 && logoSweepBandTop(1) == 195 &&
              logoSweepBandTop(0) == 222 && logoSweepBandTop(4) == 222);
static_assert(logoFrame(0).left == 312 && logoFrame(8).left == 144);
// The last bar starts at 344 + 4 * 17 = 412 and ends at 415, within the area's right edge of 416.
static_assert(meterBarLeft(kMeterBarCount - 1) + kMeterBarWidth <= kMeterArea.right);
static_assert(kMeterBarSprite.height() == kMeterBarMaxHeight);
static_assert(kPlateSprite.width() == kDrawerPlate.width() &&
              kPlateSprite.height() == kDrawerPlate.height());
static_assert(kHingeSprite.width() == kDrawerLeftHinge.width() &&
              kHingeSprite.height() == kDrawerLeftHinge.height());
static_assert(kStationsPresetSquare.contains(kStationsPresetBackgroundPixel.x,
                                             kStationsPresetBackgroundPixel.y));
static_assert(kFaceRect.contains(kDialogColourPixel.x, kDialogColourPixel.y));
// The message fill is sampled from the glass behind the cover.
static_assert(kCoverRegion.contains(kMessageBackgroundPixel.x, kMessageBackgroundPixel.y));
// 409 + 7 is exactly 416, so the last digit has no column to spare.
static_assert(kTimeDigitX[3] + kTimeDigitWidth <= kTimeRegion.right);

} // namespace
} // namespace velkari::skin
