/*
 * Finds one control on one line of a mixer device, keeps a copy of its channel values and converts
 * between those values and a slider position. CMixerBase::Init walks from the device to a
 * destination line, an optional source line and the control, and InitMXDetails then sizes the
 * value buffer. After a successful CMixerFader::Init, SetHVSliderPos turns the buffer into a
 * position, and SetFaderValue turns a position into new buffer contents and writes them out. Both
 * work on the buffer through m_value, which is null while the fader is unbound, and on the balance
 * ratio remembered from the last reading that was not silent.
 */
#include "playback/mixerfader.h"

#include <QLoggingCategory>
#include <algorithm>
#include <cstdio>

namespace velkari {

Q_LOGGING_CATEGORY(lcMixer, "velkari.mixer", QtWarningMsg)

namespace {

void trace(const char* caption, const std::string& text)
{
    qCDebug(lcMixer, "%s: %s", caption, text.c_str());
}

// The arguments travel through C varargs, so strings are passed as c_str(). The result is cut at
// 511 characters and still ends with a zero, so an overlong line name only shortens the message.
template <class... Args> std::string format(const char* pattern, Args... args)
{
    char text[512];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

struct TypeName
{
    uint32_t type;
    const char* name;
};

constexpr TypeName kLineTypes[] = {
    {0x0000, "MIXERLINE_COMPONENTTYPE_DST_UNDEFINED"},
    {0x0001, "MIXERLINE_COMPONENTTYPE_DST_DIGITAL"},
    {0x0002, "MIXERLINE_COMPONENTTYPE_DST_LINE"},
    {0x0003, "MIXERLINE_COMPONENTTYPE_DST_MONITOR"},
    {0x0004, "MIXERLINE_COMPONENTTYPE_DST_SPEAKERS"},
    {0x0005, "MIXERLINE_COMPONENTTYPE_DST_HEADPHONES"},
    {0x0006, "MIXERLINE_COMPONENTTYPE_DST_TELEPHONE"},
    {0x0007, "MIXERLINE_COMPONENTTYPE_DST_WAVEIN"},
    {0x0008, "MIXERLINE_COMPONENTTYPE_DST_VOICEIN"},
    {0x1000, "MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED"},
    {0x1001, "MIXERLINE_COMPONENTTYPE_SRC_DIGITAL"},
    {0x1002, "MIXERLINE_COMPONENTTYPE_SRC_LINE"},
    {0x1003, "MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE"},
    {0x1004, "MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER"},
    {0x1005, "MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC"},
    {0x1006, "MIXERLINE_COMPONENTTYPE_SRC_TELEPHONE"},
    {0x1007, "MIXERLINE_COMPONENTTYPE_SRC_PCSPEAKER"},
    {0x1008, "MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT"},
    {0x1009, "MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY"},
    {0x100A, "MIXERLINE_COMPONENTTYPE_SRC_ANALOG"},
    {kMixerLineNoSource, "No source line"},
};

constexpr TypeName kControlTypes[] = {
    {0x00000000, "MIXERCONTROL_CONTROLTYPE_CUSTOM"},
    {0x10010000, "MIXERCONTROL_CONTROLTYPE_BOOLEANMETER"},
    {0x10020000, "MIXERCONTROL_CONTROLTYPE_SIGNEDMETER"},
    {0x10020001, "MIXERCONTROL_CONTROLTYPE_PEAKMETER"},
    {0x10030000, "MIXERCONTROL_CONTROLTYPE_UNSIGNEDMETER"},
    {0x20010000, "MIXERCONTROL_CONTROLTYPE_BOOLEAN"},
    {0x20010001, "MIXERCONTROL_CONTROLTYPE_ONOFF"},
    {0x20010002, "MIXERCONTROL_CONTROLTYPE_MUTE"},
    {0x20010003, "MIXERCONTROL_CONTROLTYPE_MONO"},
    {0x20010004, "MIXERCONTROL_CONTROLTYPE_LOUDNESS"},
    {0x20010005, "MIXERCONTROL_CONTROLTYPE_STEREOENH"},
    {0x21010000, "MIXERCONTROL_CONTROLTYPE_BUTTON"},
    {0x30040000, "MIXERCONTROL_CONTROLTYPE_DECIBELS"},
    {0x30020000, "MIXERCONTROL_CONTROLTYPE_SIGNED"},
    {0x30030000, "MIXERCONTROL_CONTROLTYPE_UNSIGNED"},
    {0x30050000, "MIXERCONTROL_CONTROLTYPE_PERCENT"},
    {0x40020000, "MIXERCONTROL_CONTROLTYPE_SLIDER"},
    {0x40020001, "MIXERCONTROL_CONTROLTYPE_PAN"},
    {0x40020002, "MIXERCONTROL_CONTROLTYPE_QSOUNDPAN"},
    {0x50030000, "MIXERCONTROL_CONTROLTYPE_FADER"},
    {0x50030001, "MIXERCONTROL_CONTROLTYPE_VOLUME"},
    {0x50030002, "MIXERCONTROL_CONTROLTYPE_BASS"},
    {0x50030003, "MIXERCONTROL_CONTROLTYPE_TREBLE"},
    {0x50030004, "MIXERCONTROL_CONTROLTYPE_EQUALIZER"},
    {0x70010000, "MIXERCONTROL_CONTROLTYPE_SINGLESELECT"},
    {0x70010001, "MIXERCONTROL_CONTROLTYPE_MUX"},
    {0x71010000, "MIXERCONTROL_CONTROLTYPE_MULTIPLESELECT"},
    {0x71010001, "MIXERCONTROL_CONTROLTYPE_MIXER"},
    {0x60030000, "MIXERCONTROL_CONTROLTYPE_MICROTIME"},
    {0x61030000, "MIXERCONTROL_CONTROLTYPE_MILLITIME"},
};

// Taking the table by reference keeps its length N in the type, so both tables share this loop
// without a count or an end marker.
template <size_t N> std::string nameIn(const TypeName (&table)[N], uint32_t type, const char* none)
{
    for (const TypeName& t : table)
        if (t.type == type)
            return t.name;
    return none;
}

// Units a control's values may have: boolean, signed, unsigned, decibels, percent.
bool knownUnits(uint32_t type)
{
    // The unit number sits in the third byte: VOLUME, 0x50030001, gives 3 and passes, while
    // CUSTOM, 0x00000000, gives 0 and is refused.
    const uint32_t units = (type & kMixerControlUnitsMask) >> 16;
    return units >= 1 && units <= 5;
}

} // namespace

std::string MixerLineTypeName(uint32_t type)
{
    return nameIn(kLineTypes, type, "---- UNKNOWN LINE TYPE ----");
}

std::string MixerControlTypeName(uint32_t type)
{
    return nameIn(kControlTypes, type, "---- UNKNOWN CONTROL TYPE ----");
}

// --- CMixerBase

bool CMixerBase::Init(MixerDevice& device, uint32_t destinationType, uint32_t sourceType,
                      uint32_t controlType, MixerDevice::ChangeCallback onChange)
{
    constexpr const char* caption = "CMixerBase::Init";
    if (device.deviceCount() == 0) {
        trace(caption, "No mixer device present");
        return false;
    }
    // An earlier binding is dropped before the new open, so Init can be called again on the same
    // object.
    Close();
    m_handle = device.open(0, std::move(onChange));
    if (!m_handle) {
        trace(caption, "Could not open mixer device");
        return false;
    }
    std::optional<MixerLineInfo> destination;
    int destinationIndex = 0;
    for (int i = 0; i < m_handle->destinationCount(); ++i) {
        std::optional<MixerLineInfo> line = m_handle->destination(i);
        // The search ends at the first line that cannot be read; lines after it are not tried.
        if (!line)
            break;
        if (line->componentType == destinationType) {
            destination = line;
            destinationIndex = i;
            break;
        }
    }
    if (!destination) {
        trace(caption, format("Warning: the destination line \n%s\nwas not found.",
                              MixerLineTypeName(destinationType).c_str()));
        Close();
        return false;
    }
    m_destinationName = destination->name;
    // Without a source type the destination line itself carries the control. Otherwise the first
    // source of the wanted type connected to that destination replaces it.
    MixerLineInfo chosen = *destination;
    if (sourceType != kMixerLineNoSource) {
        std::optional<MixerLineInfo> found;
        for (int i = 0; i < destination->connections; ++i) {
            std::optional<MixerLineInfo> line = m_handle->source(destinationIndex, i);
            if (!line)
                break;
            if (line->componentType == sourceType) {
                found = line;
                break;
            }
        }
        if (!found) {
            trace(caption,
                  format("Warning: the source line \n%s\n not found.\n\n(Associated to "
                         "Destination line \n%s)",
                         MixerLineTypeName(sourceType).c_str(), m_destinationName.c_str()));
            Close();
            return false;
        }
        chosen = *found;
    }
    // Copied before the control checks because the messages name the line. Close only drops the
    // handle, so these values can still be read after a later step fails.
    m_channels = chosen.channels;
    m_lineName = chosen.name;
    m_lineShortName = chosen.shortName;
    if (chosen.controls == 0) {
        trace(caption, format("No controls available for this audio line: %s", m_lineName.c_str()));
        Close();
        return false;
    }
    std::optional<MixerControlInfo> control = m_handle->control(chosen.lineId, controlType);
    if (!control) {
        trace(caption,
              format("Could not find specified mixer control. Associated Windows control will be "
                     "disabled.\nControl type: %s,\n\nDest line type: %s,\nSrc  line type: %s\n",
                     MixerControlTypeName(controlType).c_str(),
                     MixerLineTypeName(destinationType).c_str(),
                     MixerLineTypeName(sourceType).c_str()));
        Close();
        return false;
    }
    m_control = *control;
    return InitMXDetails();
}

bool CMixerBase::InitMXDetails()
{
    constexpr const char* caption = "CMixerBase::InitMXDetails";
    // A uniform control holds one value for all channels, so its buffer is one wide even on a
    // stereo line, while channels() still reports the line's own count.
    const int channels = (m_control.flags & kMixerControlUniform) != 0 ? 1 : m_channels;
    if (!knownUnits(m_control.type)) {
        trace(caption, "Control uses unknown units.");
        Close();
        return false;
    }
    const int items = (m_control.flags & kMixerControlMultiple) != 0 ? m_control.items : 1;
    if (items <= 0 || channels <= 0) {
        trace(caption, "Memory allocation error.");
        Close();
        return false;
    }
    // One slot for each item and channel: a plain stereo volume has 1 * 2 = 2 slots, a uniform one
    // has 1.
    m_values.assign(static_cast<size_t>(items) * static_cast<size_t>(channels), 0);
    return true;
}

bool CMixerBase::GetDetails()
{
    if (!m_handle)
        return false;
    // Reading into a separate vector leaves m_values as it was when the query fails or returns
    // nothing. With two slots and a single value of 40000 read, both slots become 40000.
    std::vector<uint32_t> read;
    if (!m_handle->getValues(m_control.controlId, read) || read.empty())
        return false;
    // The buffer keeps its size: a line that changed its channels reads what fits.
    for (size_t i = 0; i < m_values.size(); ++i)
        m_values[i] = i < read.size() ? read[i] : read.back();
    return true;
}

bool CMixerBase::SetDetails()
{
    // Sends the whole buffer, so a caller changing one channel must leave the other's current
    // value in place.
    return m_handle && m_handle->setValues(m_control.controlId, m_values);
}

void CMixerBase::Close()
{
    m_handle.reset();
}

// --- CMixerFader

int CMixerFader::faderPosition() const
{
    // Positions count from 0 at the low end whichever way the slider runs. On a reversed slider
    // with 192 steps a raw value of 50 means position 142, and setFaderPosition applies the same
    // mirror.
    const int v = m_slider.value();
    return m_slider.reversed() ? m_steps - v : v;
}

void CMixerFader::setFaderPosition(int position)
{
    m_slider.setValue(m_slider.reversed() ? m_steps - position : position);
}

bool CMixerFader::Init(MixerDevice& device, uint32_t destinationType, uint32_t sourceType,
                       uint32_t controlType, int faderType)
{
    constexpr const char* caption = "CMixerFader::Init";
    // Unbinding and disabling come first, so the early returns below leave the slider disabled,
    // and OnControlChange ignores a notification that arrives during setup.
    m_value = nullptr;
    m_slider.setEnabled(false);
    if ((controlType & kMixerControlClassMask) != kMixerControlClassFader) {
        trace(caption, format("Wrong control type for a fader control: %s",
                              MixerControlTypeName(controlType).c_str()));
        return false;
    }
    if (faderType < LEFT || faderType > BALANCE) {
        trace(caption, format("Wrong sub-type for a fader control: %d", faderType));
        return false;
    }
    m_type = faderType;
    // The callback holds a bare this pointer, so the fader must stay at its address while the
    // handle is open.
    if (!m_mixer.Init(device, destinationType, sourceType, controlType,
                      [this](uint32_t id) { OnControlChange(id); }))
        return false;
    const MixerControlInfo& control = m_mixer.control();
    m_range = control.maximum - control.minimum;
    m_steps = control.steps;
    if (m_steps <= 0 || m_range <= 0) {
        // A control without steps cannot be mapped onto a slider.
        trace(caption, "Control has no steps.");
        m_mixer.Close();
        return false;
    }
    m_slider.setRange(0, m_steps);
    // Mixer units per slider step, rounded down: a range of 65535 over 192 steps gives 341. Both
    // directions use this number, so position 100 writes 34100, and 34100 reads back as 100.
    m_valuePerStep = m_range / m_steps;
    if (m_mixer.channels() < 2 && m_type != MAIN) {
        trace(caption, format("Only one channel available on this line. Use Fader type MAIN "
                              "only.\nWindows control will be disabled.\n\nItem: %s.\n\n( Line: "
                              "%s )",
                              control.name.c_str(), m_mixer.lineName().c_str()));
        if (m_type == BALANCE)
            setFaderPosition(m_steps / 2);
        m_mixer.Close();
        return false;
    }
    // Points at the mixer's own vector, so what GetDetails reads is seen here without a copy.
    // Setting it marks the fader as bound.
    m_value = &m_mixer.values();
    if (m_value->empty()) {
        trace(caption, "m_Value NULL.");
        m_value = nullptr;
        m_mixer.Close();
        return false;
    }
    // If this first read fails, Init still returns true with the fader bound, but the slider stays
    // disabled.
    if (m_mixer.GetDetails()) {
        m_slider.setEnabled(true);
        SetHVSliderPos();
    }
    return true;
}

void CMixerFader::SetHVSliderPos()
{
    if (m_value == nullptr)
        return;
    const std::vector<uint32_t>& v = *m_value;
    // The channel count alone is not enough: a uniform control on a stereo line has one slot, and
    // v[1] would lie outside the buffer.
    const bool stereo = m_mixer.channels() >= 2 && v.size() >= 2;
    const int64_t first = v[0];
    const int64_t second = stereo ? v[1] : 0;
    const int64_t x = stereo ? std::max(first, second) : first;
    // The ratio runs from -1 (left only) to 1 (right only); 30000 left and 60000 right give 0.5.
    // On silence the old ratio is kept, which avoids a division by zero and lets MAIN restore the
    // balance when the level rises again.
    if (stereo && x > 0)
        m_balanceRatio = static_cast<float>(second - first) / static_cast<float>(x);
    int64_t position = 0;
    switch (m_type) {
    case LEFT:
        position = first / m_valuePerStep;
        break;
    case RIGHT:
        position = second / m_valuePerStep;
        break;
    case MAIN:
        position = x / m_valuePerStep;
        break;
    case BALANCE:
        // Silence on both channels says nothing about the balance.
        if (x <= 0)
            return;
        // Maps -1..1 onto 0..m_steps: a ratio of 0.5 on 192 steps gives 1.5 * 192 * 0.5 = 144.
        position = static_cast<int64_t>((m_balanceRatio + 1.0) * m_steps * 0.5);
        break;
    default:
        trace("CMixerFader::SetHVSliderPos", "Wrong sub-type for a fader control.");
        return;
    }
    // The rounded-down step size can push a quotient past the end: 65535 over 10000 steps gives 6
    // per step, and 65535 / 6 = 10922 is held at 10000.
    setFaderPosition(static_cast<int>(std::clamp<int64_t>(position, 0, m_steps)));
}

void CMixerFader::SetFaderValue()
{
    if (m_value == nullptr) {
        trace("CMixerFader::SetFaderValue", "Error: Did you call Init() first?");
        return;
    }
    std::vector<uint32_t>& v = *m_value;
    const bool stereo = m_mixer.channels() >= 2 && v.size() >= 2;
    const int64_t value =
        std::clamp<int64_t>(int64_t(faderPosition()) * m_valuePerStep, 0, m_range);
    const int64_t x = stereo ? std::max<int64_t>(v[0], v[1]) : v[0];
    const double ratio = m_balanceRatio;
    switch (m_type) {
    case LEFT:
        v[0] = uint32_t(value);
        break;
    case RIGHT:
        if (stereo)
            v[1] = uint32_t(value);
        break;
    case MAIN:
        if (!stereo) {
            v[0] = uint32_t(value);
        } else if (ratio > 0) {
            // The right channel is the louder one and takes the full value; with a ratio of 0.5
            // and a value of 40000 the left gets 20000.
            v[1] = uint32_t(value);
            v[0] = uint32_t((1.0 - ratio) * double(value));
        } else {
            v[0] = uint32_t(value);
            v[1] = uint32_t((ratio + 1.0) * double(value));
        }
        break;
    case BALANCE: {
        if (!stereo)
            return;
        const int64_t half = m_range / 2;
        // Beyond the middle the left channel fades, otherwise the right one. Position 144 at 341
        // per step is 49104 of 65535; with the louder channel at 60000 the left becomes roughly
        // 30086.
        if (value > half) {
            v[1] = uint32_t(x);
            v[0] = uint32_t((1.0 - double(value) / double(m_range)) * 2.0 * double(x));
        } else {
            v[0] = uint32_t(x);
            // Position 48 is 16368, so 60000 on the left gives 2 * 16368 * 60000 / 65535 = 29971
            // on the right. Larger values need the 64-bit product.
            v[1] = uint32_t(2 * value * x / m_range);
        }
        break;
    }
    default:
        trace("CMixerFader::SetFaderValue", "Wrong sub-type for a fader control.");
        return;
    }
    m_mixer.SetDetails();
}

void CMixerFader::OnControlChange(uint32_t controlId)
{
    if (m_value == nullptr || controlId != m_mixer.control().controlId)
        return;
    // The fresh reading also updates m_balanceRatio, so a balance changed elsewhere is the one
    // MAIN keeps at the next drag.
    if (m_mixer.GetDetails())
        SetHVSliderPos();
}

} // namespace velkari
