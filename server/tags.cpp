/*
 * Turns an MPEG file's tags into a Tags value. Both entry points only wrap their input in a TagLib
 * stream and pass it to tagsOf, so a file on disk and the same bytes in memory are read by the
 * same rules. Texts go through utf8 and the cover through pictureOf, and whatever is absent stays
 * empty or 0.
 */
#include "tags.h"

#include <algorithm>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tfilestream.h>

namespace velkari::server {

namespace {

// Strips spaces at both ends, not tabs or other blanks. A text of spaces alone must return early,
// since substr would throw on npos.
std::string utf8(const TagLib::String& text)
{
    const std::string out = text.to8Bit(true);
    const std::size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

std::string pictureOf(TagLib::ID3v2::Tag* tag)
{
    if (!tag)
        return {};
    const TagLib::ID3v2::FrameList& frames = tag->frameList("APIC");
    const TagLib::ID3v2::AttachedPictureFrame* chosen = nullptr;
    for (const TagLib::ID3v2::Frame* f : frames) {
        auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(f);
        if (!picture || picture->picture().isEmpty())
            continue;
        // The first picture with data is taken, and only a front cover may replace one that is
        // not. With back cover, front A, front B the result is A.
        if (!chosen || (picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover &&
                        chosen->type() != TagLib::ID3v2::AttachedPictureFrame::FrontCover))
            chosen = picture;
    }
    if (!chosen)
        return {};
    const TagLib::ByteVector& bytes = chosen->picture();
    return std::string(bytes.data(), bytes.size());
}

Tags tagsOf(TagLib::IOStream& stream)
{
    // The stream stays the caller's and must outlive this object. The false skips the audio
    // properties, which nothing here uses.
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    Tags tags;
    if (!file.isValid())
        return tags;
    // The file's tag unites ID3v2, APE and ID3v1: each field from the first that has it.
    if (const TagLib::Tag* tag = file.tag()) {
        tags.title = utf8(tag->title());
        tags.artist = utf8(tag->artist());
        tags.album = utf8(tag->album());
        // Clamped while still unsigned, so a huge number becomes 9999 and not a negative int.
        tags.trackNumber = static_cast<int>(std::min(tag->track(), 9999u));
    }
    if (file.hasID3v2Tag())
        tags.picture = pictureOf(file.ID3v2Tag());
    return tags;
}

} // namespace

Tags readTags(const std::filesystem::path& file)
{
    TagLib::FileStream stream(file.c_str(), true);
    if (!stream.isOpen())
        return {};
    return tagsOf(stream);
}

Tags parseTags(std::span<const unsigned char> file)
{
    TagLib::ByteVectorStream stream(TagLib::ByteVector(reinterpret_cast<const char*>(file.data()),
                                                       static_cast<unsigned>(file.size())));
    return tagsOf(stream);
}

} // namespace velkari::server
