#pragma once
// The tag reader, a module of its own (lib/velkari/modules/velkari-id3v2.so beside the
// program's folder) so that TagLib is opened the first time a tag is read: a player
// that reads none never has it in memory. It reads an MPEG file's ID3 version 2 tag
// and every other format's own tags (Vorbis comments, MP4 atoms, RIFF and AIFF
// chunks).

#include <cstddef>

extern "C" {

enum VelkariId3v2Field
{
    VelkariId3v2Title,
    VelkariId3v2Artist,
    VelkariId3v2Album,
    VelkariId3v2Year,
    VelkariId3v2Comment,
    VelkariId3v2Genre,
    // ReplayGain as the tag writes it ("-6.48 dB", "0.988"); an Opus file's R128
    // gains are turned into these (ReplayGain's reference is 5 dB above R128's).
    VelkariTagTrackGain,
    VelkariTagAlbumGain,
    VelkariTagTrackPeak,
    VelkariTagAlbumPeak,
    // The bytes of the embedded picture, the front cover when there are several.
    VelkariTagCover
};

typedef void (*VelkariId3v2Text)(void* context, int field, const char* utf8, size_t length);

// Reads the tag of an MPEG audio stream: an open descriptor (fd >= 0, which the
// call closes) or else size bytes. Calls text once for each field the tag has,
// year in decimal; 1 when the stream held a version 2 tag.
typedef int (*VelkariReadId3v2)(int fd, const unsigned char* bytes, size_t size,
                                VelkariId3v2Text text, void* context);

// Reads the tags of a file of another format (VelkariTagFormat) from an open
// descriptor, which the call closes. Calls text once for each field found; 1 when
// the file held a tag.
enum VelkariTagFormat
{
    VelkariTagFlac = 1,
    VelkariTagVorbis,
    VelkariTagOpus,
    VelkariTagMp4,
    VelkariTagWavAiff
};
typedef int (*VelkariReadTags)(int fd, int format, VelkariId3v2Text text, void* context);
}

inline constexpr const char* kId3v2ModuleName = "velkari-id3v2.so";
inline constexpr const char* kId3v2ReadSymbol = "velkari_read_id3v2";
inline constexpr const char* kTagsReadSymbol = "velkari_read_tags";
