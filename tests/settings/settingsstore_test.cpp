/*
 * Checks how the settings record is laid out, scrambled and cut to size, and how SettingsStore
 * spreads a StoredState over several places: the record and some text values in the key store, the
 * password in the secret store, the stations in their own file. The fixture keeps those places in
 * memory or in a temporary directory, and each call of store() gives a new SettingsStore over
 * them, so a second store that loads stands for the next start of the player. Each store that
 * saves has loaded first. Where the stored form matters, tests unscramble the raw bytes and look
 * at fixed offsets.
 */
#include "settings/settingsstore.h"

#include "settings/mystationfile.h"
#include "support/memorystores.h"
#include "support/recordingprompts.h"
#include "support/tempdir.h"
#include "wire/bytes.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace velkari {
namespace {

using test::MemoryKeyStore;
using test::MemorySecretStore;
using test::RecordingPrompts;
using test::TempDir;

void setRef(StationRef& ref, const char* code, const char* name, int32_t id)
{
    setField(ref.code, code);
    setField(ref.name, name);
    ref.userStationId = id;
}

SettingsRecord recordWithEveryField()
{
    SettingsRecord r;
    // What is not set below keeps its default. autoconnect, modemConnection and autoSavePlaylist
    // get 0 although they default to 1, and the counters all differ, so a field that is swapped or
    // left at its default shows up in the bytes.
    SetDefaults(r);
    r.reserved0 = 0x11111111;
    r.runCounter = 7;
    r.loginCounter = 8;
    r.playCounter = 9;
    r.showRemainingTime = 1;
    r.autoconnect = 0;
    setField(r.lastUrl, "http://example.org/a.mp3");
    r.userId = 123456;
    setField(r.webBaseUrl, "http://web.example/");
    r.myStationMinutes = 55;
    setField(r.myStationPublicName, "My Mix");
    r.myStationPublic = 1;
    setField(r.myStationComments, "late night");
    setField(r.myStationGenre, "Jazz");
    for (int i = 0; i < 5; ++i)
        setRef(r.presets[i], ("st" + std::to_string(i)).c_str(),
               ("Preset " + std::to_string(i + 1)).c_str(), i);
    setRef(r.currentStation, "axis", "Axis", 0);
    r.accountConfirmed = 1;
    setField(r.userName, "alice");
    setField(r.password, "secret1");
    setField(r.email, "alice@example.org");
    setField(r.zipCode, "12345");
    setField(r.connectionSpeed, "DSL");
    setField(r.ageRange, "25-34");
    setField(r.favouriteMusic, "Jazz");
    r.receiveMailings = 1;
    setField(r.gender, "female");
    setField(r.lastUserStationName, "bobs");
    r.alwaysOnTop = 1;
    r.ratingMode = 2;
    r.modemConnection = 0;
    r.playlistActive = 1;
    setField(r.playlistFile, "/home/alice/list.m3u");
    r.lastArtist = -3;
    r.autoSavePlaylist = 0;
    return r;
}

// The stored layout written out field by field, independently of the struct.
std::vector<uint8_t> expectedPlainBytes()
{
    // Later tests rely on offsets that follow from these sizes: minutes at 280, user name at 862,
    // password at 894. The sizes also add up so that each i32 starts on a multiple of four, for
    // example the first preset's id at 552 + 40 = 592. Changing one size shifts everything after
    // it, and records stored earlier would be misread.
    ByteWriter w;
    w.i32(0x11111111);
    w.i32(7);
    w.i32(8);
    w.i32(9);
    w.i16(1);
    w.i16(0);
    w.fixedText("http://example.org/a.mp3", 128);
    w.i32(123456);
    w.fixedText("http://web.example/", 128);
    w.i32(55);
    w.fixedText("My Mix", 32);
    w.i16(1);
    w.fixedText("late night", 200);
    w.fixedText("Jazz", 34);
    for (int i = 0; i < 5; ++i) {
        w.fixedText("st" + std::to_string(i), 5);
        w.fixedText("Preset " + std::to_string(i + 1), 35);
        w.i32(i);
    }
    w.fixedText("axis", 5);
    w.fixedText("Axis", 35);
    w.i32(0);
    w.zeros(44);
    w.i16(1);
    w.fixedText("alice", 32);
    w.zeros(16); // the password never reaches the stored record
    w.fixedText("alice@example.org", 96);
    w.fixedText("12345", 16);
    w.fixedText("DSL", 24);
    w.fixedText("25-34", 16);
    w.fixedText("Jazz", 32);
    w.i16(1);
    w.fixedText("female", 16);
    w.fixedText("bobs", 32);
    w.i32(1);
    w.i32(2);
    w.i32(0);
    w.i32(0);
    w.i32(0);
    w.i32(1);
    w.zeros(128);
    w.fixedText("/home/alice/list.m3u", 128);
    w.i16(-3);
    w.i16(0);
    w.i32(0);
    return w.take();
}

TEST(SettingsRecord, StoredBytesFollowTheLayoutScrambledAndWithoutPassword)
{
    std::vector<uint8_t> stored = SettingsStore::encodeRecord(recordWithEveryField());
    ASSERT_EQ(stored.size(), kSettingsRecordSize);
    std::vector<uint8_t> plain = stored;
    // Scrambling is its own inverse: the same call turns the stored bytes back into plain ones.
    Scramble(plain);
    EXPECT_EQ(plain, expectedPlainBytes());
    EXPECT_NE(stored, plain) << "the stored record must be scrambled";
}

TEST(SettingsRecord, DefaultsOfAFreshInstallation)
{
    SettingsRecord r;
    SetDefaults(r);
    EXPECT_EQ(r.autoconnect, 1);
    EXPECT_EQ(fieldText(r.connectionSpeed), "56 kbps");
    EXPECT_EQ(r.modemConnection, 1);
    EXPECT_EQ(r.autoSavePlaylist, 1);
    EXPECT_EQ(r.ratingMode, 0);
    EXPECT_EQ(r.runCounter, 0);
    std::string base = fieldText(r.webBaseUrl);
    // With position 0 rfind can match only at the very start, so a result of 0 means that the
    // address begins with this text.
    EXPECT_EQ(base.rfind("http://", 0), 0u);
    EXPECT_EQ(base.back(), '/');
}

TEST(SettingsRecord, ModemFlagFollowsTheConnectionSpeed)
{
    const std::pair<const char*, int> cases[] = {
        {"33.6 kbps", 1},    {"56 kbps", 1}, {"other/ don't know", 1}, {"ISDN", 0}, {"DSL", 0},
        {"T1 and above", 0}, {"", 0},
    };
    for (auto [speed, modem] : cases) {
        SCOPED_TRACE(speed);
        SettingsRecord r;
        SetDefaults(r);
        // Starts from the opposite value, so that UpdateModemFlag has to write the flag both when
        // it sets and when it clears it. An empty speed counts as no modem.
        r.modemConnection = 1 - modem;
        setField(r.connectionSpeed, speed);
        UpdateModemFlag(r);
        EXPECT_EQ(r.modemConnection, modem);
    }
}

TEST(SettingsRecord, TextFieldsAreCutSoTheTerminatorFits)
{
    SettingsRecord r;
    SetDefaults(r);
    setField(r.lastUrl, std::string(300, 'u'));
    EXPECT_EQ(fieldText(r.lastUrl).size(), 127u);
    EXPECT_EQ(r.lastUrl[127], 0);
}

class SettingsStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        file = std::make_unique<MyStationFile>(dir.file(kMyStationFileName), prompts);
    }
    SettingsStore store() { return SettingsStore(keys, secrets, *file, prompts); }

    TempDir dir;
    MemoryKeyStore keys;
    MemorySecretStore secrets;
    RecordingPrompts prompts;
    // Declared last so that it is destroyed first, while the prompts it was given still exist.
    std::unique_ptr<MyStationFile> file;
};

