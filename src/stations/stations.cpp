/*
 * Applies server messages and the user's choices to the catalogue, the presets and the current
 * station. While connected, choosing another station only sends a tune request, and the settings
 * change once ApplyStationInfo runs; while offline, SetCurrentStation records the choice before
 * Connect is called. Settings, catalogue and connection state are shared by reference with the
 * rest of the program. Changes reach the screen through the ports: a refill for the stations
 * window, a refresh for the preset names and a sync for the latched button.
 */
#include "stations/stations.h"
#include "platform/translation.h"

#include "platform/clock.h"
#include "platform/prompts.h"
#include "state/playerstate.h"
#include "state/settingsrecord.h"
#include "stations/playhistory.h"

#include <QCollator>
#include <QString>
#include <algorithm>
#include <array>
#include <utility>

namespace velkari {

namespace {

struct CodeDescription
{
    std::string_view code;
    std::string_view description;
};

constexpr std::array<CodeDescription, 14> kDescriptions{{
    {"axis", "Jazz in its many forms"},
    {"ampp", "New Rock Alternatives"},
    {"alph", "Downtempo / Trip-Hop"},
    {"nova", "New Age / Ambient"},
    {"tcut", "Hip Hop"},
    {"popo", "Songwriters and Storytellers"},
    {"frng", "Experimental"},
    {"oscl", "Electronic / Trance / House"},
    {"reds", "Mellow Drum n Bass and Jungle riddims"},
    {"core", "Punk / Hardcore / Garage"},
    {"unds", "Independent Artist Station"},
    {"help", "Velkari Help"},
    {"mysn", "Your personal station"},
    {"plik", "User station"},
}};

// A code as the catalogue keeps it: up to its first zero byte, at most four letters.
std::string codeText(std::string_view code)
{
    // Without a zero byte, find gives npos and the minimum is 4; substr then stops at the end of a
    // shorter code. So "abc" stays three letters, "ab" followed by a zero gives "ab", and a
    // leading zero gives an empty code, which callers must expect.
    code = code.substr(0, std::min(code.find('\0'), std::size_t{4}));
    return std::string(code);
}

void clearPreset(StationRef& ref)
{
    setField(ref.code, "");
    setField(ref.name, "");
    ref.userStationId = 0;
}

void setStationRef(StationRef& ref, std::string_view code, std::string_view name, int userStationId)
{
    setField(ref.code, code);
    setField(ref.name, name);
    ref.userStationId = userStationId;
}

} // namespace

std::string StationDescription(std::string_view code)
{
    for (const auto& d : kDescriptions)
        if (d.code == code)
            return std::string(d.description);
    return {};
}

std::vector<StationUsage> StationUsageReport(const StationCatalogue& catalogue)
{
    // Sorts a separate list of pointers, because the catalogue's own order is the window's row
    // order and must not change here. An empty catalogue gives an empty report.
    std::vector<const CStation*> order;
    for (const auto& s : catalogue.stations())
        order.push_back(s.get());
    std::stable_sort(order.begin(), order.end(), [](const CStation* a, const CStation* b) {
        return a->listeningMinutes > b->listeningMinutes;
    });
    std::vector<StationUsage> report;
    for (const CStation* s : order) {
        if (report.size() == 5)
            break;
        report.push_back({s->code, s->listeningMinutes});
    }
    return report;
}

void SortCatalogue(StationCatalogue& catalogue)
{
    // Names are the system code page's bytes; on this platform that is UTF-8.
    QCollator collator; // the user's locale (LC_COLLATE / LANG)
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    auto& stations = catalogue.stations();
    // Each name is converted once and kept beside its entry, so comparisons need no further
    // conversion. Moving the entries out leaves null pointers in the catalogue until the last loop
    // puts them back, so nothing may look up a station in between. The CStation objects stay at
    // their addresses, and pointers to them remain valid.
    std::vector<std::pair<QString, std::unique_ptr<CStation>>> keyed;
    keyed.reserve(stations.size());
    for (auto& s : stations) {
        QString key =
            QString::fromLocal8Bit(s->name.data(), static_cast<qsizetype>(s->name.size()));
        keyed.emplace_back(std::move(key), std::move(s));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [&collator](const auto& a, const auto& b) {
        return collator.compare(a.first, b.first) < 0;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        stations[i] = std::move(keyed[i].second);
}

Stations::Stations(SettingsRecord& settings, StationCatalogue& catalogue,
                   ConnectionState& connection, PlayHistory& history, const Clock& clock,
                   Prompts& prompts, StationPorts ports)
    : m_settings(settings), m_catalogue(catalogue), m_connection(connection), m_history(history),
      m_clock(clock), m_prompts(prompts), m_ports(ports)
{
    // Mixing three clock readings lets runs that begin within the same second still draw different
    // tracks.
    std::seed_seq seed{static_cast<uint32_t>(clock.seconds()),
                       static_cast<uint32_t>(clock.millisecondPart()), clock.tickCount()};
    m_random.seed(seed);
}

bool Stations::connected() const
{
    return m_connection.connected();
}

CStation* Stations::CurrentStationRecord() const
{
    return m_catalogue.CurrentStationRecord(fieldText(m_settings.currentStation.code));
}

void Stations::refillStationsWindow()
{
    if (m_ports.stationsWindow.IsStationsWindowOpen())
        m_ports.stationsWindow.RefillStationList();
}

void Stations::ApplyStationList(const std::vector<StationListEntry>& entries)
{
    bool presetFilled = false;
    // An entry can fill only the preset at its own position. If just the third preset is empty, it
    // takes the third entry of the message, even when the first two entries are new to the
    // catalogue. Filled presets are never overwritten here.
    for (std::size_t i = 0; i < entries.size() && i < kPresetCount; ++i) {
        StationRef& preset = m_settings.presets[i];
        std::string code = codeText(entries[i].code);
        if (preset.isEmpty() && !code.empty()) {
            setStationRef(preset, code, entries[i].name, 0);
            presetFilled = true;
        }
    }
    if (presetFilled) {
        RefreshPresetButtons();
        SyncPresetButtons();
    }

    bool added = false;
    for (const auto& entry : entries) {
        std::string code = codeText(entry.code);
        // A record without a code names no station the client could tune to.
        if (code.empty() || m_catalogue.FindStationByCode(code))
            continue;
        // The entry is appended at once, so a second record with the same code in this message is
        // found by the look-up above and skipped. A listed station that is already known keeps its
        // name and id.
        m_catalogue.append(std::make_unique<CStation>(code, entry.name, 0, &m_settings));
        added = true;
    }
    if (m_catalogue.size() > 1)
        SortCatalogue(m_catalogue);
    if (added)
        refillStationsWindow();
}

void Stations::ApplyStationInfo(std::string_view rawCode, std::string_view name, int userStationId,
                                int noRepeatWindow, int trackCount,
                                std::span<const uint8_t> trackTable)
{
    std::string code = codeText(rawCode);
    // Runs before the look-up below so that events still queued for a known station are dropped;
    // an entry created further down begins with an empty queue.
    SetCurrentStation(code, name, userStationId);

    CStation* station = m_catalogue.FindStationByCode(code);
    if (station) {
        station->userStationId = userStationId;
        if (station->name != name) {
            station->name = std::string(name);
            refillStationsWindow();
        }
    } else {
        auto created = std::make_unique<CStation>(code, name, userStationId, &m_settings);
        // The raw pointer is taken before the move, since the unique_ptr is null afterwards while
        // the entry itself stays where it is.
        station = created.get();
        m_catalogue.insertFront(std::move(created));
        refillStationsWindow();
    }

    // The first station information only clears the flag; later ones end the banner that is
    // showing.
    if (m_connection.firstStationInfo)
        m_connection.firstStationInfo = false;
    else
        m_ports.banner.FinishBanner();

    // A refill of the stations window only reorders the catalogue: the entry lives on.
    if (!station->isMyStation()) {
        // The mysn station skips this step, so its existing tracks stay and the received table is
        // ignored. For the others the history must come second, because it fills in the tracks
        // that the table has just set up.
        LoadTrackTable(*station, trackCount, trackTable);
        m_history.ApplyHistory(*station);
    }
    station->noRepeatWindow = noRepeatWindow;

    // Ready is sent once the table and the no-repeat window are in place, because track selection
    // depends on both.
    m_ports.requests.SendReady();
    m_ports.display.DrawStationName();
    SyncPresetButtons();
}

void Stations::RemoveStation(std::string_view rawCode, int userStationId)
{
    std::string code = codeText(rawCode);
    CStation* station = m_catalogue.FindStationByCode(code);
    // Code and id must both agree. A report for id 7 leaves an entry with the same code and id 0
    // in the catalogue.
    if (station && station->userStationId == userStationId) {
        if (userStationId == 0)
            m_ports.display.AddPanelMessage(station->name + " is not a station.", 1, 0);
        // Destroys the entry, so the message above has to read its name first.
        m_catalogue.remove(station);
        refillStationsWindow();
    }

    // Presets hold their own copies of code and id, so they are checked even when the catalogue
    // had no matching entry. More than one preset may be cleared.
    for (StationRef& preset : m_settings.presets)
        if (!preset.isEmpty() && fieldText(preset.code) == code &&
            preset.userStationId == userStationId)
            clearPreset(preset);
    RefreshPresetButtons();
    SyncPresetButtons();
}

void Stations::SetCurrentStation(std::string_view code, std::string_view name, int userStationId)
{
    setStationRef(m_settings.currentStation, code, name, userStationId);
    // Looks up the code as the settings record now holds it. A station missing from the catalogue
    // is still made current; there is just no queue to empty.
    if (CStation* station =
            m_catalogue.FindStationByCode(fieldText(m_settings.currentStation.code)))
        station->schedule.clear();
    // Lowers the flag only; the event held in runningEvent is not destroyed here.
    m_connection.eventRunning = false;
}

void Stations::SelectStationByName(std::string_view name)
{
    CStation* station = m_catalogue.FindStationByName(name);
    // The current station is left alone while connected, so it keeps describing what is playing
    // until the server answers the request.
    if (station && connected()) {
        if (station->code != fieldText(m_settings.currentStation.code))
            m_ports.requests.SendTuneStation(station->code, station->userStationId);
        else
            SyncPresetButtons(); // nothing changes: the buttons show the station again
        return;
    }
    if (station) {
        // The choice must be in the settings before Connect is called.
        SetCurrentStation(station->code, station->name, station->userStationId);
        m_ports.connection.Connect();
        return;
    }
    if (name == kMyStationName)
        m_prompts.messageBox(Message(QT_TRANSLATE_NOOP(
            "Messages", "You need more songs in MyStation before you can select it.")));
    else
        m_prompts.messageBox(Message(QT_TRANSLATE_NOOP("Messages", "Not a valid station")));
    // A pressed preset button has already latched itself, so after a failed choice the buttons are
    // set back to the current station.
    SyncPresetButtons();
}

void Stations::OnPresetClicked(int preset)
{
    if (preset < 1 || preset > kPresetCount)
        return;
    for (int other = 1; other <= kPresetCount; ++other)
        if (other != preset && m_ports.presets.IsPresetLatched(other))
            m_ports.presets.SetPresetLatched(other, false);

    // Copied: the selection below may rewrite the settings record's presets.
    const StationRef ref = m_settings.presets[preset - 1];
    const std::string code = fieldText(ref.code);
    const std::string name = fieldText(ref.name);
    // Ids of 0 or less are resolved by name through the catalogue. A user station has a positive
    // id and goes by code and id, so it needs no catalogue entry of that name.
    if (ref.userStationId <= 0) {
        SelectStationByName(name);
        return;
    }
    if (connected()) {
        m_ports.requests.SendTuneStation(code, ref.userStationId);
        return;
    }
    // The placeholder entry takes over the chosen station's identity before SetCurrentStation,
    // whose look-up by code can then find it.
    if (CStation* plik = m_catalogue.FindStationByCode("plik")) {
        plik->code = code;
        plik->userStationId = ref.userStationId;
        plik->name = name;
    }
    SetCurrentStation(code, name, ref.userStationId);
    m_ports.connection.Connect();
}

void Stations::RefreshPresetButtons()
{
    std::array<std::string, kPresetCount> names;
    for (int i = 0; i < kPresetCount; ++i)
        names[i] = fieldText(m_settings.presets[i].name);
    m_ports.presets.RefreshPresetButtons(names);
}

// Leaves at most one button latched: the first preset whose name equals the current station's, and
// none while offline. If presets 1 and 3 both hold the current name and the user pressed 3, the
// loop latches 1 and then releases 3. Buttons already in the right state are not touched.
void Stations::SyncPresetButtons()
{
    const std::string current = fieldText(m_settings.currentStation.name);
    const bool online = connected();
    bool latchedOne = false;
    for (int i = 0; i < kPresetCount; ++i) {
        const StationRef& preset = m_settings.presets[i];
        const int number = i + 1;
        // An empty preset names no station, even while the current name is empty.
        const bool matches = !preset.isEmpty() && fieldText(preset.name) == current;
        const bool latched = m_ports.presets.IsPresetLatched(number);
        // A later preset of the same name (the one the user pressed) gives way too.
        if (latched && (!matches || !online || latchedOne)) {
            m_ports.presets.SetPresetLatched(number, false);
        } else if (matches && online && !latchedOne) {
            if (!latched)
                m_ports.presets.SetPresetLatched(number, true);
        }
        if (matches && online)
            latchedOne = true;
    }
}

void Stations::TickListeningMinute()
{
    // No match means no minute is counted. CurrentStationRecord would not do here, because its
    // fallback would credit the first entry instead.
    if (CStation* station =
            m_catalogue.FindStationByName(fieldText(m_settings.currentStation.name)))
        ++station->listeningMinutes;
}

void Stations::sendStationUsage()
{
    m_ports.requests.SendStationUsage(StationUsageReport(m_catalogue));
}

} // namespace velkari
