#include "tags.h"

#include "library.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tfilestream.h>

namespace velkari::server {

namespace {

constexpr int kCoverSide = 47;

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
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    Tags tags;
    if (!file.isValid())
        return tags;
    // The file's tag unites ID3v2, APE and ID3v1: each field from the first that has it.
    if (const TagLib::Tag* tag = file.tag()) {
        tags.title = utf8(tag->title());
        tags.artist = utf8(tag->artist());
        tags.album = utf8(tag->album());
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

std::string playerCover(std::string_view picture)
{
    QByteArray bytes(picture.data(), static_cast<qsizetype>(picture.size()));
    QBuffer in(&bytes);
    QImageReader reader(&in);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return {};
    // Let the decoder shrink a large picture while it reads (JPEG does so cheaply).
    const int side = std::min(size.width(), size.height());
    if (side > 4 * kCoverSide)
        reader.setScaledSize(size * (4.0 * kCoverSide / side));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    const int square = std::min(image.width(), image.height());
    image = image.copy((image.width() - square) / 2, (image.height() - square) / 2, square, square)
                .convertToFormat(QImage::Format_RGB888)
                .scaled(kCoverSide, kCoverSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int quality = 90; quality >= 10; quality -= 20) {
        QByteArray jpeg;
        QBuffer out(&jpeg);
        out.open(QIODevice::WriteOnly);
        if (!image.save(&out, "JPG", quality))
            return {};
        if (static_cast<std::uintmax_t>(jpeg.size()) < kMaxPictureBytes)
            return std::string(jpeg.constData(), static_cast<std::size_t>(jpeg.size()));
    }
    return {};
}

} // namespace velkari::server
