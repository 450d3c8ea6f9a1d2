/*
 * Builds decoder handles restricted to 16-bit output at the library's native rates, and turns a
 * 64-entry equalizer table into the linear factors mpg123_eq expects.
 */
#include "playback/mpeghandle.h"

#include <cmath>
#include <mpg123.h>

namespace velkari {

namespace {

double bandFactor(int8_t value)
{
    // Percent to decibels to amplitude ratio: 100 is 12 dB, so 10^0.6 or about 3.98; -100 gives
    // about 0.25, and 0 leaves the band at 1.
    return std::pow(10.0, (double(value) * 12.0 / 100.0) / 20.0);
}

} // namespace

mpg123_handle* NewMpegHandle()
{
    // Only needed by libmpg123 before 1.27, harmless after; not thread-safe itself.
    static const int initialised = mpg123_init();
    (void)initialised;
    int err = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh)
        return nullptr;
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    return mh;
}

void ApplyMpegEqualizer(mpg123_handle* mh, const EqualizerTable* table)
{
    mpg123_reset_eq(mh);
    if (!table)
        return;
    for (int band = 0; band < 32; ++band) {
        mpg123_eq(mh, MPG123_LEFT, band, bandFactor((*table)[size_t(band)]));
        // Entries 32 to 63 belong to the right channel.
        mpg123_eq(mh, MPG123_RIGHT, band, bandFactor((*table)[size_t(band) + 32]));
    }
}

} // namespace velkari
