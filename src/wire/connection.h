/*
 * Each struct here describes its message once: a kType number and a static fields template that
 * names the members in wire order. The visitor passed in decides what is done with them, so a
 * single list fixes the layout for whoever uses it. Changing the order or width of the calls
 * changes the bytes on the wire.
 */
#pragma once
// The conversation itself: echo, welcome, forced disconnect, server texts, the
// new-version offer; the player's echo reply, keep-alive, goodbye and speed class.

#include "wire/codec.h"

#include <cstdint>
#include <string>

namespace velkari::wire {

// The echo's two numbers, sent by the service and returned as they came.
struct EchoNumbers
{
    int32_t first = 0;
    int32_t second = 0;
    bool operator==(const EchoNumbers&) const = default;
    template <typename M, typename V> static void fields(M& m, V& v)
    {
        v.i32(m.first);
        v.i32(m.second);
    }
};

// Inherits the numbers, their comparison and the field list, so the layout cannot drift from
// EchoReply's. Both types carry the code 2, which is no clash because the two directions have
// separate enums.
struct EchoRequest : EchoNumbers
{
    static constexpr ServerType kType = ServerType::EchoRequest;
};

struct Welcome
{
    static constexpr ServerType kType = ServerType::Welcome;
    int32_t userId = 0;
    bool operator==(const Welcome&) const = default;
    template <typename M, typename V> static void fields(M& m, V& v) { v.i32(m.userId); }
};

using ForceDisconnect = Bare<ServerType::ForceDisconnect>;

struct ServerText
{
    static constexpr ServerType kType = ServerType::ServerText;
    uint8_t kind = 0;
    std::string text;
    bool operator==(const ServerText&) const = default;
    template <typename M, typename V> static void fields(M& m, V& v)
    {
        v.u8(m.kind);
        // Runs to the end of the payload, so it has to stay the last field.
        v.tail(m.text);
    }
};

struct NewVersion
{
    static constexpr ServerType kType = ServerType::NewVersion;
    int16_t recommended = 0;
    std::string downloadUrl;
    bool operator==(const NewVersion&) const = default;
    template <typename M, typename V> static void fields(M& m, V& v)
    {
        v.i16(m.recommended);
        v.text(m.downloadUrl);
    }
};

struct EchoReply : EchoNumbers
{
    static constexpr ClientType kType = ClientType::EchoReply;
};

struct KeepAlive
{
    static constexpr ClientType kType = ClientType::KeepAlive;
    uint32_t tickCount = 0;
    bool operator==(const KeepAlive&) const = default;
    template <typename M, typename V> static void fields(M& m, V& v) { v.u32(m.tickCount); }
};

using Goodbye = Bare<ClientType::Goodbye>;
using SpeedClass = OneNumber<ClientType::SpeedClass>;

} // namespace velkari::wire
