// Built as the module velkari-id3v2.so, not into the program.

#include "local/id3v2module.h"

#include <string>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tfilestream.h>
#include <type_traits>

namespace {

// Reports the texts through the callback and returns 0, without calling it, when there is no valid
// version 2 tag.
int readFrom(TagLib::IOStream& stream, VelkariId3v2Text text, void* context)
{
    // The false skips reading the audio properties, which are not needed for the texts.
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    if (!file.isValid() || !file.hasID3v2Tag())
        return 0;
    const TagLib::ID3v2::Tag& tag = *file.ID3v2Tag();
    const auto give = [&](int field, const TagLib::String& value) {
        if (!value.isEmpty()) {
            // The callback gets a pointer into this local string, so it must copy what it wants to
            // keep.
            const std::string utf8 = value.to8Bit(true);
            text(context, field, utf8.data(), utf8.size());
        }
    };
    give(VelkariId3v2Title, tag.title());
    give(VelkariId3v2Artist, tag.artist());
    give(VelkariId3v2Album, tag.album());
    // TagLib gives 0 for a missing year, so no field is reported then.
    if (const unsigned year = tag.year()) {
        const std::string digits = std::to_string(year);
        text(context, VelkariId3v2Year, digits.data(), digits.size());
    }
    give(VelkariId3v2Comment, tag.comment());
    give(VelkariId3v2Genre, tag.genre());
    return 1;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int
velkari_read_id3v2(int fd, const unsigned char* bytes, size_t size, VelkariId3v2Text text,
                   void* context)
{
    // The program casts the looked-up symbol to VelkariReadId3v2 unchecked; this stops the build
    // if the two signatures drift apart.
    static_assert(std::is_same_v<decltype(&velkari_read_id3v2), VelkariReadId3v2>);
    if (fd >= 0) {
        TagLib::FileStream stream(fd, true); // closes the descriptor
        return stream.isOpen() ? readFrom(stream, text, context) : 0;
    }
    TagLib::ByteVectorStream stream(
        TagLib::ByteVector(reinterpret_cast<const char*>(bytes), static_cast<unsigned>(size)));
    return readFrom(stream, text, context);
}
