/*
 * Checks the ranked lesson queue by itself and then the shared cache built from such queues: a
 * main one, one for each tag and one for each accent. Scores go in through the setters, a hint
 * copies a tag's or accent's best lessons into the main queue, and GetNext reads the top of that.
 * The cache is static state, so the fixture calls Init before each test, and a second Init within
 * a test stands for a restart that reads the saved file. Saving by Update depends on the fixture's
 * clock, now_.
 */
#include <set>

#include <gtest/gtest.h>

#include "content/cached_lessons.h"
#include "history_fixture.h"
#include "support/test_folders.h"

namespace MERAK::LQ::Content::test {
namespace {

using Lesson = CachedLessonQueue::Lesson;

// Makes the offers in the order given, which matters: equal scores keep that order, and in a full
// queue it decides which lesson is there to be pushed out.
std::vector<Lesson> Offered(CachedLessonQueue& queue, const std::vector<Lesson>& offers) {
    for (const Lesson& offer : offers)
        queue.SetScore(offer.id, offer.score);
    return queue.Lessons();
}

TEST(CachedLessonQueueTest, KeepsTheBestInOrder) {
    struct Case {
        const char* what;
        int capacity;
        std::vector<Lesson> offers;
        std::vector<Lesson> kept;
    };
    // A lesson is written as score, then id. In the third case the queue is full with 2 and 1 when
    // 1.5 arrives, so "b" goes. In the second, "c" ties with the lowest score of 1 and is refused,
    // as a tie does not replace. In the last, "a" is offered twice but stays one entry, moving
    // from first to last.
    const Case cases[] = {
        {"ranked, equal scores in their order",
         5,
         {{1, "a"}, {3, "b"}, {2, "c"}, {3, "d"}},
         {{3, "b"}, {3, "d"}, {2, "c"}, {1, "a"}}},
        {"full: an offer no better than the lowest is ignored",
         2,
         {{2, "a"}, {1, "b"}, {1, "c"}, {0.5f, "d"}},
         {{2, "a"}, {1, "b"}}},
        {"full: a better offer replaces the lowest",
         2,
         {{2, "a"}, {1, "b"}, {1.5f, "c"}},
         {{2, "a"}, {1.5f, "c"}}},
        {"a queued lesson with a lower score moves down",
         3,
         {{3, "a"}, {2, "b"}, {1, "c"}, {0.5f, "a"}},
         {{2, "b"}, {1, "c"}, {0.5f, "a"}}},
    };
    for (const Case& c : cases) {
        CachedLessonQueue queue(c.capacity);
        EXPECT_EQ(Offered(queue, c.offers), c.kept) << c.what;
        std::set<std::string> ids;
        for (const Lesson& lesson : c.kept)
            ids.insert(lesson.id);
        // The id set must follow the list: an id that was pushed out or refused may not linger in
        // it.
        EXPECT_EQ(queue.Ids(), ids) << c.what;
    }
    CachedLessonQueue queue(2);
    EXPECT_TRUE(queue.SetScore("a", 1));
    EXPECT_TRUE(queue.SetScore("b", 2));
    // The queue is full with 1 and 2, so a score of 0 is refused, and the result says so.
    EXPECT_FALSE(queue.SetScore("c", 0));
    EXPECT_EQ(queue.GetNext(), "b");
    // GetNext only looks at the top, so "b" is still there to be removed once; the second Remove
    // finds nothing.
    EXPECT_TRUE(queue.Remove("b"));
    EXPECT_FALSE(queue.Remove("b"));
    EXPECT_EQ(queue.GetNext(), "a");
}

class CachedLessonsTest : public HistoryFixture {
protected:
    // Init fixes which lessons, tags and accents have queues; the tests below rely on these names
    // being known and on others being unknown.
    void SetUp() override {
        HistoryFixture::SetUp();
        lessons_ = {"l1", "l2", "l3", "l4", "l5"};
        CachedLessons::Init(lessons_, {"airport", "banking"}, {"accent_a"});
    }
    std::vector<std::string> lessons_;
};

TEST_F(CachedLessonsTest, AHintFillsTheMainQueueFromTheTagsQueue) {
    CachedLessons::SetScore("l1", 9);
    CachedLessons::HintTag("banking"); // empty: nothing changes
    EXPECT_EQ(CachedLessons::MainLessons(), (std::vector<Lesson>{{9, "l1"}}));
    for (auto [id, score] : {std::pair{"l2", 1.0f}, {"l3", 3.0f}, {"l4", 2.0f}, {"l5", 0.5f}})
        CachedLessons::SetTagScore(id, score, "airport");
    // A tag that Init was not given has no queue, so this score is ignored without an error.
    CachedLessons::SetTagScore("l1", 5, "no_such_tag");
    CachedLessons::HintTag("airport");
    // The hint replaces the main queue instead of merging into it: l1 with its 9 is gone. Of the
    // tag's four lessons the best three come over, and l5 with 0.5 stays behind.
    EXPECT_EQ(CachedLessons::MainLessons(), (std::vector<Lesson>{{3, "l3"}, {2, "l4"}, {1, "l2"}}));
    CachedLessons::SetAccentScore("l5", 4, "accent_a");
    CachedLessons::HintAccent("accent_a");
    EXPECT_EQ(CachedLessons::MainLessons(), (std::vector<Lesson>{{4, "l5"}}));
}

TEST_F(CachedLessonsTest, TheNextLessonStaysUntilRemoved) {
    EXPECT_FALSE(CachedLessons::HasNext());
    CachedLessons::SetScore("l1", 2);
    CachedLessons::SetScore("l2", 1);
    EXPECT_TRUE(CachedLessons::HasNext());
    EXPECT_EQ(CachedLessons::GetNext(), "l1");
    EXPECT_EQ(CachedLessons::GetNext(), "l1");
    CachedLessons::Remove("l1");
    EXPECT_EQ(CachedLessons::GetNext(), "l2");
    CachedLessons::Remove("l2");
    EXPECT_FALSE(CachedLessons::HasNext());
    // A score of 0 is an ordinary score: the lesson still counts as available.
    CachedLessons::SetScore("l3", 0);
    EXPECT_TRUE(CachedLessons::HasNext());
}

TEST_F(CachedLessonsTest, ChangesAreSavedOnceFiveSecondsAfterTheLastSave) {
    CachedLessons::SetScore("l1", 2);
    CachedLessons::Update();
    now_ += 3;
    CachedLessons::SetScore("l2", 1);
    CachedLessons::Update();
    // Exactly five seconds have now passed, which is not yet enough; the 0.1 below takes it over
    // the limit. The change made at three seconds does not start the wait again, or nothing would
    // be saved at 5.1.
    now_ += 2;
    CachedLessons::Update();
    EXPECT_FALSE(std::filesystem::exists(CachedLessons::FileName()));
    now_ += 0.1;
    CachedLessons::Update();
    ASSERT_TRUE(std::filesystem::exists(CachedLessons::FileName()));
    EXPECT_FALSE(CachedLessons::Dirty());
    const auto saved = std::filesystem::last_write_time(CachedLessons::FileName());
    now_ += 10;
    CachedLessons::Update(); // nothing changed
    // The ten seconds are well past the limit, so an unchanged write time shows that a clean cache
    // is not written again.
    EXPECT_EQ(std::filesystem::last_write_time(CachedLessons::FileName()), saved);
}

TEST_F(CachedLessonsTest, TheFileKeepsWhatTheContentStillHas) {
    CachedLessons::SetScore("l1", 2);
    CachedLessons::SetScore("l2", 3);
    CachedLessons::SetTagScore("l3", 1, "airport");
    CachedLessons::SetTagScore("l4", 1, "banking");
    CachedLessons::SetAccentScore("l5", 1, "accent_a");
    ASSERT_TRUE(CachedLessons::Save());

    // Restarted with the same content, everything is back, and a phrase is available at once.
    CachedLessons::Init(lessons_, {"airport", "banking"}, {"accent_a"});
    EXPECT_TRUE(CachedLessons::HasNext());
    EXPECT_EQ(CachedLessons::MainLessons(), (std::vector<Lesson>{{3, "l2"}, {2, "l1"}}));
    EXPECT_EQ(CachedLessons::TagLessons("banking"), (std::vector<Lesson>{{1, "l4"}}));

    // A tag, an accent and a lesson the content no longer has are dropped.
    CachedLessons::Init({"l1", "l3", "l5"}, {"airport"}, {});
    // l2 had the higher score but is not in the new content, so only l1 is left. l5 is still a
    // lesson, yet it goes with its accent. A tag or accent without a queue gives nullopt, not an
    // empty list.
    EXPECT_EQ(CachedLessons::MainLessons(), (std::vector<Lesson>{{2, "l1"}}));
    EXPECT_EQ(CachedLessons::TagLessons("airport"), (std::vector<Lesson>{{1, "l3"}}));
    EXPECT_EQ(CachedLessons::TagLessons("banking"), std::nullopt);
    EXPECT_EQ(CachedLessons::AccentLessons("accent_a"), std::nullopt);
}

TEST_F(CachedLessonsTest, AnUnreadableFileLeavesTheCacheEmptyAndIsKept) {
    std::multiset<std::string> kept;
    // The length 5 is passed because the bytes start with a zero, where a plain C string would
    // end. Each round adds one file set aside, so the expected contents grow along with the loop.
    for (const std::string& bytes :
         {std::string(), std::string("not a graph"), std::string("\0\1\0\0\0", 5)}) {
        tavimo::test::WriteFile(CachedLessons::FileName(), bytes);
        CachedLessons::Init(lessons_, {"airport"}, {});
        EXPECT_FALSE(CachedLessons::HasNext());
        EXPECT_TRUE(CachedLessons::MainLessons().empty());
        kept.insert(bytes);
        EXPECT_EQ(tavimo::test::SetAsideContents(CachedLessons::FileName()), kept);
    }
}

} // namespace
} // namespace MERAK::LQ::Content::test
