/*
 * Checks the way of a cover picture from a web address into an ImageTarget. The first part runs
 * whole fetches against loopback servers: a fetch downloads on another thread, decodes, draws into
 * its target and raises either the ready or the failed flag, or neither when the address cannot be
 * opened or a newer request has taken over. The second part hands bytes straight to decodeAndDraw
 * and looks at the result, the alerts and the pixels. Targets and flags are passed as pointers, so
 * each test waits for its fetches before these go out of scope.
 */
#include "display/picturefetch.h"
#include "platform/curllibrary.h"
#include "support/guiapp.h"
#include "support/httpfixture.h"
#include "support/https/loopbackhttps.h"
#include "support/jpegwriter.h"
#include "support/recordingprompts.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace velkari {
namespace {

using test::JpegOptions;
using test::writeJpeg;

QImage solid(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The fixed seed gives the same picture on each run. Noise compresses badly, which makes the JPEG
// files large enough to be cut at chosen places.
QImage noise(int w, int h, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, random.generate() | 0xff000000u);
    return image;
}

// JPEG coding changes colours slightly, so each channel may differ by the tolerance. Alpha is not
// compared.
bool near(QRgb a, QRgb b, int tolerance = 6)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Copies by iterator, so zero bytes inside a picture do not end the string.
std::string text(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

class PictureFetchTest : public ::testing::Test
{
protected:
    // The target starts filled with kOldCover, so a test can tell pixels a fetch has drawn from
    // those it left alone.
    void SetUp() override
    {
        test::ensureGuiApplication();
        ASSERT_TRUE(m_dir.isValid());
        m_fetcher = std::make_unique<PictureFetcher>(m_prompts, m_dir.path().toStdString());
        m_target.fill(solid(47, 47, kOldCover), QRect(0, 0, 47, 47));
    }

    void serve(const std::string& path, std::vector<uint8_t> body, int status = 200,
               const char* type = "image/jpeg")
    {
        m_server.serve(path, {status, type, text(body)});
    }

    // Returns once the fetch has ended. The event loop then runs once, as message boxes reach the
    // prompts through it; a test that expects one still waits with processEventsUntil. The flags
    // are not reset between calls.
    void fetch(const std::string& url)
    {
        m_fetcher->FetchImage({url, &m_target, &m_ready, &m_failed});
        m_fetcher->waitForAll();
        QCoreApplication::processEvents();
    }

    static constexpr QRgb kOldCover = 0xff204060;
    QTemporaryDir m_dir;
    test::RecordingPrompts m_prompts;
    std::unique_ptr<PictureFetcher> m_fetcher;
    test::LoopbackHttpServer m_server;
    ImageTarget m_target{QSize(47, 47)};
    std::atomic<int32_t> m_ready{0};
    std::atomic<int32_t> m_failed{0};
};

TEST_F(PictureFetchTest, SmallPictureLandsTopLeftAndTheRestKeepsTheOldCover)
{
    serve("/cover.jpg", writeJpeg(solid(40, 30, 0xffd03010)));

    fetch(m_server.url("/cover.jpg"));

    EXPECT_EQ(m_ready.load(), 1);
    EXPECT_EQ(m_failed.load(), 0);
    EXPECT_TRUE(m_prompts.messageBoxes.empty());
    const QImage result = m_target.snapshot();
    // A 40 by 30 picture covers columns 0 to 39 and rows 0 to 29. These are its corners and
    // middle; the points below lie just outside it or at the target's far corner.
    for (QPoint p : {QPoint(0, 0), QPoint(39, 0), QPoint(0, 29), QPoint(39, 29), QPoint(20, 15)})
        EXPECT_TRUE(near(result.pixel(p), 0xffd03010)) << p.x() << "," << p.y();
    // Compared exactly: these pixels were never redrawn, so no coding loss can excuse a
    // difference.
    for (QPoint p : {QPoint(40, 0), QPoint(46, 29), QPoint(0, 30), QPoint(46, 46)})
        EXPECT_EQ(result.pixel(p), kOldCover) << p.x() << "," << p.y();
    // The temporary file used for decoding must be gone once the fetch is over.
    EXPECT_FALSE(std::filesystem::exists(m_fetcher->temporaryPath()));
    EXPECT_EQ(m_server.lastUserAgent(), "Velkari");
}

TEST_F(PictureFetchTest, GreyPictureIsShownInGrey)
{
    serve("/grey.jpg", writeJpeg(solid(47, 47, 0xff808080), JpegOptions{.grey = true}));

    fetch(m_server.url("/grey.jpg"));

    ASSERT_EQ(m_ready.load(), 1);
    const QRgb pixel = m_target.snapshot().pixel(10, 10);
    // The channels must agree exactly, without tolerance, as any difference would be a tint.
    EXPECT_EQ(qRed(pixel), qGreen(pixel));
    EXPECT_EQ(qGreen(pixel), qBlue(pixel));
    EXPECT_TRUE(near(pixel, 0xff808080, 3));
}

TEST_F(PictureFetchTest, HtmlErrorPageFailsWithoutMessage)
{
    std::string page = "<!DOCTYPE html><html><body>Not Found</body></html>";
    page.append(2000, ' ');
    serve("/missing.jpg", std::vector<uint8_t>(page.begin(), page.end()), 404, "text/html");

    fetch(m_server.url("/missing.jpg"));

    // The server did answer, so the failed flag is raised and no box is shown. An address that
    // cannot be opened is treated the other way round: a box and no flag.
    EXPECT_EQ(m_ready.load(), 0);
    EXPECT_EQ(m_failed.load(), 1);
    EXPECT_TRUE(m_prompts.messageBoxes.empty());
    EXPECT_EQ(m_target.snapshot().pixel(5, 5), kOldCover);
}

TEST_F(PictureFetchTest, LargePictureIsDecodedFromItsFirstBytesOnly)
{
    // The size must lie well above the 24024 bytes that are read, or nothing would be cut. The two
    // limits below catch an encoder whose output no longer fits the test.
    const std::vector<uint8_t> full = writeJpeg(noise(200, 140, 7), JpegOptions{.quality = 92});
    ASSERT_GT(full.size(), 28000u);
    ASSERT_LT(full.size(), 40000u);
    serve("/big.jpg", full);

    fetch(m_server.url("/big.jpg"));
    ASSERT_EQ(m_ready.load(), 1);

    // What the first 24024 bytes decode to, drawn on the same old cover.
    std::vector<uint8_t> cut(full.begin(), full.begin() + kPictureReadBytes);
    ImageTarget expected(QSize(47, 47));
    expected.fill(solid(47, 47, kOldCover), QRect(0, 0, 47, 47));
    std::vector<PictureAlert> alerts;
    QTemporaryDir other;
    // A second fetcher with a folder of its own decodes the same cut bytes directly. Equal
    // snapshots then show that the download stopped at the same byte.
    PictureFetcher reference(m_prompts, other.path().toStdString());
    ASSERT_TRUE(reference.decodeAndDraw(&expected, cut.data(), cut.size(), alerts));
    EXPECT_EQ(m_target.snapshot(), expected.snapshot());

    // The cut is visible: the picture's lower rows are not those of the whole file.
    ImageTarget whole(QSize(200, 140));
    ASSERT_TRUE(reference.decodeAndDraw(&whole, full.data(), full.size(), alerts));
    ImageTarget cutWhole(QSize(200, 140));
    ASSERT_TRUE(reference.decodeAndDraw(&cutWhole, cut.data(), cut.size(), alerts));
    // The picture data runs from top to bottom, so the cut leaves the first 8 rows alike and shows
    // in the last 8, rows 132 to 139 of 140.
    EXPECT_EQ(whole.snapshot().copy(0, 0, 200, 8), cutWhole.snapshot().copy(0, 0, 200, 8));
    EXPECT_NE(whole.snapshot().copy(0, 132, 200, 8), cutWhole.snapshot().copy(0, 132, 200, 8));
}

TEST_F(PictureFetchTest, AddressThatCannotBeOpenedSaysWhyAndSetsNoFlag)
{
    // A port that was just free: nobody listens there.
    const std::string closed = m_server.url("/x.jpg");
    m_server.stop();

    const std::pair<std::string, const char*> cases[] = {
        {closed, "the server does not answer."},
        {"file:///etc/hostname", "its address is not a web address."},
        {"ftp://127.0.0.1/x.jpg", "its address is not a web address."},
    };
    // Each round needs an empty list, or the box of the round before would end the wait at once.
    for (const auto& [url, why] : cases) {
        m_prompts.messageBoxes.clear();
        fetch(url);
        ASSERT_TRUE(test::processEventsUntil([&] { return !m_prompts.messageBoxes.empty(); }))
            << url;
        // In the player's words, not the network library's.
        const std::string& said = m_prompts.messageBoxes.front();
        // rfind with position 0 looks only at the start of the string, so this tests for a prefix.
        EXPECT_EQ(said.rfind("A picture could not be downloaded: ", 0), 0u) << said;
        EXPECT_EQ(said.find("libcurl"), std::string::npos) << said;
        EXPECT_EQ(said, std::string("A picture could not be downloaded: ") + why);
        EXPECT_EQ(m_ready.load(), 0) << url;
        EXPECT_EQ(m_failed.load(), 0) << url;
    }
    EXPECT_EQ(m_target.snapshot().pixel(5, 5), kOldCover);
}

// A cover from a service whose certificate a private authority signed: no
// secure connection until that authority is trusted, then the cover is drawn.
TEST_F(PictureFetchTest, AnHttpsCoverOfAPrivateAuthorityComesOnceItIsTrusted)
{
    const std::filesystem::path certs = m_dir.filePath("certs").toStdString();
    std::filesystem::create_directories(certs);
    ASSERT_TRUE(test::makeTestCertificates(certs));
    // The server takes its certificate from the folder, so the certificates have to be made first.
    test::LoopbackHttpsServer server(certs);
    ASSERT_TRUE(server.listening());
    const std::vector<uint8_t> cover = writeJpeg(solid(47, 47, 0xff10a030));
    server.serve("/cover.jpg", "image/jpeg", text(cover));

    TrustAlsoAuthorities("");
    // This fetch has to come before the authority is trusted: it shows that the later success is
    // due to the trust and not to a server that any client would accept.
    fetch(server.url("/cover.jpg"));
    ASSERT_TRUE(test::processEventsUntil([&] { return !m_prompts.messageBoxes.empty(); }));
    EXPECT_EQ(m_prompts.messageBoxes.front(), "A picture could not be downloaded: no secure "
                                              "connection could be made to the server.");
    EXPECT_EQ(m_ready.load(), 0);
    EXPECT_EQ(m_target.snapshot().pixel(5, 5), kOldCover);

    std::string error;
    // The same fetcher is used again afterwards, so newly trusted authorities must take effect on
    // the next fetch without a new fetcher.
    ASSERT_TRUE(TrustAlsoAuthoritiesIn((certs / "ca.pem").string(), error)) << error;
    m_prompts.messageBoxes.clear();
    fetch(server.url("/cover.jpg"));
    TrustAlsoAuthorities("");
    // The refused fetch left the flag at 0, so the 1 comes from the second fetch alone.
    EXPECT_EQ(m_ready.load(), 1);
    EXPECT_TRUE(m_prompts.messageBoxes.empty());
    EXPECT_TRUE(near(m_target.snapshot().pixel(20, 20), 0xff10a030));
}

TEST(TrustedAuthorities, AFileWithoutACertificateIsRefusedAndSaysWhy)
{
    QTemporaryDir dir;
    const std::string certs = dir.filePath("certs").toStdString();
    std::filesystem::create_directories(certs);
    ASSERT_TRUE(test::makeTestCertificates(certs));
    const std::string empty = dir.filePath("empty.pem").toStdString();
    // The temporary stream is destroyed at the end of the statement, which leaves a closed file of
    // no length.
    std::ofstream(empty).flush();
    struct Case
    {
        std::string file;
        bool taken;
        const char* said; // the start of the reason
    } cases[] = {
        {certs + "/ca.pem", true, ""},
        {certs + "/none.pem", false, "cannot read "},
        {empty, false, "holds no certificate"},
        {certs + "/web.key", false, "holds no certificate"},
        {certs, false, ""}, // a folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string error;
        EXPECT_EQ(TrustAlsoAuthoritiesIn(c.file, error), c.taken) << error;
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
        // Taken and explained exclude each other: a refusal must give a reason and a success must
        // leave error empty.
        EXPECT_EQ(error.empty(), c.taken) << error;
    }
    TrustAlsoAuthorities("");
}

TEST_F(PictureFetchTest, RacingFetchesDoNotInterleave)
{
    const QRgb colours[] = {0xffe02020, 0xff20e020, 0xff2020e0, 0xffe0e020};
    for (int i = 0; i < 4; ++i)
        serve("/c" + std::to_string(i) + ".jpg", writeJpeg(solid(47, 47, colours[i])));

    // Each request has flags of its own. Requests 3 and 7 ask for the same picture, so the pixels
    // could not tell them apart but the flags do.
    std::atomic<int32_t> ready[8] = {};
    std::atomic<int32_t> failed[8] = {};
    // No answer before all eight are asked for, so every fetch but the last one ends
    // after a newer one began, however the threads are scheduled.
    m_server.hold();
    for (int i = 0; i < 8; ++i)
        m_fetcher->FetchImage({m_server.url("/c" + std::to_string(i % 4) + ".jpg"), &m_target,
                               &ready[i], &failed[i]});
    m_server.release();
    m_fetcher->waitForAll();

    // Only the newest request draws and raises its flag.
    for (int i = 0; i < 8; ++i) {
        // An overtaken request raises neither flag: it has not drawn, but it has not failed
        // either.
        EXPECT_EQ(ready[i].load(), i == 7 ? 1 : 0) << i;
        EXPECT_EQ(failed[i].load(), 0) << i;
    }
    // One picture whole, the newest: its decode drew every pixel.
    const QImage result = m_target.snapshot();
    for (int y = 0; y < 47; y += 5)
        for (int x = 0; x < 47; x += 5)
            ASSERT_TRUE(near(result.pixel(x, y), colours[3], 10)) << x << "," << y;
}

// Two fetches into one target, the older from a slow server: whatever ends last,
// the target shows what was asked for last.
TEST_F(PictureFetchTest, ASlowOlderPictureNeverCoversANewerOne)
{
    constexpr QRgb kOld = 0xffe02020;
    constexpr QRgb kNew = 0xff20e020;
    test::LoopbackHttpServer slow;
    // The answer is delayed by 600 ms, so the newer request or the fill is made while this one is
    // still under way.
    slow.serve("/old.jpg", {200, "image/jpeg", text(writeJpeg(solid(47, 47, kOld))),
                            std::chrono::milliseconds(600)});
    serve("/new.jpg", writeJpeg(solid(47, 47, kNew)));
    const std::string page = "<!DOCTYPE html><title>Moved</title>" + std::string(200, ' ');
    serve("/broken.jpg", std::vector<uint8_t>(page.begin(), page.end()), 200, "text/html");

    struct Case
    {
        const char* name;
        std::string newer; // empty: the default cover is put back instead
        QRgb shown;
        int newerReady;
        int newerFailed;
    };
    const Case cases[] = {
        {"a newer picture", m_server.url("/new.jpg"), kNew, 1, 0},
        {"the default cover", "", kOldCover, 0, 0},
        {"a newer fetch that fails", m_server.url("/broken.jpg"), kOldCover, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the old cover back, as the case before may have left its own picture in the target.
        m_target.fill(solid(47, 47, kOldCover), QRect(0, 0, 47, 47));
        std::atomic<int32_t> olderReady{0}, olderFailed{0}, newerReady{0}, newerFailed{0};
        m_fetcher->FetchImage({slow.url("/old.jpg"), &m_target, &olderReady, &olderFailed});
        // Filling the target counts as a newer request too: the older fetch must then neither draw
        // over it nor raise a flag.
        if (c.newer.empty())
            m_target.fill(solid(47, 47, kOldCover), QRect(0, 0, 47, 47));
        else
            m_fetcher->FetchImage({c.newer, &m_target, &newerReady, &newerFailed});
        // The flags live only for this round, and both fetches hold pointers to them, so neither
        // may still run when the round ends.
        m_fetcher->waitForAll();

        EXPECT_EQ(olderReady.load(), 0);
        EXPECT_EQ(olderFailed.load(), 0);
        EXPECT_EQ(newerReady.load(), c.newerReady);
        // In the last case the newer fetch fails, and yet the older picture is not used in its
        // place: the cover that was there before stays.
        EXPECT_EQ(newerFailed.load(), c.newerFailed);
        EXPECT_TRUE(near(m_target.snapshot().pixel(20, 20), c.shown));
    }
}

// Decode-and-draw on answers of any bytes, without the network.
struct BadAnswer
{
    const char* name;
    // A function rather than the bytes, so a picture is encoded when its test runs and not while
    // the suite is being registered.
    std::function<std::vector<uint8_t>()> bytes;
    bool decodes;
    const char* alert; // expected start of the one alert, or null for none
};

std::vector<uint8_t> goodJpeg(JpegOptions options = {})
{
    return writeJpeg(noise(64, 48, 3), options);
}

void PrintTo(const BadAnswer& answer, std::ostream* os)
{
    *os << answer.name;
}

class DecodeAnswerTest : public ::testing::TestWithParam<BadAnswer>
{
};

TEST_P(DecodeAnswerTest, NeverCrashesAndReportsAsExpected)
{
    test::ensureGuiApplication();
    QTemporaryDir dir;
    test::RecordingPrompts prompts;
    PictureFetcher fetcher(prompts, dir.path().toStdString());
    ImageTarget target(QSize(47, 47));
    // Compared at the end when decoding fails: a rejected answer must leave no pixel changed.
    const QImage before = target.snapshot();
    const std::vector<uint8_t> data = GetParam().bytes();
    std::vector<PictureAlert> alerts;

    const bool decoded = fetcher.decodeAndDraw(&target, data.data(), data.size(), alerts);

    EXPECT_EQ(decoded, GetParam().decodes);
    if (GetParam().alert) {
        ASSERT_EQ(alerts.size(), 1u);
        // An alert may come without a caption. Its text is then what the expected start is
        // compared with.
        const std::string shown = alerts[0].caption.empty() ? alerts[0].text : alerts[0].caption;
        EXPECT_EQ(shown.rfind(GetParam().alert, 0), 0u) << shown;
    } else {
        EXPECT_TRUE(alerts.empty());
    }
    if (!decoded) {
        EXPECT_EQ(target.snapshot(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DecodeAnswerTest,
    ::testing::Values(BadAnswer{"Empty", [] { return std::vector<uint8_t>(); }, false, nullptr},
                      BadAnswer{"Short",
                                [] {
                                    // A proper JPEG start, one byte under the smallest size
                                    // accepted. It is refused for its length alone and without an
                                    // alert.
                                    auto v = goodJpeg();
                                    v.resize(kSmallestPicture - 1);
                                    return v;
                                },
                                false, nullptr},
                      BadAnswer{"Html",
                                [] {
                                    // An HTML page is turned down silently, while the garbage
                                    // below, which is neither a page nor a picture, raises an
                                    // alert.
                                    std::string s = "<!-- an error page -->";
                                    s.append(500, 'x');
                                    return std::vector<uint8_t>(s.begin(), s.end());
                                },
                                false, nullptr},
                      BadAnswer{"Garbage",
                                [] {
                                    // A fixed pattern that starts with 0, 221, 187, so it lacks
                                    // the two bytes each JPEG begins with and is the same on each
                                    // run.
                                    std::vector<uint8_t> v(4000);
                                    for (size_t i = 0; i < v.size(); ++i)
                                        v[i] = uint8_t(i * 7919 >> 3);
                                    return v;
                                },
                                false, "JPEG Fatal Error"},
                      BadAnswer{"CutInsideHeader",
                                [] {
                                    auto v = goodJpeg();
                                    // Ends among the header tables, before any picture data, so
                                    // there is nothing to draw.
                                    v.resize(200);
                                    return v;
                                },
                                false, "JPEG Fatal Error"},
                      BadAnswer{"CutInsideData",
                                [] {
                                    auto v = goodJpeg();
                                    // The header is complete and a third of the file is missing.
                                    // This has to decode without an alert, since large covers are
                                    // cut in just this way when they are fetched.
                                    v.resize(v.size() * 2 / 3);
                                    return v;
                                },
                                true, nullptr},
                      BadAnswer{"Progressive",
                                [] { return goodJpeg(JpegOptions{.progressive = true}); }, true,
                                nullptr},
                      BadAnswer{"HugeDeclaredSize",
                                [] {
                                    auto v = goodJpeg();
                                    // Only the size in the header changes; the data stays that of
                                    // a 64 by 48 picture. 60000 by 60000 is 3.6 billion pixels,
                                    // and the decoder must report that instead of ending the
                                    // program.
                                    test::patchJpegSize(v, 60000, 60000);
                                    return v;
                                },
                                false, "JpegFile :\nOut of memory"},
                      BadAnswer{"HugeProgressive",
                                [] {
                                    // Progressive scans each refine the whole picture, so a
                                    // decoder has to keep the coefficients of all of it. This
                                    // takes memory in another way than the case above but must end
                                    // in the same alert.
                                    auto v = goodJpeg(JpegOptions{.progressive = true});
                                    test::patchJpegSize(v, 60000, 60000);
                                    return v;
                                },
                                false, "JpegFile :\nOut of memory"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeAndDraw, TemporaryFileIsNotWrittenThroughALink)
{
    test::ensureGuiApplication();
    QTemporaryDir dir;
    const std::string victim = dir.filePath("victim").toStdString();
    // The stream is closed at the end of the statement, so the text is on disk before the link is
    // made.
    std::ofstream(victim) << "keep me";
    test::RecordingPrompts prompts;
    PictureFetcher fetcher(prompts, dir.path().toStdString());
    // The link has to stand at the fetcher's own path before decoding starts, so that the
    // temporary file meets it when it is created.
    std::filesystem::create_symlink(victim, fetcher.temporaryPath());
    const auto data = goodJpeg();
    std::vector<PictureAlert> alerts;

    // The picture itself is good and the target is null: the failure has to come from writing the
    // temporary file, as the alert confirms.
    EXPECT_FALSE(fetcher.decodeAndDraw(nullptr, data.data(), data.size(), alerts));

    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text.rfind("JPEG :\nCan't write", 0), 0u);
    std::ifstream in(victim);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "keep me");
}

TEST(DecodeAndDraw, DrawsIntoABufferAnotherObjectOwns)
{
    test::ensureGuiApplication();
    QTemporaryDir dir;
    test::RecordingPrompts prompts;
    PictureFetcher fetcher(prompts, dir.path().toStdString());
    QImage pane(404, 60, QImage::Format_RGB32);
    pane.fill(0xff000000);
    std::mutex paneLock;
    // This target draws into pane itself under paneLock and keeps no image of its own. Both are
    // declared before it and so outlive it.
    ImageTarget view(pane, paneLock);
    const auto data = writeJpeg(solid(404, 60, 0xff3060c0));
    std::vector<PictureAlert> alerts;

    ASSERT_TRUE(fetcher.decodeAndDraw(&view, data.data(), data.size(), alerts));
    // pane is read without the lock, since decodeAndDraw has returned and no other thread uses the
    // image. The two points are its first and last pixels.
    EXPECT_TRUE(near(pane.pixel(0, 0), 0xff3060c0));
    EXPECT_TRUE(near(pane.pixel(403, 59), 0xff3060c0));
}

TEST(DecodeAndDraw, PictureLargerThanTheTargetIsClipped)
{
    test::ensureGuiApplication();
    QTemporaryDir dir;
    test::RecordingPrompts prompts;
    PictureFetcher fetcher(prompts, dir.path().toStdString());
    QImage picture = solid(100, 80, 0xff10c010);
    // A white mark where the target's last pixel will be. If the picture were scaled down instead
    // of clipped, that pixel would show the green of the far corner, whose red is only 0x10.
    picture.setPixel(46, 46, 0xffffffff);
    const auto data = writeJpeg(picture, JpegOptions{.quality = 100});
    ImageTarget target(QSize(47, 47));
    std::vector<PictureAlert> alerts;

    ASSERT_TRUE(fetcher.decodeAndDraw(&target, data.data(), data.size(), alerts));
    const QImage result = target.snapshot();
    EXPECT_EQ(result.size(), QSize(47, 47));
    EXPECT_TRUE(near(result.pixel(0, 0), 0xff10c010));
    // Coding spreads a single white pixel into its neighbours, so the test asks only for clearly
    // more red than the green around it has.
    EXPECT_GT(qRed(result.pixel(46, 46)), 0x80);
}

} // namespace
} // namespace velkari
