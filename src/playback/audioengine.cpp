#include "playback/audioengine.h"

#include "playback/audiooutput.h"
#include "playback/filedecoder.h"
#include "playback/mpeghandle.h"
#include "playback/networkinput.h"
#include "playback/pcmequalizer.h"
#include "playback/pulseoutput.h"
#include "playback/samplegain.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velkari {

namespace {

constexpr int NetworkWaitMs = 20; // the longest a stream wait holds off new commands
constexpr size_t FeedChunk = 16 * 1024;
// Frames go to the output in blocks of at least this long (two frames of a 44.1 or
// 48 kHz stream): the output and the sound server are woken once a block instead
// of once a frame, and the meter still gets a fresh level for every decay step.
constexpr double BlockSeconds = 0.045;
// An output with less than this still to play when its input ends is finished at
// once (a wav file, the fast null output); a sound device keeps playing the tail
// while the next input is opened, and goes on with it in the same stream.
constexpr double ShortestTail = 0.05;

enum class State
{
    Stopped,
    Playing,
    Paused,
    Ended
};
enum class InputKind
{
    None,
    File,
    Network
};

struct FilterStage
{
    std::string name;
    OutputFilterDescriptor descriptor;
    OutputFilterContext context;
};

} // namespace

struct AudioEngine::Impl
{
    Impl(const EngineOptions& o, EngineSink& s, mpg123_handle* h) : options(o), sink(s), mh(h)
    {
        deviceStage.instance = this;
        deviceStage.write = &Impl::deviceWrite;
    }
    ~Impl();

    void handle(const ControlMessage& m);
    void step();

    // Commands.
    void openInput(const std::string& name);
    void play();
    void pause();
    void stop();
    void seek(int32_t position, int32_t range);
    // A local file to this frame (kept within it); a failure is reported for `code`.
    void seekToFrame(int64_t frame, ControlCode code);
    // keepTail: an ended input's last samples, still playing, go on being heard.
    void closeInput(bool keepTail = false);
    void addFilter(const ControlMessage& m);
    void setEqualizer(const ControlMessage& m);

    // Inputs.
    // Opens a local file as the next input, ahead of its turn.
    void openNextInput(const std::string& name);
    // The input given ahead follows the one that ended, in the same output stream.
    bool advanceToNext();
    void announceInput();
    void releaseInput();
    bool startNetwork();
    void stopNetwork();
    DecoderError rewind();

    // Decoding and output.
    void stepFile();
    void stepNetwork();
    void newFormat();
    void writeBlock(unsigned char* audio, size_t bytes);
    void queueFrame(const unsigned char* audio, size_t bytes);
    void flushBlock();
    bool ensureOutput(long rate, int channels);
    // Lets the output play what it holds, then ends it.
    void finishOutput();
    bool outputLost() const { return output && outputStarted && output->lost(); }
    void openOutput();
    // No sound device, or one that will not play: the silent output, with the
    // one notice of the run.
    void fallBackToSilence();
    void endOfInput();
    // The stream cannot go on: output and connection stop, Play is reported failed.
    void failStream(DecoderError error);
    void haltOutput();
    void applyEqualizer();
    static int deviceWrite(OutputFilterContext* ctx, int16_t* samples, int bytes, int, int, int);

    // Notifications.
    void post(NotificationCode code, std::initializer_list<uint8_t> bytes = {});
    void postState(PlayerStateCode s) { post(NotificationCode::PlayerState, {uint8_t(s)}); }
    void postFailed(ControlCode code, DecoderError error);
    void postInputName();
    void postText(NotificationCode code, std::string text);
    void postStreamTexts();
    void postElapsed(bool force);
    void postStreamInfo(bool force);
    void postDuration();
    void setState(State s);

    EngineOptions options;
    EngineSink& sink;
    mpg123_handle* mh;

    State state = State::Stopped;
    InputKind kind = InputKind::None;
    std::string name;
    std::unique_ptr<FileDecoder> fileDecoder;
    std::unique_ptr<FileDecoder> nextDecoder; // opened ahead, plays when this one ends
    std::string nextName;
    double gain = 1.0; // the open input's loudness factor
    double nextGain = 1.0;
    bool decoderOpen = false; // the network decoder
    int64_t lengthSamples = -1;
    NetworkInput::Kind netKind = NetworkInput::Kind::Http;
    std::unique_ptr<NetworkInput> net;
    std::string streamTitle; // as last posted
    std::string streamName;
    std::vector<unsigned char> feedBuffer = std::vector<unsigned char>(FeedChunk);

