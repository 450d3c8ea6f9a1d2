// Built as the module velkari-id3v2.so, not into the program.

#include "local/id3v2module.h"

#include <cstdio>
#include <memory>
#include <string>
#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>
#include <type_traits>

namespace {

// Hands one text field to the callback as UTF-8, which to8Bit(true) asks for; without the argument
// it gives Latin-1. An empty value makes no call, so a field the tag lacks and one it holds empty
// look the same to the receiver. The bytes belong to a local string that ends with this call, so
// the callback must copy what it keeps.
void giveText(VelkariId3v2Text text, void* context, int field, const TagLib::String& value)
{
    if (!value.isEmpty()) {
        const std::string utf8 = value.to8Bit(true);
        text(context, field, utf8.data(), utf8.size());
    }
}

// Passes the bytes unconverted. A picture may hold zero bytes, so only the length tells where it
// ends.
void giveBytes(VelkariId3v2Text text, void* context, int field, const TagLib::ByteVector& bytes)
{
    if (!bytes.isEmpty())
        text(context, field, bytes.data(), bytes.size());
}

void giveBasics(const TagLib::Tag& tag, VelkariId3v2Text text, void* context)
{
    giveText(text, context, VelkariId3v2Title, tag.title());
    giveText(text, context, VelkariId3v2Artist, tag.artist());
    giveText(text, context, VelkariId3v2Album, tag.album());
    // TagLib reports a missing year as 0, which is left out rather than sent as the text "0".
    if (const unsigned year = tag.year()) {
        const std::string digits = std::to_string(year);
        text(context, VelkariId3v2Year, digits.data(), digits.size());
    }
    giveText(text, context, VelkariId3v2Comment, tag.comment());
    giveText(text, context, VelkariId3v2Genre, tag.genre());
}

// ReplayGain under its usual names, wherever the format keeps them (TXXX frames,
// Vorbis comments, MP4 freeform atoms, all as TagLib's property names).
void giveReplayGain(const TagLib::PropertyMap& properties, VelkariId3v2Text text, void* context)
{
    const struct
    {
        const char* key;
        int field;
    } keys[] = {{"REPLAYGAIN_TRACK_GAIN", VelkariTagTrackGain},
                {"REPLAYGAIN_ALBUM_GAIN", VelkariTagAlbumGain},
                {"REPLAYGAIN_TRACK_PEAK", VelkariTagTrackPeak},
                {"REPLAYGAIN_ALBUM_PEAK", VelkariTagAlbumPeak}};
    // PropertyMap compares keys without regard to case, so a tag that writes replaygain_track_gain
    // is found too. A name can carry several values; only the first goes out, which keeps to one
    // call per field.
    for (const auto& k : keys) {
        const auto found = properties.find(k.key);
        if (found != properties.end() && !found->second.isEmpty())
            giveText(text, context, k.field, found->second.front());
    }
}

// Opus keeps its gains as R128 values: Q7.8 dB against -23 LUFS.
void giveOpusGain(const TagLib::PropertyMap& properties, VelkariId3v2Text text, void* context)
{
    const struct
    {
        const char* key;
        int field;
    } keys[] = {{"R128_TRACK_GAIN", VelkariTagTrackGain}, {"R128_ALBUM_GAIN", VelkariTagAlbumGain}};
    for (const auto& k : keys) {
        const auto found = properties.find(k.key);
        if (found == properties.end() || found->second.isEmpty())
            continue;
        bool ok = false;
        const int q78 = found->second.front().toInt(&ok);
        // Text that is not a whole number is skipped, so a malformed gain is not passed on as 0.
        if (!ok)
            continue;
        char value[32];
        // Dividing by 256 undoes the Q7.8 scaling and the 5 dB moves the gain to ReplayGain's
        // reference: -1280 is -5 dB and goes out as "0.00 dB", 512 as "7.00 dB". Even the extremes
        // of a 32-bit value need only 14 characters and the closing zero, so the buffer suffices.
        std::snprintf(value, sizeof value, "%.2f dB", q78 / 256.0 + 5.0);
        text(context, k.field, value, std::char_traits<char>::length(value));
    }
}

// The front cover, else the first picture.
template <typename List, typename IsFront, typename Data>
void giveCover(const List& pictures, IsFront isFront, Data data, VelkariId3v2Text text,
               void* context)
{
    // The two callables hide how each picture type names its kind and its data, so ID3v2 and FLAC
    // pictures share this search. It stops at the first front cover, so at most one picture is
    // sent.
    for (const auto& picture : pictures) {
        if (isFront(picture)) {
            giveBytes(text, context, VelkariTagCover, data(picture));
            return;
        }
    }
    if (!pictures.isEmpty())
        giveBytes(text, context, VelkariTagCover, data(pictures.front()));
}

void giveId3v2Cover(const TagLib::ID3v2::Tag& tag, VelkariId3v2Text text, void* context)
{
    using Picture = TagLib::ID3v2::AttachedPictureFrame;
    // The pointers are borrowed: a TagLib List does not delete its elements unless told to, so the
    // frames stay with the tag.
    TagLib::List<const Picture*> pictures;
    for (const TagLib::ID3v2::Frame* frame : tag.frameList("APIC")) {
        // A frame can bear the APIC id without being an AttachedPictureFrame object, for example
        // when TagLib could not decode it; the cast drops such a frame.
        if (const auto* picture = dynamic_cast<const Picture*>(frame))
            pictures.append(picture);
    }
    giveCover(
        pictures, [](const Picture* p) { return p->type() == Picture::FrontCover; },
        [](const Picture* p) { return p->picture(); }, text, context);
}

void giveFlacCovers(const TagLib::List<TagLib::FLAC::Picture*>& pictures, VelkariId3v2Text text,
                    void* context)
{
    giveCover(
        pictures,
        [](const TagLib::FLAC::Picture* p) {
            return p->type() == TagLib::FLAC::Picture::FrontCover;
        },
        [](const TagLib::FLAC::Picture* p) { return p->data(); }, text, context);
}

int readFrom(TagLib::IOStream& stream, VelkariId3v2Text text, void* context)
{
    // The file object only borrows the stream, so the caller's stream must outlive it. The false
    // skips the audio properties such as length and bitrate, which are not used here.
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    // A file with only a version 1 tag ends here too: the result is 0 and the callback has not
    // been called.
    if (!file.isValid() || !file.hasID3v2Tag())
        return 0;
    const TagLib::ID3v2::Tag& tag = *file.ID3v2Tag();
    giveBasics(tag, text, context);
    giveReplayGain(tag.properties(), text, context);
    giveId3v2Cover(tag, text, context);
    return 1;
}

// Opens the stream with the reader the format value selects. A file that reader rejects, or an
// unknown format, gives 0 before any field is sent.
int readOther(TagLib::IOStream& stream, int format, VelkariId3v2Text text, void* context)
{
    switch (format) {
    case VelkariTagFlac: {
        TagLib::FLAC::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
        if (!file.isValid())
            return 0;
        // A valid FLAC file gives 1 even when none of its fields had a value to send.
        giveBasics(*file.tag(), text, context);
        giveReplayGain(file.properties(), text, context);
        giveFlacCovers(file.pictureList(), text, context);
        return 1;
    }
    case VelkariTagVorbis:
    case VelkariTagOpus: {
        // The comment pointer leads into the file object, so the file has to live until the
        // pictures have been given. The comment is fetched through the concrete type, before only
        // the base pointer is left.
        std::unique_ptr<TagLib::Ogg::File> file;
        TagLib::Ogg::XiphComment* comment = nullptr;
        if (format == VelkariTagVorbis) {
            auto* vorbis = new TagLib::Ogg::Vorbis::File(&stream, false);
            comment = vorbis->tag();
            file.reset(vorbis);
        } else {
            auto* opus = new TagLib::Ogg::Opus::File(&stream, false);
            comment = opus->tag();
            file.reset(opus);
        }
        if (!file->isValid() || !comment)
            return 0;
        giveBasics(*comment, text, context);
        // For Opus just the R128 names are looked up, so it yields gains but no peaks.
        if (format == VelkariTagOpus)
            giveOpusGain(comment->properties(), text, context);
        else
            giveReplayGain(comment->properties(), text, context);
        giveFlacCovers(comment->pictureList(), text, context);
        return 1;
    }
    case VelkariTagMp4: {
        TagLib::MP4::File file(&stream, false);
        if (!file.isValid() || !file.tag())
            return 0;
        giveBasics(*file.tag(), text, context);
        giveReplayGain(file.properties(), text, context);
        if (file.tag()->contains("covr")) {
            const TagLib::MP4::CoverArtList covers = file.tag()->item("covr").toCoverArtList();
            // These cover entries carry no front or back marking, so the first one is taken.
            if (!covers.isEmpty())
                giveBytes(text, context, VelkariTagCover, covers.front().data());
        }
        return 1;
    }
    case VelkariTagWavAiff: {
        stream.seek(0);
        // WAV and AIFF share one format value, so the first four bytes decide. Whatever does not
        // start with RIFF is tried as AIFF and left to the validity check.
        const TagLib::ByteVector head = stream.readBlock(4);
        stream.seek(0); // the file readers start where the stream stands
        std::unique_ptr<TagLib::File> file;
        // Both pointers lead into the file object below and are usable only while it lives. TagLib
        // returns an ID3v2 tag object even for a file without that chunk, so hasID3v2Tag() has to
        // be asked first.
        const TagLib::ID3v2::Tag* id3 = nullptr;
        const TagLib::Tag* texts = nullptr;
        if (head == "RIFF") {
            auto* wav = new TagLib::RIFF::WAV::File(&stream, false);
            id3 = wav->hasID3v2Tag() ? wav->ID3v2Tag() : nullptr;
            // A WAV file's texts are mostly in its INFO list, an ID3v2 chunk's win.
            texts = id3 ? static_cast<const TagLib::Tag*>(id3) : wav->InfoTag();
            file.reset(wav);
        } else {
            auto* aiff = new TagLib::RIFF::AIFF::File(&stream, false);
            id3 = aiff->hasID3v2Tag() ? aiff->tag() : nullptr;
            texts = id3;
            file.reset(aiff);
        }
        if (!file->isValid() || !texts)
            return 0;
        giveBasics(*texts, text, context);
        giveReplayGain(file->properties(), text, context);
        // Pictures come only from an ID3v2 chunk; a WAV file with just an INFO list gives texts
        // and no cover.
        if (id3)
            giveId3v2Cover(*id3, text, context);
        return 1;
    }
    }
    return 0;
}

} // namespace

