/*
 * Builds an encrypted datagram channel on libsodium: a two-message handshake yields one key per
 * direction, and ChannelState then seals and opens records with them. ClientHandshake makes the
 * hello, AnswerHello checks it and derives the service's state, and accept() derives the mirrored
 * state from the answer. Both sides must feed identical bytes in identical order into the key hash
 * and the tags, or the tags do not match. Sealing and opening change a state, so its counters and
 * window have to travel with its keys when it is stored.
 */
#include "platform/channelcrypto.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>

namespace velkari {

namespace {

using Nonce = std::array<uint8_t, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES>;
constexpr std::size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::size_t kHelloHead = 2 + kChannelKeySize; // tag byte, version, key
constexpr std::size_t kStateFormat = 1;
// Format byte, two keys, nonce tail and three 64-bit values: 1 + 64 + 16 + 24 = 105 bytes.
constexpr std::size_t kStateSize = 1 + 2 * kChannelKeySize + 16 + 3 * 8;

static_assert(kChannelAnswerSize == kHelloHead + kTagSize);
static_assert(kChannelHelloSize > kChannelAnswerSize && kChannelHelloSize > kChannelRefusalSize);
static_assert(kChannelRecordOverhead == 1 + sizeof(Nonce) + kTagSize);

// A tag over head alone: the proof that the sender holds the key.
std::array<uint8_t, kTagSize> tagOver(std::span<const uint8_t> head, const ChannelKey& key,
                                      const Nonce& nonce)
{
    std::array<uint8_t, kTagSize> tag{};
    unsigned long long length = 0;
    // With no plaintext the output is the 16-byte tag alone; head goes in as associated data,
    // which is authenticated but not encrypted.
    crypto_aead_xchacha20poly1305_ietf_encrypt(tag.data(), &length, nullptr, 0, head.data(),
                                               head.size(), nullptr, nonce.data(), key.data());
    return tag;
}

bool tagHolds(std::span<const uint8_t> head, std::span<const uint8_t> tag, const ChannelKey& key,
              const Nonce& nonce)
{
    return tag.size() == kTagSize && crypto_aead_xchacha20poly1305_ietf_decrypt(
                                         nullptr, nullptr, nullptr, tag.data(), tag.size(),
                                         head.data(), head.size(), nonce.data(), key.data()) == 0;
}

Nonce helloNonce()
{
    // The nonce can be fixed because the key used with it comes from a key pair drawn for each
    // ClientHandshake, and that handshake tags one head with it.
    return Nonce{};
}

Nonce answerNonce()
{
    // The answer's tag is made with the key that later seals the service's records. Their nonces
    // begin with a counter that starts at 1, so this pattern sits at the far end of the range from
    // them.
    Nonce n;
    n.fill(0xFF);
    return n;
}

// One direction's key from both exchanges and both fresh keys.
ChannelKey sessionKey(const char* label, const ChannelKey& es, const ChannelKey& ee,
                      const ChannelKey& playerKey, const ChannelKey& serviceFreshKey)
{
    // The order of these updates is part of the protocol: both sides must hash the same sequence.
    // The label keeps the keys of the two directions apart.
    crypto_generichash_state h;
    crypto_generichash_init(&h, nullptr, 0, kChannelKeySize);
    crypto_generichash_update(&h, reinterpret_cast<const uint8_t*>(label), std::strlen(label));
    crypto_generichash_update(&h, es.data(), es.size());
    crypto_generichash_update(&h, ee.data(), ee.size());
    crypto_generichash_update(&h, playerKey.data(), playerKey.size());
    crypto_generichash_update(&h, serviceFreshKey.data(), serviceFreshKey.size());
    ChannelKey out{};
    crypto_generichash_final(&h, out.data(), out.size());
    return out;
}

constexpr const char* kToService = "velkari channel: player to service";
constexpr const char* kToPlayer = "velkari channel: service to player";

// Neither this nor getU64 checks bounds; callers test the length first.
ChannelKey keyAt(std::span<const uint8_t> bytes, std::size_t at)
{
    ChannelKey k{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), k.size(), k.begin());
    return k;
}

void putU64(std::vector<uint8_t>& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint64_t getU64(std::span<const uint8_t> bytes, std::size_t at)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= static_cast<uint64_t>(bytes[at + static_cast<std::size_t>(i)]) << (8 * i);
    return v;
}

} // namespace