    long rate = 0;
    int channels = 0;
    bool outputStarted = false;
    long outputRate = 0; // the format the output was started at
    int outputChannels = 0;
    // The input ended but the output still plays its last samples until tailUntil:
    // a next input of the same format continues the same stream, so the sound server
    // never sees the stream end and start again between two tracks.
    bool tailPending = false;
    std::chrono::steady_clock::time_point tailUntil{};
    int64_t position = 0;             // sample frames handed to the output since the input's start
    std::vector<unsigned char> block; // decoded, not yet handed to the output
    int lastElapsed = -1;
    StreamFacts lastFacts;
    std::chrono::steady_clock::time_point lastInfoPost{};

    std::unique_ptr<AudioOutput> output;
    bool nullFallback = false; // playing silently because no device opened
    bool noticeSent = false;

    bool eqOn = false;
    EqualizerTable eq{};
    PcmEqualizer pcmEqualizer; // for the decoders without bands of their own

    std::vector<std::unique_ptr<FilterStage>> filters; // front of the chain first
    OutputFilterContext deviceStage;
};

// ---------------------------------------------------------------- notifications

void AudioEngine::Impl::post(NotificationCode code, std::initializer_list<uint8_t> bytes)
{
    EngineNotification n;
    n.message.code = static_cast<uint32_t>(code);
    std::copy(bytes.begin(), bytes.end(), n.message.payload.begin());
    sink.post(std::move(n));
}

void AudioEngine::Impl::postFailed(ControlCode code, DecoderError error)
{
    const auto e = static_cast<uint16_t>(static_cast<int16_t>(error));
    post(NotificationCode::CommandFailed, {uint8_t(code), 0, uint8_t(e & 0xFF), uint8_t(e >> 8)});
}

void AudioEngine::Impl::postInputName()
{
    EngineNotification n;
    n.message.code = static_cast<uint32_t>(NotificationCode::InputName);
    n.text = name;
    sink.post(std::move(n));
}

void AudioEngine::Impl::postText(NotificationCode code, std::string text)
{
    EngineNotification n;
    n.message.code = static_cast<uint32_t>(code);
    n.text = std::move(text);
    sink.post(std::move(n));
}

// What the stream says about itself, each time that changes. A new connection
// (Play again, or another stream) starts with nothing said.
void AudioEngine::Impl::postStreamTexts()
{
    std::string title = net->streamTitle();
    if (title != streamTitle) {
        streamTitle = title;
        postText(NotificationCode::StreamTitle, std::move(title));
    }
    std::string stream = net->streamName();
    if (stream != streamName) {
        streamName = stream;
        postText(NotificationCode::StreamName, std::move(stream));
    }
}

void AudioEngine::Impl::postDuration()
{
    if (lengthSamples <= 0 || rate <= 0)
        return;
    const auto seconds = static_cast<uint32_t>(lengthSamples / rate);
    post(NotificationCode::TrackDuration,
         {uint8_t(seconds), uint8_t(seconds >> 8), uint8_t(seconds >> 16), uint8_t(seconds >> 24)});
}

void AudioEngine::Impl::postElapsed(bool force)
{
    if (rate <= 0 && !force)
        return;
    double heard = rate > 0 ? double(position) / double(rate) : 0.0;
    if (output && outputStarted)
        heard -= output->buffered();
    const int total = std::max(0, int(heard));
    if (total == lastElapsed && !force)
        return;
    lastElapsed = total;
    const int hundredths = std::clamp(int((heard - total) * 100), 0, 99);
    post(NotificationCode::ElapsedTime, {uint8_t(total / 3600), uint8_t(std::min(total / 60, 255)),
                                         uint8_t(total % 60), uint8_t(hundredths)});
}

