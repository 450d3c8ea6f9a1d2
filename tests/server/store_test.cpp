#include "fixtures.h"
#include "passwords.h"
#include "store.h"

#include <gtest/gtest.h>

namespace velkari::server {
namespace {

using namespace test;

class StoreTest : public ::testing::Test
{
protected:
    void SetUp() override { reopen(); }
    void reopen()
    {
        store.reset();
        std::string error;
        store = Store::open((dir.path() / "store.db").string(), error);
        ASSERT_TRUE(store) << error;
    }
    NewUser user(const std::string& name)
    {
        NewUser u;
        u.name = name;
        u.passwordHash = "hash-of-" + name;
        u.email = name + "@example.org";
        return u;
    }

    TempDir dir;
    std::unique_ptr<Store> store;
};

TEST_F(StoreTest, IdsAreStableAcrossRestarts)
{
    auto a = store->trackId("st/a.mp3");
    auto b = store->trackId("st/b.mp3");
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(store->trackId("st/a.mp3"), a);
    reopen();
    EXPECT_EQ(store->trackId("st/b.mp3"), b);
    EXPECT_EQ(store->artistId("Ann"), store->artistId("Ann"));
}

TEST_F(StoreTest, UserNamesAreUniqueWithoutRegardToCase)
{
    auto id = store->createUser(user("Alice"));
    ASSERT_TRUE(id);
    EXPECT_FALSE(store->createUser(user("alice")));
    auto found = store->userByName("ALICE");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, *id);
    EXPECT_EQ(found->name, "Alice");
    EXPECT_EQ(store->userById(*id)->passwordHash, "hash-of-Alice");
    // Quotes and SQL in a name are only text.
    auto odd = store->createUser(user("x'); DROP TABLE users; --"));
    ASSERT_TRUE(odd);
    EXPECT_EQ(store->userByName("x'); DROP TABLE users; --")->id, *odd);
    EXPECT_EQ(store->counts().users, 2);
}

TEST_F(StoreTest, RatingSummariesFollowChangesAndSurviveRestarts)
{
    store->setRating(1, 10, 8);
    store->setRating(2, 10, 4);
    store->setRating(1, 10, 6); // a change, not a second rating
    auto s = store->ratingSummaries();
    EXPECT_EQ(s[10].count, 2);
    EXPECT_EQ(s[10].sum, 10);
    EXPECT_EQ(store->rating(1, 10), 6);
    EXPECT_FALSE(store->rating(3, 10));
    reopen();
    EXPECT_EQ(store->ratingSummaries()[10].sum, 10);
}

TEST_F(StoreTest, PublicationsBelongToOneUserAndNameEach)
{
    auto alice = *store->createUser(user("alice"));
    auto bob = *store->createUser(user("bob"));
    auto id = store->publish(alice, "Night Owl", "Jazz", "late", {{1, 5}, {2, 9}});
    ASSERT_TRUE(id);
    EXPECT_FALSE(store->publish(bob, "night owl", "Pop", "", {{3, 5}})); // taken

    // Publishing again replaces the user's station and keeps its id.
    EXPECT_EQ(store->publish(alice, "Early Bird", "Folk", "", {{7, 3}}), id);
    auto p = store->publicationByName("EARLY BIRD");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->ownerName, "alice");
    ASSERT_EQ(p->tracks.size(), 1u);
    EXPECT_EQ(p->tracks[0], std::make_pair(7, 3));
    EXPECT_FALSE(store->publicationByName("Night Owl"));
    EXPECT_TRUE(store->publish(bob, "Night Owl", "Pop", "", {{3, 5}}));

    store->withdraw(alice);
    EXPECT_FALSE(store->publicationById(*id));
    EXPECT_EQ(store->publications().size(), 1u);
}

TEST_F(StoreTest, ReportsAreCounted)
{
    store->addPlay(1, 5, "axis", false);
    store->addPlay(1, 5, "axis", true);
    store->addReview(1, 5, 2, 4, "Good", "Really <b>good</b>");
    EXPECT_EQ(store->playCount(5), 1);
    auto reviews = store->reviewsOfArtist(2);
    ASSERT_EQ(reviews.size(), 1u);
    EXPECT_EQ(reviews[0].text, "Really <b>good</b>");
    StoreCounts c = store->counts();
    EXPECT_EQ(c.chosen, 1);
    EXPECT_EQ(c.played, 1);
    EXPECT_EQ(c.reviews, 1);
}

TEST(Passwords, AreStoredAsArgon2idAndChecked)
{
    ASSERT_TRUE(initPasswords());
    const std::string hash = hashPassword("s3cret", HashCost::Minimum);
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
    EXPECT_EQ(hash.find("s3cret"), std::string::npos);
    EXPECT_TRUE(checkPassword(hash, "s3cret"));
    EXPECT_FALSE(checkPassword(hash, "S3cret"));
    EXPECT_FALSE(checkPassword("", ""));
    EXPECT_NE(hashPassword("s3cret", HashCost::Minimum), hash); // salted
}

} // namespace
} // namespace velkari::server
