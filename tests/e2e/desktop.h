#pragma once
// What the whole-program tests need around the real binaries: child processes with
// their output in files, a private home directory, the X display seen through
// xdotool and ImageMagick's import, and a tone meter for what the sound server
// recorded. Every wait here is bounded.

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velkari::e2e {

using namespace std::chrono_literals;

// The result of a short command.
struct CommandResult
{
    int exitCode = -1; // -1 when it could not start or did not end in time
    std::string output;
};
CommandResult runCommand(const QString& program, const QStringList& args,
                         std::chrono::milliseconds limit = 10s,
                         const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

// Polls until the condition holds or the time is up; the last answer.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit,
               std::chrono::milliseconds step = 100ms);

// A long-running child with stdout and stderr together in a log file. The
// destructor kills what is still running.
class Child
{
public:
    Child(const QString& program, const QStringList& args, const QProcessEnvironment& env,
          const std::string& logPath, const std::string& workingDirectory = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return m_started; }
    bool running() const;
    qint64 pid() const { return m_process.processId(); }
    // The exit code, or nothing when it has not ended within the time.
    std::optional<int> waitExit(std::chrono::milliseconds limit);
    // SIGTERM, then SIGKILL when it does not end within the time.
    void stop(std::chrono::milliseconds grace = 3s);
    // SIGKILL at once, as a crash or a pulled plug ends it: nothing of its own runs.
    void kill();
    std::string log() const;
    const std::string& logPath() const { return m_logPath; }

private:
    QProcess m_process;
    std::string m_logPath;
    bool m_started = false;
};

// A private home: HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR all
// below one directory, so the player never sees the user's files.
struct PrivateHome
{
    explicit PrivateHome(const std::string& root);
    std::string root;
    std::string home, config, data, runtime;
    std::string settingsDir() const { return config + "/Velkari/Player"; }
    std::string dataDir() const { return data + "/Velkari"; }
    // The player's environment: this home, the test display, the test sound server
    // (whose socket lies in the test's own runtime directory), no offscreen platform.
    QProcessEnvironment playerEnvironment(const QString& display) const;
    // Stores a confirmed account that does not connect at start: the player comes up
    // in the local state with no dialog in front of it. False when it cannot be written.
    bool writeLocalAccount(const char* userName) const;
};

// A whole file, empty when it is not there.
std::string readFile(const std::string& path);
// How often what occurs in text.
std::size_t occurrences(const std::string& text, const std::string& what);

// The player in a private home on the test display, its server and local port free
// ones on loopback, with further arguments (options, files); its output in logPath.
std::unique_ptr<Child> startLocalPlayer(const PrivateHome& home, const char* display,
                                        const QStringList& more, const std::string& logPath);

// A track of a sine tone, made the way scripts/make-demo-library makes tracks: sox,
// then lame with ID3 tags. The tools' complaint, or empty when it was made.
struct ToneTrack
{
    std::string path, title, artist, album;
    int seconds = 0;
    double hz = 0;
};
std::string makeToneTrack(const ToneTrack& track, const std::string& scratchWav);
// Album covers drawn by the demo library's picture maker, one
// "cover<TAB>path<TAB>album<TAB>artist" line each. Its complaint, or empty.
std::string makeCovers(const std::string& jobs);
// Types each field into the focused form with a Tab between them, as a person does.
bool typeFields(const std::vector<std::string>& fields);
// A session bus of the test's own, listening at the socket path once this returns;
// null when it did not come up (its log then says why).
std::unique_ptr<Child> startSessionBus(const std::string& socket, const std::string& logPath);
// A first start's registration form, waited for, typed in and sent as a person would
// (User Name, Email, Age, Gender, Zipcode, Connection Speed, Favorite Music, Password,
// Retype Password). Empty, or what went wrong.
std::string registerOnTheForm(const std::string& user, const std::string& email);

// A UDP port on loopback that nothing held a moment ago.
int freeUdpPort();
// The same for a TCP port (a web server of the test's own).
int freeTcpPort();

// Top-level windows as the X server has them mapped.
struct XWindow
{
    QString id;
    QRect geometry;
};
std::vector<XWindow> visibleTopLevels();
// The first mapped top-level window of exactly this size.
std::optional<XWindow> windowOfSize(int width, int height);
// Gives the window the keyboard focus (there is no window manager to do it).
bool focusWindow(const XWindow& window);
// Types text into the focused window the way a keyboard would.
bool typeText(const std::string& text);
// Presses a key or combination ("Tab", "Return", "ctrl+q").
bool pressKey(const std::string& key);
// The whole screen, saved as a PNG at path and loaded; null on failure.
QImage takeScreenshot(const std::string& path);

// How far two pictures of the same size are apart: the mean absolute difference
// of their colour channels (0 to 255).
double meanDifference(const QImage& a, const QImage& b);

// Mono signed 16-bit samples as recorded by parec.
struct Recording
{
    int rate = 0;
    std::vector<int16_t> samples;
    // The amplitude of a sine at hz (0 to 1) in each window of windowSeconds.
    std::vector<double> toneAmplitudes(double hz, double windowSeconds) const;
    // Seconds of windows in which the tone is at least minAmplitude.
    double secondsWithTone(double hz, double minAmplitude) const;
};
Recording readRecording(const std::string& path, int rate);
// parec recording the test sound server's null sink into path, mono at rate; its
// own output in logPath. Check started() before relying on it.
std::unique_ptr<Child> recordNullSink(const std::string& path, int rate,
                                      const std::string& logPath);

// A station of two tone tracks by different artists, so that the selection
// alternates between them and each change of track is heard as a change of tone.
struct StationTrack
{
    const char* album;
    const char* file;
    const char* title;
    const char* artist;
    double hz;
};
inline constexpr StationTrack kToneStation[] = {
    {"Low Album", "01 Low.mp3", "Low One", "Artist Low", 523.25},
    {"High Album", "01 High.mp3", "High One", "Artist High", 783.99},
};
// Writes the station's folder (tagged tracks of `seconds`, album covers, its
// station.ini with the code and name); an error text, empty when it worked.
std::string makeToneStation(const std::string& folder, const std::string& code,
                            const std::string& name, int seconds, const std::string& scratchWav);
// Per window of the recording: is either of the station's tones there.
std::vector<bool> toneStationWindows(const Recording& r, double windowSeconds, double minAmplitude);

} // namespace velkari::e2e
