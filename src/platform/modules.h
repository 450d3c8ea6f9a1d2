#pragma once
// Modules of our own that the program opens when it first needs them: they live in
// lib/velkari/modules beside the folder of the running program (/usr/bin ->
// /usr/lib/velkari/modules; in the build tree every program's folder is one below
// the top).

#include <string>

namespace velkari {

// The full path of the module of this file name; empty when the program's own
// path cannot be read.
std::string ModulePath(const char* fileName);

// Opens the module (it stays open) and finds one symbol in it; null when either is
// missing, which is said on the diagnostic output. Callers keep what they found.
void* ModuleSymbol(const char* fileName, const char* symbol);

} // namespace velkari
