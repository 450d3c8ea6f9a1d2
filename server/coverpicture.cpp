/*
 * Turns the bytes of an embedded picture into a small square JPEG, entirely in memory. playerCover
 * drives the path: decodePicture picks a decoder by the leading bytes, middleSquare crops, scaled
 * resamples, and encodeJpeg runs at falling quality until the result is small enough. Failure
 * travels as an empty image or string, with the reason in a separate string. Fatal libjpeg errors
 * arrive by longjmp instead, so each function that calls setjmp has a wrapper that owns the
 * vectors and the error record. No state is kept between calls.
 */
#include "coverpicture.h"

#include "library.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <png.h>

namespace velkari::server {

namespace {

// A picture larger than this once decoded (a 4096 x 4096 PNG, a JPEG eight
// times that across) is refused rather than allocated: a tag can claim any
// size in a few bytes.
constexpr std::uint64_t kMaxDecodedBytes = 64u << 20;

bool startsWith(std::string_view bytes, std::string_view magic)
{
    // substr stops at the end of the data, so a picture shorter than the magic compares unequal
    // instead of being read past its end.
    return bytes.substr(0, magic.size()) == magic;
}

// The format a picture's first bytes name, for the reason it is not read.
std::string_view formatName(std::string_view p)
{
    if (startsWith(p, "GIF8"))
        return "GIF";
    if (startsWith(p, "BM"))
        return "BMP";
    // RIFF is a container that other formats share, so the tag at offset 8 decides. The size test
    // comes first because substr throws when its start lies beyond the end.
    if (startsWith(p, "RIFF") && p.size() >= 12 && p.substr(8, 4) == "WEBP")
        return "WebP";
    // The length is given because the literal starts with a zero byte; without it the view would
    // be empty and match every picture.
    if (startsWith(p, std::string_view("\0\0\1\0", 4)))
        return "ICO";
    if (startsWith(p, "II*") || startsWith(p, "MM"))
        return "TIFF";
    return {};
}

// libjpeg reports a fatal error by calling error_exit, which must not return:
// it jumps back to where decoding or encoding began. Nothing with a destructor
// lives between that point and the library's calls.
struct JpegError
{
    // Must stay the first member: jpegFailed gets only the manager's address and casts it back to
    // the whole JpegError.
    jpeg_error_mgr manager;
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX];
};

void jpegFailed(j_common_ptr info)
{
    auto* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->back, 1);
}

// Replaces libjpeg's default output, which prints to stderr. The fatal message is not lost, since
// jpegFailed formats it itself.
void jpegQuiet(j_common_ptr) {}

JpegError* jpegErrors(JpegError& error)
{
    jpeg_std_error(&error.manager);
    // The overrides follow jpeg_std_error because that call fills in every handler and would undo
    // them.
    error.manager.error_exit = jpegFailed;
    error.manager.output_message = jpegQuiet;
    error.message[0] = '\0';
    return &error;
}

// CMYK as Adobe's encoders write it (inverted) to RGB.
void cmykToRgb(const uint8_t* cmyk, uint8_t* rgb, int width)
{
    // Inverted means 255 is no ink, so each channel is simply scaled by k: a channel of 200 with k
    // at 128 gives 200 * 128 / 255 = 100.
    for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const unsigned k = cmyk[3];
        rgb[0] = static_cast<uint8_t>(cmyk[0] * k / 255);
        rgb[1] = static_cast<uint8_t>(cmyk[1] * k / 255);
        rgb[2] = static_cast<uint8_t>(cmyk[2] * k / 255);
    }
}

