// Decoding and encoding one login exchange on both sides, many times over:
// the player's login and registration requests, the service's reading of them and
// its welcome and acceptance, the player's reading of those.
// velkari-bench-wire [rounds]; run under callgrind for an instruction count.

#include "protocol/accountmessages.h"
#include "protocol/connectionmessages.h"
#include "protocol/requests.h"
#include "wire.h"

#include <cstdio>
#include <cstdlib>
#include <span>

int main(int argc, char** argv)
{
    using namespace velkari;
    const long rounds = argc > 1 ? std::atol(argv[1]) : 100000;
    CLoginMsg::Values values;
    values.userId = 4711;
    values.connectionNumber = 3;
    values.password = "secret";
    values.userName = "listener";
    values.stationCode = "ROCK";
    values.userStationId = 0;
    CRegisterMsg::Values reg;
    reg.userName = "listener";
    reg.password = "secret";
    reg.email = "listener@example.org";
    reg.connectionSpeed = "DSL";
    reg.ageRange = "25-34";
    reg.favouriteMusic = "Jazz";
    reg.zipCode = "12345";
    long check = 0;
    for (long i = 0; i < rounds; ++i) {
        values.connectionNumber = static_cast<int32_t>(i);
        std::vector<uint8_t> login = CLoginMsg(values).Frame(static_cast<int32_t>(i));
        std::vector<uint8_t> registration = CRegisterMsg(reg).Frame(static_cast<int32_t>(i));
        auto loginFrame = server::parseFrame(login);
        auto registerFrame = server::parseFrame(registration);
        auto parsedLogin = server::parseLogin(loginFrame->payload);
        auto parsedRegister = server::parseRegister(registerFrame->payload);
        server::Outgoing welcome = server::welcome(parsedLogin->connectionNumber);
        server::Outgoing accepted =
            server::accountAccepted(parsedRegister->mailings, parsedLogin->userId);
        std::vector<uint8_t> welcomeBytes = server::frameDatagram(welcome, 1);
        std::vector<uint8_t> acceptedBytes = server::frameDatagram(accepted, 2);
        CWelcomeMsg w(std::span<const uint8_t>(welcomeBytes).subspan(5));
        CAccountAcceptedMsg a(std::span<const uint8_t>(acceptedBytes).subspan(5));
        check += w.userId + a.userId + static_cast<long>(parsedRegister->zip.size());
    }
    std::printf("%ld rounds, check %ld\n", rounds, check);
    return 0;
}
