// The decoder contract: slot dispatch, the version check, the listener decoding and
// the null handle.

#include "enginefixtures.h"
#include "playback/decoder.h"
#include "support/coreapp.h"
#include "support/recordingdecoder.h"
#include "support/recordingprompts.h"

#include <cstring>
#include <gtest/gtest.h>
#include <set>

namespace velkari {
namespace {

// Logs which handler ran and with what argument.
class SlotRecorder : public CDecoderPlayer
{
public:
    using CDecoderPlayer::CDecoderPlayer;
    // Holds one entry for each handler run, the handler's name followed by its argument. Tests
    // compare the whole vector, so a wrong slot, a wrong argument and a second call all show up as
    // a difference.
    std::vector<std::string> calls;

// The macros stamp out one override for each parameter shape: none, one number, one pointer, two
// words. The #n operator takes the logged name from the override itself, so the two can't drift
// apart.
#define VK_NONE(n)                                                                                 \
    void n() override                                                                              \
    {                                                                                              \
        calls.push_back(#n);                                                                       \
    }
// std::to_string promotes a uint8_t to int, so byte 0x81 is logged as 129 and not as a character.
// Signed arguments keep their sign.
#define VK_ARG(n, T)                                                                               \
    void n(T v) override                                                                           \
    {                                                                                              \
        calls.push_back(std::string(#n) + " " + std::to_string(v));                                \
    }
// Logs the distance from base instead of the address, which differs from run to run. A handler
// that gets the start of the payload logs "+0". This works only while base points into the message
// being dispatched.
#define VK_PTR(n, T)                                                                               \
    void n(const T* p) override                                                                    \
    {                                                                                              \
        calls.push_back(std::string(#n) + " +" +                                                   \
                        std::to_string(reinterpret_cast<const uint8_t*>(p) - base));               \
    }
#define VK_TWO(n)                                                                                  \
    void n(uint32_t a, uint32_t b) override                                                        \
    {                                                                                              \
        calls.push_back(std::string(#n) + " " + std::to_string(a) + " " + std::to_string(b));      \
    }
    VK_NONE(OnCode40)
    VK_ARG(OnCode41, uint8_t)
    VK_PTR(CommandFailed, uint8_t)
    VK_ARG(OnCode43, uintptr_t)
    VK_NONE(OnCode44)
    VK_ARG(PlayerState, uint8_t)
    VK_ARG(OnCode46, uintptr_t)
    VK_TWO(OnCode47)
    VK_TWO(OnCode48)
    VK_ARG(OnCode49, uint8_t)
    void InputName(const char* name) override
    {
        // Reads the string through the pointer, so a test must send a real C string with this
        // code; a null name can't be concatenated.
        calls.push_back(std::string("InputName ") + name);
    }
    VK_ARG(OnCode4B, uintptr_t)
    VK_TWO(OnCode4C)
    void StreamTitle(const char* title) override
    {
        calls.push_back(std::string("StreamTitle ") + (title ? title : "null"));
    }
    VK_PTR(ElapsedTime, uint8_t)
    void StreamName(const char* name) override
    {
        calls.push_back(std::string("StreamName ") + (name ? name : "null"));
    }
    VK_ARG(TrackDuration, uint32_t)
    VK_PTR(StreamInfo, uint8_t)
    VK_ARG(OnCode52, int32_t)
    VK_PTR(OnCode53, uint8_t)
    VK_PTR(OnCode54, uint8_t)
    VK_PTR(OnCode55, uint8_t)
    VK_ARG(OnCode56, uint8_t)
    VK_ARG(OnCode57, uintptr_t)
    VK_ARG(OnCode58, uintptr_t)
    VK_PTR(OnCode59, uint8_t)
    VK_ARG(OnCode5A, uint8_t)
    VK_ARG(OnCode5B, uint8_t)
    VK_ARG(OnCode5C, uint8_t)
    VK_ARG(OnCode5D, uint8_t)
    VK_ARG(OnCode5E, uint8_t)
    VK_ARG(OnCode60, int32_t)
    VK_PTR(OnCode61, uint8_t)
    VK_PTR(OnCode62, uint8_t)
    VK_PTR(OnCode63, uint8_t)
    VK_ARG(OnCode64, uint8_t)
    void EqualizerState(const int8_t* table) override
    {
        // Logs just the first entry, which is enough to show that the pointer arrived intact. The
        // conversion to int prints -42 as a number.
        calls.push_back(std::string("EqualizerState ") +
                        (table ? std::to_string(table[0]) : "null"));
    }
    VK_ARG(OnCode66, uintptr_t)
    VK_ARG(OnCode67, uint8_t)
    VK_PTR(OnCode68, uint8_t)
    VK_PTR(OnCode69, uint8_t)
    VK_PTR(OnCode6A, uint8_t)
#undef VK_NONE
#undef VK_ARG
#undef VK_PTR
#undef VK_TWO

    const uint8_t* base = nullptr;
};

// One message code and the single log entry its dispatch must leave. The codes whose handlers in
// SlotRecorder follow the pointer (0x4A, 0x4D, 0x4F, 0x65) don't belong in this table: the filler
// bytes would be read as an address. They have a test of their own below.
struct SlotCase
{
    // The table also tries codes that must reach no handler: 0x3F just below the first slot, 0x5F
    // in the gap between 0x5E and 0x60, 0x6B just past the last slot and 0x9000 far beyond it.
    uint32_t code;
    std::string call; // "" = no handler runs
};

// Payload bytes are 0x81, 0x82, 0x83, ... so every argument shows where it came from.
const SlotCase slotCases[] = {
    {0x3F, ""},
    {0x40, "OnCode40"},
    {0x41, "OnCode41 129"},
    {0x42, "CommandFailed +0"},
    {0x43, "OnCode43 " + std::to_string(0x8887868584838281ull)},
    {0x44, "OnCode44"},
    {0x45, "PlayerState 129"},
    {0x47, "OnCode47 " + std::to_string(0x84838281u) + " " + std::to_string(0x88878685u)},
    {0x4C, "OnCode4C " + std::to_string(0x84838281u) + " " + std::to_string(0x88878685u)},
    {0x4E, "ElapsedTime +0"},
    {0x50, "TrackDuration " + std::to_string(0x84838281u)},
    {0x51, "StreamInfo +0"},
    {0x52, "OnCode52 " + std::to_string(int16_t(0x8281))},
    {0x5A, "OnCode5A 131"},
    {0x5B, "OnCode5B 130"},
    {0x5C, "OnCode5C 129"},
    {0x5E, "OnCode5E 129"},
    {0x5F, ""},
    {0x60, "OnCode60 " + std::to_string(int16_t(0x8281))},
    {0x64, "OnCode64 129"},
    {0x66, "OnCode66 " + std::to_string(0x8887868584838281ull)},
    {0x6A, "OnCode6A +0"},
    {0x6B, ""},
    {0x9000, ""},
};

// Sends each case through DispatchNotification and reads the argument's place and width from the
// logged number. 0x5A logs 131 (0x83), so it takes byte 2, while 0x5B logs 130 and takes byte 1.
// 0x52 reads two little-endian bytes as a signed 0x8281, which is -32127, before widening to
// int32_t.
TEST(DecoderDispatch, CallsTheHandlerOfEachCodesSlotWithItsArgument)
{
    // Codes 0x43 and 0x66 pass a uintptr_t, and their expected values are built from eight payload
    // bytes. A 32-bit build would read only four.
    static_assert(sizeof(uintptr_t) == 8, "the word cases assume a 64-bit build");
    test::coreApp();
    test::RecordingPrompts prompts;
    EngineOptions o;
    o.audioOutput = "null";
    SlotRecorder player(prompts, o);
    for (const SlotCase& c : slotCases) {
        // A fresh message for each case, with every payload byte filled, so that no argument can
        // look right because of a leftover or a zero.
        DecoderMessage m;
        m.code = c.code;
        for (size_t i = 0; i < m.payload.size(); ++i)
            m.payload[i] = uint8_t(0x81 + i);
        // The message is a new local in each round, so base has to be set again before the
        // dispatch or the logged offsets would be measured from a dead payload.
        player.base = m.payload.data();
        player.calls.clear();
        player.DispatchNotification(m);
        // The expected vector has exactly one element, so a code that ran its handler twice, or
        // ran another one as well, fails too.
        if (c.call.empty())
            EXPECT_TRUE(player.calls.empty()) << std::hex << c.code;
        else
            EXPECT_EQ(player.calls, std::vector<std::string>{c.call}) << std::hex << c.code;
    }
}

// For these codes the payload starts with a pointer, not with the text or table itself. The
// strings and the table stay alive in this function until their dispatch has returned.
TEST(DecoderDispatch, PointerWordsReachTheNameAndTableHandlers)
{
    test::coreApp();
    test::RecordingPrompts prompts;
    SlotRecorder player(prompts, EngineOptions{"null"});
    const char* name = "/music/a.mp3";
    DecoderMessage m;
    m.code = 0x4A;
    // Copies the bytes of the pointer variable, hence &name and sizeof name; the text stays where
    // it is. Going through memcpy needs no particular alignment of the payload.
    std::memcpy(m.payload.data(), &name, sizeof name);
    player.DispatchNotification(m);
    int8_t table[64] = {-42};
    const int8_t* t = table;
    m.code = 0x65;
    std::memcpy(m.payload.data(), &t, sizeof t);
    player.DispatchNotification(m);
    // The code is still 0x65, so this sends a null table pointer and the handler must run all the
    // same, logging "EqualizerState null".
    m.payload.fill(0);
    player.DispatchNotification(m);
    const char* title = "Artist - Song";
    m.code = 0x4D;
    std::memcpy(m.payload.data(), &title, sizeof title);
    player.DispatchNotification(m);
    const char* stream = "Night Radio";
    m.code = 0x4F;
    std::memcpy(m.payload.data(), &stream, sizeof stream);
    player.DispatchNotification(m);
    EXPECT_EQ(player.calls,
              (std::vector<std::string>{"InputName /music/a.mp3", "EqualizerState -42",
                                        "EqualizerState null", "StreamTitle Artist - Song",
                                        "StreamName Night Radio"}));
}

// Stand-alone version functions for the creation test. The major number sits in bits 16 to 23 and
// the minor in bits 8 to 15, so 0x030100 is 3.1. The int parameter is there to match the function
// pointer type and is ignored.
uint32_t version31(int)
{
    return 0x030100;
}
uint32_t version42(int)
{
    return 0x040200;
}
uint32_t version32(int)
{
    return 0x030200;
}

// Passes each version function to the constructor in place of the default. 3.1 shows that a
// matching major number is not enough, and 4.2 that a matching minor number is not enough.
// DecoderApiVersion, the library's own function, has to pass as well.
TEST(DecoderCreation, OnlyInterfaceVersion32MakesADecoder)
{
    test::coreApp();
    struct Case
    {
        CDecoderPlayer::ApiVersionFn version;
        bool works;
    } cases[] = {{version31, false},
                 {version42, false},
                 {version32, true},
                 {DecoderApiVersion, true}};
    for (const Case& c : cases) {
        test::RecordingPrompts prompts;
        CPlayerEvents player(prompts, EngineOptions{"null"}, c.version);
        // A refused version leaves both the control handle and the notify target null and shows
        // exactly one message box; an accepted one shows none.
        EXPECT_EQ(player.ControlHandle() != nullptr, c.works);
        EXPECT_EQ(player.notifyTarget() != nullptr, c.works);
        EXPECT_EQ(prompts.messageBoxes,
                  c.works ? std::vector<std::string>{}
                          : std::vector<std::string>{"Decoder API version mismatch"});
        // Without a decoder every send does nothing, and the handlers still work.
        SendControl(player.ControlHandle(), ControlMessage::OpenInput("x.mp3"));
        // Nothing is checked after these calls. Where the handle is null, the test passes by
        // getting through them without a crash.
        SendControl(player.ControlHandle(), ControlCode::Play);
        player.DispatchNotification(DecoderMessage{0x45, {3}});
    }
}

// Checks the sending side: each ControlMessage must reach the recorder with its code and arguments
// unchanged.
TEST(DecoderControlMessages, CarryTheirArguments)
{
    test::RecordingDecoder decoder;
    int8_t table[64];
    // Gives every entry its own value, from -32 at index 0 to 31 at index 63, so the checks at
    // both ends would notice a shifted or shortened copy.
    for (int i = 0; i < 64; ++i)
        table[i] = int8_t(i - 32);
    SendControl(&decoder, ControlMessage::SetEqualizer(table));
    table[0] = 99; // the message took its copy when it was made
    // A null table is a message of its own and is still sent; hasTable is what tells it from a
    // table of zeros.
    SendControl(&decoder, ControlMessage::SetEqualizer(nullptr));
    SendControl(&decoder, ControlCode::Seek, 0, 1);
    SendControl(&decoder, ControlCode::DisconnectReset, "");
    SendControl(nullptr, ControlCode::Play);

    // Four codes for five sends, since the one to the null target leaves no trace. This is an
    // ASSERT because the lines below index sent[0] to sent[3].
    ASSERT_EQ(decoder.codes(),
              (std::vector<ControlCode>{ControlCode::SetEqualizer, ControlCode::SetEqualizer,
                                        ControlCode::Seek, ControlCode::DisconnectReset}));
    EXPECT_TRUE(decoder.sent[0].hasTable);
    EXPECT_EQ(decoder.sent[0].table[0], -32);
    EXPECT_EQ(decoder.sent[0].table[63], 31);
    EXPECT_FALSE(decoder.sent[1].hasTable);
    EXPECT_EQ(decoder.sent[2].first, 0);
    EXPECT_EQ(decoder.sent[2].second, 1);
    EXPECT_EQ(decoder.sent[3].text, "");
}

// Feeds raw payloads to CPlayerEvents and compares what two listeners heard, as text. Seven events
// are expected from eight messages, because 0x41 reaches no listener.
TEST(PlayerEvents, DecodesThePayloadsForItsListeners)
{
    test::coreApp();
    test::RecordingPrompts prompts;
    CPlayerEvents player(prompts, EngineOptions{"null"});
    test::RecordingEvents first, second;
    player.addListener(&first);
    player.addListener(&second);
    // If the list kept duplicates, first would hear each event twice and differ from expected,
    // while second would still match.
    player.addListener(&first); // once is enough

    const char* name = "tcp://radio.example:8000";
    int8_t table[64] = {100, -100};
    const int8_t* t = table;
    DecoderMessage named{0x4A, {}};
    std::memcpy(named.payload.data(), &name, sizeof name);
    DecoderMessage eq{0x65, {}};
    std::memcpy(eq.payload.data(), &t, sizeof t);
    // Numbers are little-endian: 0xFA 0xFF is the signed 16-bit -6, 0x2C 0x01 is 0x012C or 300,
    // and 0x80 0x00 is 128. In the 0x4E message the minutes byte is passed on as it stands, so 61
    // stays 61 and the hour is not added; the last byte, 50, is not reported either.
    const DecoderMessage messages[] = {
        {0x42, {3, 0, 0xFA, 0xFF}}, // Play failed with -6
        {0x45, {3}},                // end of input
        named,
        {0x4E, {1, 61, 7, 50}},                    // 1 h, 61 min, 7 s
        {0x50, {0x2C, 0x01, 0, 0}},                // 300 s
        {0x51, {1, 3, 0x80, 0x00, 0x44, 0xAC, 3}}, // 128 kbit/s, mono
        eq,
        {0x41, {1}}, // not acted on
    };
    for (const DecoderMessage& m : messages)
        player.DispatchNotification(m);
    const std::vector<std::string> expected = {
        "failed 3 -6",
        "state 3",
        "name tcp://radio.example:8000",
        "elapsed 61:7",
        "duration 300",
        "info 128 3",
        "eq 100 -100 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "
        "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"};
    EXPECT_EQ(first.events, expected);
    EXPECT_EQ(second.events, expected);

    // After the removal only first hears the next state. The size of second's log proves that it
    // heard nothing more.
    player.removeListener(&second);
    player.DispatchNotification({0x45, {0}});
    EXPECT_EQ(first.events.back(), "state 0");
    EXPECT_EQ(second.events.size(), expected.size());
}

// Removing a listener changes the list while it is being walked. The listener after the leaver
// must still get "state 1", the very message during which the leaver went.
TEST(PlayerEvents, AListenerMayRemoveItselfWhileHandling)
{
    test::coreApp();
    test::RecordingPrompts prompts;
    CPlayerEvents player(prompts, EngineOptions{"null"});
    // Overrides a single handler; DecoderEvents supplies the rest, so a listener needs to name
    // only what it cares about.
    struct Leaver final : DecoderEvents
    {
        CPlayerEvents* player = nullptr;
        int calls = 0;
        void onPlayerState(int) override
        {
            ++calls;
            player->removeListener(this);
        }
    } leaver;
    leaver.player = &player;
    test::RecordingEvents after;
    player.addListener(&leaver);
    player.addListener(&after);
    player.DispatchNotification({0x45, {1}});
    player.DispatchNotification({0x45, {2}});
    EXPECT_EQ(leaver.calls, 1);
    EXPECT_EQ(after.events, (std::vector<std::string>{"state 1", "state 2"}));
}

TEST(DecoderErrors, EveryCodeHasItsOwnText)
{
    // A set drops equal strings, so 19 entries for the 19 codes from -18 to 0 means that no two
    // codes share a text.
    std::set<std::string> texts;
    for (int code = -18; code <= 0; ++code) {
        const char* t = DecoderErrorString(code);
        ASSERT_NE(t, nullptr);
        texts.insert(t);
    }
    EXPECT_EQ(texts.size(), 19u);
    EXPECT_STREQ(DecoderErrorString(-999), "Unknown decoder error");
}

} // namespace
} // namespace velkari
