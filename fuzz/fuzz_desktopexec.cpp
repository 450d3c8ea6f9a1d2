// Any bytes as a desktop entry file: its Exec value found and split by the quoting
// rules with the address put in. The address must reach the command whole, as one
// argument, and never as the program.
#include "web/browser.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string url = "http://127.0.0.1:3168/start.html?a=1&b=%20 x";
    for (const std::string& exec : {velkari::desktopEntryExec(text).value_or(""), text}) {
        const std::vector<std::string> argv = velkari::browserCommand(exec, url);
        if (argv.empty())
            continue;
        if (argv.front() == url || std::count(argv.begin(), argv.end(), url) == 0)
            std::abort();
    }
    return 0;
}
