#pragma once
// The program-wide player mode, shared by the connection and playback control.

#include <cstdint>

namespace velkari {

enum class PlayerMode : int32_t {
    Idle = 0,
    UserStream = 2,         // a typed URL is playing
    ServiceConnecting = 3,  // connected or connecting, not yet logged in
    ServiceListening = 4,   // logged in: "connected"
};

// Modes 3 and 4 together count as being in the service.
inline bool inService(PlayerMode m)
{
    return m == PlayerMode::ServiceConnecting || m == PlayerMode::ServiceListening;
}

} // namespace velkari
