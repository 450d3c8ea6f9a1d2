#pragma once
// The player on the session bus: the desktop's media-player interfaces under the
// well-known name, for media keys, panels and sound applets, and our own small
// interface through which a second start of the program hands over what it was
// asked to open. Without a session bus nothing is registered and the player runs
// as before.
//
// User-interface thread only: bus calls arrive through its event loop.

#include "platform/mediaplayer.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <string>
#include <vector>

namespace velkari {

inline constexpr const char* kMprisBusName = "org.mpris.MediaPlayer2.velkari";
inline constexpr const char* kMprisObjectPath = "/org/mpris/MediaPlayer2";
inline constexpr const char* kOpenInterface = "org.velkari.Player";
inline constexpr const char* kOpenObjectPath = "/org/velkari/Player";

struct MprisIdentity
{
    std::string identity;     // the name a panel shows
    std::string desktopEntry; // the desktop entry's name without ".desktop"
    std::vector<std::string> uriSchemes;
    std::vector<std::string> mimeTypes;
    // The name a second start for the same data folder hands over to
    // (HandOverBusName); taken even when another folder's player holds the
    // media-player name. Empty: none.
    std::string handOverName;
};

// The bus name of the player of one data folder.
std::string HandOverBusName(const std::string& dataDir);

class MprisService final : public QObject
{
    Q_OBJECT
public:
    MprisService(MediaPlayerPort& player, MprisIdentity identity,
                 QDBusConnection bus = QDBusConnection::sessionBus());
    ~MprisService() override;

    // Takes the name and publishes the objects. False without a session bus or
    // when the name is held already; the service then stays silent.
    bool Start();
    bool started() const { return m_started; }
    // Compares the player's state with the one last published; when it differs,
    // the desktop is told what changed once the state has settled (80 ms). Changes that
    // come together (a track change is a stop, a new input, its length and play,
    // all within milliseconds) go out as one signal, and a flip that is undone
    // before then goes out not at all. Cheap when nothing changed.
    void Refresh();
    // Tells at once what is waiting to be told: a bus command's changes are out
    // before the next command runs.
    void Flush();

    MediaPlayerPort& player() { return m_player; }
    const MprisIdentity& identity() const { return m_identity; }
    const MediaState& published() const { return m_published; }

private:
    static constexpr int kSettleMs = 80;
    void announce();

    MediaPlayerPort& m_player;
    MprisIdentity m_identity;
    QDBusConnection m_bus;
    bool m_started = false;
    bool m_objectsPublished = false;
    bool m_handOverTaken = false;
    MediaState m_published;
    QTimer m_settle;
    QObject m_root;
    QObject m_open;
};

// Hands a second start's arguments to the running player and raises its window.
// False when no session bus or no running player answers.
bool HandToRunningPlayer(const std::vector<std::string>& arguments, const std::string& busName,
                         QDBusConnection bus = QDBusConnection::sessionBus());

// org.mpris.MediaPlayer2
class MprisRootAdaptor final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    MprisRootAdaptor(QObject* parent, MprisService& service);
    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    bool hasTrackList() const { return false; }
    QString identity() const;
    QString desktopEntry() const;
    QStringList supportedUriSchemes() const;
    QStringList supportedMimeTypes() const;

public slots:
    void Raise();
    void Quit();

private:
    MprisService& m_service;
};

// org.mpris.MediaPlayer2.Player
class MprisPlayerAdaptor final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    MprisPlayerAdaptor(QObject* parent, MprisService& service);
    QString playbackStatus() const;
    double rate() const { return 1.0; }
    void setRate(double) {}
    QVariantMap metadata() const;
    double volume() const;
    void setVolume(double volume);
    qlonglong position() const;
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canPlay() const;
    bool canPause() const;
    bool canSeek() const;
    bool canControl() const { return true; }

public slots:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong offsetUs);
    void SetPosition(const QDBusObjectPath& track, qlonglong positionUs);
    void OpenUri(const QString& uri);

signals:
    void Seeked(qlonglong positionUs);

private:
    MprisService& m_service;
};

// org.velkari.Player: what a second start hands over.
class OpenAdaptor final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.velkari.Player")
public:
    OpenAdaptor(QObject* parent, MprisService& service);

public slots:
    // Plays the arguments as the command line does and raises the window.
    void Open(const QStringList& arguments);

private:
    MprisService& m_service;
};

// The metadata map for a track, as the bus carries it.
QVariantMap MprisMetadata(const MediaTrack& track);

} // namespace velkari
