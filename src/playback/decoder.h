#pragma once
// The decoder contract: the one decoder player of the run, the control messages the
// program sends it and the notifications it posts back.
//
// Threading: control messages are sent from the user-interface thread only. Sending
// never waits for input, decoding or the sound device: the message is queued and the
// audio engine carries it out on its own thread. Failures come back later as a
// CommandFailed notification, never as a return value.
//
// Notifications are posted by the engine's threads to a hidden QObject that lives on
// the thread that built the player (the user-interface thread); that object's event
// handler turns each one into a DecoderMessage and calls DispatchNotification, which
// calls the handler of the code's slot. Handlers therefore run on the user-interface
// thread, one at a time, and may touch playback state and draw without locks.
//
// Output filters are the exception: their callbacks run on the engine's output thread.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QObject;

namespace velkari {

class Prompts;

// ---------------------------------------------------------------- control messages

enum class ControlCode : uint8_t
{
    Play = 3,
    Pause = 4, // pauses a playing input; resumes a paused one
    Stop = 5,  // stops and rewinds; Play starts from the beginning
    Seek = 6,  // position / range of the input's length; streams only seek to 0
    OpenInput = 7,
    CloseInput = 8,
    AddOutputFilter = 23,
    DisconnectReset = 36, // drops the input and any network transfer, forgets stream info
    // Opens a local file ahead as the input that follows the open one: when that one
    // ends, this one plays on in the same output stream from its first sample, with
    // no gap, and the engine posts its InputName, TrackDuration, StreamInfo and
    // PlayerState NextInput. An empty name forgets it; OpenInput and CloseInput do too.
    // A failure to open comes back as CommandFailed for this code.
    OpenNextInput = 37,
    // Plays the open input (second 0) or the one opened ahead (second 1) louder or
    // softer by first / 100 dB, from the next block on; every open starts at 0 dB.
    // Output filters (the level meter) see the samples as they are heard.
    SetGain = 38,
    // Goes to first milliseconds from the start of a local file (kept within it),
    // sample-exact; streams do not seek. Fails as Seek fails.
    SeekTo = 39,
    SetEqualizer = 58,
    RequestEqualizer = 59,
};

// 64 signed bytes: bytes 0-31 the 32 bands of the first channel, 32-63 of the second.
// Band b is libmpg123's subband b: 32 equal-width bands from 0 Hz to half the sample
// rate (about 690 Hz each at 44.1 kHz), band 0 holding all the bass. A value v sets
// the band's gain to v * 12 / 100 dB: +100 is +12 dB, -100 is -12 dB, 0 leaves it flat.
using EqualizerTable = std::array<int8_t, 64>;

struct OutputFilterDescriptor;
// Fills a filter descriptor; returns 0 on success.
using OutputFilterFill = int (*)(OutputFilterDescriptor* descriptor);

// One control message and its arguments. Build one with the named constructors.
struct ControlMessage
{
    ControlCode code = ControlCode::Play;
    std::string text;                // OpenInput: input name; AddOutputFilter: filter name; 36: ""
    int32_t first = 0;               // Seek: position; AddOutputFilter: position in the chain
    int32_t second = 0;              // Seek: range
    bool hasTable = false;           // SetEqualizer: false switches the equalizer off
    EqualizerTable table{};          // SetEqualizer: copied when the message is made
    OutputFilterFill fill = nullptr; // AddOutputFilter