void AudioEngine::Impl::postStreamInfo(bool force)
{
    StreamFacts facts;
    if (fileDecoder) {
        facts = fileDecoder->facts();
    } else {
        mpg123_frameinfo2 fi{};
        if (mpg123_info2(mh, &fi) != MPG123_OK)
            return;
        facts = {int(fi.version) + 1, fi.layer, fi.bitrate, fi.rate, int(fi.mode)};
    }
    if (facts.rate <= 0)
        return;
    if (facts == lastFacts)
        return;
    // Variable bit rates change every frame: report them about once a second.
    StreamFacts sameRate = facts;
    sameRate.bitRate = lastFacts.bitRate;
    const auto now = std::chrono::steady_clock::now();
    if (!force && sameRate == lastFacts && now - lastInfoPost < std::chrono::seconds(1))
        return;
    lastFacts = facts;
    lastInfoPost = now;
    const auto kbps = static_cast<uint16_t>(std::clamp(facts.bitRate, 0, 32767));
    const auto hz = static_cast<uint16_t>(facts.rate <= 65535 ? facts.rate : 0);
    post(NotificationCode::StreamInfo,
         {uint8_t(facts.version), uint8_t(facts.layer), uint8_t(kbps & 0xFF), uint8_t(kbps >> 8),
          uint8_t(hz & 0xFF), uint8_t(hz >> 8), uint8_t(facts.mode)});
}

void AudioEngine::Impl::setState(State s)
{
    if (s == state)
        return;
    state = s;
    switch (s) {
    case State::Stopped:
        postState(PlayerStateCode::Stopped);
        break;
    case State::Playing:
        postState(PlayerStateCode::Playing);
        break;
    case State::Paused:
        postState(PlayerStateCode::Paused);
        break;
    case State::Ended:
        postState(PlayerStateCode::EndOfInput);
        break;
    }
}

// ---------------------------------------------------------------- commands

void AudioEngine::Impl::handle(const ControlMessage& m)
{
    switch (m.code) {
    case ControlCode::Play:
        play();
        break;
    case ControlCode::Pause:
        pause();
        break;
    case ControlCode::Stop:
        stop();
        break;
    case ControlCode::Seek:
        seek(m.first, m.second);
        break;
    case ControlCode::SeekTo:
        if (kind == InputKind::File && rate > 0 && m.first >= 0)
            seekToFrame(int64_t(m.first) * rate / 1000, ControlCode::SeekTo);
        else
            postFailed(ControlCode::SeekTo,
                       kind == InputKind::None ? DecoderError::NoInput : DecoderError::NotSeekable);
        break;
    case ControlCode::OpenInput:
        openInput(m.text);
        break;
    case ControlCode::OpenNextInput:
        openNextInput(m.text);
        break;
    case ControlCode::SetGain:
        (m.second ? nextGain : gain) = std::pow(10.0, double(m.first) / 100.0 / 20.0);
        break;
    case ControlCode::CloseInput:
        closeInput();
        break;
    case ControlCode::DisconnectReset:
        closeInput();
        lastFacts = {};
        break;
    case ControlCode::AddOutputFilter:
        addFilter(m);
        break;
    case ControlCode::SetEqualizer:
        setEqualizer(m);
        break;
    case ControlCode::RequestEqualizer: {
        EngineNotification n;
        n.message.code = static_cast<uint32_t>(NotificationCode::EqualizerState);
        n.hasTable = eqOn;
        n.table = eq;
        sink.post(std::move(n));
        break;
    }
    }
}

void AudioEngine::Impl::openInput(const std::string& newName)
{
    // The new input replaces the old one, playing or not; an ended one's tail plays on.
    closeInput(true);
    lastFacts = {};
    if (newName.empty()) {
        postFailed(ControlCode::OpenInput, DecoderError::NoName);
        return;
    }
    NetworkInput::Kind nk;
    if (NetworkInput::classify(newName, nk)) {
        // Streams connect on Play, so that a failure to reach the server is a failed Play.
        kind = InputKind::Network;
        netKind = nk;
        name = newName;
        postInputName();
        return;
    }
    if (newName.find("://") != std::string::npos) {
        postFailed(ControlCode::OpenInput, DecoderError::UnsupportedInput);
        return;
    }
    DecoderError e = DecoderError::None;
    fileDecoder = OpenFileDecoder(newName, e);
    if (!fileDecoder) {
        releaseInput();
        postFailed(ControlCode::OpenInput, e);
        return;
    }
    kind = InputKind::File;
    name = newName;
    rate = fileDecoder->rate();
    channels = fileDecoder->channels();
    lengthSamples = fileDecoder->length();
    applyEqualizer();
    announceInput();
}

void AudioEngine::Impl::announceInput()
{
    postInputName();
    postDuration();
    postStreamInfo(true);
    postElapsed(true);
}

