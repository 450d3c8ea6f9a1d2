/*
 * Checks how tags get from an audio file to the panel: parsing a raw 128-byte block, naming
 * genres, laying out pages and info text, and the reader that does this for whole files. The first
 * tests call the parse and format functions directly on blocks made by a small builder. The reader
 * fixture starts a read, calls collect until the tag has arrived, and compares the tag and the
 * calls recorded by a fake display. The last tests make real audio files, so sox, ffmpeg, flac,
 * oggenc, opusenc and lame must be installed.
 */
#include "local/id3tag.h"
#include "support/recordingdisplay.h"
#include "support/recordingprompts.h"
#include "support/tagfixtures.h"
#include "support/tempdir.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace velkari {
namespace {

// A tag block with every field zero-padded unless a test writes raw bytes.
struct BlockBuilder
{
    // The braces zero the whole block, so a field that a test leaves out reads as empty text.
    Id3Block block{};

    BlockBuilder()
    {
        std::memcpy(block.data(), "TAG", 3);
        // Genre 255 has no name, whereas a zero here would read as Blues and give each block a
        // genre its test did not ask for.
        block[127] = 255;
    }
    // Copies exactly the bytes given, zeros included, and adds no terminator. The caller keeps
    // offset plus size within 128, and within the field if the next one matters: a title has 30
    // bytes before the artist starts at 33. Returning the builder lets calls be chained.
    BlockBuilder& raw(std::size_t offset, std::string_view bytes)
    {
        std::memcpy(block.data() + offset, bytes.data(), bytes.size());
        return *this;
    }
    // Title, artist and album take 30 bytes each, the year 4, and the comment 30, from 97 up to
    // the genre byte at 127.
    BlockBuilder& title(std::string_view s) { return raw(3, s); }
    BlockBuilder& artist(std::string_view s) { return raw(33, s); }
    BlockBuilder& album(std::string_view s) { return raw(63, s); }
    BlockBuilder& year(std::string_view s) { return raw(93, s); }
    BlockBuilder& comment(std::string_view s) { return raw(97, s); }
    BlockBuilder& genre(uint8_t g)
    {
        block[127] = g;
        return *this;
    }
    std::string bytes() const { return std::string(block.begin(), block.end()); }
};

// The expected values fit trimming that starts at the field's last byte and halts at the first
// byte that is no space, followed by a cut at the first zero. "Song" with 26 spaces fills all 30
// bytes and loses them. "Song" with three spaces is followed by 23 zero bytes, so its spaces are
// not at the end of the field and stay.
TEST(Id3Tag, TextFieldsLoseTrailingSpacesUpToTheFirstZeroByte)
{
    struct Case
    {
        const char* name;
        // A string instead of a char pointer, so that the bytes after an inner zero reach the
        // block too.
        std::string field; // the title field's bytes, zero-padded to 30
        const char* expected;
    };
    const Case cases[] = {
        {"space padded", "Song" + std::string(26, ' '), "Song"},
        {"all spaces", std::string(30, ' '), ""},
        {"spaces before zero padding stay", std::string("Song   "), "Song   "},
        {"zero inside ends the text", std::string("Abc\0def", 7), "Abc"},
        {"all thirty bytes used", std::string(30, 'x'), "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
        {"latin-1 becomes utf-8", "Caf\xe9", "Caf\xc3\xa9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseId3Block(BlockBuilder().title(c.field).block).title, c.expected);
    }
}

TEST(Id3Tag, FieldsComeFromTheirOwnPlaces)
{
    // Each field gets its own value, so a wrong offset shows up as a swapped or cut text. The
    // comment fills all 30 bytes with 28 letters, a zero and a 7; the last pair is how ID3v1.1
    // stores a track number, and the text must stop at the zero.
    const Id3Tag tag = ParseId3Block(BlockBuilder()
                                         .title("T")
                                         .artist("Ar")
                                         .album("Al")
                                         .year("1999")
                                         .comment(std::string(28, 'c') + std::string("\0\x07", 2))
                                         .genre(17)
                                         .block);
    EXPECT_EQ(tag, (Id3Tag{"T", "Ar", "Al", "1999", std::string(28, 'c'), "Rock"}));
}

TEST(Id3Tag, BlockWithoutMarkerIsNoTag)
{
    // The artist is filled in so that an empty result can only come from the wrong marker, not
    // from a block without text.
    EXPECT_TRUE(ParseId3Block(BlockBuilder().raw(0, "TAX").artist("Someone").block).empty());
}

TEST(Id3Tag, GenreNames)
{
    // The numbers sit at the edges: 126 and 127 still give a visible "Undefined", while 128 and
    // 255 give an empty name, which leaves the genre line out of the display.
    const std::pair<int, const char*> cases[] = {
        {0, "Blues"},       {17, "Rock"},       {79, "Hard Rock"}, {125, "Dance Hall"},
        {126, "Undefined"}, {127, "Undefined"}, {128, ""},         {255, ""},
    };
    for (const auto& [number, name] : cases) {
        SCOPED_TRACE(number);
        EXPECT_EQ(Id3GenreName(number), name);
    }
}

// A page holds up to three lines. With every field set, artist, album and title fill the first
// page, and genre and comment go to the second. The year has no line of its own when there is an
// album: it is put in brackets after the album name.
TEST(Id3Tag, DisplayPages)
{
    struct Case
    {
        const char* name;
        Id3Tag tag; // title, artist, album, year, comment, genre
        // One string per page. Each line ends in a line feed except the comment, which comes last.
        std::vector<std::string> pages;
    };
    const Case cases[] = {
        {"everything: genre and comment on the second page",
         {"Tt", "Ar", "Al", "1999", "Cm", "Rock"},
         {"artist - Ar\nalbum - Al (1999)\ntitle - Tt\n", "genre - Rock\ncomment - Cm"}},
        {"only a comment", {"", "", "", "", "Cm", ""}, {"comment - Cm"}},
        {"three lines push the comment to the second page",
         {"Tt", "Ar", "Al", "", "Cm", ""},
         {"artist - Ar\nalbum - Al\ntitle - Tt\n", "comment - Cm"}},
        {"year without album", {"", "", "", "2001", "", ""}, {"year - 2001\n"}},
        {"genre fills the third line, comment moves on",
         {"Tt", "Ar", "", "", "Cm", "Undefined"},
         {"artist - Ar\ntitle - Tt\ngenre - Undefined\n", "comment - Cm"}},
        {"short tag keeps genre and comment on one page",
         {"", "Ar", "", "", "Cm", "Jazz"},
         {"artist - Ar\ngenre - Jazz\ncomment - Cm"}},
        {"empty tag shows nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Id3DisplayPages(c.tag), c.pages);
    }
}

// Unlike the pages, this text is one block with the year on its own line, and the comment ends in
// a line feed too. Empty fields are left out, and a tag with nothing in it gives a sentence
// instead of an empty box.
TEST(Id3Tag, InfoTextListsEveryFieldInOrder)
{
    EXPECT_EQ(Id3InfoText({}), "No ID3 tag information.");
    EXPECT_EQ(Id3InfoText({"Tt", "Ar", "Al", "1999", "Cm", "Rock"}),
              "artist - Ar\nalbum - Al\nyear - 1999\ntitle - Tt\ngenre - Rock\ncomment - Cm\n");
    EXPECT_EQ(Id3InfoText({"", "", "", "1999", "", ""}), "year - 1999\n");
}

// Takes the tag as the window's ticks would, once it is read.
void collectTag(Id3TagReader& reader)
{
    // The limit keeps a read that never finishes from hanging the test run. Running into it is not
    // reported here, so a test that cares checks reading() afterwards.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (reader.reading() && std::chrono::steady_clock::now() < end) {
        // The tag is handed over inside this call, on the test's own thread; reading() stays true
        // until then.
        reader.collect();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Gives each test its own folder, fake display, fake prompts and reader. Several tests use the one
// reader for many files on purpose, to see that nothing of an earlier tag is left.
class Id3TagReaderTest : public ::testing::Test
{
protected:
    test::TempDir dir;
    test::RecordingDisplay display;
    test::RecordingPrompts prompts;

    // Reads as the window does: the tag is taken on the ticks that follow.
    bool read(const std::string& input)
    {
        // The answer whether the input may play comes back at once, before the tag is known, so it
        // has to be kept while the tag is collected.
        const bool mayPlay = reader.ReadId3Tag(input);
        collect();
        return mayPlay;
    }
    void collect() { collectTag(reader); }
    // Declared after display and prompts because it is built on them and reports to them; as the
    // last member it is also destroyed first.
    Id3TagReader reader{display, prompts};
};

TEST_F(Id3TagReaderTest, ReadsTheLastBlockOfAFileAndQueuesItsPages)
{
    const std::string audio(1000, '\xff');
    const std::string path =
        dir.write("a.mp3", audio + BlockBuilder().artist("Ar").comment("Cm").genre(126).bytes());
    ASSERT_TRUE(read(path));
    EXPECT_EQ(reader.tag().artist, "Ar");
    // The panel is cleared before the new page is queued, with the same number 16 in both calls.
    // Artist, genre and comment are three lines, so they fit on one page.
    EXPECT_EQ(display.calls,
              (std::vector<std::string>{
                  "RemovePanelMessages(16)",
                  "AddPanelMessage(artist - Ar\ngenre - Undefined\ncomment - Cm,0,16)",
              }));
}

// Having no tag and not being playable are separate answers. Short files, files without a marker
// and network addresses may all play; a missing file, a directory and an empty name may not. In
// each case the old panel messages are still removed and none are added.
TEST_F(Id3TagReaderTest, InputsWithoutATag)
{
    struct Case
    {
        const char* name;
        std::string input;
        bool mayPlay;
    };
    // The whole block is 128 bytes. Cut to 127 it is too short to be a tag, and with an "x" behind
    // it the last 128 bytes begin at "AG" instead of "TAG".
    const std::string tagOnly = BlockBuilder().title("x").bytes();
    const Case cases[] = {
        {"shorter than a tag", dir.write("short.mp3", tagOnly.substr(0, 127)), true},
        {"no marker", dir.write("plain.mp3", std::string(300, 'a')), true},
        {"tag marker not at the end", dir.write("early.mp3", tagOnly + "x"), true},
        {"empty file", dir.write("empty.mp3", ""), true},
        {"http address", "http://host/a.mp3", true},
        {"https address", "https://host/a.mp3", true},
        {"streaming server", "tcp://host:8000", true},
        {"missing file", dir.file("missing.mp3"), false},
        {"directory", dir.path(), false},
        {"empty name", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        display.calls.clear();
        EXPECT_EQ(read(c.input), c.mayPlay);
        EXPECT_TRUE(reader.tag().empty());
        EXPECT_EQ(display.calls, std::vector<std::string>{"RemovePanelMessages(16)"});
    }
}

// Two gigabytes of zeros named .mp3 (a sparse file: no disk is used). Nothing in it
// starts a tag, and nothing of it is read on the caller's thread.
TEST_F(Id3TagReaderTest, AHugeFileWithoutATagHoldsNobody)
{
    const std::string zeros = dir.file("zeros.mp3");
    {
        // The file has to exist before resize_file can stretch it; the temporary stream is closed
        // at the end of this statement.
        std::ofstream(zeros).close();
        std::error_code ec;
        // The LL matters: 2 << 30 is 2147483648, one more than a 32-bit int can hold.
        std::filesystem::resize_file(zeros, 2LL << 30, ec);
        ASSERT_FALSE(ec) << ec.message();
    }
    const std::string tagged = dir.write("t.mp3", BlockBuilder().title("Next").bytes());

    auto started = std::chrono::steady_clock::now();
    // Only the start of the read is timed here. 200 milliseconds is far too little to go through
    // two gigabytes on this thread.
    ASSERT_TRUE(reader.ReadId3Tag(zeros));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
    started = std::chrono::steady_clock::now();
    collect();
    // Needed because collect() also returns when its ten seconds run out; this shows that the read
    // really ended.
    EXPECT_FALSE(reader.reading());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2))
        << "the whole file was searched for a tag";
    EXPECT_TRUE(reader.tag().empty());

    // A file opened while another is read: only its own tag is shown.
    display.calls.clear();
    // Left uncollected, so this read may still be going when the next one starts.
    ASSERT_TRUE(reader.ReadId3Tag(zeros));
    ASSERT_TRUE(read(tagged));
    // Gives the replaced read time to finish. The collect that follows must neither bring back its
    // empty tag nor queue a page.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    reader.collect();
    EXPECT_EQ(reader.tag().title, "Next");
    // Two removals, one for each read that was started, but only one page, that of the second
    // file.
    EXPECT_EQ(display.calls,
              (std::vector<std::string>{"RemovePanelMessages(16)", "RemovePanelMessages(16)",
                                        "AddPanelMessage(title - Next\n,0,16)"}));
}

TEST_F(Id3TagReaderTest, EachReadForgetsThePreviousTag)
{
    const std::string tagged = dir.write("t.mp3", BlockBuilder().title("Old").bytes());
    ASSERT_TRUE(read(tagged));
    ASSERT_EQ(reader.tag().title, "Old");
    reader.ClearLocalTags();
    EXPECT_TRUE(reader.tag().empty());
    ASSERT_TRUE(read(tagged));
    // A failed read must drop the old tag as well. The tagged file was read again just before, so
    // there is something to drop.
    ASSERT_FALSE(read(dir.file("gone.mp3")));
    EXPECT_TRUE(reader.tag().empty());

    reader.ShowLocalTagInfo();
    EXPECT_EQ(prompts.messageBoxes, std::vector<std::string>{"No ID3 tag information."});
}

// Version 2 tags as libraries carry them today, alone and beside a version 1 tag.
TEST_F(Id3TagReaderTest, VersionTwoTagsWinAndVersionOneRulesStayForVersionOne)
{
    using test::Id3v2Form;
    const std::string audio(3000, '\xAB');
    // The genre text is empty because id3v1Block takes the genre as a number, here 126.
    const test::TagFields v1Fields{"Old title   ", "Old artist", "", "1987", "v1 note", ""};
    const std::string v1 = test::id3v1Block(v1Fields, 126);
    // v1 rules: spaces before the zero padding stay, genre 126 is "Undefined".
    const Id3Tag v1Shown{"Old title   ", "Old artist", "", "1987", "v1 note", "Undefined"};
    struct Case
    {
        const char* name;
        std::string bytes;                 // before the v2 tag is put in front
        std::optional<test::TagFields> v2; // written through TagLib
        // Has no effect in cases without a v2 tag.
        Id3v2Form form;
        Id3Tag expected;
    };
    // Covers two-byte and three-byte UTF-8 characters. The line feed in the comment must come out
    // as a space, since a display line ends at a line feed, and the "3/12" at the end has no
    // counterpart in the expected tag.
    const test::TagFields unicode{"\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0 \xE2\x99\xAA",
                                  "\xE6\x97\xA5\xE6\x9C\xAC",
                                  "Caf\xC3\xA9",
                                  "2004",
                                  "first line\nsecond line",
                                  "Jazz",
                                  "3/12"};
    const Id3Tag unicodeShown{"\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0 \xE2\x99\xAA",
                              "\xE6\x97\xA5\xE6\x9C\xAC",
                              "Caf\xC3\xA9",
                              "2004",
                              "first line second line",
                              "Jazz"};
    // The tags are not merged field by field. Where v2 has a title and artist only, the year and
    // comment stay empty although v1 has both. Only a v2 tag without any text, or one that can't
    // be read, lets v1's texts through.
    const Case cases[] = {
        {"2.3 UTF-16", audio, unicode, Id3v2Form::V23Utf16, unicodeShown},
        {"2.4 UTF-8", audio, unicode, Id3v2Form::V24Utf8, unicodeShown},
        {"both tags disagree: v2 wins", audio + v1,
         test::TagFields{"New title", "New artist", "", "", "", ""}, Id3v2Form::V24Utf8,
         Id3Tag{"New title", "New artist", "", "", "", ""}},
        {"v2 genre by number", audio, test::TagFields{"T", "", "", "", "", "(17)"},
         Id3v2Form::V23Utf16, Id3Tag{"T", "", "", "", "", "Rock"}},
        {"v1 only: its own field and genre rules", audio + v1, std::nullopt, Id3v2Form::V24Utf8,
         v1Shown},
        {"v2 without text fields gives way to v1", audio + v1,
         test::TagFields{"", "", "", "", "", ""}, Id3v2Form::V23Utf16, v1Shown},
        {"damaged v2 header, v1 at the end", test::damagedId3v2Header() + audio + v1, std::nullopt,
         Id3v2Form::V24Utf8, v1Shown},
        {"damaged v2 header alone", test::damagedId3v2Header() + audio, std::nullopt,
         Id3v2Form::V24Utf8, Id3Tag{}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("t" + std::to_string(n++) + ".mp3", c.bytes);
        // Every v2 tag carries a picture, so the one without texts still has a frame.
        if (c.v2) {
            // The v2 tag goes into the file already written, so the audio and any v1 block must be
            // on disk first.
            ASSERT_TRUE(test::writeId3v2Tag(path, *c.v2, c.form, "\xFF\xD8\xFF\xD9"));
        }
        display.calls.clear();
        ASSERT_TRUE(read(path));
        Id3Tag expected = c.expected;
        if (c.v2)
            expected.cover = "\xFF\xD8\xFF\xD9"; // kept even where v1's texts win
        EXPECT_EQ(reader.tag(), expected);
        // The same bytes parsed straight from memory must give the same tag as the reader, cover
        // included.
        const std::string bytes = test::TempDir::read(path);
        EXPECT_EQ(ParseTaggedFile({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}),
                  expected);
        // Built from the expected tag, not from the reader's. An empty tag has no pages and leaves
        // just the removal.
        std::vector<std::string> shown{"RemovePanelMessages(16)"};
        for (const std::string& page : Id3DisplayPages(c.expected))
            shown.push_back("AddPanelMessage(" + page + ",0,16)");
        EXPECT_EQ(display.calls, shown);
    }
}

// Every format's own tags, written by its own encoder: the texts, ReplayGain (an
// Opus file's R128 gain as its ReplayGain equivalent) and the embedded cover.
TEST(FormatTags, EachFormatsTagsAreReadFromWhereItKeepsThem)
{
    test::TempDir dir;
    const std::string wav = dir.file("tone.wav");
    const std::string cover = dir.file("cover.jpg");
    // The tone and the cover are the inputs for each encoder below, so the test stops here if
    // either can't be made.
    ASSERT_EQ(std::system(("sox -q -n -r 44100 -c 2 -b 16 '" + wav +
                           "' synth 0.5 sine 440 && ffmpeg -v error -y -f lavfi -i "
                           "color=red:s=16x16 -frames:v 1 '" +
                           cover + "'")
                              .c_str()),
              0);
    const std::string tags = "-T TITLE=Tt -T ARTIST=Ar -T ALBUM=Al";
    // Opus gain counts in 1/256 dB: -2944 / 256 is -11.5 dB. ReplayGain aims 5 dB louder than
    // R128, so the expected value is -11.5 + 5 = -6.5 dB, the same as in the FLAC and Vorbis
    // cases.
    const struct
    {
        const char* name;
        std::string command; // makes %o from the tone
        // Empty where the command writes no gain; lame is told so with --noreplaygain.
        std::optional<double> gain;
        bool hasCover;
    } cases[] = {
        {"FLAC",
         "flac -s -f " + tags +
             " -T 'REPLAYGAIN_TRACK_GAIN=-6.50 dB' -T REPLAYGAIN_TRACK_PEAK=0.5 --picture='" +
             cover + "' -o %o '" + wav + "'",
         -6.5, true},
        {"Ogg Vorbis",
         "oggenc -Q -t Tt -a Ar -l Al -c 'REPLAYGAIN_TRACK_GAIN=-6.50 dB' -c "
         "REPLAYGAIN_TRACK_PEAK=0.5 -o %o '" +
             wav + "'",
         -6.5, false},
        {"Ogg Opus",
         "opusenc --quiet --title Tt --artist Ar --album Al --comment R128_TRACK_GAIN=-2944 "
         "--picture '" +
             cover + "' '" + wav + "' %o",
         -6.5, true},
        {"AAC in MP4",
         "ffmpeg -v error -y -i '" + wav + "' -i '" + cover +
             "' -map 0 -map 1 -c:a aac -c:v copy -disposition:v attached_pic -metadata title=Tt "
             "-metadata artist=Ar -metadata album=Al -f mp4 %o",
         std::nullopt, true},
        {"WAV",
         "ffmpeg -v error -y -i '" + wav +
             "' -metadata title=Tt -metadata artist=Ar -metadata album=Al -f wav %o",
         std::nullopt, false},
        {"MPEG layer 3",
         "lame --quiet --noreplaygain --tt Tt --ta Ar --tl Al --ti '" + cover + "' '" + wav +
             "' %o",
         std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The names say nothing: the reader goes by the file's contents.
        const std::string file = dir.file(std::string(c.name) + ".audio");
        std::string command = c.command;
        // Each command holds one %o. The quotes are needed because names such as "Ogg Vorbis"
        // contain a space. The .audio ending tells ffmpeg nothing, which is why its commands name
        // the container with -f.
        command.replace(command.find("%o"), 2, "'" + file + "'");
        ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
        test::RecordingDisplay display;
        test::RecordingPrompts prompts;
        Id3TagReader reader(display, prompts);
        ASSERT_TRUE(reader.ReadId3Tag(file));
        collectTag(reader);
        EXPECT_EQ(reader.tag().title, "Tt");
        EXPECT_EQ(reader.tag().artist, "Ar");
        EXPECT_EQ(reader.tag().album, "Al");
        EXPECT_EQ(reader.tag().trackGain, c.gain);
        // The Opus command writes a gain but no peak, so there is none to compare.
        if (c.gain && std::string(c.name) != "Ogg Opus") {
            EXPECT_EQ(reader.tag().trackPeak, 0.5);
        }
        EXPECT_EQ(!reader.tag().cover.empty(), c.hasCover);
        if (c.hasCover) {
            EXPECT_EQ(reader.tag().cover.substr(0, 3), "\xFF\xD8\xFF"); // the JPEG itself
        }
    }
}

// LAME writes the track's ReplayGain into its info tag in the first frame; files
// without a gain in their tag play at that one. The test writes known values there.
TEST(FormatTags, AnMp3sEncoderGainIsReadFromItsInfoTag)
{
    test::TempDir dir;
    const std::string wav = dir.file("tone.wav");
    const std::string mp3 = dir.file("tone.mp3");
    // --add-id3v2 puts a v2 tag in front, so the info tag has to be found behind it.
    ASSERT_EQ(std::system(("sox -q -n -r 44100 -c 2 -b 16 '" + wav +
                           "' synth 0.5 sine 440 && lame --quiet --add-id3v2 --tt T '" + wav +
                           "' '" + mp3 + "'")
                              .c_str()),
              0);
    std::string bytes = test::TempDir::read(mp3);
    const size_t lame = bytes.find("LAME3."); // the info tag's, not the ID3 tag's encoder text
    ASSERT_NE(lame, std::string::npos);
    const struct
    {
        const char* name;
        // The second byte, 0x41, is 65 and counts tenths of a dB, which gives 6.5. The first bytes
        // 0x2C and 0x2E differ only in the bit 0x02, which is the sign.
        std::string radio; // the two bytes of the radio gain
        std::optional<double> gain;
    } cases[] = {
        {"+6.5 dB", "\x2C\x41", 6.5},
        {"-6.5 dB", "\x2E\x41", -6.5},
        {"not set", std::string("\0\0", 2), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The gain follows 9 bytes of encoder name, 1 of revision and method, 1 of lowpass and 4
        // of peak: 15 in all. Two bytes replace two, so nothing behind them moves, and each case
        // overwrites the one before.
        bytes.replace(lame + 15, 2, c.radio);
        const std::string path = dir.write("patched.mp3", bytes);
        test::RecordingDisplay display;
        test::RecordingPrompts prompts;
        Id3TagReader reader(display, prompts);
        ASSERT_TRUE(reader.ReadId3Tag(path));
        EXPECT_EQ(reader.tag().title, "T");
        EXPECT_EQ(reader.tag().trackGain, c.gain);
    }
}

} // namespace
} // namespace velkari
