/*
 * Builds tag bytes for tests in two ways. writeId3v2Tag() lets TagLib edit an existing file in
 * place, adding one frame for each field that is not empty, while id3v1Block() and
 * damagedId3v2Header() only return byte strings, which the caller has to put into a file itself.
 */
#include "support/tagfixtures.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

namespace velkari::test {

bool writeId3v2Tag(const std::string& path, const TagFields& fields, Id3v2Form form,
                   const std::string& picture, const std::string& mime)
{
    using namespace TagLib;
    // The false skips reading the audio properties, which writing a tag does not need.
    MPEG::File file(path.c_str(), false);
    if (!file.isValid())
        return false;
    ID3v2::Tag* tag = file.ID3v2Tag(true);
    const String::Type encoding = form == Id3v2Form::V23Utf16 ? String::UTF16 : String::UTF8;
    auto text = [&](const char* id, const std::string& value) {
        if (value.empty())
            return;
        // The tag takes ownership of a frame given to addFrame() and deletes it, so there is no
        // delete here.
        auto* frame = new ID3v2::TextIdentificationFrame(id, encoding);
        frame->setText(String(value, String::UTF8));
        tag->addFrame(frame);
    };
    text("TIT2", fields.title);
    text("TPE1", fields.artist);
    text("TALB", fields.album);
    text("TDRC", fields.year); // saved as TYER in a 2.3 tag
    text("TCON", fields.genre);
    text("TRCK", fields.track);
    if (!fields.comment.empty()) {
        auto* comment = new ID3v2::CommentsFrame(encoding);
        comment->setLanguage("eng");
        comment->setText(String(fields.comment, String::UTF8));
        tag->addFrame(comment);
    }
    if (!picture.empty()) {
        auto* cover = new ID3v2::AttachedPictureFrame;
        cover->setTextEncoding(encoding);
        cover->setMimeType(mime);
        cover->setType(ID3v2::AttachedPictureFrame::FrontCover);
        cover->setPicture(ByteVector(picture.data(), static_cast<unsigned>(picture.size())));
        tag->addFrame(cover);
    }
    // StripNone leaves other kinds of tag in the file alone, and DoNotDuplicate keeps TagLib from
    // copying these fields into a version 1 tag.
    return file.save(MPEG::File::ID3v2, File::StripNone,
                     form == Id3v2Form::V23Utf16 ? ID3v2::v3 : ID3v2::v4, File::DoNotDuplicate);
}

std::string id3v1Block(const TagFields& fields, unsigned char genre)
{
    std::string block(128, '\0');
    block.replace(0, 3, "TAG");
    // Replaces as many bytes as it writes, so the block stays 128 long: a 40-byte title puts in
    // 30, a 4-byte one leaves 26 zeros behind it.
    auto put = [&block](std::size_t at, std::size_t size, const std::string& value) {
        block.replace(at, std::min(size, value.size()), value.substr(0, size));
    };
    put(3, 30, fields.title);
    put(33, 30, fields.artist);
    put(63, 30, fields.album);
    put(93, 4, fields.year);
    put(97, 30, fields.comment);
    block[127] = static_cast<char>(genre);
    return block;
}

// Each size byte in the header carries seven bits, so four bytes of 0x7F give 28 set bits.
std::string damagedId3v2Header()
{
    // Size 0x0FFFFFFF (the largest a header can give), then bytes that are no frame.
    return std::string("ID3\x03\x00\x00\x7F\x7F\x7F\x7F", 10) + "TIT2\xff\xff\xff\xff\x00\x00junk";
}

} // namespace velkari::test