void AudioEngine::Impl::openNextInput(const std::string& newName)
{
    nextDecoder.reset();
    nextName.clear();
    nextGain = 1.0;
    if (newName.empty())
        return; // nothing follows any more
    NetworkInput::Kind nk;
    if (NetworkInput::classify(newName, nk) || newName.find("://") != std::string::npos) {
        postFailed(ControlCode::OpenNextInput, DecoderError::UnsupportedInput);
        return;
    }
    DecoderError e = DecoderError::None;
    nextDecoder = OpenFileDecoder(newName, e);
    if (!nextDecoder) {
        postFailed(ControlCode::OpenNextInput, e);
        return;
    }
    nextName = newName;
}

bool AudioEngine::Impl::advanceToNext()
{
    if (!nextDecoder || kind != InputKind::File)
        return false;
    fileDecoder = std::move(nextDecoder);
    name = std::move(nextName);
    nextName.clear();
    gain = nextGain;
    nextGain = 1.0;
    // The old input's samples still queued at the output count against the new
    // one's time, so it starts at 0 when its first sample is heard.
    rate = fileDecoder->rate();
    channels = fileDecoder->channels();
    lengthSamples = fileDecoder->length();
    position = 0;
    lastElapsed = -1;
    lastFacts = {};
    applyEqualizer();
    // The state first: a listener that forgets the old input's readouts on it then
    // hears the new one's.
    postState(PlayerStateCode::NextInput);
    announceInput();
    return true;
}

void AudioEngine::Impl::releaseInput()
{
    stopNetwork();
    fileDecoder.reset();
    nextDecoder.reset();
    nextName.clear();
    gain = nextGain = 1.0;
    pcmEqualizer.configure(nullptr, 0, 0);
    kind = InputKind::None;
    name.clear();
    lengthSamples = -1;
    rate = 0;
    channels = 0;
    position = 0;
    block.clear();
    lastElapsed = -1;
}

bool AudioEngine::Impl::startNetwork()
{
    if (mpg123_open_feed(mh) != MPG123_OK) {
        postFailed(ControlCode::Play, DecoderError::Failure);
        return false;
    }
    decoderOpen = true;
    net = std::make_unique<NetworkInput>(name, netKind, options.connectTimeoutMs,
                                         options.readTimeoutMs);
    postStreamTexts(); // forgets what the last connection said
    rate = 0;
    channels = 0;
    position = 0;
    lastElapsed = -1;
    return true;
}

void AudioEngine::Impl::stopNetwork()
{
    if (kind != InputKind::Network)
        return;
    net.reset();
    if (decoderOpen)
        mpg123_close(mh);
    decoderOpen = false;
}

DecoderError AudioEngine::Impl::rewind()
{
    position = 0;
    block.clear();
    if (kind == InputKind::Network) {
        stopNetwork(); // Play reconnects
        return DecoderError::None;
    }
    return fileDecoder && fileDecoder->seek(0) ? DecoderError::None : DecoderError::CannotRead;
}

void AudioEngine::Impl::play()
{
    if (kind == InputKind::None) {
        postFailed(ControlCode::Play, DecoderError::NoInput);
        return;
    }
    switch (state) {
    case State::Playing:
        return;
    case State::Paused:
        if (output)
            output->resume();
        setState(State::Playing);
        return;
    case State::Ended:
        if (const DecoderError e = rewind(); e != DecoderError::None) {
            postFailed(ControlCode::Play, e);
            return;
        }
        break;
    case State::Stopped:
        break;
    }
    if (nullFallback) {
        haltOutput();
        output.reset(); // try the sound device again for a new start
        nullFallback = false;
    }
    if (kind == InputKind::Network && !net && !startNetwork())
        return;
    if (kind == InputKind::File && !ensureOutput(rate, channels))
        return;
    setState(State::Playing);
}

void AudioEngine::Impl::pause()
{
    if (state == State::Playing) {
        if (output)
            output->pause();
        setState(State::Paused);
    } else if (state == State::Paused) {
        if (output)
            output->resume();
        setState(State::Playing);
    }
}

void AudioEngine::Impl::haltOutput()
{
    block.clear();
    tailPending = false;
    if (output && outputStarted) {
        output->resume();
        output->drop();
        output->stop();
    }
    outputStarted = false;
}

void AudioEngine::Impl::stop()
{
    if (tailPending)
        haltOutput();
    if (kind == InputKind::None || state == State::Stopped)
        return;
    haltOutput();
    if (const DecoderError e = rewind(); e != DecoderError::None)
        postFailed(ControlCode::Stop, e);
    setState(State::Stopped);
    postElapsed(true);
    // Stopped puts the stereo lamp out; the next Play announces the stream again.
    lastFacts = {};
}