    static ControlMessage Play() { return {ControlCode::Play}; }
    static ControlMessage Pause() { return {ControlCode::Pause}; }
    static ControlMessage Stop() { return {ControlCode::Stop}; }
    static ControlMessage Seek(int32_t position, int32_t range);
    static ControlMessage OpenInput(std::string_view name);
    static ControlMessage OpenNextInput(std::string_view name);
    static ControlMessage SetGain(double db, bool forNextInput);
    static ControlMessage SeekTo(int32_t milliseconds);
    static ControlMessage CloseInput() { return {ControlCode::CloseInput}; }
    // The filter's name is its label; the engine calls `fill` to get the descriptor.
    static ControlMessage AddOutputFilter(std::string_view name, OutputFilterFill fill,
                                          int32_t position = 0);
    static ControlMessage DisconnectReset(std::string_view empty = {});
    // A null table switches the equalizer off; otherwise the 64 bytes are copied now.
    static ControlMessage SetEqualizer(const int8_t* table);
    static ControlMessage RequestEqualizer() { return {ControlCode::RequestEqualizer}; }
};

// The control handle: what every Part passes to SendControl. Implementations must
// return at once from send() (queue the work) and must be called on one thread.
class DecoderControl
{
public:
    virtual ~DecoderControl() = default;
    virtual void send(const ControlMessage& message) = 0;
};

// Sends one control message. A null handle (no decoder) makes every send do nothing.
void SendControl(DecoderControl* handle, const ControlMessage& message);
// Shorthands for the codes without arguments (Play, Pause, Stop, CloseInput,
// RequestEqualizer) and for the common ones with arguments.
void SendControl(DecoderControl* handle, ControlCode code);
void SendControl(DecoderControl* handle, ControlCode code, std::string_view text);
void SendControl(DecoderControl* handle, ControlCode code, int32_t first, int32_t second);

// ---------------------------------------------------------------- output filters

struct OutputFilterContext;

// Receives a block of signed 16-bit interleaved samples, its length in bytes, the
// sample rate, the channel count and a reserved 0. A filter must hand the block to
// the next stage (context->next->write(context->next, ...)) and return its result:
// the number of bytes the stage took, or a negative error code.
using OutputFilterWrite = int (*)(OutputFilterContext* context, int16_t* samples, int bytes,
                                  int rate, int channels, int reserved);

// One stage of the output chain. The engine owns the contexts; a filter reads them.
struct OutputFilterContext
{
    void* instance = nullptr;            // what the filter's create stored
    OutputFilterWrite write = nullptr;   // this stage's write
    OutputFilterContext* next = nullptr; // the next stage; null only for the device
};

// Twelve pointer-sized fields, in this order. Reserved fields stay null.
struct OutputFilterDescriptor
{
    const char* (*name)() = nullptr;
    // Creates an instance and stores it through `instance`; `position` is where the
    // filter sits in the chain and `context` the stage the instance belongs to.
    // Returns 0, or a negative code (-100: out of memory).
    int (*create)(void** instance, unsigned position, OutputFilterContext* context) = nullptr;
    int (*destroy)(void* instance) = nullptr;
    void* reserved1 = nullptr;
    void* reserved2 = nullptr;
    OutputFilterWrite write = nullptr;
    void* reserved3[6] = {};
};
static_assert(sizeof(OutputFilterDescriptor) == 12 * sizeof(void*));

// ---------------------------------------------------------------- notifications

enum class NotificationCode : uint32_t
{
    First = 0x40,
    CommandFailed = 0x42,
    PlayerState = 0x45,
    InputName = 0x4A,
    StreamTitle = 0x4D,
    ElapsedTime = 0x4E,
    StreamName = 0x4F,
    TrackDuration = 0x50,
    StreamInfo = 0x51,
    EqualizerState = 0x65,
    Last = 0x6A,
};

// Byte 0 of the PlayerState payload.
enum class PlayerStateCode : uint8_t
{
    Stopped = 0,
    Playing = 1,
    Paused = 2,
    EndOfInput = 3, // the input played to its end; the program acts on this one
    NextInput = 4,  // the input opened ahead (OpenNextInput) took over from the ended one
};

// Byte 6 of the StreamInfo payload.
enum class ChannelMode : uint8_t
{
    Stereo = 0,
    JointStereo = 1,
    DualChannel = 2,
    Mono = 3
};

// A notification as the dispatcher sees it: a 32-bit code and a 16-byte payload.
// Payloads the engine posts (offsets from the payload's start, little-endian):
//   CommandFailed  P[0] failed control code, P[2..3] signed 16-bit DecoderError
//   PlayerState    P[0] PlayerStateCode
//   InputName      P[0..7] pointer to the zero-terminated input name
//   StreamTitle    P[0..7] pointer to the zero-terminated UTF-8 title a network stream
//                  says is playing now (its ICY StreamTitle), posted when it changes;
//                  "" when a stream that had one says nothing any more
//   StreamName     P[0..7] pointer to the zero-terminated UTF-8 name a network stream
//                  gives itself (its icy-name), posted once when it is known
//   ElapsedTime    P[0] hours, P[1] whole minutes (up to 255, not wrapped at the
//                  hour, to match TrackDuration), P[2] seconds, P[3] hundredths
//   TrackDuration  P[0..3] whole seconds (files only, never for endless streams)
//   StreamInfo     P[0] MPEG version (1, 2, or 3 for 2.5), P[1] layer,
//                  P[2..3] signed 16-bit kbit/s, P[4..5] unsigned sample rate in Hz
//                  (0 above 65535), P[6] ChannelMode
//   EqualizerState P[0..7] pointer to the 64-byte EqualizerTable, or null when off
// Pointers stay valid while the handler runs; copy what must outlive it.
struct DecoderMessage
{
    uint32_t code = 0;
    std::array<uint8_t, 16> payload{};
};
static_assert(sizeof(DecoderMessage) == 20);

// Error codes in CommandFailed (negative, as 16-bit values).
enum class DecoderError : int16_t
{
    None = 0,
    Failure = -1,
    OutOfMemory = -2,
    NoSuchFile = -3,
    CannotRead = -4,
    NotMpegAudio = -5,
    NoInput = -6,
    NotSeekable = -7,
    BadArgument = -8,
    ConnectionRefused = -9,
    HostNotFound = -10,
    HttpError = -11,
    Timeout = -12,
    NetworkError = -13,
    UnsupportedInput = -14,
    FilterFailed = -15,
    DecodeError = -16,
    NoName = -17,
    NotAFile = -18,  // a folder, pipe or device where a file was named
    NotAudio = -19,  // a local file of no format the player knows
    NoDecoder = -20, // the format's decoder module is not installed
};

// A static text for a decoder error code, for the "Cannot Play" and "Cannot Open
// Input" boxes. Unknown codes give a generic text; never null.
const char* DecoderErrorString(int code);

// Interface version as a packed integer: bits 16-23 major, bits 8-15 minor.
// The engine speaks 3.2; `which` is the asked-for interface family (the program asks 2).
uint32_t DecoderApiVersion(int which);

// ---------------------------------------------------------------- the player

// How the engine plays; set once when the player is made.
struct EngineOptions
{
    // "" = the sound server (PulseAudio or PipeWire), else ALSA; "pulse" or
    // "pulse:SINK" is the sound server alone; any other "DRIVER" or "DRIVER:DEVICE"
    // names a libout123 module, e.g. "wav:/tmp/out.wav"; "null" is the silent output.
    std::string audioOutput;
    // The silent null output (chosen, or used when no sound device opens) keeps real
    // time unless this is set; tests and the benchmark that check no timing set it.
    bool nullAsFastAsPossible = false;
    // Network input: connecting, and the longest silence of a stream before it fails.
    int connectTimeoutMs = 10000;
    int readTimeoutMs = 15000;
};

class AudioEngine;
class DecoderNotifyTarget;

// The decoder player's base: one virtual handler per notification code, all of
// which do nothing here. Slot order: DispatchNotification, then the codes 0x40-0x5E,
// then 0x60-0x6A (0x5F has no slot).
class CDecoderPlayer
{
public:
    using ApiVersionFn = uint32_t (*)(int);

