#pragma once
// The player's connection as the protocol targets drive it: an account that
// logs in, recording ports, a fake socket and clock.

#include "../tests/support/fakeclock.h"
#include "../tests/support/fakedatagramsocket.h"
#include "../tests/support/recordingprompts.h"
#include "../tests/support/recordingprotocolports.h"
#include "protocol/serversocket.h"
#include "state/settingsrecord.h"

#include <cstring>

struct FuzzConnection
{
    velkari::test::FakeDatagramSocket socket;
    velkari::test::FakeClock clock;
    velkari::SettingsRecord settings = account();
    velkari::test::RecordingPrompts prompts;
    velkari::test::RecordingProtocolPorts ports;
    velkari::CServerSocket conn{socket, clock, settings, prompts, ports.ports()};

    FuzzConnection() { ports.panePictureUrl = "http://p"; }

    static velkari::SettingsRecord account()
    {
        velkari::SettingsRecord s;
        std::memset(&s, 0, sizeof s);
        velkari::setField(s.userName, "fuzz");
        velkari::setField(s.password, "pw");
        s.accountConfirmed = 1;
        return s;
    }
};
