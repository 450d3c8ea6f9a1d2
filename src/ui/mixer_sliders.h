#pragma once
// The face's volume and pan sliders bound to the system mixer: the volume fader
// on the speakers' master volume, the balance fader on the same control seen as
// left against right. A slider whose fader could not be bound is disabled, and
// both are bound anew whenever the mixer comes or goes (a sound server restart).
// User-interface thread only; the sliders and the device outlive this object.

#include "playback/mixerfader.h"

#include <memory>
#include <optional>

namespace velkari {

class CSkinSlider;

// A face slider as a fader drives it. Face sliders run reversed: their largest
// value sits at the left end, the fader's position counts from the left.
class SkinFaderSlider final : public FaderSlider
{
public:
    explicit SkinFaderSlider(CSkinSlider& slider) : m_slider(slider) {}
    void setEnabled(bool enabled) override;
    void setRange(int minimum, int maximum) override;
    int value() const override;
    void setValue(int value) override;
    bool reversed() const override { return true; }

private:
    CSkinSlider& m_slider;
};

class MixerSliders
{
public:
    MixerSliders(CSkinSlider& volume, CSkinSlider& pan, MixerDevice& device);
    ~MixerSliders();
    MixerSliders(const MixerSliders&) = delete;
    MixerSliders& operator=(const MixerSliders&) = delete;

    CMixerFader& volume() { return m_volume; }
    CMixerFader& balance() { return m_balance; }

    // The volume as the desktop speaks of it, from 0 (silent) to 1 (the loudest);
    // none while the volume slider is dead.
    std::optional<double> volumeLevel() const;
    // Moves the volume knob there and the mixer with it; nothing while dead.
    void setVolumeLevel(double level);

private:
    void bind();

    MixerDevice& m_device;
    CSkinSlider& m_volumeSlider;
    CSkinSlider& m_panSlider;
    SkinFaderSlider m_volumeFace;
    SkinFaderSlider m_panFace;
    CMixerFader m_volume;
    CMixerFader m_balance;
};

} // namespace velkari
