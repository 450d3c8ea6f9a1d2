#pragma once
// The system mixer as the volume and balance faders see it: devices that hold
// destination lines (speakers, ...), lines that hold controls, control values
// read and written per channel, and a notification when a control changed.
//
// PulseMixerDevice is the sound server: device 0 is the server, its one
// destination is the speakers line, which is the server's default sink with two
// channels (left and right) or one (a mono sink); it has no source lines. Its one
// control is the volume, unsigned 0 ... kMixerVolumeMaximum per channel, mapped
// linearly onto 0 ... PA_VOLUME_NORM (the same numbers). No server, or a server
// without a default sink, is no mixer device. A server that goes away is looked
// for again every second, so the device comes back when the server does.
//
// Threads: every call is made on the user-interface thread. Reads come from a copy
// the device keeps current and never wait; writes are sent and not waited for.
// Change notifications reach the open handle's callback on the thread that
// opened it, through its Qt event loop. Failures are return values.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QObject;

namespace velkari {

// Line component types.
inline constexpr uint32_t kMixerLineSpeakers = 4;
inline constexpr uint32_t kMixerLineNoSource = 0x100B;
// Control types: the class in the top four bits (5 = fader), the units in bits 16-23.
inline constexpr uint32_t kMixerControlVolume = 0x50030001;
inline constexpr uint32_t kMixerControlClassMask = 0xF0000000;
inline constexpr uint32_t kMixerControlClassFader = 0x50000000;
inline constexpr uint32_t kMixerControlUnitsMask = 0x00FF0000;
// Control flags.
inline constexpr uint32_t kMixerControlUniform = 0x1;
inline constexpr uint32_t kMixerControlMultiple = 0x2;

inline constexpr uint32_t kMixerVolumeMaximum = 0x10000;

struct MixerLineInfo
{
    uint32_t lineId = 0;
    uint32_t componentType = 0;
    std::string name;
    std::string shortName;
    int channels = 0;
    int connections = 0; // source lines of a destination
    int controls = 0;
};

struct MixerControlInfo
{
    uint32_t controlId = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
    int items = 0; // for multiple-item controls
    std::string name;
    std::string shortName;
    int64_t minimum = 0;
    int64_t maximum = 0;
    int steps = 0;
};

// One open mixer device; destroying it closes it and ends its notifications.
class MixerHandle
{
public:
    virtual ~MixerHandle() = default;
    virtual int destinationCount() const = 0;
    virtual std::optional<MixerLineInfo> destination(int index) const = 0;
    // Source `index` of destination `destinationIndex`.
    virtual std::optional<MixerLineInfo> source(int destinationIndex, int index) const = 0;
    // The line's control of that type.
    virtual std::optional<MixerControlInfo> control(uint32_t lineId, uint32_t type) const = 0;
    // One value per channel; false when the control cannot be read.
    virtual bool getValues(uint32_t controlId, std::vector<uint32_t>& values) = 0;
    virtual bool setValues(uint32_t controlId, const std::vector<uint32_t>& values) = 0;
};

class MixerDevice
{
public:
    // Called with the id of a control whose value changed (by anyone).
    using ChangeCallback = std::function<void(uint32_t controlId)>;
    // Called when a device came or went, or its lines changed: what was opened
    // before is opened anew to see what is there now.
    using DevicesCallback = std::function<void()>;

    virtual ~MixerDevice() = default;
    virtual int deviceCount() = 0;
    // Null when the device cannot be opened.
    virtual std::unique_ptr<MixerHandle> open(int device, ChangeCallback onChange) = 0;
    // One listener; an empty function ends the notifications.
    virtual void setDevicesChanged(DevicesCallback onChange) = 0;
};

// The sound server through libpulse. It connects on first use, waiting at most
// `connectTimeoutMs` for the server; it never starts one. Without a server it
// keeps trying in the background, every `retryMs`.
class PulseMixerDevice final : public MixerDevice
{
public:
    explicit PulseMixerDevice(int connectTimeoutMs = 2000, int retryMs = 1000);
    ~PulseMixerDevice() override;
    PulseMixerDevice(const PulseMixerDevice&) = delete;
    PulseMixerDevice& operator=(const PulseMixerDevice&) = delete;

    int deviceCount() override;
    std::unique_ptr<MixerHandle> open(int device, ChangeCallback onChange) override;
    void setDevicesChanged(DevicesCallback onChange) override;

    class Connection;

private:
    bool connect();

    int m_timeoutMs;
    int m_retryMs;
    bool m_tried = false;
    std::shared_ptr<Connection> m_connection;
    std::unique_ptr<QObject> m_devicesContext; // notifications are queued to its thread
};

} // namespace velkari