void AudioEngine::Impl::seek(int32_t pos, int32_t range)
{
    if (kind == InputKind::None) {
        postFailed(ControlCode::Seek, DecoderError::NoInput);
        return;
    }
    if (range <= 0 || pos < 0 || pos > range) {
        postFailed(ControlCode::Seek, DecoderError::BadArgument);
        return;
    }
    if (kind == InputKind::Network) {
        // A live stream has no length: only "from the start", which Play reconnects for.
        if (pos != 0) {
            postFailed(ControlCode::Seek, DecoderError::NotSeekable);
            return;
        }
        if (state == State::Ended) {
            rewind();
            state = State::Stopped;
        }
        return;
    }
    seekToFrame(static_cast<int64_t>(double(lengthSamples) * pos / range), ControlCode::Seek);
}

void AudioEngine::Impl::seekToFrame(int64_t frame, ControlCode code)
{
    const int64_t at = std::min(frame, lengthSamples);
    if (lengthSamples <= 0 || !fileDecoder || !fileDecoder->seek(at)) {
        postFailed(code, DecoderError::NotSeekable);
        return;
    }
    // An ended input's tail is the end of the track, still being heard: it stays.
    if (output && outputStarted && (state == State::Playing || state == State::Paused))
        output->drop();
    block.clear();
    position = at;
    if (state == State::Ended)
        state = State::Stopped; // loaded again, ready for Play; nothing to announce
    postElapsed(true);
}

void AudioEngine::Impl::closeInput(bool keepTail)
{
    const bool wasActive = state == State::Playing || state == State::Paused;
    if (keepTail && tailPending)
        block.clear();
    else
        haltOutput();
    releaseInput();
    if (wasActive)
        setState(State::Stopped);
    state = State::Stopped;
}

void AudioEngine::Impl::addFilter(const ControlMessage& m)
{
    auto stage = std::make_unique<FilterStage>();
    stage->name = m.text;
    if (!m.fill || m.fill(&stage->descriptor) != 0 || !stage->descriptor.write) {
        postFailed(ControlCode::AddOutputFilter, DecoderError::FilterFailed);
        return;
    }
    const auto at = static_cast<size_t>(std::clamp<int32_t>(m.first, 0, int32_t(filters.size())));
    stage->context.write = stage->descriptor.write;
    if (stage->descriptor.create &&
        stage->descriptor.create(&stage->context.instance, unsigned(at), &stage->context) != 0) {
        postFailed(ControlCode::AddOutputFilter, DecoderError::FilterFailed);
        return;
    }
    filters.insert(filters.begin() + std::ptrdiff_t(at), std::move(stage));
    for (size_t i = 0; i < filters.size(); ++i)
        filters[i]->context.next = i + 1 < filters.size() ? &filters[i + 1]->context : &deviceStage;
}

void AudioEngine::Impl::setEqualizer(const ControlMessage& m)
{
    eqOn = m.hasTable;
    if (eqOn)
        eq = m.table;
    applyEqualizer();
}

void AudioEngine::Impl::applyEqualizer()
{
    const EqualizerTable* table = eqOn ? &eq : nullptr;
    ApplyMpegEqualizer(mh, table);
    const bool ownBands = !fileDecoder || fileDecoder->equalize(table);
    pcmEqualizer.configure(ownBands ? nullptr : table, rate, channels);
}

// ---------------------------------------------------------------- decoding and output

namespace {

// "" tries the sound server first (our own client, so the desktop's mixer sees a
// named stream), then ALSA; "pulse[:SINK]" is the sound server alone; any other
// name is a libout123 module.
std::unique_ptr<AudioOutput> openSoundDevice(const std::string& spec)
{
    if (spec.empty()) {
        if (auto pulse = PulseOutput::open({}))
            return pulse;
        return Out123Output::open("alsa");
    }
    if (spec == "pulse" || spec.starts_with("pulse:"))
        return PulseOutput::open(spec.size() > 6 ? spec.substr(6) : std::string());
    return Out123Output::open(spec);
}

} // namespace

void AudioEngine::Impl::openOutput()
{
    if (options.audioOutput == "null") {
        output = std::make_unique<NullOutput>(!options.nullAsFastAsPossible);
        return;
    }
    output = openSoundDevice(options.audioOutput);
    if (!output)
        fallBackToSilence();
}