// Returns false with the reason in error.message, or in `why` for a refusal.
bool readJpeg(std::string_view picture, int minSide, RgbImage& out, std::vector<uint8_t>& row,
              JpegError& error, const char*& why)
{
    jpeg_decompress_struct info;
    info.err = &jpegErrors(error)->manager;
    jpeg_create_decompress(&info);
    // setjmp returns 0 on the way in and 1 when jpegFailed jumps back, so this branch serves the
    // fatal errors of the calls below. The text is already in error.message by then.
    if (setjmp(error.back)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // The source is read in place, not copied, so the picture's bytes must stay valid until
    // decoding ends.
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(picture.data()),
                 static_cast<unsigned long>(picture.size()));
    jpeg_read_header(&info, TRUE);
    // The decoder shrinks by 1/2, 1/4 or 1/8 as it reads, far cheaper than
    // decoding every pixel of a large scan.
    const unsigned side = std::min(info.image_width, info.image_height);
    unsigned denom = 1;
    // Halves only while the shorter side keeps at least minSide. With minSide 188 and a side of
    // 1500: 750 and 375 pass, 187 does not, so denom stays 4 and the side comes out at 375.
    while (denom < 8 && side / (denom * 2) >= static_cast<unsigned>(minSide))
        denom *= 2;
    info.scale_num = 1;
    info.scale_denom = denom;
    // libjpeg does not convert these two to RGB, but it does turn YCCK into CMYK, so both come out
    // as CMYK and cmykToRgb does the rest.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    // Gives the size after shrinking before anything is decoded, so the limit applies to what
    // would really be allocated. The 64-bit product cannot wrap as a 32-bit one could.
    jpeg_calc_output_dimensions(&info);
    if (std::uint64_t{info.output_width} * info.output_height * 4 > kMaxDecodedBytes) {
        why = "the picture is too large to decode";
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    out.width = static_cast<int>(info.output_width);
    out.height = static_cast<int>(info.output_height);
    out.pixels.resize(std::size_t{info.output_width} * info.output_height * 3);
    row.resize(std::size_t{info.output_width} * 4);
    while (info.output_scanline < info.output_height) {
        uint8_t* into = out.pixels.data() + std::size_t{info.output_scanline} * out.width * 3;
        // CMYK lines take four bytes a pixel and need the side buffer; RGB lines are decoded
        // straight into their place in the image.
        JSAMPROW line = cmyk ? row.data() : into;
        jpeg_read_scanlines(&info, &line, 1);
        if (cmyk)
            cmykToRgb(row.data(), into, out.width);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

RgbImage decodeJpeg(std::string_view picture, int minSide, std::string& why)
{
    RgbImage out;
    // Owned here rather than in readJpeg, because a longjmp would skip the destructor of a vector
    // living there.
    std::vector<uint8_t> row;
    JpegError error;
    const char* refused = nullptr;
    if (readJpeg(picture, minSide, out, row, error, refused))
        return out;
    why = refused ? std::string(refused)
                  : "the JPEG cannot be decoded: " + std::string(error.message);
    // A fresh empty image, since out may already have its size and some of its lines when decoding
    // fails midway.
    return {};
}

RgbImage decodePng(std::string_view picture, std::string& why)
{
    png_image image;
    // libpng's simplified interface requires a zeroed structure with the version set before
    // reading begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, picture.data(), picture.size())) {
        why = std::string("the PNG cannot be decoded: ") + image.message;
        return {};
    }
    if (std::uint64_t{image.width} * image.height * 4 > kMaxDecodedBytes) {
        png_image_free(&image);
        why = "the picture is too large to decode";
        return {};
    }
    // Read with its alpha and then dropped: the colours stay as they are where
    // a cover is transparent.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    // The null background fits a format that keeps its alpha, and a row stride of 0 means rows
    // without padding, which the copy below relies on.
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        why = std::string("the PNG cannot be decoded: ") + image.message;
        png_image_free(&image);
        return {};
    }
    RgbImage out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels.resize(std::size_t{image.width} * image.height * 3);
    for (std::size_t i = 0, n = std::size_t{image.width} * image.height; i < n; ++i)
        std::memcpy(&out.pixels[i * 3], &rgba[i * 4], 3);
    return out;
}

RgbImage middleSquare(const RgbImage& image)
{
    const int side = std::min(image.width, image.height);
    // An odd surplus leaves the extra column or row on the right or bottom: a width of 50 and a
    // side of 47 give left = 1.
    const int left = (image.width - side) / 2;
    const int top = (image.height - side) / 2;
    RgbImage out{side, side, std::vector<uint8_t>(std::size_t(side) * side * 3)};
    for (int y = 0; y < side; ++y)
        std::memcpy(&out.pixels[std::size_t(y) * side * 3],
                    &image.pixels[(std::size_t(top + y) * image.width + left) * 3],
                    std::size_t(side) * 3);
    return out;
}

// One axis of a resampling: for each output position, the source positions it
// reads and their weights (summing to one).
struct Tap
{
    int from;
    std::vector<float> weights;
};

// Needs a source and target of at least 1. From 5 to 2 the ratio is 2.5: the first position reads
// pixels 0 to 2 with weights 0.4, 0.4, 0.2, the second pixels 2 to 4 with 0.2, 0.4, 0.4.
std::vector<Tap> taps(int source, int target)
{
    std::vector<Tap> out(static_cast<std::size_t>(target));
    const double ratio = static_cast<double>(source) / target;
    for (int i = 0; i < target; ++i) {
        Tap& t = out[static_cast<std::size_t>(i)];
        if (ratio >= 1) {
            // Shrinking: the average of the source area the pixel covers.
            const double begin = i * ratio;
            const double end = begin + ratio;
            t.from = static_cast<int>(begin);
            // The test against source matters for the last position, where rounding can put end
            // slightly past the source.
            for (int s = t.from; s < source && s < end; ++s) {
                const double covered = std::min<double>(s + 1, end) - std::max<double>(s, begin);
                t.weights.push_back(static_cast<float>(covered / ratio));
            }
        } else {
            // Growing: between the two nearest source pixels.
            const double at = std::clamp((i + 0.5) * ratio - 0.5, 0.0, source - 1.0);
            t.from = std::min(static_cast<int>(at), source - 1);
            const double next = at - t.from;
            t.weights.push_back(static_cast<float>(1 - next));
            // On the last source pixel there is no neighbour; next is 0 there, so the single
            // weight is already one.
            if (t.from + 1 < source)
                t.weights.push_back(static_cast<float>(next));
        }
    }
    return out;
}

} // namespace

