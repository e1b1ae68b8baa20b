#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "model/date_time.h"
#include "support/test_folders.h"

namespace MERAK::LQ::test {

// Small sheets in the app's store, the built assets (lexicon, phoneme table) as resources, a fresh
// data folder per test and a wall clock the test moves.
class AccentFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the accents sheet: `rows` are whole lines of the columns id, probability, decay, words,
    // dialects, title.
    static void LoadAccents(const std::string& rows);
    static void LoadLessons(const std::string& rows); // columns id, text
    static void LoadRatedPhonemes(const std::string& list);
    // Accents::Init then Dialects::Init on the current sheets.
    static void InitCatalogue();

    void Advance(double seconds) { now_.ticks += static_cast<std::int64_t>(seconds * 1e7); }
    Common::Model::DateTime Now() const { return now_; }

    std::unique_ptr<tavimo::test::TempFolder> data_;
    Common::Model::DateTime now_{637'504'143'670'000'000LL, Common::Model::DateTimeKind::Local};
};

} // namespace MERAK::LQ::test
