#pragma once
// Where everything lives on the face and in the skin bitmap.
//
// The skin is one 432 x 436 picture: rows 0-115 are the clean face, everything below
// is sprites. The controls, the display panel, the drawer and tools/skingen (which
// draws the bitmap) all read their coordinates from here, so a coordinate exists once.
//
// Conventions:
//  - SkinRect is (left, top, right, bottom) with right and bottom exclusive, in skin
//    pixels. Face pixels and skin pixels are the same thing for rows 0-115.
//  - Face controls are placed from dialog units the way the dialog manager does it:
//    x, y, width and height are each converted on their own, px_x = round(6u / 4),
//    px_y = round(13u / 8), halves away from zero.
//  - Everything is constexpr and header-only, so code outside the widget library (the
//    display panel) can read it without linking anything. The table draws nothing.

#include <QRect>
#include <array>
#include <cstddef>
#include <string_view>

namespace velkari::skin {

struct SkinRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
    constexpr bool isEmpty() const { return right <= left || bottom <= top; }
    constexpr bool contains(int x, int y) const
    {
        return x >= left && x < right && y >= top && y < bottom;
    }
    constexpr bool intersects(const SkinRect& o) const
    {
        return !isEmpty() && !o.isEmpty() && left < o.right && o.left < right && top < o.bottom &&
               o.top < bottom;
    }
    constexpr bool containsRect(const SkinRect& o) const
    {
        return o.left >= left && o.right <= right && o.top >= top && o.bottom <= bottom;
    }
    constexpr SkinRect translated(int dx, int dy) const
    {
        return {left + dx, top + dy, right + dx, bottom + dy};
    }
    constexpr SkinRect shrunk(int by) const
    {
        return {left + by, top + by, right - by, bottom - by};
    }
    // An empty SkinRect becomes a null QRect.
    constexpr QRect toQRect() const { return QRect(left, top, width(), height()); }
    friend constexpr bool operator==(const SkinRect&, const SkinRect&) = default;
};

constexpr SkinRect rectAt(int x, int y, int width, int height)
{
    return {x, y, x + width, y + height};
}

struct SkinPoint
{
    int x = 0;
    int y = 0;
    friend constexpr bool operator==(const SkinPoint&, const SkinPoint&) = default;
};

// ---- The bitmap ----------------------------------------------------------------------

inline constexpr int kSkinWidth = 432;
inline constexpr int kSkinHeight = 436;
inline constexpr int kFaceHeight = 116;
inline constexpr SkinRect kFaceRect{0, 0, kSkinWidth, kFaceHeight};
inline constexpr SkinRect kSkinRect{0, 0, kSkinWidth, kSkinHeight};

// Every dialog paints its background in the colour of this pixel, texts in white.
inline constexpr SkinPoint kDialogColourPixel{140, 14};
// The accent the keyboard's focus mark is drawn in (the logo's amber).
inline constexpr SkinPoint kAccentPixel{28, 8};
// The message area's fill colour (it lies on the display glass behind the cover).
inline constexpr SkinPoint kMessageBackgroundPixel{50, 50};

// ---- Dialog units --------------------------------------------------------------------

// Integer division truncates toward zero, so adding half the divisor with the value's
// sign rounds halves away from zero.
constexpr int dialogUnitsToPixelsX(int units)
{
    const int n = units * 6;
    return (n + (n >= 0 ? 2 : -2)) / 4;
}
constexpr int dialogUnitsToPixelsY(int units)
{
    const int n = units * 13;
    return (n + (n >= 0 ? 4 : -4)) / 8;
}

struct DialogUnitRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

constexpr SkinRect dialogUnitsToPixels(DialogUnitRect u)
{
    return rectAt(dialogUnitsToPixelsX(u.x), dialogUnitsToPixelsY(u.y),
                  dialogUnitsToPixelsX(u.width), dialogUnitsToPixelsY(u.height));
}

// ---- Face controls (dialog 102) ------------------------------------------------------