void AudioEngine::Impl::fallBackToSilence()
{
    nullFallback = true;
    if (!noticeSent) {
        noticeSent = true;
        sink.noSoundDevice();
    }
    output = std::make_unique<NullOutput>(!options.nullAsFastAsPossible);
}

bool AudioEngine::Impl::ensureOutput(long newRate, int newChannels)
{
    if (outputStarted && newRate == outputRate && newChannels == outputChannels)
        return true;
    if (outputStarted)
        finishOutput(); // another format needs another stream
    if (!output)
        openOutput();
    const auto started = [&] {
        outputStarted = true;
        outputRate = newRate;
        outputChannels = newChannels;
        return true;
    };
    if (output->start(newRate, newChannels))
        return started();
    if (!nullFallback && options.audioOutput != "null") {
        // The device opened but will not play: fall back to the silent output.
        fallBackToSilence();
        if (output->start(newRate, newChannels))
            return started();
    }
    outputStarted = false;
    postFailed(ControlCode::Play, DecoderError::Failure);
    return false;
}

void AudioEngine::Impl::finishOutput()
{
    tailPending = false;
    if (output && outputStarted) {
        output->drain();
        output->stop();
    }
    outputStarted = false;
}

int AudioEngine::Impl::deviceWrite(OutputFilterContext* ctx, int16_t* samples, int bytes, int, int,
                                   int)
{
    auto* self = static_cast<Impl*>(ctx->instance);
    return int(self->output->play(samples, size_t(bytes)));
}

void AudioEngine::Impl::writeBlock(unsigned char* audio, size_t bytes)
{
    if (bytes == 0 || channels <= 0)
        return;
    OutputFilterContext* head = filters.empty() ? &deviceStage : &filters.front()->context;
    tailPending = false; // the last input's tail goes on with this one
    if (pcmEqualizer.active())
        pcmEqualizer.process(reinterpret_cast<int16_t*>(audio), bytes / (2 * size_t(channels)));
    if (gain != 1.0)
        ScaleSamples(reinterpret_cast<int16_t*>(audio), bytes / 2, static_cast<float>(gain));
    head->write(head, reinterpret_cast<int16_t*>(audio), int(bytes), int(rate), channels, 0);
    position += int64_t(bytes / (2 * size_t(channels)));
    postStreamInfo(false);
    postElapsed(false);
}

void AudioEngine::Impl::queueFrame(const unsigned char* audio, size_t bytes)
{
    block.insert(block.end(), audio, audio + bytes);
    if (double(block.size()) >= double(rate) * 2.0 * channels * BlockSeconds)
        flushBlock();
}

void AudioEngine::Impl::flushBlock()
{
    if (!block.empty() && outputStarted)
        writeBlock(block.data(), block.size());
    block.clear();
}

void AudioEngine::Impl::newFormat()
{
    long r = 0;
    int c = 0;
    int enc = 0;
    if (fileDecoder) {
        r = fileDecoder->rate();
        c = fileDecoder->channels();
    } else {
        mpg123_getformat(mh, &r, &c, &enc);
    }
    if (outputStarted && r == outputRate && c == outputChannels) {
        rate = r;
        channels = c;
        return;
    }
    flushBlock(); // still at the old format
    rate = r;
    channels = c;
    if (!ensureOutput(rate, channels)) {
        haltOutput();
        rewind();
        setState(State::Stopped);
    }
}

void AudioEngine::Impl::endOfInput()
{
    flushBlock();
    postElapsed(false);
    stopNetwork();
    const double left = output && outputStarted ? output->buffered() : 0.0;
    if (left >= ShortestTail) {
        tailPending = true;
        tailUntil = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(left));
    } else {
        finishOutput();
    }
    setState(State::Ended);
}

void AudioEngine::Impl::step()
{
    if (kind == InputKind::File)
        stepFile();
    else if (kind == InputKind::Network)
        stepNetwork();
}

void AudioEngine::Impl::stepFile()
{
    const int16_t* samples = nullptr;
    const long frames = fileDecoder->decode(&samples);
    if (frames <= 0) {
        // The end, or damage the decoder could not get past (a cut-off file ends
        // here): what could be played has been. An input given ahead goes on.
        flushBlock();
        if (!advanceToNext())
            endOfInput();
        return;
    }
    if (fileDecoder->rate() != rate || fileDecoder->channels() != channels || !outputStarted) {
        newFormat();
        if (state != State::Playing)
            return;
    }
    queueFrame(reinterpret_cast<const unsigned char*>(samples),
               size_t(frames) * 2 * size_t(channels));
}

