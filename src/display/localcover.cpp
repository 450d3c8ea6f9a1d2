/*
 * Looks for a cover in two stages: the embedded bytes first, then one scan of the audio file's
 * folder that sorts matches into ranked slots, which are read and tried in order.
 * DecodeCoverBytes() serves both stages and goes by the leading bytes, so a PNG named cover.jpg
 * still decodes. A picture that fails to decode comes back null and the search goes on.
 */
#include "display/localcover.h"

#include "display/jpegfile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace velkari {

namespace {

// Larger files beside the music are not covers a face shows.
constexpr std::uintmax_t kLargestCoverFile = 16u * 1024 * 1024;

QImage fromJpeg(const std::string& bytes)
{
    std::FILE* stream = ::fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    if (!stream)
        return {};
    std::vector<PictureAlert> alerts;
    const std::optional<DecodedPicture> picture = JpegStream(stream, alerts);
    std::fclose(stream);
    if (!picture || picture->width <= 0 || picture->height <= 0)
        return {};
    // The image only wraps the decoder's vector, which dies on return, so copy() has to give it
    // pixels of its own. The row length is passed because the rows are packed: 5 pixels take 15
    // bytes, not the 16 of QImage's default alignment.
    return QImage(picture->rgb.data(), picture->width, picture->height, picture->width * 3,
                  QImage::Format_RGB888)
        .copy();
}

std::string lower(std::string s)
{
    // tolower() is undefined for most negative values, which a plain char may hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

} // namespace

QImage DecodeCoverBytes(const std::string& bytes)
{
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xFF\xD8\xFF") == 0)
        return fromJpeg(bytes);
    if (bytes.size() >= 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0)
        return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()),
                                "PNG");
    return {};
}

QImage LocalCoverPicture(const std::string& audioPath, const std::string& embedded)
{
    if (!embedded.empty()) {
        if (QImage picture = DecodeCoverBytes(embedded); !picture.isNull())
            return picture;
    }
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(audioPath).parent_path();
    // cover.* before folder.*, and within each JPEG before PNG.
    const std::array<std::string, 6> wanted = {"cover.jpg",  "cover.jpeg",  "cover.png",
                                               "folder.jpg", "folder.jpeg", "folder.png"};
    // A directory lists its files in no set order; one slot per wanted name restores the ranking.
    std::array<std::filesystem::path, 6> found;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = lower(it->path().filename().string());
        const auto at = std::find(wanted.begin(), wanted.end(), name);
        if (at != wanted.end() && it->is_regular_file(ec))
            found[size_t(at - wanted.begin())] = it->path();
    }
    for (const std::filesystem::path& path : found) {
        // On an error file_size() returns the largest uintmax_t, so such a file is skipped as
        // well. Exactly 16 MiB still passes.
        if (path.empty() || std::filesystem::file_size(path, ec) > kLargestCoverFile || ec)
            continue;
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        if (QImage picture = DecodeCoverBytes(bytes); !picture.isNull())
            return picture;
    }
    return {};
}

} // namespace velkari
