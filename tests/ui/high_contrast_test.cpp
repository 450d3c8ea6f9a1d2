// The high-contrast choice is kept beside the settings; a value nobody wrote is
// no choice.

#include "platform/keystore.h"
#include "support/tempdir.h"
#include "ui/high_contrast.h"

#include <gtest/gtest.h>

namespace velkari {
namespace {

TEST(HighContrastChoice, IsKeptAsWrittenAndAnythingElseIsNoChoice)
{
    test::TempDir dir;
    DirectoryKeyStore keys(dir.file("keys"));
    EXPECT_EQ(ReadHighContrast(keys), std::nullopt);
    ASSERT_TRUE(WriteHighContrast(keys, true));
    EXPECT_EQ(ReadHighContrast(keys), true);
    ASSERT_TRUE(WriteHighContrast(keys, false));
    EXPECT_EQ(ReadHighContrast(keys), false);
    ASSERT_TRUE(keys.writeText(kHighContrastValue, "yes please"));
    EXPECT_EQ(ReadHighContrast(keys), std::nullopt);
}

} // namespace
} // namespace velkari
