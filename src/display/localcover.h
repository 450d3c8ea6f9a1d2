#pragma once
// A local file's cover: the picture embedded in its tag, else a cover.* or folder.*
// picture (JPEG or PNG, any case) in its folder.
// Safe on any thread; it keeps no state.

#include <QImage>
#include <string>

namespace velkari {

// `embedded` is the tag's picture (empty when it has none). Null when neither a
// picture in the tag nor one beside the file decodes.
QImage LocalCoverPicture(const std::string& audioPath, const std::string& embedded);

// A picture of JPEG or PNG bytes; null for anything else or a broken one.
QImage DecodeCoverBytes(const std::string& bytes);

} // namespace velkari
