#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "content/history_data.h"
#include "support/test_folders.h"

namespace MERAK::LQ::Content::test {

// Keeps what opening the history reported, in order.
class RecordingReporter final : public HistoryReporter {
public:
    void Report(std::string_view key, std::string_view value) override {
        reports.emplace_back(std::string(key) + "=" + std::string(value));
    }
    void Error(std::string_view message) override { errors.emplace_back(message); }
    bool Reported(std::string_view entry) const;

    std::vector<std::string> reports;
    std::vector<std::string> errors;
};

// Small sheets in the app's store, the built lexicon, a fresh data folder (with its preference store)
// per test, and a lesson-cache clock the test moves.
class HistoryFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the lessons sheet: whole lines of the columns id, text, tags, level, locked.
    static void LoadLessons(const std::string& rows);
    // Replaces the accents sheet: whole lines of the columns id, probability, decay, words, dialects.
    static void LoadAccents(const std::string& rows);
    static void LoadTags(const std::string& rows); // columns id, en
    // The content from the sheets (accent catalogue first), the lesson cache, then the file.
    void OpenHistory();
    // Closes the file, as a restart of the app would.
    void CloseHistory();
    HistoryData& Data();
    int64_t Row(const std::string& id);

    std::unique_ptr<tavimo::test::TempFolder> folder_;
    RecordingReporter reporter_;
    double now_ = 1000.0; // the lesson cache's clock, in seconds
};

} // namespace MERAK::LQ::Content::test
