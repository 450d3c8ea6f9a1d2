#include "playback/samplegain.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velkari {

namespace {

int16_t scaled(int16_t sample, float factor)
{
    const float v = float(sample) * factor;
    return int16_t(std::lrint(std::clamp(v, -32768.0f, 32767.0f)));
}

} // namespace

void ScaleSamples(int16_t* samples, size_t count, float factor)
{
    size_t i = 0;
#if defined(__SSE2__)
    // cvtps2dq rounds as lrint does (the current mode, to nearest by default); the
    // clamp keeps the product inside int32 before the saturating pack.
    const __m128 f = _mm_set1_ps(factor);
    const __m128 low = _mm_set1_ps(-32768.0f);
    const __m128 high = _mm_set1_ps(32767.0f);
    const auto convert = [&](__m128i wide) {
        const __m128 v = _mm_mul_ps(_mm_cvtepi32_ps(wide), f);
        return _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(v, low), high));
    };
    for (; i + 8 <= count; i += 8) {
        auto* at = reinterpret_cast<__m128i*>(samples + i);
        const __m128i x = _mm_loadu_si128(at);
        // Sign-extended halves: each 16-bit value into the top of a 32-bit lane, shifted down.
        const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16);
        const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16);
        _mm_storeu_si128(at, _mm_packs_epi32(convert(lo), convert(hi)));
    }
#endif
    for (; i < count; ++i)
        samples[i] = scaled(samples[i], factor);
}

} // namespace velkari
