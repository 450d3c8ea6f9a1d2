#pragma once
// A mixer with one two-channel speaker line (behind a headphone line) and its
// volume control; the test sets what it reads and sees what the faders write.

#include "platform/mixerdevice.h"

#include <memory>
#include <vector>

namespace velkari::test {

struct FakeMixer final : MixerDevice
{
    bool present = true;
    int channels = 2;
    uint32_t controlType = kMixerControlVolume;
    int64_t maximum = kMixerVolumeMaximum;
    int steps = int(kMixerVolumeMaximum);
    std::vector<uint32_t> values{0, 0};
    int writes = 0;
    std::vector<ChangeCallback> listeners;
    void changed(uint32_t id)
    {
        for (const ChangeCallback& c : listeners)
            c(id);
    }

    struct Handle final : MixerHandle
    {
        FakeMixer& m;
        explicit Handle(FakeMixer& mixer) : m(mixer) {}
        int destinationCount() const override { return 2; }
        std::optional<MixerLineInfo> destination(int index) const override
        {
            // A headphone line first, so the search has to go on to the speakers.
            MixerLineInfo line;
            line.lineId = uint32_t(index);
            line.componentType = index == 0 ? 5 : kMixerLineSpeakers;
            line.name = index == 0 ? "Headphones" : "Speakers";
            line.channels = m.channels;
            line.controls = 1;
            return line;
        }
        std::optional<MixerLineInfo> source(int, int) const override { return std::nullopt; }
        std::optional<MixerControlInfo> control(uint32_t lineId, uint32_t type) const override
        {
            if (lineId != 1 || type != m.controlType)
                return std::nullopt;
            MixerControlInfo c;
            c.controlId = 7;
            c.type = type;
            c.maximum = m.maximum;
            c.steps = m.steps;
            return c;
        }
        bool getValues(uint32_t id, std::vector<uint32_t>& v) override
        {
            v = m.values;
            return id == 7;
        }
        bool setValues(uint32_t id, const std::vector<uint32_t>& v) override
        {
            ++m.writes;
            m.values = v;
            return id == 7;
        }
    };

    DevicesCallback devicesChanged;
    // The device goes or comes back, as the sound server does.
    void setPresent(bool on)
    {
        present = on;
        if (devicesChanged)
            devicesChanged();
    }

    int deviceCount() override { return present ? 1 : 0; }
    void setDevicesChanged(DevicesCallback onChange) override
    {
        devicesChanged = std::move(onChange);
    }
    std::unique_ptr<MixerHandle> open(int, ChangeCallback onChange) override
    {
        listeners.push_back(std::move(onChange));
        return std::make_unique<Handle>(*this);
    }
};

} // namespace velkari::test