TEST_F(SettingsStoreTest, FirstRunUsesDefaultsAndSavesThem)
{
    StoredState state;
    auto s = store();
    s.LoadSettings(state);
    EXPECT_TRUE(prompts.messageBoxes.empty());
    EXPECT_EQ(state.settings.autoconnect, 1);
    state.settings.runCounter += 1;
    s.SaveSettings(state);

    StoredState again;
    auto s2 = store();
    s2.LoadSettings(again);
    EXPECT_EQ(again.settings.runCounter, 1);
    EXPECT_EQ(again.serverAddress, kDefaultServerSetting);
    EXPECT_EQ(again.localPort, kDefaultPort);
}

TEST_F(SettingsStoreTest, ARunOnlyWebBaseIsReadButNeverStored)
{
    {
        StoredState state;
        auto s = store();
        s.LoadSettings(state);
        setField(state.settings.webBaseUrl, "http://stored.example/");
        s.SaveSettings(state);
    }
    // Decodes the record straight from the key store, since a loaded state would show the run-only
    // address in place of the stored one.
    auto storedBase = [this] {
        SettingsRecord r;
        SetDefaults(r);
        SettingsStore::decodeRecord(keys.binary[kPrefsValue], r);
        return fieldText(r.webBaseUrl);
    };

    StoredState state;
    auto s = store();
    // Must come before LoadSettings, which puts the run-only address into the state.
    s.setRunOnlyWebBase("http://run.example/");
    s.LoadSettings(state);
    EXPECT_EQ(fieldText(state.settings.webBaseUrl), "http://run.example/");
    // Saves twice because a first save might leave the wrong address behind in the state or the
    // store, and only the second would then go wrong. The counter changes each time, so there is
    // something new to write.
    for (int save = 1; save <= 2; ++save) {
        state.settings.runCounter = save;
        s.SaveSettings(state);
        EXPECT_EQ(storedBase(), "http://stored.example/") << "save " << save;
        EXPECT_EQ(fieldText(state.settings.webBaseUrl), "http://run.example/") << "save " << save;
    }

    StoredState again;
    store().LoadSettings(again);
    EXPECT_EQ(fieldText(again.settings.webBaseUrl), "http://stored.example/");
    EXPECT_EQ(again.settings.runCounter, 2) << "the rest of the record is saved";
}

