#pragma once
// The equalizer window (dialog 134): "Enable EQ" and eight vertical sliders. It
// asks the decoder for its state when it opens and shows the answer when the
// EqualizerState notification arrives; every slider move and every click of the
// check box sends the whole table again (or switches the equalizer off).
//
// User-interface thread only. While open, the window listens to the decoder's
// notifications; RunEqualizerWindow adds and removes it.

#include "playback/decoder.h"
#include "playback/equalizer.h"

#include <QColor>
#include <QDialog>
#include <array>

class QCheckBox;
class QSlider;

namespace velkari {

class CEqualizerDialog final : public QDialog, public DecoderEvents
{
    Q_OBJECT
public:
    // Sends RequestEqualizer at once; a null decoder makes every send nothing.
    CEqualizerDialog(DecoderControl* decoder, const QColor& dialogColour,
                     QWidget* parent = nullptr);

    void onEqualizerState(const int8_t* table) override;

    QCheckBox& enableBox() const { return *m_enable; }
    // Slider i from the left, 0-7.
    QSlider& slider(int i) const { return *m_sliders[static_cast<std::size_t>(i)]; }
    SliderPositions positions() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void apply();

    DecoderControl* m_decoder;
    QColor m_colour;
    QCheckBox* m_enable = nullptr;
    std::array<QSlider*, kEqualizerSliderCount> m_sliders{};
};

// Runs the window modally, listening to `events` (may be null) while it is open.
void RunEqualizerWindow(DecoderControl* decoder, CPlayerEvents* events, const QColor& dialogColour,
                        QWidget* parent);

} // namespace velkari