RgbImage decodePicture(std::string_view picture, int minSide, std::string& why)
{
    if (startsWith(picture, "\xFF\xD8\xFF"))
        return decodeJpeg(picture, minSide, why);
    // minSide is not passed on: a PNG comes back at its full size.
    if (startsWith(picture, "\x89PNG\r\n\x1A\n"))
        return decodePng(picture, why);
    const std::string_view format = formatName(picture);
    why = format.empty() ? std::string("the picture is neither JPEG nor PNG")
                         : "the picture is a " + std::string(format) +
                               ", which is not read (only JPEG and PNG are)";
    return {};
}

RgbImage scaled(const RgbImage& image, int width, int height)
{
    const std::vector<Tap> across = taps(image.width, width);
    const std::vector<Tap> down = taps(image.height, height);
    // Across first into floats, then down.
    std::vector<float> wide(std::size_t(width) * image.height * 3);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < width; ++x) {
            const Tap& t = across[std::size_t(x)];
            float sum[3] = {0, 0, 0};
            for (std::size_t k = 0; k < t.weights.size(); ++k) {
                const uint8_t* p = &image.pixels[(std::size_t(y) * image.width + t.from + k) * 3];
                for (int c = 0; c < 3; ++c)
                    sum[c] += p[c] * t.weights[k];
            }
            std::copy(sum, sum + 3, &wide[(std::size_t(y) * width + x) * 3]);
        }
    RgbImage out{width, height, std::vector<uint8_t>(std::size_t(width) * height * 3)};
    for (int y = 0; y < height; ++y) {
        const Tap& t = down[std::size_t(y)];
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                float sum = 0;
                for (std::size_t k = 0; k < t.weights.size(); ++k)
                    sum += wide[((t.from + k) * width + x) * 3 + c] * t.weights[k];
                // Rounding rather than truncating keeps flat colours: weights summing to slightly
                // under one may give 199.9999, which must become 200, not 199.
                out.pixels[(std::size_t(y) * width + x) * 3 + c] =
                    static_cast<uint8_t>(std::clamp(std::lround(sum), 0L, 255L));
            }
    }
    return out;
}

namespace {

bool writeJpeg(const RgbImage& image, int quality, unsigned char*& bytes, unsigned long& size,
               JpegError& error)
{
    jpeg_compress_struct info;
    info.err = &jpegErrors(error)->manager;
    jpeg_create_compress(&info);
    if (setjmp(error.back)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_mem_dest(&info, &bytes, &size);
    info.image_width = static_cast<JDIMENSION>(image.width);
    info.image_height = static_cast<JDIMENSION>(image.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set before, and quality after,
    // since the defaults would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // The library's row type is not const, though compression only reads the pixels.
        auto* line =
            const_cast<JSAMPROW>(&image.pixels[std::size_t{info.next_scanline} * image.width * 3]);
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

std::string encodeJpeg(const RgbImage& image, int quality)
{
    // Null makes jpeg_mem_dest allocate the buffer itself with malloc, which is why it is released
    // with free after the copy.
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    JpegError error;
    const bool written = writeJpeg(image, quality, bytes, size, error);
    std::string out;
    if (written)
        out.assign(reinterpret_cast<const char*>(bytes), size);
    std::free(bytes);
    return out;
}

std::string playerCover(std::string_view picture, std::string* why)
{
    std::string reason;
    // Asking for four times the cover's side, 188, leaves the averaging in scaled enough pixels to
    // work from after the decoder's coarse shrinking.
    const RgbImage decoded =
        picture.empty() ? RgbImage{} : decodePicture(picture, 4 * kCoverSide, reason);
    if (decoded.empty()) {
        if (why)
            *why = picture.empty() ? "there is no picture" : reason;
        return {};
    }
    const RgbImage cover = scaled(middleSquare(decoded), kCoverSide, kCoverSide);
    // Tries 90, 70, 50, 30 and 10, always from the same scaled pixels, so losses do not build up.
    // The size must be strictly below the limit.
    for (int quality = 90; quality >= 10; quality -= 20) {
        std::string jpeg = encodeJpeg(cover, quality);
        if (jpeg.empty())
            break;
        if (jpeg.size() < kMaxPictureBytes)
            return jpeg;
    }
    if (why)
        *why = "the cover cannot be encoded under the picture size limit";
    return {};
}

} // namespace velkari::server
