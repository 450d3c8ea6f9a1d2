/*
 * Drives the player and its helper programs from outside, as separate processes, and measures what
 * they show on the screen and play into the sound server. Short commands go through runCommand,
 * which waits for the end and collects the output; long-lived ones are a Child, whose output goes
 * to a log file that can be read while it runs. The window helpers call xdotool and act on
 * whatever holds the keyboard focus, so a window has to be focused before text or keys are sent.
 * The sound helpers build tagged test tones, record the null sink and look for those tones in the
 * samples. Helpers that return a string give an empty one on success and the failing step
 * otherwise.
 */
#include "desktop.h"

#include "../support/freeport.h"
#include "platform/keystore.h"
#include "settings/settingsstore.h"
#include "state/settingsrecord.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <arpa/inet.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace velkari::e2e {

namespace {

// QProcess takes its waits as int milliseconds, so 30s becomes 30000.
int ms(std::chrono::milliseconds d)
{
    return static_cast<int>(d.count());
}

} // namespace

// The limit applies to the start and to the run separately, so a call can take up to twice the
// limit, plus a second after a kill. Standard error is merged into the output, so callers that
// parse it must expect diagnostics among the lines.
CommandResult runCommand(const QString& program, const QStringList& args,
                         std::chrono::milliseconds limit, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    CommandResult r;
    if (!p.waitForStarted(ms(limit)))
        return r;
    // On a timeout the output so far is kept for the failure message, and exitCode stays at the
    // value CommandResult starts with.
    if (!p.waitForFinished(ms(limit))) {
        p.kill();
        p.waitForFinished(1000);
        r.output = p.readAll().toStdString();
        return r;
    }
    r.output = p.readAll().toStdString();
    // After a crash exitCode() has no meaning, so a death by signal is reported as -1.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

// Polls in the calling thread. The condition may run many times, so it must bear repetition, and
// one that is slow itself can push the wait past the limit, since the clock is read only between
// calls.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit,
               std::chrono::milliseconds step)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(step);
    }
    // One more try after the deadline catches a condition that came true during the last sleep.
    // With a limit of zero it is the one check made.
    return condition();
}

// Output goes straight to a file rather than a pipe, so a talkative child can't block on a full
// pipe and log() can read it at any time. The constructor waits up to 10 s for the start and keeps
// the result for started(), which callers have to check.
Child::Child(const QString& program, const QStringList& args, const QProcessEnvironment& env,
             const std::string& logPath, const std::string& workingDirectory)
    : m_logPath(logPath)
{
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardOutputFile(QString::fromStdString(logPath));
    m_process.setStandardInputFile(QProcess::nullDevice());
    if (!workingDirectory.empty())
        m_process.setWorkingDirectory(QString::fromStdString(workingDirectory));
    m_process.start(program, args);
    m_started = m_process.waitForStarted(10000);
}

// No grace here: a child still running is killed and waited for, so a test that ends early leaves
// no process behind.
Child::~Child()
{
    if (running()) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool Child::running() const
{
    return m_process.state() != QProcess::NotRunning;
}

// Gives nothing if the child is still running at the limit, and leaves it running. A signal is
// reported as 128 whichever signal it was.
std::optional<int> Child::waitExit(std::chrono::milliseconds limit)
{
    if (running() && !m_process.waitForFinished(ms(limit)))
        return std::nullopt;
    if (m_process.exitStatus() != QProcess::NormalExit)
        return 128; // killed by a signal
    return m_process.exitCode();
}

// Asks first (SIGTERM on Unix), so the program can shut down in its own way, and kills it only
// once the grace has passed.
void Child::stop(std::chrono::milliseconds grace)
{
    if (!running())
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(ms(grace))) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

// Ends the child without a chance to clean up, as a crash would. The wait matters to a caller that
// starts the program again on the same ports.
void Child::kill()
{
    if (!running())
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
}

// Reads the file afresh each time, so it can be polled while the child writes. A log that can't be
// opened reads as empty.
std::string Child::log() const
{
    std::ifstream in(m_logPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The paths are built from the parameter r, not from the members, so they don't depend on the
// order in which the members are declared.
PrivateHome::PrivateHome(const std::string& r)
    : root(r), home(r + "/home"), config(r + "/home/.config"), data(r + "/home/.local/share"),
      runtime(r + "/runtime")
{
    namespace fs = std::filesystem;
    for (const std::string& d : {home, config, data, runtime})
        fs::create_directories(d);
    // The XDG runtime directory has to belong to its user alone (mode 0700); programs may complain
    // about or refuse a wider one.
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
}

QProcessEnvironment PrivateHome::playerEnvironment(const QString& display) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Read before XDG_RUNTIME_DIR is replaced below: the sound server's socket is under the test's
    // own runtime directory, not the player's private one. With /run/user/1000 the player gets
    // unix:/run/user/1000/pulse/native, unless PULSE_SERVER is already set.
    const QString testRuntime = env.value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (!env.contains(QStringLiteral("PULSE_SERVER")) && !testRuntime.isEmpty())
        env.insert(QStringLiteral("PULSE_SERVER"),
                   QStringLiteral("unix:") + testRuntime + QStringLiteral("/pulse/native"));
    // An inherited platform such as offscreen would keep the player's windows off the test
    // display.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("HOME"), QString::fromStdString(home));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(config));
    env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(data));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime));
    return env;
}

