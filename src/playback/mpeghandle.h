#pragma once
// libmpg123 handles as the engine uses them, for files and network streams alike.

#include "playback/decoder.h"

struct mpg123_handle_struct;

namespace velkari {

// A decoder handle that gives signed 16-bit samples at the stream's own rate, in
// gapless mode (the encoder's delay and padding left out); null when libmpg123
// cannot make one.
mpg123_handle_struct* NewMpegHandle();

// Sets the handle's 32 bands from the table (±100 is ±12 dB), or flat for null.
void ApplyMpegEqualizer(mpg123_handle_struct* handle, const EqualizerTable* table);

} // namespace velkari
