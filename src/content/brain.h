#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/value.h"

namespace MERAK::LQ::Content {

// The background phrase scorer: one worker thread that owns the phrase-history file, opens it, and
// re-scores every phrase once per wake-up, refilling the lesson cache. The main thread never waits
// for it: it takes the best cached phrase, or a random one while the cache is empty.
//
// Locks: the main lock (the history file; held by the worker for its opening and each pass, and by
// Clear), the lock of the waiting uses, one lock per hand-over queue, the quit lock and the lesson
// cache's lock. Only the worker nests them: the main lock, then one other for a moment.
//
// The worker never sets global variables: it queues them (SetGlobalVar) with its errors
// (AddException), and BrainMessages applies them on the main thread once per frame, in order, as
// "runtime.brain." + key.
class Brain {
public:
    // Main thread, start-up (after the sheets and the accent catalogue): registers Quit to run when
    // the app quits, installs Count as the accent statistics' practice counter, reads the content,
    // loads the lesson cache and starts the worker, whose first pass follows its opening at once.
    static void Init();

    // The next phrase to practise: the lesson cache's best, else a random one; none when the
    // content has no lesson that is not locked.
    static std::optional<std::string> Next();
    static bool HasNext();
    // Phrases practised since install.
    static std::int32_t Count();
    // The learner completed the phrase: one use, out of the lesson cache, and a pass.
    static void UsedLine(const std::string& id);
    // Wakes the worker for a pass; wake-ups during a pass collapse into one further pass.
    static void Update();
    static void HintTag(const std::string& tag);
    static void HintAccent(const std::string& accent);
    // Deletes the history file and the lesson cache's file (the app quits next).
    static void Clear();
    // Ends the worker: it writes the uses still waiting, closes the file and ends; waits for that at
    // most `kQuitSeconds`. Does nothing when no worker runs.
    static void Quit();
    static constexpr double kQuitSeconds = 10.0;

    // Waits (at most `seconds`) until the worker has no pass to run or has ended; false on time-out.
    // For tools and tests that want the first pass's ranking.
    static bool Settle(double seconds);
    // Runs `work` on the calling thread under the main lock, while no pass runs (the scorer's file
    // is then the caller's to read).
    template <typename F> static auto WithMainLock(F work) {
        LockMain();
        struct Unlock {
            ~Unlock() { UnlockMain(); }
        } unlock;
        return work();
    }

    // Any thread.
    static void SetGlobalVar(std::string key, Common::Model::Value value);
    static void AddException(std::string message);
    // Main thread: everything queued so far, in order.
    static std::vector<std::pair<std::string, Common::Model::Value>> GetGlobalVars();
    static std::vector<std::string> GetExceptions();

private:
    static void LockMain();
    static void UnlockMain();
};

// Delivers what the worker queued, once per frame on the main thread: each error to the log, then
// each variable as "runtime.brain." + key.
class BrainMessages {
public:
    static void Update();
};

} // namespace MERAK::LQ::Content
