// Any bytes as MyStation.dat, then the list written back and read again.
#include "settings/mystationfile.h"
#include "state/settingsrecord.h"
#include "stations/mystation.h"
#include "stations/playhistory.h"
#include "stations/station.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velkari;
    SettingsRecord settings{};
    StationCatalogue catalogue;
    PlayHistory history;
    MyStationList list;
    bool whole = decodeMyStationFile({data, size}, catalogue, history, list, settings);
    std::vector<uint8_t> again = encodeMyStationFile(catalogue, history, list);
    StationCatalogue c2;
    PlayHistory h2;
    MyStationList l2;
    if (!decodeMyStationFile(again, c2, h2, l2, settings))
        std::abort(); // what we write must read back
    // The station named MyStation is never written: it is rebuilt from the list.
    int kept = 0;
    for (const auto& s : catalogue.stations())
        kept += s->name != kMyStationName;
    if (whole && (c2.size() != kept || l2.size() != list.size()))
        std::abort();
    return 0;
}