bool ChannelCryptoReady()
{
    // sodium_init() returns 1 when it had already run, so only a negative result is a failure. The
    // static keeps the result of the one attempt.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

ChannelKeyPair ChannelKeyPair::generate()
{
    ChannelCryptoReady();
    ChannelKeyPair pair;
    crypto_kx_keypair(pair.publicKey.data(), pair.secretKey.data());
    return pair;
}

ChannelKeyPair ChannelKeyPair::fromSecret(const ChannelKey& secret)
{
    ChannelCryptoReady();
    ChannelKeyPair pair;
    pair.secretKey = secret;
    crypto_scalarmult_base(pair.publicKey.data(), secret.data());
    return pair;
}

std::optional<ChannelKey> ParseChannelKey(std::string_view text)
{
    ChannelCryptoReady();
    ChannelKey key{};
    std::size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, the decoders stop at the first character they do not know and still
    // report success, so length and end both have to match: 44 characters plus a line break decode
    // to 32 bytes but end one short, and are refused.
    const auto whole = [&] { return length == key.size() && end == text.data() + text.size(); };
    for (int variant :
         {sodium_base64_VARIANT_ORIGINAL, sodium_base64_VARIANT_ORIGINAL_NO_PADDING}) {
        if (sodium_base642bin(key.data(), key.size(), text.data(), text.size(), nullptr, &length,
                              &end, variant) == 0 &&
            whole())
            return key;
    }
    // 64 hexadecimal digits are also valid base64 characters, but would decode to 48 bytes, more
    // than the key holds, so the tries above fail and the text gets here.
    if (text.size() == 2 * key.size() &&
        sodium_hex2bin(key.data(), key.size(), text.data(), text.size(), nullptr, &length, &end) ==
            0 &&
        whole())
        return key;
    return std::nullopt;
}

std::string ChannelKeyText(const ChannelKey& key)
{
    ChannelCryptoReady();
    char text[sodium_base64_ENCODED_LEN(kChannelKeySize, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(text, sizeof text, key.data(), key.size(), sodium_base64_VARIANT_ORIGINAL);
    return text;
}

ChannelDatagram ChannelDatagramKind(std::span<const uint8_t> datagram)
{
    if (datagram.empty())
        return ChannelDatagram::Plain;
    switch (datagram[0]) {
    case kChannelHello:
        return ChannelDatagram::Hello;
    case kChannelAnswer:
        return ChannelDatagram::Answer;
    case kChannelRefusal:
        return ChannelDatagram::Refusal;
    case kChannelRecord:
        return ChannelDatagram::Record;
    default:
        return ChannelDatagram::Plain;
    }
}

// ---- Records ----

ChannelState::ChannelState(const ChannelKey& sendKey, const ChannelKey& receiveKey)
    : m_sendKey(sendKey), m_receiveKey(receiveKey)
{
    randombytes_buf(m_nonceTail.data(), m_nonceTail.size());
}

std::vector<uint8_t> ChannelState::seal(std::span<const uint8_t> datagram)
{
    // Counting before use makes the first counter 1, which leaves 0 in m_highest free to mean that
    // nothing has been taken yet; open() refuses a record numbered 0.
    ++m_sent;
    Nonce nonce{};
    for (int i = 0; i < 8; ++i)
        nonce[static_cast<std::size_t>(i)] = static_cast<uint8_t>(m_sent >> (8 * i));
    std::copy(m_nonceTail.begin(), m_nonceTail.end(), nonce.begin() + 8);

    std::vector<uint8_t> out(kChannelRecordOverhead + datagram.size());
    // The type byte is the record's associated data, so it must be in place before the encryption
    // reads it.
    out[0] = kChannelRecord;
    std::copy(nonce.begin(), nonce.end(), out.begin() + 1);
    unsigned long long length = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(out.data() + 1 + nonce.size(), &length,
                                               datagram.data(), datagram.size(), out.data(), 1,
                                               nullptr, nonce.data(), m_sendKey.data());
    return out;
}

std::optional<std::vector<uint8_t>> ChannelState::open(std::span<const uint8_t> record)
{
    if (record.size() < kChannelRecordOverhead || record[0] != kChannelRecord)
        return std::nullopt;
    const uint64_t counter = getU64(record, 1);
    // The window is checked before the tag: a replay costs no decryption.
    if (counter == 0)
        return std::nullopt;
    // At or below the highest counter, bit behind - 1 of m_window tells whether a counter was
    // taken. With m_highest 10, counter 7 is 3 behind and tested at bit 2; counter 10 itself is 0
    // behind and refused, as is anything more than 64 behind.
    if (counter <= m_highest) {
        const uint64_t behind = m_highest - counter;
        if (behind == 0 || behind > 64 || (m_window >> (behind - 1) & 1))
            return std::nullopt;
    }
    const std::span<const uint8_t> nonce = record.subspan(1, sizeof(Nonce));
    const std::span<const uint8_t> sealed = record.subspan(1 + sizeof(Nonce));
    std::vector<uint8_t> out(sealed.size() - kTagSize);
    unsigned long long length = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(out.data(), &length, nullptr, sealed.data(),
                                                   sealed.size(), record.data(), 1, nonce.data(),
                                                   m_receiveKey.data()) != 0)
        return std::nullopt;
    // Only a record whose tag held reaches this point, so a forged one cannot move the window.
    // Going from 10 to 13 shifts the bits by 3 and sets bit 2 for the old highest, 10. A step of
    // exactly 64 is handled apart since shifting a 64-bit value by 64 is undefined, and with
    // m_highest 0 there is no earlier counter to mark.
    if (counter > m_highest) {
        const uint64_t ahead = counter - m_highest;
        if (ahead > 64)
            m_window = 0;
        else
            m_window =
                (ahead == 64 ? 0 : m_window << ahead) | (m_highest ? 1ULL << (ahead - 1) : 0);
        m_highest = counter;
    } else {
        m_window |= 1ULL << (m_highest - counter - 1);
    }
    return out;
}

std::vector<uint8_t> ChannelState::encode() const
{
    std::vector<uint8_t> out;
    out.reserve(kStateSize);
    // Offsets that decode() relies on: send key at 1, receive key at 33, nonce tail at 65, m_sent
    // at 81, m_highest at 89, m_window at 97. A change of layout needs a new kStateFormat, or
    // states stored earlier could be misread.
    out.push_back(kStateFormat);
    out.insert(out.end(), m_sendKey.begin(), m_sendKey.end());
    out.insert(out.end(), m_receiveKey.begin(), m_receiveKey.end());
    out.insert(out.end(), m_nonceTail.begin(), m_nonceTail.end());
    putU64(out, m_sent);
    putU64(out, m_highest);
    putU64(out, m_window);
    return out;
}

std::optional<ChannelState> ChannelState::decode(std::span<const uint8_t> bytes)
{
    if (bytes.size() != kStateSize || bytes[0] != kStateFormat)
        return std::nullopt;
    ChannelState s;
    s.m_sendKey = keyAt(bytes, 1);
    s.m_receiveKey = keyAt(bytes, 1 + kChannelKeySize);
    std::copy_n(bytes.begin() + 1 + 2 * kChannelKeySize, s.m_nonceTail.size(),
                s.m_nonceTail.begin());
    const std::size_t at = 1 + 2 * kChannelKeySize + 16;
    s.m_sent = getU64(bytes, at);
    s.m_highest = getU64(bytes, at + 8);
    s.m_window = getU64(bytes, at + 16);
    return s;
}

ChannelState ChannelState::carriedOn() const
{
    ChannelState s = *this;
    // A state stored at 5 may have sent up to 200 since. Continuing at 6 would fall 194 behind the
    // receiver's highest and be dropped, while after the jump the next counter is 2^32 + 6. The
    // receive side is copied unchanged.
    s.m_sent += 1ULL << 32;
    randombytes_buf(s.m_nonceTail.data(), s.m_nonceTail.size());
    return s;
}

// ---- Handshake ----

ClientHandshake::ClientHandshake(const ChannelKey& serviceKey)
    : m_serviceKey(serviceKey), m_own(ChannelKeyPair::generate())
{
    m_hello.assign(kChannelHelloSize, 0);
    m_hello[0] = kChannelHello;
    m_hello[1] = kChannelVersion;
    std::copy(m_own.publicKey.begin(), m_own.publicKey.end(), m_hello.begin() + 2);
    // A key that is no point of the curve gives no keys: the hello then goes
    // unanswered, as a wrong key's does.
    if (crypto_kx_client_session_keys(m_esReceive.data(), m_esSend.data(), m_own.publicKey.data(),
                                      m_own.secretKey.data(), m_serviceKey.data()) != 0)
        return;
    const auto tag = tagOver(std::span(m_hello).first(kHelloHead), m_esSend, helloNonce());
    std::copy(tag.begin(), tag.end(), m_hello.begin() + kHelloHead);
}

std::optional<ChannelState> ClientHandshake::accept(std::span<const uint8_t> answer) const
{
    if (answer.size() != kChannelAnswerSize || answer[0] != kChannelAnswer ||
        answer[1] != kChannelVersion)
        return std::nullopt;
    const ChannelKey fresh = keyAt(answer, 2);
    ChannelKey eeReceive{}, eeSend{};
    if (crypto_kx_client_session_keys(eeReceive.data(), eeSend.data(), m_own.publicKey.data(),
                                      m_own.secretKey.data(), fresh.data()) != 0)
        return std::nullopt;
    // For the same two key pairs, libsodium's client send key equals the server's receive key, so
    // the send halves used here match the receive halves in AnswerHello.
    const ChannelKey toService = sessionKey(kToService, m_esSend, eeSend, m_own.publicKey, fresh);
    const ChannelKey toPlayer =
        sessionKey(kToPlayer, m_esReceive, eeReceive, m_own.publicKey, fresh);
    // The player's key is not in the answer's bytes but is added to the tagged head, 34 + 32 = 66
    // bytes, which ties the answer to this hello.
    std::vector<uint8_t> head(answer.begin(), answer.begin() + kHelloHead);
    head.insert(head.end(), m_own.publicKey.begin(), m_own.publicKey.end());
    if (!tagHolds(head, answer.subspan(kHelloHead), toPlayer, answerNonce()))
        return std::nullopt;
    return ChannelState(toService, toPlayer);
}

bool ClientHandshake::refusedBy(std::span<const uint8_t> refusal) const
{
    return refusal.size() == kChannelRefusalSize && refusal[0] == kChannelRefusal &&
           refusal[1] == kChannelVersion &&
           std::equal(refusal.begin() + 2, refusal.end(), m_own.publicKey.begin());
}

// Checks the shape only: the tag is not verified, so the key is merely what the sender wrote.
std::optional<ChannelKey> HelloKey(std::span<const uint8_t> hello)
{
    if (hello.size() != kChannelHelloSize || hello[0] != kChannelHello ||
        hello[1] != kChannelVersion)
        return std::nullopt;
    return keyAt(hello, 2);
}

// Each call that succeeds draws a new key pair, so answering the same hello twice gives two
// different answers and two unrelated channels; the player's state matches only the one it
// accepts.
std::optional<ServiceHandshake> AnswerHello(const ChannelKeyPair& service,
                                            std::span<const uint8_t> hello)
{
    const std::optional<ChannelKey> player = HelloKey(hello);
    if (!player)
        return std::nullopt;
    ChannelKey esReceive{}, esSend{};
    if (crypto_kx_server_session_keys(esReceive.data(), esSend.data(), service.publicKey.data(),
                                      service.secretKey.data(), player->data()) != 0)
        return std::nullopt;
    // The tag fails when the hello was made for another service key, and it is checked before a
    // fresh pair is generated.
    if (!tagHolds(hello.first(kHelloHead), hello.subspan(kHelloHead, kTagSize), esReceive,
                  helloNonce()))
        return std::nullopt;

    const ChannelKeyPair fresh = ChannelKeyPair::generate();
    ChannelKey eeReceive{}, eeSend{};
    if (crypto_kx_server_session_keys(eeReceive.data(), eeSend.data(), fresh.publicKey.data(),
                                      fresh.secretKey.data(), player->data()) != 0)
        return std::nullopt;
    const ChannelKey toService =
        sessionKey(kToService, esReceive, eeReceive, *player, fresh.publicKey);
    const ChannelKey toPlayer = sessionKey(kToPlayer, esSend, eeSend, *player, fresh.publicKey);

    ServiceHandshake out{{}, ChannelState(toPlayer, toService)};
    out.answer.reserve(kChannelAnswerSize);
    out.answer.push_back(kChannelAnswer);
    out.answer.push_back(kChannelVersion);
    out.answer.insert(out.answer.end(), fresh.publicKey.begin(), fresh.publicKey.end());
    std::vector<uint8_t> head = out.answer;
    head.insert(head.end(), player->begin(), player->end());
    const auto tag = tagOver(head, toPlayer, answerNonce());
    out.answer.insert(out.answer.end(), tag.begin(), tag.end());
    return out;
}

std::vector<uint8_t> RefuseHello(std::span<const uint8_t> hello)
{
    std::vector<uint8_t> out(kChannelRefusalSize, 0);
    out[0] = kChannelRefusal;
    out[1] = kChannelVersion;
    for (std::size_t i = 2; i < kChannelRefusalSize && i < hello.size(); ++i)
        out[i] = hello[i];
    return out;
}

} // namespace velkari
