#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "content/cached_lessons.h"
#include "content/history.h"
#include "history_fixture.h"

namespace MERAK::LQ::Content::test {
namespace {

constexpr int kLessons = 2000;
constexpr int kMaxPasses = 500; // the child's loop ends by itself if nobody kills it

std::string LessonId(int i) {
    char id[16];
    std::snprintf(id, sizeof id, "k_%04d", i);
    return id;
}

// Runs `step` with the pass number in a child process, which reports each finished step through a
// pipe; the parent kills it (SIGKILL) once `steps` have finished and returns the last one reported.
template <typename Step> int KillAfter(int steps, Step step) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("no pipe");
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        for (int pass = 0; pass < kMaxPasses; ++pass) {
            step(pass);
            if (write(fds[1], &pass, sizeof pass) != sizeof pass) _exit(1);
        }
        _exit(0);
    }
    close(fds[1]);
    int last = -1, pass = 0;
    while (last + 1 < steps && read(fds[0], &pass, sizeof pass) == sizeof pass)
        last = pass;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(fds[0]);
    return last;
}

class HistoryKillTest : public HistoryFixture {
protected:
    void SetUp() override {
        HistoryFixture::SetUp();
        const char* texts[] = {"paper clip", "good morning doctors", "the printer is broken",
                               "black coffee please"};
        std::string rows;
        for (int i = 0; i < kLessons; ++i)
            rows += LessonId(i) + "\t" + texts[i % 4] + "\tairport\t0\tfalse\n";
        LoadLessons(rows);
        OpenHistory();
    }
};

TEST_F(HistoryKillTest, AProcessKilledDuringAPassLeavesAHistoryThatLoads) {
    CloseHistory();
    const int finished = KillAfter(5, [this](int pass) {
        if (pass == 0) OpenHistory();
        History::Use(LessonId(pass));
        History::UpdateScores();
    });
    ASSERT_GE(finished, 4);
    OpenHistory();
    EXPECT_FALSE(reporter_.Reported("bg_status=INITIALIZING"));
    EXPECT_FALSE(reporter_.Reported("bg_status=TRANSFERING"));
    for (int i = 0; i < kLessons; ++i) {
        const int32_t last = Data().GetLastUsedCount(Row(LessonId(i)));
        if (i <= finished) {
            EXPECT_EQ(last, 2000 + i) << "a finished pass wrote the use of " << LessonId(i);
        } else {
            EXPECT_TRUE(last == 0 || last == 2000 + i) << LessonId(i) << ": " << last;
        }
    }
    History::UpdateScores(); // and it scores on
}

TEST_F(HistoryKillTest, AProcessKilledDuringASaveLeavesACacheThatLoads) {
    const HistoryContent& content = History::Content();
    const int finished = KillAfter(5, [](int pass) {
        CachedLessons::SetScore(LessonId(pass), static_cast<float>(pass));
        CachedLessons::SetTagScore(LessonId(pass), static_cast<float>(pass), "airport");
        if (!CachedLessons::Save()) _exit(2);
    });
    ASSERT_GE(finished, 4);
    CachedLessons::Init(content.lessonList, content.tags, content.accents);
    const auto main = CachedLessons::MainLessons();
    ASSERT_GE(static_cast<int>(main.size()), std::min(finished + 1, 20));
    // A whole save of some pass at or after the last reported one: its best lessons, in order.
    EXPECT_GE(main.front().score, static_cast<float>(finished));
    for (size_t i = 0; i < main.size(); ++i) {
        EXPECT_EQ(main[i].score, main.front().score - static_cast<float>(i));
        EXPECT_EQ(main[i].id, LessonId(static_cast<int>(main[i].score)));
    }
    EXPECT_EQ(CachedLessons::TagLessons("airport")->size(), 3u);
}

} // namespace
} // namespace MERAK::LQ::Content::test