// A missing file reads as an empty string, so a caller can poll for content before the file
// exists.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Moves on by one character after each hit, so overlapping matches count: "aa" occurs twice in
// "aaa".
std::size_t occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The server address is a loopback port that was free when asked for, so this is for tests that
// need no service. The caller checks started() on the result.
std::unique_ptr<Child> startLocalPlayer(const PrivateHome& home, const char* display,
                                        const QStringList& more, const std::string& logPath)
{
    const QStringList args =
        QStringList{"--server", QStringLiteral("127.0.0.1:%1").arg(freeUdpPort()), "--local-port",
                    QString::number(freeUdpPort())} +
        more;
    return std::make_unique<Child>(QStringLiteral(VELKARI_BINARY_DIR "/src/velkari"), args,
                                   home.playerEnvironment(QString::fromLatin1(display)), logPath,
                                   home.home);
}

// The wave file is overwritten by each call, so tracks made one after another can share the path,
// but two calls at once can't.
std::string makeToneTrack(const ToneTrack& t, const std::string& scratchWav)
{
    const CommandResult sox = runCommand(
        "sox",
        {"-R", "-n", "-r", "44100", "-c", "2", QString::fromStdString(scratchWav), "synth",
         QString::number(t.seconds), "sine", QString::number(t.hz), "vol", "0.5"},
        30s);
    if (sox.exitCode != 0)
        return "sox: " + sox.output;
    const CommandResult lame = runCommand(
        "lame",
        {"--quiet", "-b", "96", "--add-id3v2", "--tt", QString::fromStdString(t.title), "--ta",
         QString::fromStdString(t.artist), "--tl", QString::fromStdString(t.album),
         QString::fromStdString(scratchWav), QString::fromStdString(t.path)},
        30s);
    return lame.exitCode == 0 ? std::string() : "lame: " + lame.output;
}

std::string makeCovers(const std::string& jobs)
{
    QProcess art;
    art.start(QStringLiteral(VELKARI_BINARY_DIR "/server/velkari-demoart"), {});
    if (!art.waitForStarted(10000))
        return "velkari-demoart did not start";
    art.write(jobs.data(), static_cast<qint64>(jobs.size()));
    // Marks the end of the input, so a program that reads its jobs to the end can finish. Data
    // still buffered is written first, during the wait below.
    art.closeWriteChannel();
    if (!art.waitForFinished(30000))
        return "velkari-demoart did not end";
    if (art.exitStatus() != QProcess::NormalExit || art.exitCode() != 0)
        return "velkari-demoart: " + art.readAll().toStdString();
    return {};
}

// The first field must already have the focus: Tab is pressed between fields, not before the first
// or after the last.
bool typeFields(const std::vector<std::string>& fields)
{
    for (std::size_t i = 0; i < fields.size(); ++i)
        if ((i > 0 && !pressKey("Tab")) || !typeText(fields[i]))
            return false;
    return true;
}

// With --nofork the daemon stays our direct child, so ending the Child ends the bus. The socket
// file shows that it has begun to listen; clients started earlier could fail to connect.
std::unique_ptr<Child> startSessionBus(const std::string& socket, const std::string& logPath)
{
    auto bus = std::make_unique<Child>("dbus-daemon",
                                       QStringList{"--session", "--nofork", "--address",
                                                   QString::fromStdString("unix:path=" + socket)},
                                       QProcessEnvironment::systemEnvironment(), logPath);
    if (!bus->started() ||
        !waitUntil([&] { return std::filesystem::exists(socket); }, std::chrono::seconds(10)))
        return nullptr;
    return bus;
}

