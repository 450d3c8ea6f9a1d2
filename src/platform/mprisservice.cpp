/*
 * Answers the desktop's media-player calls on the session bus and tells it when the player's state
 * changes. Property reads ask the player for its present state, while commands are queued through
 * later and run from the event loop, with Flush before and Refresh after each. Refresh compares
 * the state with m_published and starts the settle timer; the timer or Flush then runs announce,
 * which sends the difference as one signal and moves m_published on. None of this signals a change
 * until Start has succeeded. HandToRunningPlayer is the client side: it calls the Open method that
 * OpenAdaptor offers in another process.
 */
#include "platform/mprisservice.h"

#include "platform/instancelock.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QLoggingCategory>
#include <QMetaObject>
#include <algorithm>

namespace velkari {

namespace {

// Warnings show by default; the qCInfo lines about a missing bus or a taken name appear only when
// logging rules enable this category.
Q_LOGGING_CATEGORY(lcBus, "velkari.bus", QtWarningMsg)

constexpr const char* kNoTrackPath = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";

QString text(const std::string& s)
{
    return QString::fromStdString(s);
}

QStringList textList(const std::vector<std::string>& v)
{
    QStringList out;
    for (const std::string& s : v)
        out << text(s);
    return out;
}

// An object path element may hold letters, digits and underscores only.
QString trackPath(const std::string& id)
{
    if (id.empty())
        return QString::fromLatin1(kNoTrackPath);
    QString element;
    // Works byte by byte, so "12/ab" ends in 12_ab. The byte is unsigned because std::isalnum is
    // undefined for negative values other than EOF.
    for (unsigned char c : id)
        element += std::isalnum(c) != 0 ? QChar(c) : QChar('_');
    return QStringLiteral("/org/velkari/Player/Track/") + element;
}

// Bus calls return at once; the command runs from the event loop afterwards, so
// a message box it may open never holds a desktop client's call. What an earlier
// command changed is told before the next one runs, so a client that sends two
// commands in a row hears of both.
template <typename F> void later(QObject* context, MprisService& service, F f)
{
    // The context is the adaptor, a child of an object inside the service. Qt discards queued
    // calls whose context is gone, so the captured service reference is not used after the service
    // is destroyed.
    QMetaObject::invokeMethod(
        context,
        [&service, f = std::move(f)]() mutable {
            service.Flush();
            f();
            service.Refresh();
        },
        Qt::QueuedConnection);
}

} // namespace

// The map holds a track id even when nothing is loaded; then it is the sole entry and carries the
// NoTrack path. Empty texts and an unknown length are left out rather than sent as blanks or zero.
QVariantMap MprisMetadata(const MediaTrack& track)
{
    QVariantMap m;
    m.insert(QStringLiteral("mpris:trackid"),
             QVariant::fromValue(QDBusObjectPath(trackPath(track.id))));
    if (track.id.empty())
        return m;
    if (!track.title.empty())
        m.insert(QStringLiteral("xesam:title"), text(track.title));
    // The interface defines xesam:artist as a list of strings, so the one artist text travels as a
    // list of one.
    if (!track.artist.empty())
        m.insert(QStringLiteral("xesam:artist"), QStringList{text(track.artist)});
    if (!track.album.empty())
        m.insert(QStringLiteral("xesam:album"), text(track.album));
    if (!track.artUrl.empty())
        m.insert(QStringLiteral("mpris:artUrl"), text(track.artUrl));
    // The cast to qlonglong picks the type that QtDBus sends as a signed 64-bit integer, which
    // clients expect for a length in microseconds.
    if (track.lengthUs)
        m.insert(QStringLiteral("mpris:length"), QVariant::fromValue(qlonglong(*track.lengthUs)));
    return m;
}

// ---- the service

MprisService::MprisService(MediaPlayerPort& player, MprisIdentity identity, QDBusConnection bus)
    : m_player(player), m_identity(std::move(identity)), m_bus(std::move(bus))
{
    // The adaptors belong to their parent objects, which delete them. They must be children of the
    // registered objects, since ExportAdaptors finds the interfaces there; two of them share one
    // object path.
    new MprisRootAdaptor(&m_root, *this);
    new MprisPlayerAdaptor(&m_root, *this);
    new OpenAdaptor(&m_open, *this);
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &MprisService::announce);
}