enum FaceControlId : int
{
    FileButton = 1000,
    MenuButton = 1001,
    PlayButton = 1002,
    StopButton = 1003,
    Preset1Button = 1004,
    PreviousButton = 1005,
    Preset2Button = 1006,
    SkinPicture = 1007, // the hidden picture control that holds the skin
    Preset3Button = 1008,
    Preset4Button = 1009,
    Preset5Button = 1010,
    PauseButton = 1011,
    NextButton = 1012,
    CloseButton = 1013,
    TimeReadout = 1014,
    StationsButton = 1015,
    RateButton = 1016,
    CoverArea = 1017,
    ArtistButton = 1018,
    MyStationButton = 1019,
    LogoLink = 1020,
    VolumeSlider = 1021,
    BalanceSlider = 1022,
    HelpButton = 1023,
    HeadlineLink = 1024,
    EqualizerButton = 1025,
    TrackLine = 1026,
    PlaylistButton = 1027,
    MinimiseButton = 1028,
    StayOnTopButton = 1029,
    LinerPane = 1060,
    BannerLink = 1065,
    Lid = 1067,
    LevelMeter = 1083,
};

struct FaceControl
{
    FaceControlId id;
    std::string_view name;
    DialogUnitRect units;
    constexpr SkinRect rect() const { return dialogUnitsToPixels(units); }
};

// Sorted by id. The rectangles are where the control windows go; a button draws its
// sprite at the rectangle's top-left with the size of its normal sprite.
inline constexpr FaceControl kFaceControls[] = {
    {FileButton, "file", {195, 59, 12, 11}},
    {MenuButton, "menu", {3, 3, 7, 6}},
    {PlayButton, "play", {236, 59, 11, 11}},
    {StopButton, "stop", {222, 59, 13, 11}},
    {Preset1Button, "preset 1", {15, 56, 15, 14}},
    {PreviousButton, "previous", {209, 59, 12, 11}},
    {Preset2Button, "preset 2", {31, 56, 15, 14}},
    {SkinPicture, "skin picture", {0, 0, 288, 143}},
    {Preset3Button, "preset 3", {47, 56, 15, 14}},
    {Preset4Button, "preset 4", {63, 56, 15, 14}},
    {Preset5Button, "preset 5", {79, 56, 15, 14}},
    {PauseButton, "pause", {249, 59, 11, 11}},
    {NextButton, "next", {262, 59, 11, 11}},
    {CloseButton, "close", {276, 2, 7, 6}},
    {TimeReadout, "time readout", {229, 16, 46, 10}},
    {StationsButton, "stations", {107, 64, 46, 7}},
    {RateButton, "rate", {192, 39, 29, 6}},
    {CoverArea, "cover area", {14, 20, 32, 25}},
    {ArtistButton, "artist", {192, 32, 29, 6}},
    {MyStationButton, "mystation", {192, 26, 29, 6}},
    {LogoLink, "logo link", {24, 4, 52, 8}},
    {VolumeSlider, "volume", {105, 55, 46, 7}},
    {BalanceSlider, "balance", {153, 55, 34, 7}},
    {HelpButton, "help", {264, 3, 9, 12}},
    {HeadlineLink, "headline link", {49, 26, 136, 19}},
    {EqualizerButton, "equalizer", {155, 64, 12, 7}},
    {TrackLine, "track line", {50, 16, 171, 9}},
    {PlaylistButton, "playlist", {169, 64, 13, 7}},
    {MinimiseButton, "minimise", {256, 5, 7, 6}},
    {StayOnTopButton, "stay on top", {246, 5, 7, 6}},
    {LinerPane, "liner pane", {10, 16, 271, 37}},
    {BannerLink, "banner link", {139, 4, 50, 9}}, // moved to kBannerRect at start
    {Lid, "lid", {194, 55, 85, 16}},
    {LevelMeter, "level meter", {229, 34, 48, 13}},
};

