/*
 * Converts between face pixels and a widget's logical pixels, and reads, limits and stores the
 * whole-number scale. Sizes and rectangles go from face to window by rounding, while points and
 * repaint areas come back by floor and ceil. PlaceOnFace keeps the face rectangle as a property on
 * the widget, and FacePlacement and PlacedFaceRect read it back.
 */
#include "ui/face_scale.h"

#include "platform/keystore.h"

#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace velkari {

namespace {

constexpr const char* kFaceRectProperty = "velkariFaceRect";

} // namespace

int AutomaticFaceScale(double devicePixelRatio)
{
    // Halves round away from zero: a ratio of 1.5 gives 2, 1.4 gives 1.
    const long rounded = std::lround(devicePixelRatio);
    if (rounded < 1)
        return 1;
    return rounded > kMaxFaceScale ? kMaxFaceScale : static_cast<int>(rounded);
}

int FittingScale(int wanted, const QSize& screenDevicePixels)
{
    // A screen of unknown size sets no upper limit.
    if (screenDevicePixels.isEmpty())
        return wanted < 1 ? 1 : wanted;
    // Whole division: 1920 x 1080 gives 3 across and 2 down, so at most scale 2.
    const int across = screenDevicePixels.width() / kLargestWindow.width();
    const int down = screenDevicePixels.height() / kLargestWindow.height();
    return std::max(1, std::min({wanted, across, down}));
}

FaceScaleChoice ParseFaceScale(const std::string& text)
{
    if (text == "auto")
        return {true, std::nullopt};
    int n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The end check refuses trailing text such as "2x"; a number too large for int is refused
    // through ec.
    if (ec != std::errc() || end != text.data() + text.size() || n < 1 || n > kMaxFaceScale)
        return {};
    return {true, n};
}

std::optional<int> ReadFaceScale(KeyStore& keys)
{
    if (!keys.open())
        return std::nullopt;
    const std::optional<std::string> text = keys.readText(kFaceScaleValue);
    if (!text)
        return std::nullopt;
    const FaceScaleChoice choice = ParseFaceScale(*text);
    return choice.ok ? choice.scale : std::nullopt;
}

bool WriteFaceScale(KeyStore& keys, std::optional<int> scale)
{
    return keys.open() && keys.writeText(kFaceScaleValue, scale ? std::to_string(*scale) : "auto");
}

int FaceScale::toWindow(int facePixels) const
{
    return static_cast<int>(std::lround(facePixels * m_logical));
}

QSize FaceScale::toWindow(const QSize& face) const
{
    return QSize(toWindow(face.width()), toWindow(face.height()));
}

QSize FaceScale::windowSize(const QSize& face) const
{
    // A window of n logical pixels is round(n * ratio) device pixels.
    const double ratio = m_scale / m_logical;
    // Example at ratio 1.5 and scale 2: 101 face pixels round to 135 logical, which is 203 device
    // pixels against the face's 202, so n drops to 134 (201).
    const auto extent = [&](int facePixels) {
        int n = toWindow(facePixels);
        while (n > 0 && std::lround(n * ratio) > static_cast<long>(facePixels) * m_scale)
            --n;
        return n;
    };
    return QSize(extent(face.width()), extent(face.height()));
}

QRect FaceScale::toWindow(const QRect& face) const
{
    // Both edges are rounded, so neighbouring controls stay edge to edge.
    const int left = toWindow(face.left());
    const int top = toWindow(face.top());
    // With 1.5 and scale 2, a face pixel at 1 spans 1 to 3, and its neighbour starts at 3;
    // rounding the width by itself would give 1 and leave a gap.
    return QRect(left, top, toWindow(face.left() + face.width()) - left,
                 toWindow(face.top() + face.height()) - top);
}

QRegion FaceScale::toWindow(const QRegion& face) const
{
    QRegion out;
    for (const QRect& r : face)
        out += toWindow(r);
    return out;
}

QPoint FaceScale::toFace(const QPointF& window) const
{
    // Floor, not a cast: -0.5 must become -1, outside the face, and not pixel 0.
    return QPoint(static_cast<int>(std::floor(window.x() / m_logical)),
                  static_cast<int>(std::floor(window.y() / m_logical)));
}

QRect FaceScale::faceCovering(const QRect& window) const
{
    const int left = static_cast<int>(std::floor(window.left() / m_logical));
    const int top = static_cast<int>(std::floor(window.top() / m_logical));
    // Left plus width, because QRect::right() is one less than the true edge.
    const int right = static_cast<int>(std::ceil((window.left() + window.width()) / m_logical));
    const int bottom = static_cast<int>(std::ceil((window.top() + window.height()) / m_logical));
    return QRect(left, top, right - left, bottom - top);
}

void PlaceOnFace(QWidget& widget, const QRect& face, const FaceScale& scale)
{
    // Stored before the geometry changes, so a move or resize handler run by setGeometry already
    // finds the new rectangle.
    widget.setProperty(kFaceRectProperty, face);
    widget.setGeometry(scale.toWindow(face));
}

std::optional<QRect> FacePlacement(const QWidget& widget)
{
    const QVariant v = widget.property(kFaceRectProperty);
    if (!v.isValid())
        return std::nullopt;
    return v.toRect();
}

QRect PlacedFaceRect(const QWidget& widget)
{
    return FacePlacement(widget).value_or(widget.geometry());
}

} // namespace velkari