MprisService::~MprisService()
{
    // Undoes Start in reverse, names before objects, so no name of ours points at objects already
    // gone. Three flags are needed because Start can stop part way: the hand-over name may be held
    // while m_started is false.
    if (m_started)
        m_bus.unregisterService(QString::fromLatin1(kMprisBusName));
    if (m_handOverTaken)
        m_bus.unregisterService(text(m_identity.handOverName));
    if (m_objectsPublished) {
        m_bus.unregisterObject(QString::fromLatin1(kMprisObjectPath));
        m_bus.unregisterObject(QString::fromLatin1(kOpenObjectPath));
    }
}

bool MprisService::Start()
{
    if (m_started)
        return true;
    if (!m_bus.isConnected()) {
        qCInfo(lcBus) << "no session bus; the desktop's media controls are not offered";
        return false;
    }
    // The baseline for later comparisons. State that exists before the start is not signalled; a
    // client reads it through the properties.
    m_published = m_player.mediaState();
    if (!m_bus.registerObject(QString::fromLatin1(kMprisObjectPath), &m_root,
                              QDBusConnection::ExportAdaptors) ||
        !m_bus.registerObject(QString::fromLatin1(kOpenObjectPath), &m_open,
                              QDBusConnection::ExportAdaptors)) {
        qCWarning(lcBus) << "cannot publish the player on the session bus";
        // The first path may have been registered before the second failed. m_objectsPublished is
        // still false here, so the destructor would not take it back.
        m_bus.unregisterObject(QString::fromLatin1(kMprisObjectPath));
        return false;
    }
    m_objectsPublished = true;
    // The names come last: once a client sees one, the objects answer. A second
    // start for our data folder finds us by the first even when the second is
    // another folder's player's.
    if (!m_identity.handOverName.empty()) {
        // Failing to get this name is not fatal: the media-player name is still tried.
        m_handOverTaken = m_bus.registerService(text(m_identity.handOverName));
        if (!m_handOverTaken)
            qCWarning(lcBus) << "the session bus name" << text(m_identity.handOverName)
                             << "is taken";
    }
    if (!m_bus.registerService(QString::fromLatin1(kMprisBusName))) {
        qCInfo(lcBus) << "the session bus name" << kMprisBusName
                      << "is another player's; the desktop's media controls stay with it";
        // The objects and the hand-over name stay in place, so Open can still reach this player.
        // With m_started false, Refresh and announce do nothing.
        return false;
    }
    m_started = true;
    return true;
}

std::string HandOverBusName(const std::string& dataDir)
{
    // The letter before the key keeps the last element from beginning with a digit, which D-Bus
    // forbids in such names.
    return std::string("org.velkari.Player.f") + InstanceLock::folderKey(dataDir);
}

void MprisService::Refresh()
{
    // A running timer is not restarted, so steady changes cannot put the signal off: changes at 0,
    // 30 and 70 ms go out together at about 80 ms.
    if (!m_started || m_settle.isActive())
        return;
    if (!ChangedMediaProperties(m_published, m_player.mediaState()).empty())
        m_settle.start();
}

void MprisService::Flush()
{
    // Only a change that Refresh has already noticed is waiting; without a running timer no
    // comparison is made.
    if (!m_settle.isActive())
        return;
    m_settle.stop();
    announce();
}