    // Creates the player on the calling (user-interface) thread: checks the interface
    // version (a mismatch shows "Decoder API version mismatch" through `prompts` and
    // leaves the player without decoder or hidden object), builds the hidden object
    // and starts the engine. When no sound device opens, `prompts` shows one notice.
    // The object stays usable when creation failed: ControlHandle() is then null.
    // `prompts` must outlive the player.
    explicit CDecoderPlayer(Prompts& prompts, EngineOptions options = {},
                            ApiVersionFn apiVersion = &DecoderApiVersion);
    virtual ~CDecoderPlayer();
    CDecoderPlayer(const CDecoderPlayer&) = delete;
    CDecoderPlayer& operator=(const CDecoderPlayer&) = delete;

    DecoderControl* ControlHandle() const;
    // The hidden object notifications are posted to; null when creation stopped at
    // the version check.
    QObject* notifyTarget() const;

    virtual void DispatchNotification(const DecoderMessage& message);

    // Slots 1-31: codes 0x40-0x5E.
    virtual void OnCode40() {}
    virtual void OnCode41(uint8_t) {}
    virtual void CommandFailed(const uint8_t* /*payload*/) {} // 0x42
    virtual void OnCode43(uintptr_t) {}
    virtual void OnCode44() {}
    virtual void PlayerState(uint8_t /*state*/) {} // 0x45
    virtual void OnCode46(uintptr_t) {}
    virtual void OnCode47(uint32_t, uint32_t) {}
    virtual void OnCode48(uint32_t, uint32_t) {}
    virtual void OnCode49(uint8_t) {}
    virtual void InputName(const char* /*name*/) {} // 0x4A
    virtual void OnCode4B(uintptr_t) {}
    virtual void OnCode4C(uint32_t, uint32_t) {}
    virtual void StreamTitle(const char* /*title*/) {}      // 0x4D
    virtual void ElapsedTime(const uint8_t* /*payload*/) {} // 0x4E
    virtual void StreamName(const char* /*name*/) {}        // 0x4F
    virtual void TrackDuration(uint32_t /*seconds*/) {}     // 0x50
    virtual void StreamInfo(const uint8_t* /*payload*/) {}  // 0x51
    virtual void OnCode52(int32_t) {}
    virtual void OnCode53(const uint8_t*) {}
    virtual void OnCode54(const uint8_t*) {}
    virtual void OnCode55(const uint8_t*) {}
    virtual void OnCode56(uint8_t) {}
    virtual void OnCode57(uintptr_t) {}
    virtual void OnCode58(uintptr_t) {}
    virtual void OnCode59(const uint8_t*) {}
    virtual void OnCode5A(uint8_t) {}
    virtual void OnCode5B(uint8_t) {}
    virtual void OnCode5C(uint8_t) {}
    virtual void OnCode5D(uint8_t) {}
    virtual void OnCode5E(uint8_t) {}
    // Slots 32-42: codes 0x60-0x6A.
    virtual void OnCode60(int32_t) {}
    virtual void OnCode61(const uint8_t*) {}
    virtual void OnCode62(const uint8_t*) {}
    virtual void OnCode63(const uint8_t*) {}
    virtual void OnCode64(uint8_t) {}
    virtual void EqualizerState(const int8_t* /*table*/) {} // 0x65
    virtual void OnCode66(uintptr_t) {}
    virtual void OnCode67(uint8_t) {}
    virtual void OnCode68(const uint8_t*) {}
    virtual void OnCode69(const uint8_t*) {}
    virtual void OnCode6A(const uint8_t*) {}

private:
    friend class DecoderNotifyTarget;
    void showNoDeviceNotice();