void AudioEngine::Impl::stepNetwork()
{
    off_t frame = 0;
    unsigned char* audio = nullptr;
    size_t bytes = 0;
    const int r = mpg123_decode_frame(mh, &frame, &audio, &bytes);
    if (r == MPG123_NEW_FORMAT) {
        newFormat();
        return;
    }
    if (r == MPG123_OK) {
        // A reopened feed decoder does not announce a format it had before, so the
        // first frame of a later stream may come without MPG123_NEW_FORMAT.
        if (rate <= 0) {
            newFormat();
            if (state != State::Playing)
                return;
        }
        queueFrame(audio, bytes);
        return;
    }
    if (r == MPG123_NEED_MORE) {
        size_t got = 0;
        switch (net->read(feedBuffer.data(), feedBuffer.size(), got, NetworkWaitMs)) {
        case NetworkInput::Status::Data:
            mpg123_feed(mh, feedBuffer.data(), got);
            postStreamTexts();
            return;
        case NetworkInput::Status::Waiting:
            // What has come plays while the stream keeps us waiting.
            flushBlock();
            if (output && outputStarted)
                output->sendHeld();
            return;
        case NetworkInput::Status::Ended:
            if (rate <= 0) {
                // The server closed without sending a single frame.
                failStream(DecoderError::NotMpegAudio);
                return;
            }
            endOfInput();
            return;
        case NetworkInput::Status::Failed:
            failStream(net->error());
            return;
        }
        return;
    }
    // The bytes are not MPEG audio (an error page served as a stream, for one).
    failStream(rate > 0 ? DecoderError::DecodeError : DecoderError::NotMpegAudio);
}

void AudioEngine::Impl::failStream(DecoderError error)
{
    haltOutput();
    stopNetwork();
    postFailed(ControlCode::Play, error);
    setState(State::Stopped);
}

AudioEngine::Impl::~Impl()
{
    haltOutput();
    releaseInput();
    output.reset();
    for (auto& f : filters) {
        if (f->descriptor.destroy)
            f->descriptor.destroy(f->context.instance);
    }
    mpg123_delete(mh);
}

// ---------------------------------------------------------------- the engine thread

std::unique_ptr<AudioEngine> AudioEngine::create(const EngineOptions& options, EngineSink& sink)
{
    mpg123_handle* mh = NewMpegHandle();
    if (!mh)
        return nullptr;
    return std::unique_ptr<AudioEngine>(new AudioEngine(std::make_unique<Impl>(options, sink, mh)));
}

AudioEngine::AudioEngine(std::unique_ptr<Impl> impl) : m_impl(std::move(impl))
{
    m_thread = std::thread([this] { run(); });
}

AudioEngine::~AudioEngine()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void AudioEngine::send(const ControlMessage& message)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(message);
    }
    m_wake.notify_one();
}

void AudioEngine::run()
{
    std::deque<ControlMessage> batch;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            const auto woken = [this] { return m_quit || !m_queue.empty(); };
            if (m_impl->state != State::Playing) {
                if (!m_impl->tailPending)
                    m_wake.wait(lock, woken);
                else if (!m_wake.wait_until(lock, m_impl->tailUntil, woken)) {
                    // Nothing followed the ended input: its stream ends with its tail.
                    lock.unlock();
                    m_impl->finishOutput();
                    continue;
                }
            }
            if (m_quit)
                break;
            batch.swap(m_queue);
        }
        for (const ControlMessage& m : batch)
            m_impl->handle(m);
        batch.clear();
        if (m_impl->state == State::Playing && m_impl->outputLost()) {
            // The sound server went away: a file waits where it is until it is back;
            // a stream is read on (and goes unheard), so it is live when it is.
            if (!m_impl->output->recover() && m_impl->kind == InputKind::File) {
                std::unique_lock lock(m_mutex);
                m_wake.wait_for(lock, std::chrono::milliseconds(50),
                                [this] { return m_quit || !m_queue.empty(); });
                continue;
            }
        }
        if (m_impl->state == State::Playing)
            m_impl->step();
    }
    m_impl.reset();
}

} // namespace velkari
