/*
 * Checks that a recognizer can be reached with its own id and cookie and with no other pair, that
 * the number of live ones is capped, and that idle ones expire. Time comes from a clock the test
 * moves by hand, so nothing sleeps.
 */
#include "server/recognizer_sessions.h"

#include <regex>
#include <set>

#include <gtest/gtest.h>

namespace tavimo::server {
namespace {

class RecognizerSessionsTest : public ::testing::Test {
protected:
    std::chrono::steady_clock::time_point now_{};
    // Room for three recognizers and 60 seconds of idling. now_ is declared first, so it is set
    // before the clock callback can read it.
    RecognizerSessions sessions_{3, std::chrono::seconds(60), [this] { return now_; }};
};

TEST_F(RecognizerSessionsTest, IdsAndCookiesAreRandomAndBound) {
    std::set<std::string> seen;
    std::vector<std::shared_ptr<Recognizer>> made;
    for (int i = 0; i < 3; ++i) {
        auto recognizer = sessions_.Create("HELLO", {});
        ASSERT_NE(recognizer, nullptr);
        EXPECT_TRUE(std::regex_match(recognizer->id, std::regex("[0-9a-f]{32}")));
        // Ids and cookies share one set, so an id that equals a cookie fails too.
        EXPECT_TRUE(seen.insert(recognizer->id).second);
        EXPECT_TRUE(seen.insert(recognizer->cookie).second);
        made.push_back(recognizer);
    }
    EXPECT_EQ(sessions_.Create("FULL", {}), nullptr);
    Access access = Access::Granted;
    EXPECT_EQ(sessions_.Find(made[0]->id, made[1]->cookie, access), nullptr);
    EXPECT_EQ(access, Access::WrongCookie);
    EXPECT_EQ(sessions_.Find(made[0]->id, "", access), nullptr);
    EXPECT_EQ(access, Access::WrongCookie);
    EXPECT_EQ(sessions_.Find("0123", made[0]->cookie, access), nullptr);
    EXPECT_EQ(access, Access::UnknownId);
    EXPECT_EQ(sessions_.Find(made[0]->id, made[0]->cookie, access), made[0]);
    EXPECT_EQ(access, Access::Granted);
    EXPECT_EQ(sessions_.Delete(made[1]->id, made[0]->cookie), Access::WrongCookie);
    // Granted here also shows that the refused delete above left the recognizer in place.
    EXPECT_EQ(sessions_.Delete(made[1]->id, made[1]->cookie), Access::Granted);
    EXPECT_EQ(sessions_.Delete(made[1]->id, made[1]->cookie), Access::UnknownId);
    EXPECT_NE(sessions_.Create("ROOM AGAIN", {}), nullptr);
}

TEST_F(RecognizerSessionsTest, IdleRecognizersGoAfterTheTimeout) {
    auto idle = sessions_.Create("IDLE", {});
    auto busy = sessions_.Create("BUSY", {});
    now_ += std::chrono::seconds(40);
    Access access = Access::Granted;
    ASSERT_EQ(sessions_.Find(busy->id, busy->cookie, access), busy); // used: its clock restarts
    now_ += std::chrono::seconds(30);
    // At 70 seconds the idle one is past its 60, while the busy one was used 30 seconds ago.
    EXPECT_EQ(sessions_.Live(), 1u);
    EXPECT_EQ(sessions_.Find(idle->id, idle->cookie, access), nullptr);
    EXPECT_EQ(access, Access::UnknownId);
    {
        // A recognizer being decoded is in use however old its last request.
        std::lock_guard<std::mutex> decoding(busy->lock);
        now_ += std::chrono::seconds(120);
        // Its last request is now 150 seconds old, so the held lock is what keeps it. Live must
        // not wait for that lock, which this same thread holds.
        EXPECT_EQ(sessions_.Live(), 1u);
    }
    // No time has passed since the check above; releasing the lock is enough for it to go.
    EXPECT_EQ(sessions_.Live(), 0u);
}

} // namespace
} // namespace tavimo::server