void MprisService::announce()
{
    if (!m_started)
        return;
    // One snapshot serves the comparison, the values sent and the new baseline, so the three
    // cannot disagree.
    const MediaState now = m_player.mediaState();
    const std::vector<MediaProperty> changed = ChangedMediaProperties(m_published, now);
    m_published = now;
    if (changed.empty())
        return;
    QVariantMap values;
    for (MediaProperty p : changed) {
        const QString name = QString::fromLatin1(MediaPropertyName(p));
        // A property added to MediaProperty needs a case here, or its change is left out of the
        // signal while m_published has already moved past it.
        switch (p) {
        case MediaProperty::PlaybackStatus:
            values.insert(name, QString::fromLatin1(MediaStatusName(now.status)));
            break;
        case MediaProperty::Metadata:
            values.insert(name, MprisMetadata(now.track));
            break;
        case MediaProperty::Volume:
            values.insert(name, now.volume);
            break;
        case MediaProperty::CanGoNext:
            values.insert(name, now.canGoNext);
            break;
        case MediaProperty::CanGoPrevious:
            values.insert(name, now.canGoPrevious);
            break;
        case MediaProperty::CanPlay:
            values.insert(name, now.canPlay);
            break;
        case MediaProperty::CanPause:
            values.insert(name, now.canPause);
            break;
        case MediaProperty::CanSeek:
            values.insert(name, now.canSeek);
            break;
        }
    }
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kMprisObjectPath),
                                                     QString::fromLatin1(kPropertiesInterface),
                                                     QStringLiteral("PropertiesChanged"));
    // The arguments are the interface whose properties changed, the new values, and the names of
    // properties changed without a value. The last is empty because the values are sent along.
    signal << QString::fromLatin1(kPlayerInterface) << values << QStringList();
    m_bus.send(signal);
}

bool HandToRunningPlayer(const std::vector<std::string>& arguments, const std::string& busName,
                         QDBusConnection bus)
{
    if (!bus.isConnected())
        return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(text(busName), QString::fromLatin1(kOpenObjectPath),
                                       QString::fromLatin1(kOpenInterface), QStringLiteral("Open"));
    call << textList(arguments);
    // Blocks the calling thread for up to five seconds. Open only queues its work before
    // returning, so a reply means the arguments were received, not that they have been opened.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCInfo(lcBus) << "the running player did not take the arguments:" << reply.errorMessage();
        return false;
    }
    return true;
}

// ---- org.mpris.MediaPlayer2

MprisRootAdaptor::MprisRootAdaptor(QObject* parent, MprisService& service)
    : QDBusAbstractAdaptor(parent), m_service(service)
{
}

QString MprisRootAdaptor::identity() const
{
    return text(m_service.identity().identity);
}

QString MprisRootAdaptor::desktopEntry() const
{
    return text(m_service.identity().desktopEntry);
}

QStringList MprisRootAdaptor::supportedUriSchemes() const
{
    return textList(m_service.identity().uriSchemes);
}

QStringList MprisRootAdaptor::supportedMimeTypes() const
{
    return textList(m_service.identity().mimeTypes);
}

void MprisRootAdaptor::Raise()
{
    later(this, m_service, [this] { m_service.player().Raise(); });
}

void MprisRootAdaptor::Quit()
{
    later(this, m_service, [this] { m_service.player().Quit(); });
}

// ---- org.mpris.MediaPlayer2.Player

MprisPlayerAdaptor::MprisPlayerAdaptor(QObject* parent, MprisService& service)
    : QDBusAbstractAdaptor(parent), m_service(service)
{
}

QString MprisPlayerAdaptor::playbackStatus() const
{
    return QString::fromLatin1(MediaStatusName(m_service.player().mediaState().status));
}

// Built by the same function as the value in announce, so a read and a signal describe a track
// alike.
QVariantMap MprisPlayerAdaptor::metadata() const
{
    return MprisMetadata(m_service.player().mediaState().track);
}

double MprisPlayerAdaptor::volume() const
{
    return m_service.player().mediaState().volume;
}

