/*
 * Keeps the encrypted channels, one entry per player address, each with a current channel and
 * possibly a handshake waiting to replace it. A hello goes through open() to onHello(), which
 * makes the pending handshake; the first record that opens under it makes it current, and from
 * then on seal() uses it. stored() and restore() carry a current channel between instances,
 * encrypted under a key derived in the constructor. The per-address count has to follow every
 * entry added or erased, and tick() clears out what is no longer used.
 */
#include "channeltable.h"

#include <sodium.h>

namespace velkari::server {

ChannelTable::ChannelTable(ChannelKeyPair key, const Clock& clock, Transport& out,
                           ChannelLimits limits)
    : m_key(key), m_clock(clock), m_out(out), m_limits(limits)
{
    ChannelCryptoReady();
    static const char label[] = "velkari stored channel";
    // A hash keyed with the secret key, so instances with the same key file derive the same
    // storage key. A changed label or secret makes channels already stored unreadable.
    crypto_generichash(m_storeKey.data(), m_storeKey.size(),
                       reinterpret_cast<const uint8_t*>(label), sizeof label - 1,
                       m_key.secretKey.data(), m_key.secretKey.size());
}

namespace {

// Address then port, high byte first, so the bytes are the same on any machine: port 8080 (0x1F90)
// ends in 0x1F, 0x90. stored() and restore() must agree on them or decryption fails.
std::array<uint8_t, 6> addressBytes(const Address& a)
{
    return {static_cast<uint8_t>(a.ip >> 24),  static_cast<uint8_t>(a.ip >> 16),
            static_cast<uint8_t>(a.ip >> 8),   static_cast<uint8_t>(a.ip),
            static_cast<uint8_t>(a.port >> 8), static_cast<uint8_t>(a.port)};
}

// A stored channel is the nonce (24 bytes), the ciphertext and the tag (16): a state of 100 bytes
// is stored as 140.
constexpr std::size_t kStoredNonce = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kStoredTag = crypto_aead_xchacha20poly1305_ietf_ABYTES;

} // namespace

ChannelTable::Verdict ChannelTable::open(const Address& from, std::span<const uint8_t> datagram,
                                         std::vector<uint8_t>& plain)
{
    auto it = m_entries.find(from);
    switch (ChannelDatagramKind(datagram)) {
    case ChannelDatagram::Plain:
        // A pending handshake alone does not shut out plain datagrams; only a current channel
        // does.
        if (it != m_entries.end() && it->second.current) {
            ++m_counts.plainDropped;
            return Verdict::Dropped;
        }
        return Verdict::Plain;
    case ChannelDatagram::Hello:
        onHello(from, datagram);
        return Verdict::Answered;
    case ChannelDatagram::Answer:
    case ChannelDatagram::Refusal:
        return Verdict::Answered; // the player's to receive, never ours
    case ChannelDatagram::Record:
        break;
    }
    if (it == m_entries.end())
        return Verdict::NoChannel;
    Entry& e = it->second;
    // The current channel is tried first, so its records still open while a new handshake waits.
    if (e.current) {
        if (auto opened = e.current->open(datagram)) {
            plain = std::move(*opened);
            e.usedMs = m_clock.monotonicMs();
            return Verdict::Opened;
        }
    }
    // The first record under a new handshake makes it the channel.
    if (e.pending) {
        if (auto opened = e.pending->state.open(datagram)) {
            // The old channel ends here. The player's key and the answer move along with the
            // state, so a late repeat of that hello is still recognised and answered.
            e.current = std::move(e.pending->state);
            e.currentPlayerKey = e.pending->playerKey;
            e.currentAnswer = std::move(e.pending->answer);
            e.pending.reset();
            plain = std::move(*opened);
            e.usedMs = m_clock.monotonicMs();
            return Verdict::Opened;
        }
    }
    ++m_counts.unopened;
    return Verdict::Dropped;
}

void ChannelTable::onHello(const Address& from, std::span<const uint8_t> hello)
{
    const std::optional<ChannelKey> playerKey = HelloKey(hello);
    if (!playerKey)
        return;
    auto it = m_entries.find(from);
    // A repeated hello (its answer was lost) gets the same answer, and costs
    // nothing: the player's key decides which handshake it is.
    if (it != m_entries.end()) {
        Entry& e = it->second;
        if (e.pending && e.pending->playerKey == *playerKey) {
            ++m_counts.repeated;
            m_out.sendTo(from, e.pending->answer);
            return;
        }
        if (e.current && e.currentPlayerKey == *playerKey) {
            ++m_counts.repeated;
            m_out.sendTo(from, e.currentAnswer);
            return;
        }
    }
    // Asked before AnswerHello, which does the costly curve work. A hello refused afterwards has
    // used up part of the address's rate but gets no entry.
    if (!mayStartHandshake(from, it == m_entries.end())) {
        ++m_counts.throttled;
        return;
    }
    std::optional<ServiceHandshake> made = AnswerHello(m_key, hello);
    if (!made) {
        ++m_counts.refused;
        m_out.sendTo(from, RefuseHello(hello));
        return;
    }
    if (it == m_entries.end()) {
        it = m_entries.emplace(from, Entry{}).first;
        ++m_perAddress[from.ip];
    }
    const int64_t now = m_clock.monotonicMs();
    // Replaces an earlier unfinished handshake and leaves the current channel alone. The answer is
    // copied, not moved, because it is sent below.
    it->second.pending = Handshake{*playerKey, made->answer, std::move(made->state), now};
    it->second.usedMs = now;
    ++m_counts.handshakes;
    m_out.sendTo(from, made->answer);
}

bool ChannelTable::mayStartHandshake(const Address& from, bool newEntry)
{
    // Looked up, not indexed: a flood of hellos from forged sources must leave
    // no trace of the sources it never gave a channel.
    auto held = m_perAddress.find(from.ip);
    // The bounds concern new entries only: with the defaults, an address holding 100 channels gets
    // no 101st, yet may shake hands again for one it has.
    if (newEntry && (m_entries.size() >= m_limits.maxChannels ||
                     (held != m_perAddress.end() && held->second >= m_limits.maxPerAddress)))
        return false;
    const int64_t now = m_clock.monotonicMs();
    RateWindow& r = m_rates[from.ip];
    if (now - r.secondStartMs >= 1000) {
        r.secondStartMs = now;
        r.started = 0;
    }
    // Compared before it is counted up: with a limit of 20, counts 0 to 19 pass and the 21st hello
    // in the window is turned away.
    return r.started++ < m_limits.handshakesPerSecond;
}

std::optional<std::vector<uint8_t>> ChannelTable::seal(const Address& to,
                                                       std::span<const uint8_t> datagram)
{
    auto it = m_entries.find(to);
    // While only a handshake is pending there is nothing to seal with. Sending does not refresh
    // usedMs either, so a player that falls silent still goes idle.
    if (it == m_entries.end() || !it->second.current)
        return std::nullopt;
    return it->second.current->seal(datagram);
}

std::optional<std::vector<uint8_t>> ChannelTable::stored(const Address& of) const
{
    auto it = m_entries.find(of);
    if (it == m_entries.end() || !it->second.current)
        return std::nullopt;
    std::vector<uint8_t> plain = it->second.current->encode();
    std::vector<uint8_t> out(kStoredNonce + plain.size() + kStoredTag);
    // A fresh random nonce for each copy, since the storage key stays the same and a nonce must
    // not be used twice under one key.
    randombytes_buf(out.data(), kStoredNonce);
    const auto ad = addressBytes(of);
    unsigned long long length = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(out.data() + kStoredNonce, &length, plain.data(),
                                               plain.size(), ad.data(), ad.size(), nullptr,
                                               out.data(), m_storeKey.data());
    sodium_memzero(plain.data(), plain.size());
    return out;
}

bool ChannelTable::restore(const Address& of, std::span<const uint8_t> stored)
{
    // Must come before the subtraction below, whose unsigned result would wrap to a huge size.
    if (stored.size() < kStoredNonce + kStoredTag)
        return false;
    std::vector<uint8_t> plain(stored.size() - kStoredNonce - kStoredTag);
    const auto ad = addressBytes(of);
    unsigned long long length = 0;
    // The address is authenticated too, so a channel stored for one address does not decrypt for
    // another. Nothing in the table has changed when this fails.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            plain.data(), &length, nullptr, stored.data() + kStoredNonce,
            stored.size() - kStoredNonce, ad.data(), ad.size(), stored.data(),
            m_storeKey.data()) != 0)
        return false;
    std::optional<ChannelState> state = ChannelState::decode(plain);
    sodium_memzero(plain.data(), plain.size());
    if (!state)
        return false;
    auto it = m_entries.find(of);
    if (it == m_entries.end()) {
        if (m_entries.size() >= m_limits.maxChannels)
            return false;
        it = m_entries.emplace(of, Entry{}).first;
        ++m_perAddress[of.ip];
    }
    it->second.current = state->carriedOn();
    it->second.currentAnswer.clear();
    it->second.usedMs = m_clock.monotonicMs();
    return true;
}