// The control's place in kFaceControls, -1 for an unknown id. The checks at compile
// time use it: the undefined-behaviour sanitizer makes a pointer tested against null
// no longer a constant expression.
constexpr int faceControlIndex(int id)
{
    for (std::size_t i = 0; i < std::size(kFaceControls); ++i) {
        if (kFaceControls[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

constexpr const FaceControl* findFaceControl(int id)
{
    const int i = faceControlIndex(id);
    return i < 0 ? nullptr : &kFaceControls[static_cast<std::size_t>(i)];
}

// The control's window rectangle on the face; empty for an unknown id.
constexpr SkinRect faceControlRect(int id)
{
    const int i = faceControlIndex(id);
    return i < 0 ? SkinRect{} : kFaceControls[static_cast<std::size_t>(i)].rect();
}

// Presets in preset order (1 to 5), which is not id order.
inline constexpr std::array<FaceControlId, 5> kPresetButtonIds = {
    Preset1Button, Preset2Button, Preset3Button, Preset4Button, Preset5Button};

// ---- Button sprites ------------------------------------------------------------------

struct ButtonSprites
{
    FaceControlId id;
    SkinRect normal;
    SkinRect pressed;
    SkinRect hover;
    SkinRect latched; // empty: a latched button shows its pressed sprite
};

// The transport buttons take their normal look from the face; hover and pressed images
// lie these many rows further down.
inline constexpr int kTransportHoverRows = 21;
inline constexpr int kTransportPressedRows = 41;

constexpr ButtonSprites transportSprites(FaceControlId id, SkinRect normal)
{
    return {id,
            normal,
            normal.translated(0, kTransportPressedRows),
            normal.translated(0, kTransportHoverRows),
            {}};
}

// Presets i = 0..4 sit at x = 23 + 24i; their states are separate images below.
inline constexpr int kPresetSpriteLeft = 23;
inline constexpr int kPresetSpritePitch = 24;
inline constexpr int kPresetSpriteSize = 22;

constexpr ButtonSprites presetSprites(int index)
{
    const int x = kPresetSpriteLeft + kPresetSpritePitch * index;
    return {kPresetButtonIds[static_cast<std::size_t>(index)],
            {x, 91, x + kPresetSpriteSize, 113},
            {x, 142, x + kPresetSpriteSize, 164},
            {x, 117, x + kPresetSpriteSize, 139},
            {}};
}

// Menu, minimise and stay on top share one set of images.
inline constexpr SkinRect kSmallButtonNormal{4, 4, 14, 14};
inline constexpr SkinRect kSmallButtonActive{417, 180, 427, 190}; // pressed and hover
// The stay-on-top latched image is the pressed image 12 pixels to the left.
inline constexpr SkinRect kStayOnTopLatched = kSmallButtonActive.translated(-12, 0);

// The small LCD buttons under the display; their normal look is on the face.
inline constexpr SkinRect kStationsButtonNormal{160, 104, 231, 116};
inline constexpr SkinRect kEqualizerButtonNormal{232, 104, 252, 116};
inline constexpr SkinRect kPlaylistButtonNormal{253, 104, 273, 116};
inline constexpr SkinRect kStationsButtonActive{291, 181, 362, 193};
inline constexpr SkinRect kEqualizerButtonActive{363, 181, 383, 193};
inline constexpr SkinRect kPlaylistButtonActive{384, 181, 404, 193};

// The LCD labels beside the display take even their normal look from the sprite area.
inline constexpr SkinRect kMyStationLabelNormal{145, 117, 188, 126};
inline constexpr SkinRect kMyStationLabelHover{145, 148, 188, 157};
inline constexpr SkinRect kMyStationLabelPressed{145, 179, 188, 188};
inline constexpr SkinRect kArtistLabelNormal{145, 127, 188, 136};
inline constexpr SkinRect kArtistLabelHover{145, 158, 188, 167};
inline constexpr SkinRect kArtistLabelPressed{145, 189, 188, 198};
inline constexpr SkinRect kRateLabelNormal{145, 138, 188, 147};
inline constexpr SkinRect kRateLabelHover{145, 169, 188, 178};
inline constexpr SkinRect kRateLabelPressed{145, 200, 188, 209};

// Sorted by id.
inline constexpr ButtonSprites kButtonSprites[] = {
    transportSprites(FileButton, {293, 96, 310, 114}),
    {MenuButton, kSmallButtonNormal, kSmallButtonActive, kSmallButtonActive, {}},
    transportSprites(PlayButton, {354, 96, 370, 114}),
    transportSprites(StopButton, {333, 96, 350, 114}),
    presetSprites(0),
    transportSprites(PreviousButton, {314, 96, 330, 114}),
    presetSprites(1),
    presetSprites(2),
    presetSprites(3),
    presetSprites(4),
    transportSprites(PauseButton, {374, 96, 390, 114}),
    transportSprites(NextButton, {393, 96, 410, 114}),
    {CloseButton, {414, 4, 426, 16}, {415, 166, 427, 178}, {415, 150, 427, 162}, {}},
    {StationsButton, kStationsButtonNormal, kStationsButtonActive, kStationsButtonActive, {}},
    {RateButton, kRateLabelNormal, kRateLabelPressed, kRateLabelHover, {}},
    {ArtistButton, kArtistLabelNormal, kArtistLabelPressed, kArtistLabelHover, {}},
    {MyStationButton, kMyStationLabelNormal, kMyStationLabelPressed, kMyStationLabelHover, {}},
    // Help shows no change while pressed.
    {HelpButton, {396, 6, 409, 20}, {396, 6, 409, 20}, {414, 131, 427, 145}, {}},
    {EqualizerButton, kEqualizerButtonNormal, kEqualizerButtonActive, kEqualizerButtonActive, {}},
    {PlaylistButton, kPlaylistButtonNormal, kPlaylistButtonActive, kPlaylistButtonActive, {}},
    {MinimiseButton, kSmallButtonNormal, kSmallButtonActive, kSmallButtonActive, {}},
    {StayOnTopButton, kSmallButtonNormal, kSmallButtonActive, kSmallButtonActive,
     kStayOnTopLatched},
};

constexpr const ButtonSprites* findButtonSprites(int id)
{
    for (const ButtonSprites& b : kButtonSprites) {
        if (b.id == id) {
            return &b;
        }
    }
    return nullptr;
}

// ---- Sliders -------------------------------------------------------------------------

// The knob is drawn at (track left + position, track top); travel = track width - knob
// width.
inline constexpr SkinRect kVolumeKnob{292, 158, 311, 165};
inline constexpr SkinRect kBalanceKnob{316, 158, 332, 165};

constexpr int sliderTravel(const SkinRect& track, const SkinRect& knob)
{
    return track.width() - knob.width();
}

// ---- Lid -----------------------------------------------------------------------------

// Frame 1 (closed) to 7 (nearly open); frames 0 and 8 show no lid. Frames are drawn at
// (lid left, lid top + 1); frames 0 and 8 restore the face at the lid's own position.
inline constexpr SkinRect kLidBaseFrame{2, 249, 128, 275};
inline constexpr int kLidFirstFrame = 1;
inline constexpr int kLidLastFrame = 7;
inline constexpr int kLidFrameDrawRowOffset = 1;

constexpr SkinRect lidFrame(int frame)
{
    const int f = frame - 1;
    const int columns = (frame > 3 ? 1 : 0) + (frame > 6 ? 1 : 0);
    return kLidBaseFrame.translated(kLidBaseFrame.width() * columns,
                                    kLidBaseFrame.height() * (f % 3));
}

// ---- Drawer (on the window, below the face) ------------------------------------------

inline constexpr int kDrawerTravel = 82;
inline constexpr SkinRect kDrawerLeftHinge{30, 116, 41, 124};
inline constexpr SkinRect kDrawerRightHinge{380, 116, 391, 124};
inline constexpr SkinRect kDrawerPlate{5, 124, 422, 198};
inline constexpr SkinRect kHingeSprite = rectAt(8, 168, 11, 8);
inline constexpr SkinRect kPlateSprite = rectAt(7, 327, 417, 74);
// The banner image sits this far into the plate, on the window and in the sprite.
inline constexpr int kBannerInset = 7;
inline constexpr int kBannerWidth = 404;
inline constexpr int kBannerHeight = 60;
// Where the banner link control goes (the window's banner rectangle).
inline constexpr SkinRect kBannerRect{14, 131, 422, 195};

// ---- Level meter ---------------------------------------------------------------------

inline constexpr SkinRect kMeterArea{344, 49, 416, 76};
inline constexpr int kMeterBarCount = 18;
inline constexpr int kMeterBarPitch = 4;
inline constexpr int kMeterBarWidth = 3;
inline constexpr int kMeterBarMinHeight = 3;
inline constexpr int kMeterBarMaxHeight = 27;
// A bar of height h copies the bottom h rows of this strip.
inline constexpr SkinRect kMeterBarSprite{16, 195, 19, 222};

constexpr int meterBarLeft(int bar)
{
    return kMeterArea.left + kMeterBarPitch * bar;
}

// ---- Display panel regions on the face -----------------------------------------------

inline constexpr SkinRect kLogoRegion{14, 0, 120, 27};
inline constexpr SkinRect kTickerRegion{78, 25, 334, 39};
inline constexpr SkinRect kTimeRegion{338, 28, 416, 38};
inline constexpr SkinRect kBitRateRegion{367, 36, 416, 48};
inline constexpr SkinRect kStereoLampRegion{353, 37, 363, 48};
inline constexpr SkinRect kMessageRegion{74, 41, 274, 77};
inline constexpr SkinRect kStationNameRegion{15, 77, 138, 84};
inline constexpr SkinRect kCoverRegion{18, 29, 65, 76};

// The lit stereo lamp; unlit is the face itself.
inline constexpr SkinRect kStereoLampSprite = rectAt(414, 117, 10, 11);

// ---- Time readout --------------------------------------------------------------------

inline constexpr int kTimeDigitWidth = 7;
inline constexpr int kTimeDigitHeight = 8;
inline constexpr int kTimeDigitTop = 28; // on the face

constexpr SkinRect timeDigit(int digit)
{
    return rectAt(294 + kTimeDigitWidth * digit, 170, kTimeDigitWidth, kTimeDigitHeight);
}

// Face x of each digit, left to right: minutes tens, minutes units, seconds tens, units.
inline constexpr std::array<int, 4> kTimeDigitX = {378, 387, 400, 409};
// The colon is drawn in this cell: two dots within the figures' rows, either side of
// their middle stroke (row 3 of 7).
inline constexpr SkinRect kTimeColonCell{396, kTimeDigitTop, 403, kTimeDigitTop + 8};
inline constexpr std::array<SkinRect, 2> kTimeColonDots = {rectAt(396, kTimeDigitTop + 1, 2, 2),
                                                           rectAt(396, kTimeDigitTop + 4, 2, 2)};

// ---- Bit rate figures ----------------------------------------------------------------

// The bit rate's figures and letters ("128 KBPS"), ink on the glass with even
// two-pixel stems, one cell per character; each cell holds the glyph and the column
// of glass after it, so the cells are copied side by side. A space advances
// kLcdSpaceAdvance.
inline constexpr std::string_view kLcdGlyphChars = "0123456789BKPS";
inline constexpr int kLcdGlyphTop = 196;
inline constexpr int kLcdGlyphLeft = 290;
inline constexpr int kLcdGlyphWidth = 5;
inline constexpr int kLcdGlyphAdvance = kLcdGlyphWidth + 1;
inline constexpr int kLcdGlyphHeight = 7;
inline constexpr int kLcdSpaceAdvance = 3;

// The cell of a character, or an empty rectangle when it has none.
constexpr SkinRect lcdGlyph(char c)
{
    const std::size_t i = kLcdGlyphChars.find(c);
    if (i == std::string_view::npos) {
        return {};
    }
    return rectAt(kLcdGlyphLeft + kLcdGlyphAdvance * static_cast<int>(i), kLcdGlyphTop,
                  kLcdGlyphAdvance, kLcdGlyphHeight);
}

// ---- Station name letters ------------------------------------------------------------

// Glyphs are copied one after another without a gap (the width includes the spacing)
// onto a black strip, starting at (6, 2) in the strip.
inline constexpr int kLetterRowTop = 404;
inline constexpr int kFigureRowTop = 317;
inline constexpr int kGlyphHeight = 5;
inline constexpr SkinPoint kStationNameStart{6, 2};
inline constexpr int kMissingGlyphAdvance = 5;

struct StationGlyph
{
    char ch;
    int x;
    int width;
    int top;
    constexpr SkinRect rect() const { return rectAt(x, top, width, kGlyphHeight); }
};

// Sorted by character.
inline constexpr StationGlyph kStationGlyphs[] = {
    {'\'', 405, 3, kLetterRowTop}, {'-', 337, 2, kFigureRowTop}, {'.', 395, 2, kLetterRowTop},
    {'/', 401, 4, kLetterRowTop},  {'0', 259, 5, kFigureRowTop}, {'1', 268, 4, kFigureRowTop},
    {'2', 275, 5, kFigureRowTop},  {'3', 283, 4, kFigureRowTop}, {'4', 290, 5, kFigureRowTop},
    {'5', 298, 4, kFigureRowTop},  {'6', 306, 4, kFigureRowTop}, {'7', 314, 5, kFigureRowTop},
    {'8', 321, 5, kFigureRowTop},  {'9', 329, 5, kFigureRowTop}, {'?', 343, 4, kFigureRowTop},
    {'A', 2, 6, kLetterRowTop},    {'B', 10, 5, kLetterRowTop},  {'C', 18, 5, kLetterRowTop},
    {'D', 25, 5, kLetterRowTop},   {'E', 32, 6, kLetterRowTop},  {'F', 39, 5, kLetterRowTop},
    {'G', 46, 6, kLetterRowTop},   {'H', 54, 6, kLetterRowTop},  {'I', 61, 4, kLetterRowTop},
    {'J', 66, 5, kLetterRowTop},   {'K', 73, 6, kLetterRowTop},  {'L', 81, 4, kLetterRowTop},
    {'M', 88, 6, kLetterRowTop},   {'N', 96, 6, kLetterRowTop},  {'O', 104, 6, kLetterRowTop},
    {'P', 112, 5, kLetterRowTop},  {'Q', 119, 5, kLetterRowTop}, {'R', 126, 6, kLetterRowTop},
    {'S', 134, 5, kLetterRowTop},  {'T', 141, 5, kLetterRowTop}, {'U', 148, 6, kLetterRowTop},
    {'V', 156, 6, kLetterRowTop},  {'W', 163, 8, kLetterRowTop}, {'X', 172, 6, kLetterRowTop},
    {'Y', 180, 6, kLetterRowTop},  {'Z', 187, 5, kLetterRowTop},
};

// The glyph for an upper-case character, or null (the caller advances
// kMissingGlyphAdvance). Callers upper-case first.
constexpr const StationGlyph* findStationGlyph(char c)
{
    for (const StationGlyph& g : kStationGlyphs) {
        if (g.ch == c) {
            return &g;
        }
    }
    return nullptr;
}

// ---- Logo ----------------------------------------------------------------------------

// Start-up sweep: five slices 5 wide and 27 high; slice k copies from band
// 168 + 27 * |2 - k| at x + 7, where x is the slice's face position.
inline constexpr int kLogoSweepSlices = 5;
inline constexpr int kLogoSweepSliceWidth = 5;
inline constexpr int kLogoSweepSourceShift = 7;
inline constexpr int kLogoSweepBandTop = 168;
inline constexpr int kLogoSweepBandHeight = 27;

constexpr int logoSweepBandTop(int slice)
{
    const int d = slice < 2 ? 2 - slice : slice - 2;
    return kLogoSweepBandTop + kLogoSweepBandHeight * d;
}

// Band b (0 middle slice, 1 its neighbours, 2 the outer ones): the logo region as the
// sweep sees it, shifted right by the source shift.
constexpr SkinRect logoSweepBand(int band)
{
    return kLogoRegion.translated(kLogoSweepSourceShift,
                                  kLogoSweepBandTop + kLogoSweepBandHeight * band);
}

// The periodic animation: frames 0 (rest) to 8, each 21 x 24, shown at (14, 0).
inline constexpr int kLogoFrameCount = 9;
inline constexpr SkinRect kLogoFrameRegion{14, 0, 35, 24};

constexpr SkinRect logoFrame(int frame)
{
    return rectAt(144 + 21 * (8 - frame), 211, 21, 24);
}

// ---- Cover ---------------------------------------------------------------------------

inline constexpr SkinRect kDefaultCover = rectAt(239, 117, 47, 47);
inline constexpr SkinRect kZoomPicture = rectAt(382, 249, 48, 48);

// ---- Stations window -----------------------------------------------------------------

inline constexpr SkinRect kStationsPresetSquare = rectAt(256, 275, 26, 26);
inline constexpr SkinRect kStationsPresetSquareLit = rectAt(283, 275, 26, 26);
// The preset buttons' fill colour.
inline constexpr SkinPoint kStationsPresetBackgroundPixel{258, 277};

// ---- Every region below the face, for checks and for the generator -------------------

struct SpriteArea
{
    std::string_view name;
    SkinRect rect;
};

// Each distinct area once (shared images appear once). None overlaps another.
inline constexpr SpriteArea kSpriteAreas[] = {
    {"preset 1 hover", presetSprites(0).hover},
    {"preset 2 hover", presetSprites(1).hover},
    {"preset 3 hover", presetSprites(2).hover},
    {"preset 4 hover", presetSprites(3).hover},
    {"preset 5 hover", presetSprites(4).hover},
    {"preset 1 pressed", presetSprites(0).pressed},
    {"preset 2 pressed", presetSprites(1).pressed},
    {"preset 3 pressed", presetSprites(2).pressed},
    {"preset 4 pressed", presetSprites(3).pressed},
    {"preset 5 pressed", presetSprites(4).pressed},
    {"mystation label", kMyStationLabelNormal},
    {"mystation label hover", kMyStationLabelHover},
    {"mystation label pressed", kMyStationLabelPressed},
    {"artist label", kArtistLabelNormal},
    {"artist label hover", kArtistLabelHover},
    {"artist label pressed", kArtistLabelPressed},
    {"rate label", kRateLabelNormal},
    {"rate label hover", kRateLabelHover},
    {"rate label pressed", kRateLabelPressed},
    {"file hover", findButtonSprites(FileButton)->hover},
    {"file pressed", findButtonSprites(FileButton)->pressed},
    {"previous hover", findButtonSprites(PreviousButton)->hover},
    {"previous pressed", findButtonSprites(PreviousButton)->pressed},
    {"stop hover", findButtonSprites(StopButton)->hover},
    {"stop pressed", findButtonSprites(StopButton)->pressed},
    {"play hover", findButtonSprites(PlayButton)->hover},
    {"play pressed", findButtonSprites(PlayButton)->pressed},
    {"pause hover", findButtonSprites(PauseButton)->hover},
    {"pause pressed", findButtonSprites(PauseButton)->pressed},
    {"next hover", findButtonSprites(NextButton)->hover},
    {"next pressed", findButtonSprites(NextButton)->pressed},
    {"close hover", findButtonSprites(CloseButton)->hover},
    {"close pressed", findButtonSprites(CloseButton)->pressed},
    {"help hover", findButtonSprites(HelpButton)->hover},
    {"small button active", kSmallButtonActive},
    {"stay on top latched", kStayOnTopLatched},
    {"stations active", kStationsButtonActive},
    {"equalizer active", kEqualizerButtonActive},
    {"playlist active", kPlaylistButtonActive},
    {"volume knob", kVolumeKnob},
    {"balance knob", kBalanceKnob},
    {"stereo lamp", kStereoLampSprite},
    {"time digits", {timeDigit(0).left, timeDigit(0).top, timeDigit(9).right, timeDigit(9).bottom}},
    {"hinge", kHingeSprite},
    {"meter bar", kMeterBarSprite},
    {"logo sweep band 0", logoSweepBand(0)},
    {"logo sweep band 1", logoSweepBand(1)},
    {"logo sweep band 2", logoSweepBand(2)},
    {"logo frames", {logoFrame(8).left, logoFrame(8).top, logoFrame(0).right, logoFrame(0).bottom}},
    {"default cover", kDefaultCover},
    {"lid frame 1", lidFrame(1)},
    {"lid frame 2", lidFrame(2)},
    {"lid frame 3", lidFrame(3)},
    {"lid frame 4", lidFrame(4)},
    {"lid frame 5", lidFrame(5)},
    {"lid frame 6", lidFrame(6)},
    {"lid frame 7", lidFrame(7)},
    {"zoom picture", kZoomPicture},
    {"stations preset square", kStationsPresetSquare},
    {"stations preset square lit", kStationsPresetSquareLit},
    {"figures", {259, kFigureRowTop, 347, kFigureRowTop + kGlyphHeight}},
    {"bit rate figures",
     {kLcdGlyphLeft, kLcdGlyphTop,
      kLcdGlyphLeft + kLcdGlyphAdvance* static_cast<int>(kLcdGlyphChars.size()),
      kLcdGlyphTop + kLcdGlyphHeight}},
    {"plate", kPlateSprite},
    {"letters", {2, kLetterRowTop, 192, kLetterRowTop + kGlyphHeight}},
    {"letter punctuation", {395, kLetterRowTop, 408, kLetterRowTop + kGlyphHeight}},
};

// ---- Other resources -----------------------------------------------------------------

inline constexpr const char* kSkinResource = ":/skin/skin.bmp";
inline constexpr const char* kAboutPictureResource = ":/skin/about.png";
inline constexpr const char* kArrowCursorResource = ":/skin/cursor-arrow.png";
inline constexpr const char* kHandCursorResource = ":/skin/cursor-hand.png";
inline constexpr SkinPoint kArrowCursorHotSpot{0, 0};
inline constexpr SkinPoint kHandCursorHotSpot{5, 0};
inline constexpr int kCursorSize = 32;
// The window icon at each size it comes in; ":/skin/icon-<size>.png".
inline constexpr std::array<int, 4> kIconSizes = {16, 24, 32, 48};
inline constexpr const char* kIconResourcePattern = ":/skin/icon-%1.png";
inline constexpr int kAboutPictureWidth = 320;
inline constexpr int kAboutPictureHeight = 96;

} // namespace velkari::skin
