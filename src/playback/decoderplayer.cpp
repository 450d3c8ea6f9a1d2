// The decoder player's creation and its hidden notification object.

#include "platform/prompts.h"
#include "platform/translation.h"
#include "playback/audioengine.h"
#include "playback/decoder.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <cstring>

namespace velkari {

namespace {

// Registered with Qt on the first call and kept in a static, so posting and receiving compare the
// same number, which differs from the one noticeEventType() gets.
QEvent::Type notificationEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QEvent::Type noticeEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

class NotificationEvent final : public QEvent
{
public:
    explicit NotificationEvent(EngineNotification n)
        : QEvent(notificationEventType()), notification(std::move(n))
    {
    }
    EngineNotification notification;
};

// Writes the address itself into the payload, not what it points to: the message is good only as
// long as that object lives.
void putPointer(DecoderMessage& m, const void* p)
{
    const auto word = reinterpret_cast<uintptr_t>(p);
    std::memcpy(m.payload.data(), &word, sizeof word);
}

} // namespace

// Lives on the thread that made the player; the engine posts to it from its threads.
class DecoderNotifyTarget final : public QObject, public EngineSink
{
public:
    explicit DecoderNotifyTarget(CDecoderPlayer& player) : m_player(player)
    {
        setObjectName(QStringLiteral("Decoder Hidden Window"));
    }

    void post(EngineNotification n) override
    {
        // postEvent may be called from any thread and takes ownership of the event; the event loop
        // of this object's own thread later hands it to event().
        QCoreApplication::postEvent(this, new NotificationEvent(std::move(n)));
    }

    void noSoundDevice() override
    {
        QCoreApplication::postEvent(this, new QEvent(noticeEventType()));
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == notificationEventType()) {
            const EngineNotification& n = static_cast<NotificationEvent*>(e)->notification;
            // A copy, because the payload may need a pointer put in. The text and the table stay
            // in the event, which Qt deletes after event() returns, so the pointers hold only
            // during DispatchNotification.
            DecoderMessage m = n.message;
            if (m.code == uint32_t(NotificationCode::InputName) ||
                m.code == uint32_t(NotificationCode::StreamTitle) ||
                m.code == uint32_t(NotificationCode::StreamName))
                putPointer(m, n.text.c_str());
            else if (m.code == uint32_t(NotificationCode::EqualizerState))
                putPointer(m, n.hasTable ? n.table.data() : nullptr);
            m_player.DispatchNotification(m);
            return true;
        }
        if (e->type() == noticeEventType()) {
            m_player.showNoDeviceNotice();
            return true;
        }
        return QObject::event(e);
    }

private:
    CDecoderPlayer& m_player;
};

CDecoderPlayer::CDecoderPlayer(Prompts& prompts, EngineOptions options, ApiVersionFn apiVersion)
    : m_prompts(prompts)
{
    // Bits 16 to 23 must be 3 and bits 8 to 15 must be 2: 0x00030201 passes, 0x00030300 does not.
    // After a mismatch neither object is made, and ControlHandle() and notifyTarget() return null.
    const uint32_t version = apiVersion(2);
    if (((version >> 16) & 0xFF) != 3 || ((version >> 8) & 0xFF) != 2) {
        m_prompts.messageBox("Decoder API version mismatch");
        return;
    }
    // Made before the engine, which is given a reference to it as its sink.
    m_window = std::make_unique<DecoderNotifyTarget>(*this);
    m_control = AudioEngine::create(options, *m_window);
}

// The engine goes first, so that nothing posts to the hidden object once it is gone.
CDecoderPlayer::~CDecoderPlayer()
{
    m_control.reset();
    m_window.reset();
}

DecoderControl* CDecoderPlayer::ControlHandle() const
{
    return m_control.get();
}

QObject* CDecoderPlayer::notifyTarget() const
{
    return m_window.get();
}

void CDecoderPlayer::showNoDeviceNotice()
{
    if (m_noticeShown)
        return;
    // Set before the prompt is raised, so a further notice, even one arriving meanwhile, ends at
    // the check above.
    m_noticeShown = true;
    m_prompts.notice(Message(QT_TRANSLATE_NOOP(
        "Messages", "No sound device could be opened. Velkari plays on without sound.")));
}

} // namespace velkari
