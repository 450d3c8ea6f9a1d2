/*
 * Turns a module's file name into a path relative to the running program and resolves one symbol
 * from it, with a single warning for whichever step failed.
 */
#include "platform/modules.h"

#include <QtGlobal>
#include <dlfcn.h>
#include <filesystem>
#include <system_error>

namespace velkari {

std::string ModulePath(const char* fileName)
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    // Two parent_path calls drop the file name and then its folder: /opt/x/bin/player leads to
    // /opt/x/lib/velkari/modules.
    return (self.parent_path().parent_path() / "lib" / "velkari" / "modules" / fileName).string();
}

void* ModuleSymbol(const char* fileName, const char* symbol)
{
    const std::string path = ModulePath(fileName);
    // RTLD_NOW makes a module with unresolved functions fail here instead of at a later call into
    // it.
    void* module = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* found = module ? dlsym(module, symbol) : nullptr;
    if (!found) {
        const char* why = dlerror();
        qWarning("module %s: %s", fileName, why ? why : "the program's own path is unknown");
    }
    return found;
}

} // namespace velkari
