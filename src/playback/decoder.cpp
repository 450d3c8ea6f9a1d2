/*
 * Carries traffic both ways between the program and the audio engine. Outgoing, a factory packs
 * its arguments into the generic fields of a control message, and the SendControl overloads pass
 * it to the handle, which queues it. Incoming, DispatchNotification picks the arguments out of the
 * raw payload by code and calls one virtual handler. In CPlayerEvents those handlers decode
 * further and fan the result out to the registered listeners. The listener list is the one piece
 * of state kept here, and it may change while a notification is being delivered.
 */
#include "playback/decoder.h"

#include <cmath>

#include <algorithm>
#include <cstring>

namespace velkari {

ControlMessage ControlMessage::Seek(int32_t position, int32_t range)
{
    ControlMessage m{ControlCode::Seek};
    m.first = position;
    m.second = range;
    return m;
}

ControlMessage ControlMessage::OpenInput(std::string_view name)
{
    ControlMessage m{ControlCode::OpenInput};
    m.text = std::string(name);
    return m;
}

ControlMessage ControlMessage::OpenNextInput(std::string_view name)
{
    ControlMessage m{ControlCode::OpenNextInput};
    m.text = std::string(name);
    return m;
}

ControlMessage ControlMessage::SeekTo(int32_t milliseconds)
{
    ControlMessage m{ControlCode::SeekTo};
    m.first = milliseconds;
    return m;
}

ControlMessage ControlMessage::SetGain(double db, bool forNextInput)
{
    ControlMessage m{ControlCode::SetGain};
    // Gain travels as whole hundredths of a dB, so -3.5 dB becomes -350. Rounding matters because
    // 0.29 * 100.0 comes out just below 29 in floating point, and a plain cast would give 28.
    m.first = static_cast<int32_t>(std::lround(db * 100.0));
    m.second = forNextInput ? 1 : 0;
    return m;
}

ControlMessage ControlMessage::AddOutputFilter(std::string_view name, OutputFilterFill fill,
                                               int32_t position)
{
    ControlMessage m{ControlCode::AddOutputFilter};
    m.text = std::string(name);
    m.fill = fill;
    m.first = position;
    return m;
}

ControlMessage ControlMessage::DisconnectReset(std::string_view empty)
{
    ControlMessage m{ControlCode::DisconnectReset};
    m.text = std::string(empty);
    return m;
}

ControlMessage ControlMessage::SetEqualizer(const int8_t* table)
{
    ControlMessage m{ControlCode::SetEqualizer};
    // With a null table hasTable keeps its default false, which is how "off" differs from a table
    // of zeros, where the equalizer is on but flat.
    if (table) {
        m.hasTable = true;
        // The copy lets the caller change or free its table as soon as this returns, although the
        // engine reads the message later on its own thread. The caller must supply all 64 bytes,
        // since no length is passed.
        std::memcpy(m.table.data(), table, m.table.size());
    }
    return m;
}

void SendControl(DecoderControl* handle, const ControlMessage& message)
{
    // The other overloads end up here, so this one test covers a missing decoder for all of them.
    if (handle)
        handle->send(message);
}

// Everything but the code keeps its default, so sending SetEqualizer this way carries no table and
// switches the equalizer off.
void SendControl(DecoderControl* handle, ControlCode code)
{
    ControlMessage m;
    m.code = code;
    SendControl(handle, m);
}

void SendControl(DecoderControl* handle, ControlCode code, std::string_view text)
{
    ControlMessage m;
    m.code = code;
    m.text = std::string(text);
    SendControl(handle, m);
}

// The numbers go through unconverted and mean what the code makes of them: Seek with 30 and 120 is
// a quarter of the way in, while SetGain expects hundredths of a dB.
void SendControl(DecoderControl* handle, ControlCode code, int32_t first, int32_t second)
{
    ControlMessage m;
    m.code = code;
    m.first = first;
    m.second = second;
    SendControl(handle, m);
}

const char* DecoderErrorString(int code)
{
    // The switch has no default, so a compiler can warn when a new DecoderError lacks a text.
    // Unknown codes drop out of it to the generic text below.
    switch (static_cast<DecoderError>(code)) {
    case DecoderError::None:
        return "No error";
    case DecoderError::Failure:
        return "The operation failed";
    case DecoderError::OutOfMemory:
        return "Out of memory";
    case DecoderError::NoSuchFile:
        return "The file does not exist";
    case DecoderError::CannotRead:
        return "The input cannot be read";
    case DecoderError::NotMpegAudio:
        return "The input is not MPEG audio";
    case DecoderError::NoInput:
        return "No input is open";
    case DecoderError::NotSeekable:
        return "The input cannot seek";
    case DecoderError::BadArgument:
        return "Invalid argument";
    case DecoderError::ConnectionRefused:
        return "The server refused the connection";
    case DecoderError::HostNotFound:
        return "The server's name could not be resolved";
    case DecoderError::HttpError:
        return "The server answered with an error";
    case DecoderError::Timeout:
        return "The network input timed out";
    case DecoderError::NetworkError:
        return "The network connection failed";
    case DecoderError::UnsupportedInput:
        return "This kind of input is not supported";
    case DecoderError::FilterFailed:
        return "The output filter could not be created";
    case DecoderError::DecodeError:
        return "The stream could not be decoded";
    case DecoderError::NoName:
        return "No input was named";
    case DecoderError::NotAFile:
        return "The input is a folder, pipe or device, not a file";
    case DecoderError::NotAudio:
        return "The file is not music in a format the player knows";
    case DecoderError::NoDecoder:
        return "The decoder for this kind of file is not installed";
    }
    return "Unknown decoder error";
}

uint32_t DecoderApiVersion(int)
{
    // Packs 3.2 as 0x030200, whatever interface family is asked for.
    return (3u << 16) | (2u << 8);
}

namespace {

uintptr_t wordAt(const uint8_t* p)
{
    // Copying the bytes avoids a cast that would break the alignment and aliasing rules, as a
    // payload is just an array of bytes. The value is read in the machine's own byte order.
    uintptr_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

uint32_t u32At(const uint8_t* p)
{
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

int32_t s16At(const uint8_t* p)
{
    // Reading into a signed 16-bit variable first keeps the sign when the result widens: bytes FD
    // FF give -3, not 65533.
    int16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

void CDecoderPlayer::DispatchNotification(const DecoderMessage& message)
{
    // The payload is a fixed 16 bytes, so every offset read below lies inside it. Handlers given p
    // itself see the message's own storage and must not keep the pointer after they return.
    const uint8_t* p = message.payload.data();
    switch (message.code) {
    case 0x40:
        OnCode40();
        break;
    case 0x41:
        OnCode41(p[0]);
        break;
    case 0x42:
        CommandFailed(p);
        break;
    case 0x43:
        OnCode43(wordAt(p));
        break;
    case 0x44:
        OnCode44();
        break;
    case 0x45:
        PlayerState(p[0]);
        break;
    case 0x46:
        OnCode46(wordAt(p));
        break;
    case 0x47:
        OnCode47(u32At(p), u32At(p + 4));
        break;
    case 0x48:
        OnCode48(u32At(p), u32At(p + 4));
        break;
    case 0x49:
        OnCode49(p[0]);
        break;
    case 0x4A:
        // The payload holds an address, not the text. It may be null, so an override has to check
        // before reading it.
        InputName(reinterpret_cast<const char*>(wordAt(p)));
        break;
    case 0x4B:
        OnCode4B(wordAt(p));
        break;
    case 0x4C:
        OnCode4C(u32At(p), u32At(p + 4));
        break;
    case 0x4D:
        StreamTitle(reinterpret_cast<const char*>(wordAt(p)));
        break;
    case 0x4E:
        ElapsedTime(p);
        break;
    case 0x4F:
        StreamName(reinterpret_cast<const char*>(wordAt(p)));
        break;
    case 0x50:
        TrackDuration(u32At(p));
        break;
    case 0x51:
        StreamInfo(p);
        break;
    case 0x52:
        OnCode52(s16At(p));
        break;
    case 0x53:
        OnCode53(p);
        break;
    case 0x54:
        OnCode54(p);
        break;
    case 0x55:
        OnCode55(p);
        break;
    case 0x56:
        OnCode56(p[0]);
        break;
    case 0x57:
        OnCode57(wordAt(p));
        break;
    case 0x58:
        OnCode58(wordAt(p));
        break;
    case 0x59:
        OnCode59(p);
        break;
    case 0x5A:
        // The argument sits in byte 2 here and in byte 1 for 0x5B, unlike the other single-byte
        // codes, which use byte 0.
        OnCode5A(p[2]);
        break;
    case 0x5B:
        OnCode5B(p[1]);
        break;
    case 0x5C:
        OnCode5C(p[0]);
        break;
    case 0x5D:
        OnCode5D(p[0]);
        break;
    case 0x5E:
        OnCode5E(p[0]);
        break;
    case 0x60:
        OnCode60(s16At(p));
        break;
    case 0x61:
        OnCode61(p);
        break;
    case 0x62:
        OnCode62(p);
        break;
    case 0x63:
        OnCode63(p);
        break;
    case 0x64:
        OnCode64(p[0]);
        break;
    case 0x65:
        EqualizerState(reinterpret_cast<const int8_t*>(wordAt(p)));
        break;
    case 0x66:
        OnCode66(wordAt(p));
        break;
    case 0x67:
        OnCode67(p[0]);
        break;
    case 0x68:
        OnCode68(p);
        break;
    case 0x69:
        OnCode69(p);
        break;
    case 0x6A:
        OnCode6A(p);
        break;
    default:
        break; // 0x5F and codes outside 0x40-0x6A have no slot
    }
}

void CPlayerEvents::addListener(DecoderEvents* listener)
{
    // A second entry for the same listener would deliver each notification to it twice, and a null
    // one would crash the delivery loop, which calls through the pointers unchecked.
    if (listener &&
        std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void CPlayerEvents::removeListener(DecoderEvents* listener)
{
    // Removing a listener that was not added does nothing.
    std::erase(m_listeners, listener);
}

// A listener may remove itself (or another) while handling: walk a copy and skip
// any that went away meanwhile.
template <typename F> static void forEachListener(const std::vector<DecoderEvents*>& live, F f)
{
    // Adding or erasing during a call can move the live vector's elements and invalidate its
    // iterators. A listener added meanwhile is not in the copy and first hears the next
    // notification.
    const std::vector<DecoderEvents*> snapshot = live;
    for (DecoderEvents* l : snapshot) {
        // Compares addresses without touching the object, so a listener that was removed and then
        // destroyed is skipped. This works because live refers to the member vector itself;
        // passing a copy would hide removals.
        if (std::find(live.begin(), live.end(), l) != live.end())
            f(l);
    }
}

void CPlayerEvents::CommandFailed(const uint8_t* payload)
{
    // Bytes 07 00 FD FF report that OpenInput (7) failed with -3, NoSuchFile. Byte 1 is unused.
    const int failed = payload[0];
    const int error = s16At(payload + 2);
    forEachListener(m_listeners, [&](DecoderEvents* l) { l->onCommandFailed(failed, error); });
}

void CPlayerEvents::PlayerState(uint8_t state)
{
    forEachListener(m_listeners, [&](DecoderEvents* l) { l->onPlayerState(state); });
}

void CPlayerEvents::InputName(const char* name)
{
    // Building a std::string from a null pointer is undefined, so null becomes an empty name. The
    // listeners share this one string, which is gone once the handler returns.
    const std::string text = name ? name : "";
    forEachListener(m_listeners, [&](DecoderEvents* l) { l->onInputName(text); });
}

void CPlayerEvents::StreamTitle(const char* title)
{
    const std::string text = title ? title : "";
    forEachListener(m_listeners, [&](DecoderEvents* l) { l->onStreamTitle(text); });
}

void CPlayerEvents::StreamName(const char* name)
{
    const std::string text = name ? name : "";
    forEachListener(m_listeners, [&](DecoderEvents* l) { l->onStreamName(text); });
}

void CPlayerEvents::ElapsedTime(const uint8_t* payload)
{
    // The hours in byte 0 are skipped because the minutes already include them: 1:15:30 arrives as
    // 1, 75, 30 and is passed on as 75 and 30.
    const int minutes = payload[1];
    const int seconds = payload[2];
    forEachListener(m_listeners, [&](DecoderEvents* l) { l->onElapsedTime(minutes, seconds); });
}

void CPlayerEvents::TrackDuration(uint32_t seconds)
{
    forEachListener(m_listeners, [&](DecoderEvents* l) { l->onTrackDuration(seconds); });
}

void CPlayerEvents::StreamInfo(const uint8_t* payload)
{
    // The cast back to 16 bits loses nothing, as s16At merely widened such a value. Bytes 40 01
    // give 320 kbit/s.
    const auto bitRate = static_cast<int16_t>(s16At(payload + 2));
    const int mode = payload[6];
    forEachListener(m_listeners, [&](DecoderEvents* l) { l->onStreamInfo(bitRate, mode); });
}

void CPlayerEvents::EqualizerState(const int8_t* table)
{
    // Unlike the names, the table is not copied: listeners get the sender's pointer, null
    // included, and must copy the bytes they want to keep.
    forEachListener(m_listeners, [&](DecoderEvents* l) { l->onEqualizerState(table); });
}

} // namespace velkari