    Prompts& m_prompts;
    std::unique_ptr<DecoderNotifyTarget> m_window;
    std::unique_ptr<AudioEngine> m_control;
    bool m_noticeShown = false;
};

// What the program does with the notifications it acts on, decoded from their
// payloads. Implemented by playback control and the equalizer window; every
// operation defaults to nothing. Called on the user-interface thread.
class DecoderEvents
{
public:
    virtual ~DecoderEvents() = default;
    virtual void onCommandFailed(int /*failedCode*/, int /*errorCode*/) {}
    virtual void onPlayerState(int /*state*/) {}
    virtual void onInputName(const std::string& /*name*/) {}
    virtual void onStreamTitle(const std::string& /*title*/) {}
    virtual void onStreamName(const std::string& /*name*/) {}
    virtual void onElapsedTime(int /*minutes*/, int /*seconds*/) {}
    virtual void onTrackDuration(uint32_t /*seconds*/) {}
    virtual void onStreamInfo(int16_t /*bitRate*/, int /*channelMode*/) {}
    // A 64-byte table, or null when the equalizer is off.
    virtual void onEqualizerState(const int8_t* /*table*/) {}
};

// The program's decoder player: overrides the handlers of 0x42, 0x45, 0x4A, 0x4D,
// 0x4E, 0x4F, 0x50, 0x51 and 0x65 and hands their decoded arguments to its listeners, in the order
// they were added. Listeners are not owned; remove one before destroying it.
class CPlayerEvents final : public CDecoderPlayer
{
public:
    using CDecoderPlayer::CDecoderPlayer;

    void addListener(DecoderEvents* listener);
    void removeListener(DecoderEvents* listener);

    void CommandFailed(const uint8_t* payload) override;
    void PlayerState(uint8_t state) override;
    void InputName(const char* name) override;
    void StreamTitle(const char* title) override;
    void StreamName(const char* name) override;
    void ElapsedTime(const uint8_t* payload) override;
    void TrackDuration(uint32_t seconds) override;
    void StreamInfo(const uint8_t* payload) override;
    void EqualizerState(const int8_t* table) override;

private:
    std::vector<DecoderEvents*> m_listeners;
};

} // namespace velkari
