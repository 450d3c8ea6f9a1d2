#pragma once
// Scaling 16-bit samples by a gain, the way the engine applies an input's gain.

#include <cstddef>
#include <cstdint>

namespace velkari {

// Each sample becomes float(sample) * factor rounded to nearest (ties to even) and
// held to the 16-bit range: the same as lrint of the clamped product, sample for
// sample, but eight samples at a time where the processor has vector registers.
void ScaleSamples(int16_t* samples, size_t count, float factor);

} // namespace velkari
