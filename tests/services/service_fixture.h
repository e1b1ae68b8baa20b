#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/clock.h"
#include "engine/frame_loop.h"
#include "engine/log.h"
#include "support/test_folders.h"

namespace tavimo::test {

// A frame loop on a manual clock over the process's object tree, a fresh data folder with the
// device stores opened in it, the shipped assets, and every log line kept for inspection.
class ServiceTest : public ::testing::Test {
protected:
    ServiceTest();
    ~ServiceTest() override;

    // Runs frames, 0.1 s of engine time apiece, until `done` holds; false when it does not within
    // `max_frames`. Waits for network activity between frames while requests are under way.
    bool RunUntil(const std::function<bool()>& done, int max_frames = 600);
    void RunFrames(int count);

    // The log lines so far that contain `text`.
    std::vector<std::string> LogLinesWith(const std::string& text) const;
    std::string AllLog() const;

    TempFolder folder;
    engine::ManualClock clock;
    engine::FrameLoop loop;

private:
    int receiver_ = -1;
    std::shared_ptr<std::vector<std::string>> lines_ = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<std::mutex> linesLock_ = std::make_shared<std::mutex>();
};

} // namespace tavimo::test
