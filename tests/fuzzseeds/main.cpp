// Writes the seed inputs of the fuzz targets with the tests' own fixture makers:
//   velkari-fuzz-seeds FOLDER     (FOLDER/fuzz_<name>/seed-*, e.g. fuzz/corpus)
// The seeds are kept in the repository beside the crashers the fuzzers found.
#include "playback/enginefixtures.h"
#include "protocol/requests.h"
#include "settings/mystationfile.h"
#include "settings/settingsstore.h"
#include "state/settingsrecord.h"
#include "support/jpegwriter.h"
#include "support/tagfixtures.h"
#include "support/tempdir.h"
#include "wire.h"

#include <QImage>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace velkari;

// Builds small fixed inputs and writes each one as a file in the folder of the fuzz target that
// reads it. main sets this path first, and seed joins target and name to it, so no group function
// may run earlier. The groups do not depend on each other: each assembles its bytes from the
// program's own encoders, from fixture makers or from literal text, and hands them to seed. Bytes
// travel as std::string throughout, zero bytes included, so literals that contain a zero need an
// explicit length or count.
fs::path out;

// Opening the stream truncates, so a second run replaces the seeds, and two calls with the same
// target and name would leave only the later one. Binary mode keeps line ends and zero bytes as
// given.
void seed(const std::string& target, const std::string& name, const std::string& bytes)
{
    fs::create_directories(out / target);
    std::ofstream(out / target / ("seed-" + name), std::ios::binary) << bytes;
}

std::string jpeg(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(30, 90, 160));
    const std::vector<uint8_t> bytes = test::writeJpeg(image, {60});
    return std::string(bytes.begin(), bytes.end());
}

// Tagged files in the forms libraries hold today, on a few bytes standing for audio.
void taggedFiles(const test::TempDir& dir)
{
    const std::string audio(64, '\xAB');
    // The accented letters are UTF-8, C3 A9 and C3 85, so the UTF-16 and UTF-8 forms of the tag
    // differ in more than their headers.
    const test::TagFields fields{"Caf\xC3\xA9", "\xC3\x85sa", "Album", "2004",
                                 "note",        "(17)",       "3/12"};
    // Each value differs from its counterpart above, so in the both-disagree file it shows which
    // of the two tags a reader took.
    const test::TagFields v1{"Old", "Someone", "Else", "1999", "v1", ""};
    struct File
    {
        const char* name;
        std::string before;
        // When false, the file stays exactly as written and form and picture are not used. The
        // damaged header needs that, as a tag written over it would change the very bytes it is
        // there for.
        bool v2;
        test::Id3v2Form form;
        std::string picture;
    } files[] = {
        {"v23-utf16-jpeg", audio, true, test::Id3v2Form::V23Utf16, jpeg(16, 12)},
        {"v24-utf8", audio, true, test::Id3v2Form::V24Utf8, ""},
        {"v1-only", audio + test::id3v1Block(v1, 17), false, test::Id3v2Form::V24Utf8, ""},
        {"both-disagree", audio + test::id3v1Block(v1, 17), true, test::Id3v2Form::V24Utf8, ""},
        {"damaged-v2-header", test::damagedId3v2Header() + audio, false, test::Id3v2Form::V24Utf8,
         ""},
    };
    for (const File& f : files) {
        const std::string path = dir.write(f.name, f.before);
        if (f.v2 && !test::writeId3v2Tag(path, fields, f.form, f.picture))
            std::fprintf(stderr, "cannot tag %s\n", f.name);
        // The tag is written into the file on disk, so the seed has to be read back afterwards.
        const std::string bytes = test::TempDir::read(path);
        seed("fuzz_id3tag", f.name, bytes);
        seed("fuzz_server_tags", f.name, bytes);
    }
}

