/*
 * Turns a JPEG stream into packed RGB rows, or into an empty result plus one alert. JpegFile opens
 * and closes the file around JpegStream, which runs decode and translates its Outcome. decode
 * works on a plain C state block: a fatal library error writes its message there and jumps back
 * into decode, which releases what it holds. On success the C pixel buffer passes to JpegStream,
 * which copies it into a vector.
 */
#include "display/jpegfile.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" {
#include <jpeglib.h>
}

namespace velkari {

namespace {

// libjpeg reports fatal errors through error_exit, which must not return: we jump
// back into JpegStream. Only plain C data lives between setjmp and longjmp.
struct ErrorManager
{
    // Must stay the first member: libjpeg knows only cinfo->err, and errorExit casts that pointer
    // back to the whole ErrorManager.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void errorExit(j_common_ptr cinfo)
{
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, manager->message);
    std::longjmp(manager->jump, 1);
}

// Warnings (a truncated picture, for one) are expected with downloads; the data we
// have is still drawn.
void silentOutput(j_common_ptr) {}

// The library's own working memory (progressive pictures keep every coefficient).
constexpr long kMaxLibraryMemory = 96L * 1024 * 1024;

struct DecodeState
{
    // cinfo.err points at error.pub in the same object, so a DecodeState must not be copied or
    // moved while the decoder is alive.
    jpeg_decompress_struct cinfo;
    ErrorManager error;
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

enum class Outcome
{
    Ok,
    LibraryError,
    OutOfMemory
};

// Kept free of C++ objects with destructors: longjmp would skip them.
Outcome decode(DecodeState& s, std::FILE* file)
{
    s.cinfo.err = jpeg_std_error(&s.error.pub);
    s.error.pub.error_exit = errorExit;
    s.error.pub.output_message = silentOutput;
    s.error.message[0] = '\0';
    // Armed before jpeg_create_decompress because that call can already fail. The pixel pointer is
    // kept in s, owned by the caller, since a local changed after setjmp would be indeterminate
    // here.
    if (setjmp(s.error.jump)) {
        jpeg_destroy_decompress(&s.cinfo);
        std::free(s.pixels);
        s.pixels = nullptr;
        return Outcome::LibraryError;
    }
    jpeg_create_decompress(&s.cinfo);
    s.cinfo.mem->max_memory_to_use = kMaxLibraryMemory;
    jpeg_stdio_src(&s.cinfo, file);
    jpeg_read_header(&s.cinfo, TRUE);

    // Checked on the header alone, before jpeg_start_decompress sets up its buffers: 2048 x 2048
    // is exactly 4194304 pixels and passes, 2049 x 2048 is refused.
    const uint64_t declared = uint64_t(s.cinfo.image_width) * s.cinfo.image_height;
    if (declared > kMaxPicturePixels) {
        jpeg_destroy_decompress(&s.cinfo);
        return Outcome::OutOfMemory;
    }
    jpeg_start_decompress(&s.cinfo);

    const JDIMENSION width = s.cinfo.output_width;
    const JDIMENSION height = s.cinfo.output_height;
    const size_t bytes = size_t(width) * height * 3;
    if (uint64_t(width) * height > kMaxPicturePixels ||
        (s.pixels = static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1))) == nullptr) {
        jpeg_destroy_decompress(&s.cinfo);
        return Outcome::OutOfMemory;
    }
    s.width = int(width);
    s.height = int(height);

    const int components = s.cinfo.output_components;
    // The row comes from the library's image pool, so destroying the decoder frees it on the error
    // path too.
    JSAMPARRAY row = (*s.cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&s.cinfo),
                                                  JPOOL_IMAGE, width * components, 1);
    while (s.cinfo.output_scanline < height) {
        jpeg_read_scanlines(&s.cinfo, row, 1);
        // jpeg_read_scanlines has already advanced output_scanline: after the first row it is 1,
        // and that row belongs at offset 0.
        uint8_t* out = s.pixels + size_t(s.cinfo.output_scanline - 1) * width * 3;
        if (components == 3) {
            std::memcpy(out, row[0], size_t(width) * 3);
        } else if (components == 1) {
            for (JDIMENSION x = 0; x < width; ++x)
                out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = row[0][x];
        }
    }
    jpeg_finish_decompress(&s.cinfo);
    jpeg_destroy_decompress(&s.cinfo);
    return Outcome::Ok;
}

} // namespace

std::optional<DecodedPicture> JpegStream(std::FILE* file, std::vector<PictureAlert>& alerts)
{
    auto state = std::make_unique<DecodeState>();
    switch (decode(*state, file)) {
    case Outcome::LibraryError:
        alerts.push_back({"JPEG Fatal Error", state->error.message});
        return std::nullopt;
    case Outcome::OutOfMemory:
        alerts.push_back({"", "JpegFile :\nOut of memory"});
        return std::nullopt;
    case Outcome::Ok:
        break;
    }
    DecodedPicture picture;
    picture.width = state->width;
    picture.height = state->height;
    const size_t bytes = size_t(state->width) * state->height * 3;
    picture.rgb.assign(state->pixels, state->pixels + bytes);
    // Ownership passes here on Ok alone; after the other outcomes the pointer is null.
    std::free(state->pixels);
    return picture;
}

std::optional<DecodedPicture> JpegFile(const std::string& path, std::vector<PictureAlert>& alerts)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        alerts.push_back({"", "JPEG :\nCan't open " + path + "\n"});
        return std::nullopt;
    }
    auto picture = JpegStream(file, alerts);
    std::fclose(file);
    return picture;
}

} // namespace velkari
