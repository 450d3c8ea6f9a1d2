#pragma once
// How the face, drawn one pixel per face pixel, is shown on a screen: every face
// pixel becomes a square of `scale` device pixels, copied without smoothing, so
// the artwork stays sharp at any density. Qt counts a widget's geometry in
// logical pixels, `devicePixelRatio` device pixels each; `logical()` is what one
// face pixel measures in those.
//
// Controls are placed, hit-tested and dragged in face pixels; only the widgets'
// geometry, the window's size and shape and the painting are in logical pixels.

#include <QPointF>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <optional>
#include <string>

class QWidget;

namespace velkari {

class KeyStore;

// The screen's device pixel ratio rounded to the nearest whole number, at least 1.
int AutomaticFaceScale(double devicePixelRatio);

// The largest window the player opens (the stations window and the registration
// form, with a frame), in pixels at scale 1.
inline constexpr QSize kLargestWindow{520, 440};
// The largest whole scale, at most `wanted`, at which a screen of so many device
// pixels holds the largest window; at least 1.
int FittingScale(int wanted, const QSize& screenDevicePixels);

// The largest scale accepted from the command line or the key store.
inline constexpr int kMaxFaceScale = 8;
// The key store value that keeps a chosen scale; absent or "auto" follows the screen.
inline constexpr const char* kFaceScaleValue = "Scale";

// A scale read from text: "auto" (nothing), or a whole number 1..kMaxFaceScale.
// `ok` is false for anything else.
struct FaceScaleChoice
{
    bool ok = false;
    std::optional<int> scale;
};
FaceScaleChoice ParseFaceScale(const std::string& text);
// The kept choice; a damaged value counts as "auto".
std::optional<int> ReadFaceScale(KeyStore& keys);
bool WriteFaceScale(KeyStore& keys, std::optional<int> scale);

class FaceScale
{
public:
    FaceScale() = default;
    FaceScale(int scale, double devicePixelRatio)
        : m_scale(scale < 1 ? 1 : scale),
          m_logical(devicePixelRatio > 0 ? m_scale / devicePixelRatio : m_scale)
    {
    }

    int scale() const { return m_scale; }
    double logical() const { return m_logical; }

    int toWindow(int facePixels) const;
    QSize toWindow(const QSize& face) const;
    // The window's size for a face of this size: as near the face's own as the
    // screen's rounding to device pixels allows, and never beyond it, where the
    // window would show a black row or column (at 1.4 or 1.5 no logical size
    // gives the face's exact device size).
    QSize windowSize(const QSize& face) const;
    QRect toWindow(const QRect& face) const;
    QRegion toWindow(const QRegion& face) const;
    // The face pixel under a point of a widget placed at the face's origin.
    QPoint toFace(const QPointF& window) const;
    // The smallest face rectangle covering a window rectangle.
    QRect faceCovering(const QRect& window) const;

    bool operator==(const FaceScale&) const = default;

private:
    int m_scale = 1;
    double m_logical = 1.0;
};

// Places a control at a face rectangle; the rectangle is kept on the widget so
// that the control's face position never has to be recovered from rounded
// logical geometry.
void PlaceOnFace(QWidget& widget, const QRect& face, const FaceScale& scale);
// The face rectangle a widget was placed at; its geometry when never placed.
QRect PlacedFaceRect(const QWidget& widget);
std::optional<QRect> FacePlacement(const QWidget& widget);

} // namespace velkari