// Replies a stream server sends, behind the target's scheme-and-seed byte.
void streams(const test::TempDir& dir)
{
    const std::string mp3 = dir.file("tone.mp3");
    // Without the tone the whole group is left out, and main goes on with the others.
    if (!test::makeToneMp3(mp3, 0.1, 440, 32, 1, 22050)) {
        std::fprintf(stderr, "sox or lame could not make the stream seed\n");
        return;
    }
    const std::string audio = test::readFile(mp3);
    std::string withMetadata;
    // Has to equal the icy-metaint value in the two replies below, or the reader would look for
    // metadata in the middle of the audio.
    const std::size_t every = 200;
    for (std::size_t at = 0; at < audio.size(); at += every) {
        withMetadata += audio.substr(at, every);
        // Metadata goes only between pieces of audio. With 500 bytes there are blocks after 200
        // and 400 and none after the last 100; with 400 bytes there is just one, after 200.
        if (at + every < audio.size()) {
            std::string meta = "StreamTitle='A - B';";
            meta.resize(32, '\0');
            // The length byte counts units of 16 bytes. The title text is 20 bytes long, padded
            // with zeros to 32, hence 2.
            withMetadata += static_cast<char>(2) + meta;
        }
    }
    seed("fuzz_mp3feed", "http-plain",
         std::string(1, '\x02') + "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n" + audio);
    seed("fuzz_mp3feed", "http-icy-metadata",
         std::string(1, '\x04') + "HTTP/1.0 200 OK\r\nicy-metaint: 200\r\n\r\n" + withMetadata);
    seed("fuzz_mp3feed", "tcp-icy",
         std::string(1, '\x07') + "ICY 200 OK\r\nicy-name: Test\r\nicy-metaint: 200\r\n\r\n" +
             withMetadata);
    // The count form is needed for a zero byte: as a plain literal it would end the string at once
    // and the leading byte would be lost.
    seed("fuzz_mp3feed", "http-not-found",
         std::string(1, '\x00') + "HTTP/1.0 404 Not Found\r\n\r\nnothing");
}

void settings()
{
    SettingsRecord r{};
    SetDefaults(r);
    const std::vector<uint8_t> defaults = SettingsStore::encodeRecord(r);
    seed("fuzz_settingsrecord", "defaults", std::string(defaults.begin(), defaults.end()));
    // The second seed starts from the same defaults, so it differs from the first only in the five
    // fields set here.
    setField(r.userName, "zoe");
    setField(r.email, "zoe@example.org");
    setField(r.lastUrl, "http://127.0.0.1:8000/stream");
    setField(r.connectionSpeed, "DSL");
    r.playlistActive = 1;
    const std::vector<uint8_t> used = SettingsStore::encodeRecord(r);
    seed("fuzz_settingsrecord", "in-use", std::string(used.begin(), used.end()));
}

// Lays out a kind byte, a count of 97-byte blocks, and the bytes filled up with zeros to whole
// blocks. The 20 bytes of the 302 line give (20 + 96) / 97 = 1 block and 77 zeros; 97 bytes fit
// one block exactly, 98 need two, and empty input gives count 0 and no block. The count is a
// single byte, so the input may be at most 255 blocks, 24735 bytes.
std::string record(char kind, const std::string& bytes)
{
    std::string r(1, kind);
    r += static_cast<char>((bytes.size() + 96) / 97);
    return r + bytes + std::string((bytes.size() + 96) / 97 * 97 - bytes.size(), '\0');
}

void pictures()
{
    QImage image(47, 47, QImage::Format_RGB32);
    for (int y = 0; y < 47; ++y)
        for (int x = 0; x < 47; ++x)
            image.setPixel(x, y, qRgb(x * 5, y * 5, 128));
    struct Kind
    {
        const char* name;
        test::JpegOptions options;
    } kinds[] = {{"baseline", {75}}, {"progressive", {75, false, true}}, {"grey", {75, true}}};
    for (const Kind& k : kinds) {
        const std::vector<uint8_t> bytes = test::writeJpeg(image, k.options);
        seed("fuzz_jpeg", k.name, std::string(bytes.begin(), bytes.end()));
    }
}

void others()
{
    // Kind 0 carries the header lines and kind 1 the body pieces. The redirect has a body of its
    // own, which must not be taken for the picture that follows.
    seed("fuzz_picturereply", "redirect-then-picture",
         record(0, "HTTP/1.1 302 Found\r\n") + record(0, "Location: /b.jpg\r\n") +
             record(1, "<html>moved</html>") + record(0, "HTTP/1.1 200 OK\r\n") +
             record(0, "Content-Type: image/jpeg\r\n") + record(1, jpeg(47, 47)));
    // The wanted Exec line stands between two wrong ones in other groups. It has a quoted path
    // with a space, %% for a plain percent sign, and the field codes %U and %i.
    seed("fuzz_desktopexec", "browser",
         "[Desktop Action new]\nExec=wrong\n\n[Desktop Entry]\nName=Browser\n"
         "Exec=\"/opt/My Browser/browser\" --title=100%% %U %i\n[Other]\nExec=x\n");
    seed("fuzz_server_library", "station",
         "Late_Jazz\n01 a.mp3\n# the jazz station\ncode = AXIS\nname = Late_Night Jazz\n"
         "description = Jazz after dark\nnorepeat = 4\nrating 01 a.mp3 = 12\n");
    seed("fuzz_server_library", "taken-code", "plik\nuntagged.mp3\ncode = mysn\n");
    // [method][target]\n[Range header]
    seed("fuzz_server_web", "stream-range",
         std::string(1, '\0') + "/raved.cgi?track=1\nbytes=100-199");
    seed("fuzz_server_web", "cover", std::string(1, '\0') + "/covers/1.jpg\n");
    // A suffix range: the last ten bytes, whatever the length of the whole.
    seed("fuzz_server_web", "spot-suffix", std::string(1, '\1') + "/raved.cgi?spot=1\nbytes=-10");
    // %41 is a valid escape for A, while %zz is not an escape at all.
    seed("fuzz_server_web", "artist-page",
         std::string(1, '\0') + "/start.html?artist=1&x=%41%zz\n");
    seed("fuzz_server_web", "store-page",
         std::string(1, '\0') + "/start.html?store=1&stn=jazz&track=1&user=1\n");
    seed("fuzz_server_web", "download", std::string(1, '\2') + "/download/help.html\n");
}

