/*
 * Gives the login, registration and existing-account requests and their answers their payload
 * layouts. Each struct pairs a kType, which frame() writes into the datagram header, with a
 * fields() list that Encoder and Decoder both walk. The order of calls in fields() is therefore
 * the wire format: moving, adding or retyping one changes what the peer reads.
 */
#pragma once
// The account: the login and the registration forms, and the service's answers to
// them; MyStation's public name taken by someone else.

#include "wire/codec.h"

#include <cstdint>
#include <string>

namespace velkari::wire {

inline constexpr int16_t kClientVersion = 800;
// Width on the wire with the closing zero included, so a 20-character password goes out as its
// first 15 characters and one zero byte.
inline constexpr std::size_t kPasswordField = 16;
inline constexpr std::size_t kUserNameField = 32;

using WrongPassword = Bare<ServerType::WrongPassword>;

struct AccountAccepted
{
    static constexpr ServerType kType = ServerType::AccountAccepted;
    int16_t newAccount = 0;
    int32_t userId = 0;
    bool operator==(const AccountAccepted&) const = default;
    template <typename M, typename V> static void fields(M& m, V& v)
    {
        v.i16(m.newAccount);
        v.i32(m.userId);
    }
};

using RegistrationError = OneNumber<ServerType::RegistrationError>;

struct StationTaken
{
    static constexpr ServerType kType = ServerType::StationTaken;
    std::string ownerName;
    bool operator==(const StationTaken&) const = default;
    template <typename M, typename V> static void fields(M& m, V& v) { v.text(m.ownerName); }
};

// The account goes along only once the service has confirmed it; until then its
// fields are zero.
struct Login
{
    static constexpr ClientType kType = ClientType::Login;
    int32_t userId = 0;
    int32_t connectionNumber = 0;
    std::string password; // at most 15 characters
    std::string userName; // at most 31 characters
    std::string stationCode;
    int32_t userStationId = 0;
    int16_t clientVersion = kClientVersion;
    // Compares the texts uncut, so a Login with an overlong name or password differs from its own
    // decoded copy.
    bool operator==(const Login&) const = default;
    template <typename M, typename V> static void fields(M& m, V& v)
    {
        // Every field has a fixed width, so the payload is 4 + 4 + 16 + 32 + 4 + 4 + 2 = 66 bytes
        // whatever the texts hold.
        v.i32(m.userId);
        v.i32(m.connectionNumber);
        v.fixedText(m.password, kPasswordField);
        v.fixedText(m.userName, kUserNameField);
        v.code(m.stationCode);
        v.i32(m.userStationId);
        v.i16(m.clientVersion);
    }
};

struct Register
{
    static constexpr ClientType kType = ClientType::Register;
    int16_t receiveMailings = 0;
    int16_t male = 0; // 1 for male, 0 otherwise
    std::string userName, password, email, connectionSpeed, ageRange, favouriteMusic, zipCode;
    bool operator==(const Register&) const = default;
    template <typename M, typename V> static void fields(M& m, V& v)
    {
        v.i16(m.receiveMailings);
        v.i16(m.male);
        // The seven texts carry no tags and are told apart by position alone; swapping two still
        // compiles.
        v.text(m.userName);
        v.text(m.password);
        v.text(m.email);
        v.text(m.connectionSpeed);
        v.text(m.ageRange);
        v.text(m.favouriteMusic);
        v.text(m.zipCode);
    }
};

struct ExistingAccount
{
    static constexpr ClientType kType = ClientType::ExistingAccount;
    std::string userName, password;
    bool operator==(const ExistingAccount&) const = default;
    template <typename M, typename V> static void fields(M& m, V& v)
    {
        // Zero-terminated here, not padded as in Login, so neither text is cut to that form's
        // widths: "ann" and "pw" take 4 + 3 = 7 bytes.
        v.text(m.userName);
        v.text(m.password);
    }
};

} // namespace velkari::wire
