/*
 * Reads and writes the MyStation data file, with the byte layout kept apart from the disk work.
 * The read fills the catalogue, history and list and notes in m_open whether the file could be
 * read; the write leaves the file alone when it could not. The MyStation station itself is not
 * stored: the read builds it from the list and the encoder skips it. Decoder and encoder must keep
 * the same field order and widths.
 */
#include "settings/mystationfile.h"

#include "platform/keystore.h"
#include "platform/prompts.h"
#include "stations/mystation.h"
#include "stations/playhistory.h"
#include "stations/station.h"
#include "wire/bytes.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace velkari {

namespace {

// 32 characters and a terminator; with the 4-byte code and two 4-byte integers this makes the
// 45-byte station record.
constexpr std::size_t kStationNameField = 33;
constexpr std::size_t kStationNameMax = 32;
constexpr std::size_t kMyStationTextMax = 255;

// Reads the whole file; false when it can neither be opened nor created.
bool openAndRead(const std::string& path, std::vector<uint8_t>& bytes)
{
    // Opened for writing too, although it is only read here, so a write-protected file already
    // fails at this point.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    uint8_t buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false; // unreadable is not empty: such a file must not be rewritten
        if (n <= 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return ok;
}

} // namespace

bool decodeMyStationFile(std::span<const uint8_t> bytes, StationCatalogue& catalogue,
                         PlayHistory& history, MyStationList& myStation, SettingsRecord& settings)
{
    ByteReader in(bytes);
    int32_t stationCount = in.i32();
    // A negative count skips the loop, and one that is too large ends at the first record the
    // bytes cannot fill.
    for (int32_t i = 0; i < stationCount; ++i) {
        std::string code = in.fixedText(4);
        int32_t minutes = in.i32();
        int32_t userStationId = in.i32();
        std::string name = in.fixedText(kStationNameField);
        // Checked before the station is made, so a record cut short is dropped whole.
        if (in.failed())
            break;
        if (name.size() > kStationNameMax)
            name.resize(kStationNameMax);
        auto station = std::make_unique<CStation>(code, name, userStationId, &settings);
        station->listeningMinutes = minutes;
        catalogue.append(std::move(station));
    }

    // After a failure the later sections count as empty, because the reader no longer stands at
    // their start.
    int32_t historyCount = in.failed() ? 0 : in.i32();
    for (int32_t i = 0; i < historyCount && !in.failed(); ++i) {
        PlayHistoryEntry e;
        e.lastPlayed = in.i32();
        e.trackId = in.i16();
        e.userRating = in.i16();
        if (!in.failed())
            history.entries().push_back(e);
    }

    int32_t listCount = in.failed() ? 0 : in.i32();
    for (int32_t i = 0; i < listCount && !in.failed(); ++i) {
        MyStationEntry e;
        e.trackId = in.i16();
        e.title = in.text(kMyStationTextMax);
        e.artist = in.text(kMyStationTextMax);
        if (!in.failed())
            myStation.push_back(std::move(e));
    }

    return !in.failed();
}

MyStationFile::MyStationFile(std::string path, Prompts& prompts)
    : m_path(std::move(path)), m_prompts(prompts)
{
}

void MyStationFile::ReadMyStationFile(StationCatalogue& catalogue, PlayHistory& history,
                                      MyStationList& myStation, SettingsRecord& settings)
{
    const std::filesystem::path path(m_path);
    // The data folder may hold other files: only this file's own litter goes.
    removeInterruptedSaves(path.parent_path().empty() ? "." : path.parent_path().string(),
                           path.filename().string());
    std::vector<uint8_t> bytes;
    m_open = openAndRead(m_path, bytes);
    if (!m_open) {
        m_prompts.messageBox(kTStatOpenError);
        return;
    }
    // Fewer than 4 bytes cannot hold even the first count. A file just created is empty and ends
    // here with m_open true, so the exit can still write it.
    if (bytes.size() < 4)
        return;

    if (!decodeMyStationFile(bytes, catalogue, history, myStation, settings)) {
        // The rewrite at exit keeps only what could be read; the file as it was
        // stays beside it for whoever wants to look at it.
        writeFileAtomically(m_path + ".bad", bytes.data(), bytes.size());
        m_prompts.messageBox(kTStatReadError);
        return;
    }

    // With fewer tracks no station is made, but the list stays in memory and is written back at
    // exit.
    if (static_cast<int>(myStation.size()) >= kMyStationMinimumTracks) {
        auto station = std::make_unique<CStation>(kMyStationCode, kMyStationName, 0, &settings);
        RebuildMyStationTracks(*station, myStation, history);
        catalogue.insertFront(std::move(station));
    }
}

std::vector<uint8_t> encodeMyStationFile(const StationCatalogue& catalogue,
                                         const PlayHistory& history, const MyStationList& myStation)
{
    ByteWriter out;
    // Counted first because the number precedes the records. This test and the one in the next
    // loop must agree, or a reader would take station bytes for the history count.
    int32_t count = 0;
    for (const auto& s : catalogue.stations())
        if (s->name != kMyStationName)
            ++count;
    out.i32(count);
    for (const auto& s : catalogue.stations()) {
        if (s->name == kMyStationName)
            continue;
        std::string code = s->code.substr(0, 4);
        // The code field has 4 bytes and no terminator: "AB" is written as two letters and two
        // zeros.
        out.bytes(code);
        out.zeros(4 - code.size());
        out.i32(s->listeningMinutes);
        out.i32(s->userStationId);
        out.fixedText(s->name, kStationNameField);
    }
    out.i32(static_cast<int32_t>(history.entries().size()));
    for (const auto& e : history.entries()) {
        out.i32(e.lastPlayed);
        out.i16(e.trackId);
        out.i16(e.userRating);
    }
    out.i32(static_cast<int32_t>(myStation.size()));
    for (const auto& e : myStation) {
        out.i16(e.trackId);
        out.text(e.title.substr(0, kMyStationTextMax));
        out.text(e.artist.substr(0, kMyStationTextMax));
    }
    return out.take();
}

void MyStationFile::WriteMyStationFile(const StationCatalogue& catalogue, PlayHistory& history,
                                       const MyStationList& myStation, int32_t playCounter)
{
    // Runs before the open check, so the caller's history is pruned even when nothing is written.
    history.PruneHistory(playCounter);
    // Also false until ReadMyStationFile has run, so a write needs a successful open and read
    // first; otherwise the lists in memory would replace contents that were never loaded.
    if (!m_open) {
        m_prompts.messageBox(kTStatOpenError);
        return;
    }
    std::vector<uint8_t> bytes = encodeMyStationFile(catalogue, history, myStation);
    if (!writeFileAtomically(m_path, bytes.data(), bytes.size()))
        m_prompts.messageBox(kTStatOpenError);
}

} // namespace velkari