void MprisPlayerAdaptor::setVolume(double volume)
{
    // Brought into range before queueing: 1.5 becomes 1.0 and -0.2 becomes 0.0.
    const double v = std::clamp(volume, 0.0, 1.0);
    later(this, m_service, [this, v] {
        m_service.player().SetVolume(v);
        m_service.Refresh();
    });
}

// Microseconds, and 0 when the player knows no position. announce does not send the position;
// clients read it here and learn of jumps through Seeked.
qlonglong MprisPlayerAdaptor::position() const
{
    return m_service.player().mediaState().positionUs.value_or(0);
}

bool MprisPlayerAdaptor::canGoNext() const
{
    return m_service.player().mediaState().canGoNext;
}

bool MprisPlayerAdaptor::canGoPrevious() const
{
    return m_service.player().mediaState().canGoPrevious;
}

bool MprisPlayerAdaptor::canPlay() const
{
    return m_service.player().mediaState().canPlay;
}

bool MprisPlayerAdaptor::canPause() const
{
    return m_service.player().mediaState().canPause;
}

// This and the commands below do not consult the matching can-flags; what happens when there is no
// next track is up to the player.
void MprisPlayerAdaptor::Next()
{
    later(this, m_service, [this] { m_service.player().Next(); });
}

void MprisPlayerAdaptor::Previous()
{
    later(this, m_service, [this] { m_service.player().Previous(); });
}

void MprisPlayerAdaptor::Pause()
{
    later(this, m_service, [this] { m_service.player().Pause(); });
}

void MprisPlayerAdaptor::PlayPause()
{
    later(this, m_service, [this] { m_service.player().PlayPause(); });
}

void MprisPlayerAdaptor::Stop()
{
    later(this, m_service, [this] { m_service.player().Stop(); });
}

void MprisPlayerAdaptor::Play()
{
    later(this, m_service, [this] { m_service.player().Play(); });
}

bool MprisPlayerAdaptor::canSeek() const
{
    return m_service.player().mediaState().canSeek;
}

// Both say where the position went with Seeked, as clients expect after a seek.
void MprisPlayerAdaptor::Seek(qlonglong offsetUs)
{
    later(this, m_service, [this, offsetUs] {
        // Seeked carries the position the player returns, not a sum worked out here. No value
        // means no signal.
        if (const std::optional<int64_t> at = m_service.player().SeekBy(offsetUs))
            emit Seeked(*at);
    });
}

// Only for the track that plays: a client's request for an earlier one is stale.
void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& track, qlonglong positionUs)
{
    // Copied out because the lambda runs after this call has returned, when the track reference is
    // no longer valid.
    const QString path = track.path();
    later(this, m_service, [this, path, positionUs] {
        // Checked when the command runs, not when it arrives, since a Next queued ahead of it may
        // have changed the track. Paths are compared because trackPath cannot be reversed into an
        // id.
        if (path != trackPath(m_service.player().mediaState().track.id))
            return;
        if (const std::optional<int64_t> at = m_service.player().SetPosition(positionUs))
            emit Seeked(*at);
    });
}

// Takes the same route into the player as Open with one argument, but does not raise the window.
void MprisPlayerAdaptor::OpenUri(const QString& uri)
{
    const std::string argument = uri.toStdString();
    later(this, m_service, [this, argument] { m_service.player().OpenArguments({argument}); });
}

// ---- org.velkari.Player

OpenAdaptor::OpenAdaptor(QObject* parent, MprisService& service)
    : QDBusAbstractAdaptor(parent), m_service(service)
{
}

void OpenAdaptor::Open(const QStringList& arguments)
{
    std::vector<std::string> args;
    for (const QString& a : arguments)
        args.push_back(a.toStdString());
    later(this, m_service, [this, args] {
        // An empty list still raises the window, so a second start with nothing to open brings the
        // running player forward.
        m_service.player().Raise();
        if (!args.empty())
            m_service.player().OpenArguments(args);
    });
}

} // namespace velkari