// The entry for MPEG audio. C linkage keeps the exported name plain, and it must stay equal to
// kId3v2ReadSymbol. A descriptor of 0 or more takes precedence, and bytes and size are then
// ignored.
extern "C" __attribute__((visibility("default"))) int
velkari_read_id3v2(int fd, const unsigned char* bytes, size_t size, VelkariId3v2Text text,
                   void* context)
{
    // A symbol found by name carries no type, so this check stops the build when the function and
    // the header's pointer type drift apart.
    static_assert(std::is_same_v<decltype(&velkari_read_id3v2), VelkariReadId3v2>);
    if (fd >= 0) {
        TagLib::FileStream stream(fd, true); // closes the descriptor
        return stream.isOpen() ? readFrom(stream, text, context) : 0;
    }
    // ByteVector makes its own copy, so the caller's buffer is not altered and need not outlast
    // the call.
    TagLib::ByteVectorStream stream(
        TagLib::ByteVector(reinterpret_cast<const char*>(bytes), static_cast<unsigned>(size)));
    return readFrom(stream, text, context);
}

// The entry for the other formats, exported under the name in kTagsReadSymbol. It works from a
// descriptor only, with no form for bytes in memory.
extern "C" __attribute__((visibility("default"))) int
velkari_read_tags(int fd, int format, VelkariId3v2Text text, void* context)
{
    static_assert(std::is_same_v<decltype(&velkari_read_tags), VelkariReadTags>);
    TagLib::FileStream stream(fd, true); // closes the descriptor
    return stream.isOpen() ? readOther(stream, format, text, context) : 0;
}
