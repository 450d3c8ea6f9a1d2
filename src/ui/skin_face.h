#pragma once
// The face's pixels: the skin, the back buffer and the window image. It is the
// FaceSurface the display panel draws on and the surface every control draws on.
//
// The window image holds what the window shows. FlushRect copies from the back
// buffer into it and overlays draw straight into it, so the window keeps an
// overlay's pixels when something is drawn beneath it, as a screen does; paint
// only copies the window image out. A flush or overlay drawing that leaves the
// window image's pixels as they were asks for no repaint at all, which is what
// keeps an idle face from costing anything.

#include "ports/displayports.h"
#include "ui/face_scale.h"

#include <QColor>
#include <functional>

namespace velkari {

class SkinFace final : public FaceSurface
{
public:
    static constexpr int kFaceHeight = 116;
    // The drawer hangs this far below the face when it is out.
    static constexpr int kDrawerDepth = 82;

    // `skin` is converted to RGB32; its width is the face width.
    explicit SkinFace(const QImage& skin);

    const QImage& skinImage() const override { return m_skin; }
    QImage& backBuffer() override { return m_back; }
    void RestoreFromSkin(const QRect& r) override;
    void FlushRect(const QRect& r, bool force) override;

    // Copies a skin rectangle into the back buffer with its top left at `to`.
    void CopyFromSkin(const QPoint& to, const QRect& sprite);

    // (0, 0, face width, 116).
    QRect faceRect() const { return QRect(0, 0, m_skin.width(), kFaceHeight); }
    // Draws straight onto the window, bypassing the back buffer: the liner pane and
    // the drawer below the face are overlays. `source` is a rectangle of `image`;
    // it lands at `to` in window pixels (rows from 116 down are the drawer's).
    void DrawOnWindow(const QPoint& to, const QImage& image, const QRect& source);

    // Whether an unforced flush of r must be skipped because r meets an overlay.
    void setOverlayTest(std::function<bool(const QRect&)> test) { m_overlayTest = std::move(test); }
    // Told which window rectangle changed, so the widget can repaint it.
    void setUpdateSink(std::function<void(const QRect&)> sink) { m_update = std::move(sink); }

    const QImage& windowImage() const { return m_window; }
    // How the window shows these pixels; the controls read it to place themselves
    // and to turn pointer positions into face pixels.
    const FaceScale& scale() const { return m_scale; }
    void setScale(const FaceScale& scale) { m_scale = scale; }
    // The colour every dialog of the program paints its background in.
    QColor dialogColour() const;
    // The colour of the player's dialogs, read from the skin (a fallback when the
    // skin is too small to hold it).
    static QColor dialogColourOf(const QImage& skin);
    // The keyboard's focus mark: the skin's accent ringed by its darkest colour;
    // with high contrast the skin's lightest colour instead of the accent.
    QColor focusInnerColour() const;
    QColor focusOuterColour() const;
    void setHighContrast(bool on) { m_highContrast = on; }
    bool highContrast() const { return m_highContrast; }
    // The skin's darkest and lightest colours: the most contrast it allows.
    QColor darkest() const { return m_darkest; }
    QColor lightest() const { return m_lightest; }

private:
    void findExtremes();
    void copyIntoWindow(const QPoint& to, const QImage& image, const QRect& source);

    QImage m_skin;
    QImage m_back;
    QImage m_window;
    QColor m_darkest;
    QColor m_lightest;
    bool m_highContrast = false;
    FaceScale m_scale;
    std::function<bool(const QRect&)> m_overlayTest;
    std::function<void(const QRect&)> m_update;
};

} // namespace velkari