// Takes the first visible top-level window for the form, so the player should be alone on the
// display. An empty result means that the keys were sent, not that the service accepted the
// account.
std::string registerOnTheForm(const std::string& user, const std::string& email)
{
    std::optional<XWindow> form;
    const bool shown = waitUntil(
        [&] {
            const std::vector<XWindow> windows = visibleTopLevels();
            if (!windows.empty())
                form = windows.front();
            return form.has_value();
        },
        std::chrono::seconds(20), std::chrono::milliseconds(200));
    if (!shown)
        return "no window appeared";
    if (!focusWindow(*form))
        return "the form could not take the focus";
    // The lists pick the entry starting with the typed key.
    if (!typeFields({user, email, "2", "f", "12345", "D", "J", "tune4me", "tune4me"}))
        return "the form could not be typed in";
    // Keys go to whatever has the focus, so Return is sent only once the same window has taken it
    // again; a window that closed meanwhile fails here.
    if (!focusWindow(*form))
        return "the form went away while it was typed in";
    if (!pressKey("Return"))
        return "the form could not be sent";
    return {};
}

// Stores settings with a confirmed account, so a test can start the player without going through
// the form. The defaults go in first, because SetDefaults after the assignments could undo them.
bool PrivateHome::writeLocalAccount(const char* userName) const
{
    SettingsRecord record{};
    SetDefaults(record);
    record.autoconnect = 0;
    record.accountConfirmed = 1;
    setField(record.userName, userName);
    DirectoryKeyStore keys(settingsDir());
    return keys.open() && keys.writeBinary(kPrefsValue, SettingsStore::encodeRecord(record));
}

int freeUdpPort()
{
    return test::freeLoopbackPort(SOCK_DGRAM);
}

int freeTcpPort()
{
    return test::freeLoopbackPort(SOCK_STREAM);
}

