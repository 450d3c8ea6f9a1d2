#pragma once
// The ID3 version 2 reader, a module of its own (lib/velkari/velkari-id3v2.so beside
// the program's folder) so that TagLib is opened the first time a tag is read: a
// player that reads none never has it in memory.

#include <cstddef>

extern "C" {

enum VelkariId3v2Field
{
    VelkariId3v2Title,
    VelkariId3v2Artist,
    VelkariId3v2Album,
    VelkariId3v2Year,
    VelkariId3v2Comment,
    VelkariId3v2Genre
};

typedef void (*VelkariId3v2Text)(void* context, int field, const char* utf8, size_t length);

// Reads the tag of an MPEG audio stream: an open descriptor (fd >= 0, which the
// call closes) or else size bytes. Calls text once for each field the tag has,
// year in decimal; 1 when the stream held a version 2 tag.
typedef int (*VelkariReadId3v2)(int fd, const unsigned char* bytes, size_t size,
                                VelkariId3v2Text text, void* context);
}

inline constexpr const char* kId3v2ModuleName = "velkari-id3v2.so";
inline constexpr const char* kId3v2ReadSymbol = "velkari_read_id3v2";