// The service's key is kept apart from its address: an older player reads the
// address as it always did and speaks the plain wire to it.
TEST_F(SettingsStoreTest, TheServiceKeyIsStoredBesideTheAddressNotInIt)
{
    // Order matters: both rounds share one key store and the address with a key comes first, so
    // the second round also proves that saving an address without a key drops the earlier key.
    // Both elements are spelled as std::string because the braced list needs a single type.
    for (const std::string& address :
         {"radio.example:3167#" + std::string(43, 'A') + "=", std::string("radio.example:3167")}) {
        SCOPED_TRACE(address);
        StoredState state;
        auto s = store();
        s.LoadSettings(state);
        state.serverAddress = address;
        s.SaveSettings(state);
        EXPECT_EQ(keys.texts[kServerAddressValue], "radio.example:3167");

        StoredState again;
        auto s2 = store();
        s2.LoadSettings(again);
        EXPECT_EQ(again.serverAddress, address);
    }
}

TEST_F(SettingsStoreTest, PasswordGoesToTheSecretStoreAndComesBack)
{
    StoredState state;
    auto s = store();
    s.LoadSettings(state);
    setField(state.settings.userName, "alice");
    setField(state.settings.password, "pw1");
    s.SaveSettings(state);

    EXPECT_EQ(secrets.secrets["alice"], "pw1");
    std::vector<uint8_t> plain = keys.binary[kPrefsValue];
    Scramble(plain);
    // The user name starts at 862 and takes 32 bytes, which puts the password at 894. The string
    // ends at the first zero byte, so an empty one means that the field begins with zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(plain.data()) + 894), "");

    StoredState again;
    auto s2 = store();
    s2.LoadSettings(again);
    EXPECT_EQ(fieldText(again.settings.password), "pw1");
}

