// How soon the desktop hears of a track change: the real player on a private
// session bus, a playlist of MP3 files, and a listener that asks for Next and
// times the PropertiesChanged that carries the new track's metadata.
//   velkari-bench-mpris [changes]
// Needs dbus-daemon, sox and lame. Prints min / median / max in milliseconds.

#include "platform/keystore.h"
#include "settings/settingsstore.h"
#include "state/settingsrecord.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Catches the player's track announcements for main, which clears the flag, asks for a change and
// pumps events until the slot sets it again. The slot runs on main's thread, and only while events
// are being processed, so the fields need no lock.
class Listener : public QObject
{
    Q_OBJECT
public:
    QString lastTrack;
    bool changed = false;

public slots:
    // The parameter types must match the SLOT string passed to connect in main, because that match
    // is made by text at run time.
    void onChanged(const QString& interface, const QVariantMap& values, const QStringList&)
    {
        // PropertiesChanged reports any property of any interface on the object, so a volume or
        // status update must not pass for a track change.
        if (interface != QLatin1String("org.mpris.MediaPlayer2.Player") ||
            !values.contains(QStringLiteral("Metadata")))
            return;
        QVariantMap meta;
        const QVariant v = values.value(QStringLiteral("Metadata"));
        // QtDBus hands over a map nested in a variant as a still packed QDBusArgument, which has
        // to be streamed out; toMap covers a value that is already unpacked.
        if (v.canConvert<QDBusArgument>())
            v.value<QDBusArgument>() >> meta;
        else
            meta = v.toMap();
        const QString track =
            meta.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
        // Metadata can be sent again for the same track, so only a new, non-empty track path
        // counts.
        if (!track.isEmpty() && track != lastTrack) {
            lastTrack = track;
            changed = true;
        }
    }
};

// False if the program cannot start, crashes, returns non-zero or runs past 60 seconds. The exit
// status is checked before the code because the code means nothing after a crash.
bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int changes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    // Declared ahead of both processes, so on every return they are destroyed, and killed if still
    // running, before the directory is deleted.
    QTemporaryDir dir;
    const QString root = dir.path();

    QProcess bus;
    const QString address = QStringLiteral("unix:path=") + root + QStringLiteral("/bus");
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--address"),
               address});
    if (!bus.waitForStarted(10000)) {
        std::fprintf(stderr, "dbus-daemon did not start\n");
        return 1;
    }
    // A started process is not yet a listening one: the socket file shows that the bus is up. The
    // wait lasts at most 100 x 50 ms, 5 seconds.
    for (int i = 0; i < 100 && !QFile::exists(root + QStringLiteral("/bus")); ++i)
        QThread::msleep(50);

    QStringList files;
    // Tones of 300, 400 and 500 Hz. Each lasts 60 seconds, well beyond the 5.3 seconds or so one
    // measurement can take, so a track does not run out in the middle of it. The WAV is
    // overwritten each time round.
    for (int i = 0; i < 3; ++i) {
        const QString wav = root + QStringLiteral("/tone.wav");
        const QString mp3 = root + QStringLiteral("/tone%1.mp3").arg(i);
        if (!run(QStringLiteral("sox"),
                 {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("22050"),
                  QStringLiteral("-c"), QStringLiteral("1"), wav, QStringLiteral("synth"),
                  QStringLiteral("60"), QStringLiteral("sine"), QString::number(300 + 100 * i)}) ||
            !run(QStringLiteral("lame"),
                 {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("32"),
                  QStringLiteral("--tt"), QStringLiteral("Tone %1").arg(i), wav, mp3})) {
            std::fprintf(stderr, "sox or lame failed\n");
            return 1;
        }
        files << mp3;
    }

    // A confirmed account that stays out of the service: no dialog comes up.
    const QString config = root + QStringLiteral("/config");
    velkari::SettingsRecord record{};
    // Defaults go in first, so the fields set below keep their values.
    velkari::SetDefaults(record);
    record.autoconnect = 0;
    record.accountConfirmed = 1;
    velkari::setField(record.userName, "bench");
    velkari::DirectoryKeyStore keys((config + QStringLiteral("/Velkari/Player")).toStdString());
    if (!keys.open() ||
        !keys.writeBinary(velkari::kPrefsValue, velkari::SettingsStore::encodeRecord(record))) {
        std::fprintf(stderr, "cannot write the settings\n");
        return 1;
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Replaces the inherited address for the player only; this process keeps its own environment.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root);
    QProcess player;
    player.setProcessEnvironment(env);
    player.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    player.start(QStringLiteral(VELKARI_PLAYER_PATH),
                 QStringList{QStringLiteral("--server"), QStringLiteral("127.0.0.1:9"),
                             QStringLiteral("--audio-output"), QStringLiteral("null")} +
                     files);
    if (!player.waitForStarted(10000)) {
        std::fprintf(stderr, "the player did not start\n");
        return 1;
    }

    // Connects by explicit address, since sessionBus() would follow this process's environment to
    // the desktop's own bus.
    QDBusConnection conn = QDBusConnection::connectToBus(address, QStringLiteral("bench"));
    Listener listener;
    // The empty service name accepts the signal from any sender on the bus.
    conn.connect(QString(), QStringLiteral("/org/mpris/MediaPlayer2"),
                 QStringLiteral("org.freedesktop.DBus.Properties"),
                 QStringLiteral("PropertiesChanged"), &listener,
                 SLOT(onChanged(QString, QVariantMap, QStringList)));
    // Wait for the first track to be announced.
    QElapsedTimer wait;
    wait.start();
    // This also fills lastTrack, so the first Next is compared with the track already playing.
    while (!listener.changed && wait.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!listener.changed) {
        std::fprintf(stderr, "the player never announced a track\n");
        return 1;
    }

    std::vector<double> ms;
    for (int i = 0; i < changes; ++i) {
        QThread::msleep(300);
        // Signals left from the previous change are delivered before the flag is cleared;
        // otherwise a late one could end the next timing almost at once.
        QCoreApplication::processEvents();
        listener.changed = false;
        QElapsedTimer t;
        // Started before the call, so the request's own trip over the bus is part of the figure.
        t.start();
        conn.call(QDBusMessage::createMethodCall(QStringLiteral("org.mpris.MediaPlayer2.velkari"),
                                                 QStringLiteral("/org/mpris/MediaPlayer2"),
                                                 QStringLiteral("org.mpris.MediaPlayer2.Player"),
                                                 QStringLiteral("Next")),
                  QDBus::NoBlock);
        while (!listener.changed && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        // A change not seen within 5 seconds adds no sample, so the count printed at the end can
        // be lower than the number asked for.
        if (!listener.changed) {
            std::fprintf(stderr, "change %d never announced\n", i);
            continue;
        }
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    // The player goes first, while its bus is still running.
    player.terminate();
    player.waitForFinished(5000);
    bus.terminate();
    bus.waitForFinished(5000);
    // With no samples, front, back and the median index below would be out of range.
    if (ms.empty())
        return 1;
    // Sorting puts the minimum first and the maximum last. For an even count the median is the
    // upper middle value: with 30 samples, index 15, the 16th smallest.
    std::sort(ms.begin(), ms.end());
    std::printf("PropertiesChanged after Next, %zu track changes: min %.1f ms, median %.1f ms, "
                "max %.1f ms (goal: under 100 ms)\n",
                ms.size(), ms.front(), ms[ms.size() / 2], ms.back());
    return 0;
}

#include "mpris_latency.moc"