std::string bytesOf(const std::vector<uint8_t>& v)
{
    return std::string(v.begin(), v.end());
}

// A record of [control or address byte][length][bytes], as the conversation targets read them.
std::string framed(uint8_t first, const std::string& bytes)
{
    // Length and content are cut alike, so they agree: 300 bytes become length 255 and the first
    // 255 bytes. Empty bytes still give a record of two bytes, the second of them zero.
    return std::string(1, static_cast<char>(first)) +
           static_cast<char>(std::min<std::size_t>(bytes.size(), 255)) + bytes.substr(0, 255);
}

void conversations()
{
    using namespace velkari::server;
    server::TrackDetails track;
    track.trackId = 1;
    track.albumId = 3;
    track.artistId = 1;
    track.title = "One";
    track.album = "Disc";
    track.artist = "Ann";
    track.coverPath = "h/covers/1.jpg";
    track.artistPage = "http://h/start.html?artist=1";
    const std::vector<StationEntry> stations{{"jazz", "Jazz"}, {"nova", "Ambient"}};
    const std::vector<TableTrack> table{{1, 9, 7, 1}, {2, 0, 5, 2}};
    const std::pair<const char*, Outgoing> messages[] = {
        {"welcome", welcome(7)},
        {"station-list", stationList(stations)},
        {"station-info", stationInfo("jazz", 0, "Jazz", 2, table)},
        {"schedule-event", scheduleEvent(EventKind::Track, 1)},
        {"play-stream", playStream(1, "http://h/raved.cgi?track=1")},
        {"track-info", trackInfo(track)},
        {"server-text", serverText(TextKind::OneTime, "Thanks for your review of Ann!")},
        {"banner", banner(30, 5, "http://h/banners/5.jpg", "http://h/start.html?banner=5")},
    };
    // The connection's message at a time, and the same as a conversation: in
    // order, with a repeat and a gap, and with time passing and acknowledgements.
    std::string inOrder, shuffled;
    for (const auto& [name, m] : messages) {
        seed("fuzz_protocol", name, bytesOf(frameDatagram(m, 2)));
        // The type byte and everything from byte 5 on are kept, and the four bytes between are
        // dropped, so a frame must be at least five bytes long.
        std::vector<uint8_t> d = frameDatagram(m, 0);
        const std::string typeAndPayload =
            std::string(1, static_cast<char>(d[0])) + std::string(d.begin() + 5, d.end());
        inOrder += framed(2, typeAndPayload);
        // Four records for each message against one in inOrder. Both strings grow over the whole
        // loop and are written as seeds only after it.
        shuffled += framed(3, typeAndPayload) + framed(2, typeAndPayload) +
                    framed(0x81, typeAndPayload) + framed(0x40, "");
    }
    seed("fuzz_linksequence", "in-order", inOrder);
    // The sealed channel: a login through a handshake, then the service's answer,
    // a replay and an altered record; and a hello from nowhere.
    const std::string randomness(8, '\x07');
    // The explicit 5 keeps the three zero bytes, where a plain literal would stop after the second
    // byte. The names follow with a zero between them, 11 bytes in all.
    const std::string sealedLogin = std::string("\x03\x01\x00\x00\x00", 5) + "zoe" + '\0' + "pw";
    seed("fuzz_server_channel", "handshake-and-records",
         randomness + framed(2, sealedLogin) + framed(4, bytesOf(frameDatagram(welcome(7), 1))) +
             framed(2, std::string("\x00\x01\x00\x00\x00", 5)) + framed(3, "") +
             framed(3, std::string("\x00\x00\x00\x01", 4)) + framed(5, "\x1e"));
    seed("fuzz_server_channel", "moved-to-another-instance",
         randomness + framed(2, sealedLogin) + framed(6, "") +
             framed(2, std::string("\x10\x02\x00\x00\x00", 5)) +
             framed(4, bytesOf(frameDatagram(welcome(7), 1))) + framed(6, "\x01"));
    // No login here. The three records hold 128, 50 and 61 bytes, all short enough for framed to
    // leave whole.
    seed("fuzz_server_channel", "stray-hello",
         randomness + framed(0, "\xc1\x01" + std::string(126, '\x00')) +
             framed(1, "\xc2\x01" + std::string(48, '\x00')) +
             framed(1, "\xc4" + std::string(60, 'x')));
    seed("fuzz_linksequence", "ahead-repeated-late", shuffled);

    // The service's side: a new player logs in, registers and listens.
    CLoginMsg::Values login;
    login.connectionNumber = 1001;
    login.stationCode = "jazz";
    const std::string ack1 = bytesOf(FrameAck(1)), ack2 = bytesOf(FrameAck(2));
    // The player's messages are framed with the numbers 1 to 6 in order, and the acknowledgements
    // for 1 and 2 come right after the login and the registration.
    std::string listening = framed(0, bytesOf(CLoginMsg(login).Frame(1))) + framed(0, ack1) +
                            framed(0, bytesOf(CRegisterMsg({0, "male", "ann", "pw", "a@example.org",
                                                            "DSL", "25 - 29", "Jazz", "12345"})
                                                  .Frame(2))) +
                            framed(0, ack2) + framed(0, bytesOf(CReadyMsg().Frame(3))) +
                            framed(0, bytesOf(CTrackChosenMsg(1).Frame(4))) +
                            framed(0x80, bytesOf(CArtistInfoMsg(1).Frame(5))) +
                            framed(0, bytesOf(CGoodbyeMsg().Frame(6)));
    seed("fuzz_server_requests", "register-and-listen", listening);
    login.userName = "ann";
    login.password = "pw";
    // Both logins are framed with number 1, as when a message is sent again, and not as a second
    // message numbered 2.
    seed("fuzz_server_requests", "login-twice",
         framed(1, bytesOf(CLoginMsg(login).Frame(1))) +
             framed(1, bytesOf(CLoginMsg(login).Frame(1))) + framed(0x81, ack1));

    // Three requests back to back in one input, so the reader has to find where each ends by its
    // blank line. The last is HTTP/1.0, where a connection is not kept open by default.
    seed("fuzz_server_http", "kept-and-pipelined",
         "GET /download/ HTTP/1.1\r\nHost: h\r\n\r\nHEAD /raved.cgi?track=1 HTTP/1.1\r\n"
         "Range: bytes=0-9\r\n\r\nGET / HTTP/1.0\r\n\r\n");
    seed("fuzz_server_http", "bad-length",
         "GET / HTTP/1.1\r\nHost: h\r\nContent-Length: 12x\r\n\r\n");
    // The four bytes of the body match Content-Length. They belong to this request and are not the
    // start of a next one.
    seed("fuzz_server_http", "body-on-get",
         "GET /start.html?store=1&track=1 HTTP/1.1\r\nContent-Length: 4\r\n\r\nbody");
    seed("fuzz_server_http", "chunked-post",
         "POST /download/ HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n0\r\n\r\n");

    // The metadata needs no padding here: after 16 bytes of audio the length byte 1 announces 16
    // bytes, which is exactly the title text, and 16 more bytes of audio follow.
    seed("fuzz_icystream", "icy-reply",
         std::string("\x0f\x04") + "ICY 200 OK\r\nicy-name: Jazz\r\nicy-metaint: 16\r\n\r\n" +
             std::string(16, '\xAB') + "\x01StreamTitle='a';" + std::string(16, '\xCD'));
    seed("fuzz_icystream", "http-reply",
         std::string("\x07\x10") + "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n" +
             std::string(40, '\xAB'));
    // Mixes both line ends, an absolute path, a URL, an empty line and a relative path. The plain
    // list below has no header and no line end after its last entry.
    seed("fuzz_m3u", "extended",
         "#EXTM3U\n#EXTINF:123,Ann - One\n/music/a.mp3\r\nhttp://h/stream\n\nrelative/b.mp3\n");
    seed("fuzz_m3u", "plain", "a.mp3\nb.mp3");
    seed("fuzz_mystationfile", "empty",
         bytesOf(encodeMyStationFile(StationCatalogue(), PlayHistory(), MyStationList())));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: velkari-fuzz-seeds FOLDER\n");
        return 2;
    }
    // Comes before the first group: while the path is empty, seeds would land under the current
    // folder.
    out = argv[1];
    test::TempDir dir;
    taggedFiles(dir);
    streams(dir);
    settings();
    pictures();
    others();
    conversations();
    return 0;
}
