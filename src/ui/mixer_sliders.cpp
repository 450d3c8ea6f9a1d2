/*
 * Joins two face sliders to two mixer faders in both directions. A moved knob calls its fader's
 * SetFaderValue(), and the fader drives the knob through SkinFaderSlider. bind() runs at
 * construction and again on each device change, reusing the same fader objects.
 */
#include "ui/mixer_sliders.h"

#include "ui/skin_slider.h"

namespace velkari {

void SkinFaderSlider::setEnabled(bool enabled)
{
    m_slider.setEnabled(enabled);
}

void SkinFaderSlider::setRange(int minimum, int maximum)
{
    m_slider.rangeMinimum() = minimum;
    m_slider.rangeMaximum() = maximum;
}

int SkinFaderSlider::value() const
{
    return m_slider.Value();
}

void SkinFaderSlider::setValue(int value)
{
    // A knob the user holds stays under the pointer; the mixer follows the drag.
    if (m_slider.dragging())
        return;
    m_slider.SetValue(value);
}

MixerSliders::MixerSliders(CSkinSlider& volume, CSkinSlider& pan, MixerDevice& device)
    : m_device(device), m_volumeSlider(volume), m_panSlider(pan), m_volumeFace(volume),
      m_panFace(pan), m_volume(m_volumeFace), m_balance(m_panFace)
{
    bind();
    m_volumeSlider.setPositionChanged([this] {
        // A knob can move while its fader has no control behind it; the move then goes nowhere.
        if (m_volume.bound())
            m_volume.SetFaderValue();
    });
    m_panSlider.setPositionChanged([this] {
        if (m_balance.bound())
            m_balance.SetFaderValue();
    });
    m_device.setDevicesChanged([this] { bind(); });
}

MixerSliders::~MixerSliders()
{
    // The device and sliders live on, and their callbacks hold this object's address, so they must
    // be emptied here.
    m_device.setDevicesChanged({});
    m_volumeSlider.setPositionChanged({});
    m_panSlider.setPositionChanged({});
}

// The face's sliders run reversed: the loudest end has the smallest value.
std::optional<double> MixerSliders::volumeLevel() const
{
    CSkinSlider& v = m_volumeSlider;
    const int span = v.rangeMaximum() - v.rangeMinimum();
    // The span check also keeps the division below from dividing by zero.
    if (!v.isEnabled() || span <= 0)
        return std::nullopt;
    return double(v.rangeMaximum() - v.Value()) / span;
}

void MixerSliders::setVolumeLevel(double level)
{
    CSkinSlider& v = m_volumeSlider;
    const int span = v.rangeMaximum() - v.rangeMinimum();
    if (!v.isEnabled() || span <= 0)
        return;
    // Adding 0.5 rounds to the nearest step. With a range of 0 to 100, level 0.75 puts the knob at
    // 25, which volumeLevel() reads back as 0.75.
    v.SetValue(v.rangeMaximum() - static_cast<int>(level * span + 0.5));
    m_volume.SetFaderValue();
}

void MixerSliders::bind()
{
    m_volume.Init(m_device, kMixerLineSpeakers, kMixerLineNoSource, kMixerControlVolume,
                  CMixerFader::MAIN);
    m_balance.Init(m_device, kMixerLineSpeakers, kMixerLineNoSource, kMixerControlVolume,
                   CMixerFader::BALANCE);
}

} // namespace velkari
