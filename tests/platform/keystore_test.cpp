/*
 * Exercises two stores: one that keeps values as files in a directory, and one that keeps
 * passwords in the desktop's keyring. The directory tests work in temporary directories and look
 * at the files directly. The tests that need a real keyring are skipped unless
 * VELKARI_TEST_KEYRING is set, while the last test runs anywhere because it points a child process
 * at a bus that does not exist.
 */
#include "platform/keystore.h"
#include "platform/secretstore.h"

#include "support/tempdir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velkari {
namespace {

TEST(DirectoryKeyStore, ValuesSurviveAndReplaceWhole)
{
    test::TempDir dir;
    DirectoryKeyStore keys(dir.file("Velkari/Player"));
    ASSERT_TRUE(keys.open());
    EXPECT_EQ(keys.readBinary("prefs"), std::nullopt);
    // The long value is written first: if the 3 bytes merely overwrote the start of the old file,
    // 1432 bytes would come back.
    std::vector<uint8_t> big(1432, 0xAB), small{1, 2, 3};
    ASSERT_TRUE(keys.writeBinary("prefs", big));
    ASSERT_TRUE(keys.writeBinary("prefs", small));
    EXPECT_EQ(keys.readBinary("prefs"), small);
    ASSERT_TRUE(keys.writeText("server", "host.example:4000"));
    EXPECT_EQ(keys.readText("server"), std::optional<std::string>("host.example:4000"));
    int files = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.file("Velkari/Player")))
        ++files;
    EXPECT_EQ(files, 2) << "no temporary files left behind";
}

TEST(DirectoryKeyStore, OpeningRemovesTheTemporaryFilesOfKilledSaves)
{
    test::TempDir dir;
    const std::string key = dir.file("Velkari/Player");
    std::filesystem::create_directories(key);
    // A name is removed only if it has a key, then ".tmp-", then exactly six letters or digits.
    // The ones that stay break one part each: "abc" is too short, "abcdefg" too long, "ab!cd1" has
    // a '!', and ".tmp-abcdef" has no key in front.
    struct Case
    {
        const char* name;
        bool removed;
    } cases[] = {
        {"prefs.tmp-Ab12Cd", true},   {"server.tmp-000000", true}, {"prefs", false},
        {"prefs.tmp-abc", false},     {"prefs.tmp-ab!cd1", false}, {".tmp-abcdef", false},
        {"prefs.tmp-abcdefg", false},
    };
    for (const Case& c : cases)
        std::ofstream(key + "/" + c.name) << "partial";
    // The name fits the pattern, but it is a directory, and those are left alone.
    std::filesystem::create_directory(key + "/dir.tmp-abcdef");
    DirectoryKeyStore keys(key);
    ASSERT_TRUE(keys.open());
    for (const Case& c : cases)
        EXPECT_EQ(std::filesystem::exists(key + "/" + c.name), !c.removed) << c.name;
    EXPECT_TRUE(std::filesystem::is_directory(key + "/dir.tmp-abcdef"));
}

TEST(DirectoryKeyStore, AKeyThatCannotBeCreatedFailsToOpen)
{
    test::TempDir dir;
    ::mkdir(dir.file("ro").c_str(), 0500);
    if (::geteuid() == 0)
        GTEST_SKIP() << "root ignores directory permissions";
    DirectoryKeyStore keys(dir.file("ro/Velkari/Player"));
    EXPECT_FALSE(keys.open());
    // A store that failed to open must refuse writes too, not just report the failure once.
    EXPECT_FALSE(keys.writeBinary("prefs", {1}));
}

TEST(DirectoryKeyStore, AFileWhereTheKeyShouldBeFailsToOpen)
{
    test::TempDir dir;
    FILE* f = std::fopen(dir.file("Velkari").c_str(), "w");
    std::fclose(f);
    DirectoryKeyStore keys(dir.file("Velkari/Player"));
    EXPECT_FALSE(keys.open());
}

TEST(KeyringSecretStore, StoresAndFindsThePasswordInARealKeyring)
{
    if (!std::getenv("VELKARI_TEST_KEYRING"))
        GTEST_SKIP() << "needs the test session bus with a keyring";
    KeyringSecretStore secrets;
    // The process id keeps runs that share a keyring from meeting each other's items.
    const std::string user = "velkari-test-" + std::to_string(::getpid());
    ASSERT_TRUE(secrets.store(user, "s3cret"));
    EXPECT_EQ(secrets.lookup(user), std::optional<std::string>("s3cret"));
    EXPECT_TRUE(secrets.remove(user));
    EXPECT_EQ(secrets.lookup(user), std::nullopt);
}

// Passwords already in users' keyrings were stored by the desktop's own client
// library under the schema's name; the desktop's tool reads what we store.
TEST(KeyringSecretStore, SharesItemsWithTheDesktopsOwnTool)
{
    if (!std::getenv("VELKARI_TEST_KEYRING"))
        GTEST_SKIP() << "needs the test session bus with a keyring";
    if (std::system("command -v secret-tool >/dev/null") != 0)
        GTEST_SKIP() << "secret-tool is missing (scripts/setup installs it)";
    const std::string user = "velkari-tool-" + std::to_string(::getpid());
    // The tool takes attributes as pairs of name and value. The schema name is one of them, so
    // both sides find each other's items only if they agree on it as well as on the user.
    const std::string attributes = " xdg:schema org.velkari.Player.Password user " + user;
    KeyringSecretStore secrets;

    // printf adds no newline, so the stored password is exactly the nine characters looked up
    // below.
    ASSERT_EQ(
        std::system(("printf 'from-tool' | secret-tool store --label=old" + attributes).c_str()),
        0);
    EXPECT_EQ(secrets.lookup(user), std::optional<std::string>("from-tool"));
    // Another user's item is not this one's.
    EXPECT_EQ(secrets.lookup(user + "-other"), std::nullopt);

    // Stores over the item the tool made for the same user; the tool must then find the new
    // password and not the old one.
    ASSERT_TRUE(secrets.store(user, "from-player"));
    test::TempDir dir;
    const std::string out = dir.file("looked-up");
    ASSERT_EQ(std::system(("secret-tool lookup" + attributes + " >" + out).c_str()), 0);
    std::ifstream in(out);
    std::string looked;
    // getline() gives the same text whether or not the tool ends its output with a newline.
    std::getline(in, looked);
    EXPECT_EQ(looked, "from-player");

    EXPECT_TRUE(secrets.remove(user));
    // The tool exits with a non-zero status when nothing matches, which proves the item is really
    // gone.
    EXPECT_NE(std::system(("secret-tool lookup" + attributes + " >/dev/null").c_str()), 0);
}

TEST(KeyringSecretStore, WithoutASessionBusNothingIsStoredAndNothingHangs)
{
    // Run in a child so the bus address change cannot affect other tests.
    pid_t pid = fork();
    if (pid == 0) {
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
        KeyringSecretStore secrets(2000);
        bool stored = secrets.store("nobody", "x");
        bool found = secrets.lookup("nobody").has_value();
        // Both results travel in one exit status: 0 only if the store was refused and the lookup
        // found nothing.
        _exit(!stored && !found ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
} // namespace velkari
