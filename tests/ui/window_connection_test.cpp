// The real player window's timer driving the connection, and a real notice opened
// by a message handler: inside the notice's own event loop the session goes on
// (acknowledgements reach the server), and what arrived meanwhile is handled, in
// order, once the notice has closed. Loopback UDP to a scripted server, real time.

#include "platform/clock.h"
#include "protocol/scriptedpeer.h"
#include "protocol/serversocket.h"
#include "support/recordingprotocolports.h"
#include "ui/qtprompts.h"
#include "window_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <gtest/gtest.h>

namespace velkari::test {
namespace {

// Runs the event loop until done() holds or the time is up.
bool spinUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

TEST(WindowConnection, ANoticeFromAHandlerKeepsTheSessionAcknowledged)
{
    SystemClock clock;
    SettingsRecord settings{};
    setField(settings.userName, "alice");
    setField(settings.password, "pw");
    settings.accountConfirmed = 1;
    UdpSocket socket;
    RecordingProtocolPorts fake;
    QtPrompts prompts(clock);
    CServerSocket conn(socket, clock, settings, prompts, fake.ports());
    ScriptedPeer peer;
    conn.setLocalPort(0);
    conn.setServerAddress("127.0.0.1:" + std::to_string(peer.port()));

    RecordingPorts ports;
    TickScheduler ticks;
    playerdialog window(SyntheticSkin(), PlayerWindowPorts{ports,
                                                           ports,
                                                           ports,
                                                           prompts,
                                                           clock,
                                                           settings,
                                                           conn.state(),
                                                           {},
                                                           ticks,
                                                           {},
                                                           "http://home.test/",
                                                           "http://home.test/help.html"});
    window.attach(ports.commands());
    ticks.setSteps(
        PlayerTickOrder(window, {.connection = {[&] { conn.Poll(); }, [] { return DueIn(0); }}}));
    window.setCursorReader([]() -> std::optional<QPoint> { return QPoint(1, 1); });
    window.OnInitDialog();
    window.show();
    prompts.setParent(&window);

    QTimer peerTimer;
    QObject::connect(&peerTimer, &QTimer::timeout, [&] { peer.tick(); });
    peerTimer.start(5);

    conn.Connect();
    peer.attach(socket.localPort());
    ASSERT_TRUE(spinUntil([&] { return !peer.requests.empty(); }, 5000)) << "no login";
    peer.send(3, "4d000000");
    ASSERT_TRUE(
        spinUntil([&] { return conn.state().playerMode == PlayerMode::ServiceListening; }, 5000));
    // The welcome may say something of its own (an unsealed connection does).
    const auto panelMessages = [&, welcomed = fake.callsOf("AddPanelMessage").size()] {
        const auto all = fake.callsOf("AddPanelMessage");
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(welcomed),
                                        all.end());
    };

    // Once the notice is up, two more messages; the notice is closed when the
    // server has its acknowledgements, or after five seconds.
    bool sentWhileOpen = false, acknowledgedWhileOpen = false, handledWhileOpen = false;
    QElapsedTimer sinceOpen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* notice = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!notice)
            return;
        if (!sentWhileOpen) {
            sentWhileOpen = true;
            sinceOpen.start();
            peer.send(8, "02 'first'");
            peer.send(8, "02 'second'");
            return;
        }
        if (peer.unacked() == 0 || sinceOpen.elapsed() > 5000) {
            acknowledgedWhileOpen = peer.unacked() == 0;
            handledWhileOpen = !panelMessages().empty();
            notice->accept();
        }
    });
    watch.start(20);
    peer.send(8, "01 'Hold on'");

    ASSERT_TRUE(spinUntil([&] { return panelMessages().size() >= 2; }, 15000))
        << "the messages were never handled";
    EXPECT_TRUE(sentWhileOpen) << "the notice never opened";
    EXPECT_TRUE(acknowledgedWhileOpen) << "the connection stood still under the notice";
    EXPECT_FALSE(handledWhileOpen) << "a handler ran inside another handler's window";
    EXPECT_EQ(panelMessages(), (std::vector<std::string>{"AddPanelMessage(first,1,0)",
                                                         "AddPanelMessage(second,1,0)"}));
    EXPECT_EQ(conn.state().playerMode, PlayerMode::ServiceListening);
    watch.stop();
    peerTimer.stop();
    conn.CloseAtExit();
}

} // namespace
} // namespace velkari::test