TEST_F(SettingsStoreTest, TheWindowPositionComesBackAndNonsenseIsIgnored)
{
    const struct
    {
        const char* stored;
        // Negative numbers are taken. A missing, non-numeric, surplus or far too large part makes
        // the whole value count as none, not just the bad half.
        std::optional<std::pair<int, int>> read;
    } cases[] = {{"12,34", std::pair(12, 34)}, {"-5,7", std::pair(-5, 7)}, {"", std::nullopt},
                 {"1", std::nullopt},          {"x,1", std::nullopt},      {"1,2,3", std::nullopt},
                 {"1,99999999", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        keys.texts[kWindowPositionValue] = c.stored;
        StoredState state;
        store().LoadSettings(state);
        EXPECT_EQ(state.windowPosition, c.read);
    }
    StoredState state;
    auto s = store();
    s.LoadSettings(state);
    state.windowPosition = std::pair(640, -20);
    s.SaveSettings(state);
    StoredState again;
    store().LoadSettings(again);
    EXPECT_EQ(again.windowPosition, std::optional(std::pair(640, -20)));
}

// The keyring may wait on the outside world: it comes after both files, and only
// when the password changed.
TEST_F(SettingsStoreTest, TheKeyringComesAfterBothFilesAndHearsOnlyOfChanges)
{
    StoredState state;
    auto s = store();
    s.LoadSettings(state);
    setField(state.settings.userName, "alice");
    setField(state.settings.password, "pw1");
    bool filesFirst = false;
    // The look at both places happens inside the callback, while the password is being handed
    // over. After SaveSettings has returned, they would be there whatever the order had been.
    secrets.onStore = [&] {
        filesFirst = keys.binary.count(kPrefsValue) == 1 &&
                     std::filesystem::exists(dir.file(kMyStationFileName));
    };
    s.SaveSettings(state);
    EXPECT_TRUE(filesFirst);
    s.SaveSettings(state);
    EXPECT_EQ(secrets.stores, 1);
    setField(state.settings.password, "pw2");
    s.SaveSettings(state);
    EXPECT_EQ(secrets.stores, 2);

    // Loaded from the keyring: saving it back unchanged asks nothing.
    StoredState next;
    auto s2 = store();
    s2.LoadSettings(next);
    s2.SaveSettings(next);
    EXPECT_EQ(secrets.stores, 2);
}

TEST_F(SettingsStoreTest, AnotherAccountTakesThePreviousPasswordOutOfTheSecretStore)
{
    StoredState state;
    auto s = store();
    s.LoadSettings(state);
    setField(state.settings.userName, "alice");
    setField(state.settings.password, "pw1");
    s.SaveSettings(state);

    StoredState next;
    // A new store object carries nothing over from the first, so it can learn of alice only from
    // what was stored. Comparing the whole map below shows both that bob was added and that alice
    // is gone.
    auto s2 = store();
    s2.LoadSettings(next);
    setField(next.settings.userName, "bob");
    setField(next.settings.password, "pw2");
    s2.SaveSettings(next);
    EXPECT_EQ(secrets.secrets, (std::map<std::string, std::string>{{"bob", "pw2"}}));
}

TEST_F(SettingsStoreTest, AnOlderRecordWithItsPasswordIsStillRead)
{
    SettingsRecord old;
    SetDefaults(old);
    setField(old.userName, "bob");
    setField(old.password, "oldpw");
    // The bytes are taken straight from the struct because encodeRecord blanks the password, which
    // this record has to contain. That needs the struct in memory to match the stored layout, byte
    // order included.
    const auto* p = reinterpret_cast<const uint8_t*>(&old);
    std::vector<uint8_t> bytes(p, p + sizeof old);
    Scramble(bytes);
    keys.binary[kPrefsValue] = bytes;

    StoredState state;
    auto s = store();
    s.LoadSettings(state);
    EXPECT_EQ(fieldText(state.settings.password), "oldpw");
    s.SaveSettings(state);
    EXPECT_EQ(secrets.secrets["bob"], "oldpw") << "moved to the secret store";
}

TEST_F(SettingsStoreTest, WithoutASecretServiceThePasswordIsNotStoredAnywhere)
{
    secrets.available = false;
    StoredState state;
    auto s = store();
    s.LoadSettings(state);
    setField(state.settings.userName, "alice");
    setField(state.settings.password, "pw1");
    s.SaveSettings(state);
    std::vector<uint8_t> plain = keys.binary[kPrefsValue];
    Scramble(plain);
    EXPECT_EQ(plain[894], 0);
    EXPECT_TRUE(secrets.secrets.empty());
}

TEST_F(SettingsStoreTest, StoredValuesOfOtherLengthsKeepTheFieldsTheyHold)
{
    SettingsRecord full = recordWithEveryField();
    std::vector<uint8_t> bytes = SettingsStore::encodeRecord(full);

    // Cut inside the user name field: everything before it is kept.
    std::vector<uint8_t> shortValue(bytes.begin(), bytes.begin() + 870);
    SettingsRecord r;
    // decodeRecord writes only the fields the value covers, so the record must hold defaults
    // beforehand. That is also why SetDefaults runs again before each further decode.
    SetDefaults(r);
    SettingsStore::decodeRecord(shortValue, r);
    EXPECT_EQ(r.runCounter, 7);
    EXPECT_EQ(fieldText(r.currentStation.name), "Axis");
    // accountConfirmed, at offset 860, is the last whole field before the cut at 870;
    // connectionSpeed, at 1022, lies beyond it.
    EXPECT_EQ(r.accountConfirmed, 1);
    EXPECT_EQ(fieldText(r.connectionSpeed), "56 kbps") << "fields past the end keep defaults";
    EXPECT_EQ(r.autoSavePlaylist, 1);

    // A longer value: the record's part is read, the rest ignored.
    std::vector<uint8_t> longValue = bytes;
    longValue.resize(bytes.size() + 100, 0xEE);
    SetDefaults(r);
    SettingsStore::decodeRecord(longValue, r);
    EXPECT_EQ(r.lastArtist, -3);
    EXPECT_EQ(r.autoSavePlaylist, 0);

    SetDefaults(r);
    SettingsStore::decodeRecord({}, r);
    EXPECT_EQ(r.autoconnect, 1);
}

TEST_F(SettingsStoreTest, KeyThatCannotBeOpenedGivesErrorRegAndDefaults)
{
    keys.openSucceeds = false;
    // The key holds a readable record with runCounter 7 and autoconnect 0, so the 0 and 1 expected
    // below show that it was not used.
    keys.binary[kPrefsValue] = SettingsStore::encodeRecord(recordWithEveryField());
    StoredState state;
    auto s = store();
    s.LoadSettings(state);
    EXPECT_EQ(prompts.messageBoxes, std::vector<std::string>{"error reg"});
    EXPECT_EQ(state.settings.runCounter, 0);
    EXPECT_EQ(state.settings.autoconnect, 1);
}

TEST_F(SettingsStoreTest, ACurrentStationMissingFromTheCatalogueIsForgotten)
{
    SettingsRecord r;
    SetDefaults(r);
    // There is no station file in this test, so the catalogue is empty after loading and "plik"
    // cannot be found in it.
    setRef(r.currentStation, "plik", "Someone's station", 9);
    keys.binary[kPrefsValue] = SettingsStore::encodeRecord(r);
    StoredState state;
    auto s = store();
    s.LoadSettings(state);
    EXPECT_EQ(fieldText(state.settings.currentStation.code), "");
    EXPECT_EQ(fieldText(state.settings.currentStation.name), "");
}

TEST_F(SettingsStoreTest, TheMyStationMinutesAreCopiedAtSave)
{
    StoredState state;
    auto s = store();
    s.LoadSettings(state);
    auto my = std::make_unique<CStation>(kMyStationCode, kMyStationName, 0, &state.settings);
    // The minutes are set on the station only, not in state.settings, so finding 42 in the record
    // proves that saving fetched them from the catalogue.
    my->listeningMinutes = 42;
    state.catalogue.insertFront(std::move(my));
    s.SaveSettings(state);
    std::vector<uint8_t> plain = keys.binary[kPrefsValue];
    Scramble(plain);
    ByteReader r(plain);
    // Before the minutes come four i32 values, two i16 flags, the last URL, the user id and the
    // web base: 16 + 4 + 128 + 4 + 128 = 280 bytes.
    r.skip(280);
    EXPECT_EQ(r.i32(), 42);
}

TEST_F(SettingsStoreTest, APlaylistPathLongerThanTheFieldComesBackWhole)
{
    // 8 + 300 + 9 = 317 characters, against the 127 that the record's field can hold, so the whole
    // path has to be kept as a text value beside the record.
    const std::string longPath = "/home/u/" + std::string(300, 'm') + "/list.m3u";
    StoredState state;
    auto s = store();
    s.LoadSettings(state);
    state.playlistFile = longPath;
    setField(state.settings.playlistFile, longPath);
    s.SaveSettings(state);

    StoredState again;
    auto s2 = store();
    s2.LoadSettings(again);
    EXPECT_EQ(again.playlistFile, longPath);
    EXPECT_EQ(fieldText(again.settings.playlistFile), longPath.substr(0, 127));

    // A record written since without the text value names its own file.
    SettingsRecord other = again.settings;
    // The long path is still stored beside the record but no longer agrees with this field, so it
    // must not win: playlistFile comes back empty and the field keeps the new name.
    setField(other.playlistFile, "/elsewhere.m3u");
    keys.binary[kPrefsValue] = SettingsStore::encodeRecord(other);
    StoredState third;
    auto s3 = store();
    s3.LoadSettings(third);
    EXPECT_EQ(third.playlistFile, "");
    EXPECT_EQ(fieldText(third.settings.playlistFile), "/elsewhere.m3u");
}

} // namespace
} // namespace velkari
