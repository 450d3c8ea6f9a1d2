#pragma once
// The volume and balance faders: each binds one face slider to the master volume
// of the mixer's speaker line, seen as a pair of channel values. MAIN follows the
// louder channel and keeps the balance while the level changes; BALANCE keeps the
// louder channel at the current level and lowers the other one.
//
// User-interface thread only: the slider calls SetFaderValue after each drag
// step, the mixer's change notification arrives through the handle's callback.
// Failures go to the diagnostic trace (category "velkari.mixer", off by
// default); the user only sees a disabled slider.

#include "platform/mixerdevice.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velkari {

// The slider as a fader drives it. Positions run over the range the fader sets.
class FaderSlider
{
public:
    virtual ~FaderSlider() = default;
    virtual void setEnabled(bool enabled) = 0;
    virtual void setRange(int minimum, int maximum) = 0;
    virtual int value() const = 0;
    virtual void setValue(int value) = 0;
    // The slider runs the other way (its largest value at the left end).
    virtual bool reversed() const = 0;
};

// Windows-style names of mixer line and control types, for the trace.
std::string MixerLineTypeName(uint32_t type);
std::string MixerControlTypeName(uint32_t type);

class CMixerBase
{
public:
    ~CMixerBase() { Close(); }

    bool Init(MixerDevice& device, uint32_t destinationType, uint32_t sourceType,
              uint32_t controlType, MixerDevice::ChangeCallback onChange);
    bool InitMXDetails();
    bool GetDetails();
    bool SetDetails();
    void Close();

    const std::string& lineName() const { return m_lineName; }
    const std::string& destinationName() const { return m_destinationName; }
    const std::string& lineShortName() const { return m_lineShortName; }
    const MixerControlInfo& control() const { return m_control; }
    int channels() const { return m_channels; }
    bool isOpen() const { return m_handle != nullptr; }
    std::vector<uint32_t>& values() { return m_values; }

private:
    std::string m_lineName;
    std::string m_destinationName;
    std::string m_lineShortName;
    std::unique_ptr<MixerHandle> m_handle;
    MixerControlInfo m_control;
    int m_channels = 0;
    std::vector<uint32_t> m_values;
};

class CMixerFader
{
public:
    enum FaderType : int
    {
        LEFT = 0,
        RIGHT = 1,
        MAIN = 2,
        BALANCE = 3
    };

    explicit CMixerFader(FaderSlider& slider) : m_slider(slider) {}

    // True when the slider is bound (and enabled when the mixer could be read).
    bool Init(MixerDevice& device, uint32_t destinationType, uint32_t sourceType,
              uint32_t controlType, int faderType);
    // Mixer values to the slider.
    void SetHVSliderPos();
    // The slider to mixer values; the slider's position-changed hook.
    void SetFaderValue();
    // The mixer's control-change notification.
    void OnControlChange(uint32_t controlId);

    bool bound() const { return m_value != nullptr; }
    float balanceRatio() const { return m_balanceRatio; }
    int steps() const { return m_steps; }
    CMixerBase& mixer() { return m_mixer; }

private:
    int faderPosition() const;
    void setFaderPosition(int position);

    FaderSlider& m_slider;
    CMixerBase m_mixer;
    int m_type = MAIN;
    int64_t m_range = 0;
    int m_steps = 0;
    int64_t m_valuePerStep = 0;
    float m_balanceRatio = 0.0f;
    std::vector<uint32_t>* m_value = nullptr;
};

} // namespace velkari