std::vector<XWindow> visibleTopLevels()
{
    std::vector<XWindow> out;
    QRect screen;
    const QStringList size =
        QString::fromStdString(runCommand(QStringLiteral("xdotool"), {"getdisplaygeometry"}).output)
            .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The output looks like "1024 768" and a newline, hence the trim on the second number. If it
    // can't be parsed, screen stays null and the root window is not filtered out below.
    if (size.size() == 2)
        screen = QRect(0, 0, size[0].toInt(), size[1].trimmed().toInt());
    // Without a window manager every top-level window is a child of the root.
    const CommandResult ids = runCommand(
        QStringLiteral("xdotool"), {"search", "--onlyvisible", "--maxdepth", "1", "--name", ""});
    for (const QString& id :
         QString::fromStdString(ids.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The output includes standard error, so lines that aren't a plain number are dropped
        // before they are used as a window id.
        if (!QRegularExpression(QStringLiteral("^\\d+$")).match(id.trimmed()).hasMatch())
            continue;
        const CommandResult g =
            runCommand(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", id.trimmed()});
        // A window can close between the search and this query; it is then left out and the rest
        // are still listed.
        if (g.exitCode != 0)
            continue;
        int x = 0, y = 0, w = 0, h = 0;
        for (const QString& line :
             QString::fromStdString(g.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // Lines have the form WIDTH=300; keys other than the four below are ignored.
            const auto parts = line.split(QLatin1Char('='));
            if (parts.size() != 2)
                continue;
            const int v = parts[1].toInt();
            if (parts[0] == QLatin1String("X"))
                x = v;
            else if (parts[0] == QLatin1String("Y"))
                y = v;
            else if (parts[0] == QLatin1String("WIDTH"))
                w = v;
            else if (parts[0] == QLatin1String("HEIGHT"))
                h = v;
        }
        const QRect rect(x, y, w, h);
        if (rect == screen)
            continue; // the root window itself
        out.push_back({id.trimmed(), rect});
    }
    return out;
}

// Queries the display afresh on each call and gives the first match, so it suits waitUntil while a
// window is still opening.
std::optional<XWindow> windowOfSize(int width, int height)
{
    for (const XWindow& w : visibleTopLevels())
        if (w.geometry.width() == width && w.geometry.height() == height)
            return w;
    return std::nullopt;
}

// --sync blocks until the focus has moved, hence the shorter limit for a window that doesn't take
// it. The second query confirms that the focus is on this window and not elsewhere.
bool focusWindow(const XWindow& window)
{
    return runCommand(QStringLiteral("xdotool"), {"windowfocus", "--sync", window.id}, 5s)
                   .exitCode == 0 &&
           QString::fromStdString(runCommand(QStringLiteral("xdotool"), {"getwindowfocus"}).output)
                   .trimmed() == window.id;
}

// Success means that xdotool ran without an error, not that a window took the text.
bool typeText(const std::string& text)
{
    return runCommand(QStringLiteral("xdotool"),
                      {"type", "--delay", "25", QString::fromStdString(text)})
               .exitCode == 0;
}

bool pressKey(const std::string& key)
{
    return runCommand(QStringLiteral("xdotool"),
                      {"key", "--delay", "25", QString::fromStdString(key)})
               .exitCode == 0;
}

// Leaves the picture at path as well as returning it. A null image means that the capture or the
// loading failed.
QImage takeScreenshot(const std::string& path)
{
    const QString file = QString::fromStdString(path);
    if (runCommand(QStringLiteral("import"), {"-window", "root", file}, 20s).exitCode != 0)
        return QImage();
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

// The mean difference per colour channel, from 0 (equal) to 255 (black against white). If only red
// differs, by 30 in every pixel, the result is 10. Images of different sizes, or two null ones,
// count as wholly different, which also keeps the division from having zero pixels.
double meanDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 255.0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * x.width() * x.height());
}

// One amplitude per full window, as a fraction of full scale; a shorter rest at the end is
// dropped. At 22050 Hz a window of 0.25 s is 5512 samples.
std::vector<double> Recording::toneAmplitudes(double hz, double windowSeconds) const
{
    std::vector<double> out;
    const auto n = static_cast<size_t>(windowSeconds * rate);
    if (n == 0)
        return out;
    const double w = 2.0 * M_PI * hz / rate;
    const double coeff = 2.0 * std::cos(w);
    for (size_t start = 0; start + n <= samples.size(); start += n) {
        // Goertzel: the strength of one frequency without a whole transform.
        double s1 = 0, s2 = 0;
        for (size_t i = 0; i < n; ++i) {
            const double s0 = samples[start + i] / 32768.0 + coeff * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        // Rounding can take this slightly below zero when the tone is absent, hence the max before
        // the root. A steady sine of peak A sums to about A * n / 2, so the factor 2 / n gives
        // back A.
        const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
        out.push_back(2.0 * std::sqrt(std::max(power, 0.0)) / double(n));
    }
    return out;
}

// Adds up quarter-second windows wherever they lie, so the tone need not be continuous: three
// separate hits give 0.75.
double Recording::secondsWithTone(double hz, double minAmplitude) const
{
    constexpr double kWindow = 0.25;
    double seconds = 0;
    for (double a : toneAmplitudes(hz, kWindow))
        if (a >= minAmplitude)
            seconds += kWindow;
    return seconds;
}

// The format is the one readRecording decodes, 16-bit little-endian mono, and the same rate must
// be passed there. Recording goes on while the returned Child lives or until it is stopped.
std::unique_ptr<Child> recordNullSink(const std::string& path, int rate, const std::string& logPath)
{
    return std::make_unique<Child>(
        "parec",
        QStringList{"-d", "null.monitor", "--format=s16le", "--channels=1",
                    QStringLiteral("--rate=%1").arg(rate), QString::fromStdString(path)},
        QProcessEnvironment::systemEnvironment(), logPath);
}

Recording readRecording(const std::string& path, int rate)
{
    Recording r;
    r.rate = rate;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file may still be growing, so an odd last byte is left out: 5 bytes give 2 samples.
    r.samples.resize(bytes.size() / 2);
    // The bytes are made unsigned first, or a low byte of 0x80 and up would spread its sign over
    // the high one. Bytes 00 80 give 0x8000, which is -32768.
    for (size_t i = 0; i < r.samples.size(); ++i)
        r.samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                            (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    return r;
}

std::string makeToneStation(const std::string& folder, const std::string& code,
                            const std::string& name, int seconds, const std::string& scratchWav)
{
    std::string jobs;
    for (const StationTrack& t : kToneStation) {
        const std::string album = folder + "/" + t.album;
        std::filesystem::create_directories(album);
        const std::string made = makeToneTrack(
            {album + "/" + t.file, t.title, t.artist, t.album, seconds, t.hz}, scratchWav);
        if (!made.empty())
            return made;
        // One tab-separated line per cover; the jobs are collected so that the cover program runs
        // once for the whole station.
        jobs += std::string("cover\t") + album + "/cover.jpg\t" + t.album + "\t" + t.artist + "\n";
    }
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // covers are made.
    std::ofstream(folder + "/station.ini")
        << "code = " << code << "\nname = " << name << "\nnorepeat = 1\n";
    return makeCovers(jobs);
}

// Marks each window in which at least one of the station's tones is loud enough, whichever track
// it belongs to. If one track sounds in windows 0 and 1 and the next in window 2 of four, the
// result is true, true, true, false.
std::vector<bool> toneStationWindows(const Recording& r, double windowSeconds, double minAmplitude)
{
    std::vector<bool> out;
    for (const StationTrack& t : kToneStation) {
        const std::vector<double> a = r.toneAmplitudes(t.hz, windowSeconds);
        out.resize(std::max(out.size(), a.size()), false);
        for (size_t i = 0; i < a.size(); ++i)
            out[i] = out[i] || a[i] >= minAmplitude;
    }
    return out;
}

} // namespace velkari::e2e