bool ChannelTable::has(const Address& of) const
{
    auto it = m_entries.find(of);
    return it != m_entries.end() && it->second.current;
}

void ChannelTable::erase(std::unordered_map<Address, Entry, AddressHash>::iterator it)
{
    // Counted down before the entry goes, because the address is read from it. A count that
    // reaches zero is removed, so m_perAddress holds only addresses with entries.
    auto n = m_perAddress.find(it->first.ip);
    if (n != m_perAddress.end() && --n->second == 0)
        m_perAddress.erase(n);
    m_entries.erase(it);
}

void ChannelTable::tick(const std::function<bool(const Address&)>& holds)
{
    const int64_t now = m_clock.monotonicMs();
    const int64_t unusedMs = m_limits.unusedHandshakeSeconds * 1000LL;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        Entry& e = it->second;
        // Dropped first, so an entry with nothing else in it can go in the same pass.
        if (e.pending && now - e.pending->madeMs >= unusedMs)
            e.pending.reset();
        // With the defaults, idle means 100 seconds without use, or 20 when holds is given and
        // knows no session for the address. A handshake still pending keeps the entry even then.
        const bool idle = now - e.usedMs >= m_limits.idleSeconds * 1000LL ||
                          (holds && now - e.usedMs >= unusedMs && !holds(it->first));
        if (!e.pending && (!e.current || idle)) {
            // Stepped on before erasing, which invalidates only the iterator of the erased entry.
            auto gone = it++;
            erase(gone);
            continue;
        }
        ++it;
    }
    // A window over a second old would start afresh at the next hello anyway, so forgetting it at
    // two seconds loosens no limit.
    std::erase_if(m_rates, [now](const auto& r) { return now - r.second.secondStartMs >= 2000; });
}

void SealingTransport::sendTo(const Address& to, std::span<const uint8_t> datagram)
{
    if (std::optional<std::vector<uint8_t>> sealed = m_channels.seal(to, datagram))
        m_inner.sendTo(to, *sealed);
    else
        m_inner.sendTo(to, datagram);
}

} // namespace velkari::server
