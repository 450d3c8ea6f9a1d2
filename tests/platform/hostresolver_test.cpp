// Host names looked up off the caller's thread: the caller is never held by a
// slow lookup, and collects the answer later.

#include "platform/hostresolver.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace velkari {
namespace {

using namespace std::chrono_literals;

std::optional<HostResolver::Answer> waitForAnswer(HostResolver& r,
                                                  std::chrono::milliseconds limit = 5s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (auto a = r.take())
            return a;
        std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
}

// Only names the machine knows itself: no query leaves it.
TEST(HostResolver, DottedAddressesAreTheirOwnAnswerAndNamesAskTheSystem)
{
    ThreadedHostResolver r;
    r.start("10.1.2.3");
    std::optional<HostResolver::Answer> a = r.take();
    ASSERT_TRUE(a) << "no thread for a dotted address";
    EXPECT_EQ(a->address, "10.1.2.3");
    EXPECT_EQ(a->error, 0);
    EXPECT_FALSE(r.take()) << "an answer is taken once";

    r.start("localhost");
    a = waitForAnswer(r);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->address, "127.0.0.1");

    r.start("");
    a = r.take();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->error, EINVAL);
}

// A name server that answers only when the test lets it.
struct HeldLookup
{
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    std::atomic<int> calls{0};
    std::string address = "192.0.2.7";

    ThreadedHostResolver::Lookup lookup()
    {
        return [this](const std::string&) {
            ++calls;
            std::unique_lock lock(mutex);
            released.wait(lock, [&] { return open; });
            return HostResolver::Answer{address, 0};
        };
    }
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        released.notify_all();
    }
};

TEST(HostResolver, ASlowLookupHoldsNobodyAndIsNotStartedTwice)
{
    HeldLookup held;
    ThreadedHostResolver r(held.lookup());
    const auto started = std::chrono::steady_clock::now();
    r.start("radio.example");
    r.start("radio.example"); // the next attempt, while the first lookup hangs
    EXPECT_LT(std::chrono::steady_clock::now() - started, 100ms);
    EXPECT_FALSE(r.take());
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(held.calls, 1);

    held.release();
    std::optional<HostResolver::Answer> a = waitForAnswer(r);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->address, "192.0.2.7");
}

TEST(HostResolver, AnAnswerToAnEarlierStartIsForgotten)
{
    HeldLookup held;
    ThreadedHostResolver r(held.lookup());
    r.start("old.example");
    r.start("10.0.0.9"); // the setting changed meanwhile
    held.release();
    std::optional<HostResolver::Answer> a = r.take();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->address, "10.0.0.9");
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(r.take()) << "the old name's answer arrived after all";
}

} // namespace
} // namespace velkari
