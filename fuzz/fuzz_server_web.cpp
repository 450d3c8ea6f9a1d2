// The service's web side without a socket: a request line's target and a Range
// header from the input, parsed and answered by the routes over a small real
// library (a stream, a cover, a banner and a spot on disk) and an empty store.
// Input: [method byte][target]\n[range header]. A reply must be whole: a part of a
// file that exists, a type for every file, and a status the web side can send.
#include "library.h"
#include "store.h"
#include "webroutes.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace velkari::server;

struct Site
{
    std::unique_ptr<Store> store;
    SharedLibrary library;
    std::unique_ptr<WebRoutes> routes;

    Site()
    {
        std::string pattern = (fs::temp_directory_path() / "velkari-fuzz-web-XXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        if (!made)
            std::abort();
        const fs::path root = fs::path(made) / "lib";
        fs::create_directories(root / "Jazz");
        fs::create_directories(root / "_banners");
        fs::create_directories(root / "_spots");
        std::ofstream(root / "Jazz" / "01 a.mp3", std::ios::binary) << std::string(5000, '\xAB');
        std::ofstream(root / "Jazz" / "cover.jpg", std::ios::binary) << "cover";
        std::ofstream(root / "_banners" / "b.jpg", std::ios::binary) << "banner";
        std::ofstream(root / "_spots" / "s.mp3", std::ios::binary) << "spot";
        std::ofstream(root / "_spots" / "s.jpg", std::ios::binary) << "liner";
        std::string error;
        store = Store::open(":memory:", error);
        if (!store)
            std::abort();
        LibraryScanner scanner(root, *store);
        std::vector<std::string> warnings;
        library.set(scanner.scan(warnings));
        routes = std::make_unique<WebRoutes>(*store, library, WebConfig{});
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Site site;
    if (size < 1)
        return 0;
    static const char* const methods[] = {"GET", "HEAD", "POST"};
    const char* method = methods[data[0] % 3];
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t nl = rest.find('\n');
    const std::string target = rest.substr(0, nl);
    const std::string range = nl == std::string::npos ? "" : rest.substr(nl + 1);

    // A Range header against files of a few sizes.
    for (uint64_t fileSize : {uint64_t(0), uint64_t(1), uint64_t(5000), uint64_t(1) << 40}) {
        if (auto span = parseRange(range, fileSize)) {
            if (span->first > fileSize || span->length > fileSize - span->first ||
                (span->partial && span->length == 0 && fileSize > 0))
                std::abort();
        }
    }
    const std::optional<WebTarget> parsed = parseTarget(target);
    if (!parsed)
        return 0;
    const WebReply reply = site.routes->answer(method, *parsed, range);
    if (reply.status < 200 || reply.status > 599 || reply.type.empty())
        std::abort();
    if (reply.file.get() >= 0 &&
        (reply.span.first > reply.size || reply.span.length > reply.size - reply.span.first ||
         (reply.status != 200 && reply.status != 206)))
        std::abort();
    return 0;
}
