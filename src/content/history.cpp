/*
 * Keeps the use counter, the learner's parameters and the uses not yet written to the history
 * file, and turns them into lesson scores. All of it lives in one State object: MainThreadInit
 * fills it, then BackgroundThreadInit opens the file with the content and file name set there. A
 * use enters through Use, waits in a map under its own lock, and is taken out by UpdateScores or
 * WriteUsedLines, which put it in the file. UpdateScores also passes its results to the lesson
 * cache. Calls that need the open file throw std::logic_error without it.
 */
#include "content/history.h"

#include "content/cached_lessons.h"
#include "content/lesson_scorer.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <random>
#include <unordered_map>

#include "engine/data_folder.h"
#include "engine/log.h"
#include "engine/preference_store.h"
#include "model/globals.h"
#include "model/persistence_catalogues.h"
#include "model/vars.h"
#include "voice/corvane.h"
#include "voice/lexicon.h"

namespace MERAK::LQ::Content {
namespace {

using Common::Model::Globals;

constexpr const char* kNumberKey = "HISTORY_NUMBER";
constexpr const char* kRatingKey = "HISTORY_RATING";

struct UsedLineRecord {
    std::string name;
    std::int32_t number = 0;
    std::int32_t timesUsed = 1;
};

struct State {
    std::shared_ptr<const HistoryContent> content = std::make_shared<HistoryContent>();
    std::vector<size_t> unlocked; // positions in the lesson list, for the random choice
    std::unique_ptr<HistoryData> historyData;
    std::filesystem::path dbFileName;
    std::atomic<std::int32_t> number{History::kFirstNumber};
    std::atomic<std::int32_t> level{0};
    std::atomic<std::int32_t> rating{2000};
    std::mutex textLock; // the two texts below
    std::string tag;
    std::string language;
    std::mutex usedLineLock;
    std::unordered_map<std::string, UsedLineRecord> usedLines;
    bool listening = false;
};

State& TheState() {
    static State state;
    return state;
}

HistoryData& RequireData() {
    HistoryData* data = TheState().historyData.get();
    if (!data) throw std::logic_error("the phrase history is not open");
    return *data;
}

// Swaps the map for an empty one under the lock, so a waiting use is taken by one caller only, and
// Use waits for the swap at most, not for a scoring pass.
std::unordered_map<std::string, UsedLineRecord> TakeUsedLines() {
    State& state = TheState();
    std::lock_guard lock(state.usedLineLock);
    return std::exchange(state.usedLines, {});
}

void OnRating(const std::int32_t& rating) {
    History::SetRating(rating);
}
void OnIndustry(const std::string& tag) {
    History::SetTag(tag);
}
void OnLanguage(const std::string& language) {
    History::SetLanguage(language);
}

// The positions of a row's accents in the content's accents, into `into`.
template <typename Texts>
void AccentPositions(const HistoryContent& content, const Texts& accents, std::vector<int>& into) {
    // Clearing first lets UpdateScores pass the same vector for every row. An accent missing from
    // the content adds -1, so the positions stay in step with the row's accents.
    into.clear();
    for (const auto& accent : accents)
        into.push_back(content.AccentIndex(accent));
}

// An invalid row gets default terms before its lesson is looked up. For a valid row, `at` throws
// std::out_of_range when the file has more rows than the content.
ScoreTerms RowTerms(HistoryData& data, const LessonScorer& context, int64_t row) {
    if (!data.GetValid(row)) return {};
    const HistoryContent& content = History::Content();
    const HistoryLesson& lesson = content.lessons.at(static_cast<size_t>(row));
    const auto phonemes = static_cast<std::int64_t>(data.GetPhonemes(row).size());
    std::vector<int> accents;
    AccentPositions(content, data.GetAccents(row), accents);
    return context.Terms(lesson, data.GetLastUsedCount(row), data.GetTimesUsed(row), phonemes, accents);
}

} // namespace

void History::MainThreadInit() {
    MainThreadInit(HistoryContent::FromSheets());
}

void History::MainThreadInit(HistoryContent content) {
    State& state = TheState();
    content.Index();
    state.unlocked.clear();
    for (size_t i = 0; i < content.lessons.size(); ++i) {
        if (!content.lessons[i].locked) state.unlocked.push_back(i);
    }
    state.content = std::make_shared<const HistoryContent>(std::move(content));
    // The key normaliser, the lexicon and its phoneme table load their data on first use; the
    // scorer's thread must find it loaded. (A word, not an empty text, so that the normaliser runs.)
    SRQ::VoiceRecognition::Corvane::GetKey("a", true);
    Lexicon::Instance().Verify(std::vector<std::string>{});
    Lexicon::Instance().GetIpaPhones("A");
    state.dbFileName = tavimo::engine::DataFolder::File("history");
    tavimo::engine::PreferenceStore& preferences = tavimo::engine::PreferenceStore::Instance();
    state.number = preferences.GetInt(kNumberKey, kFirstNumber);
    state.rating = preferences.GetInt(kRatingKey, 2000);
    Globals& globals = Globals::Instance();
    // The flag outlives a repeated initialisation, so the listeners are registered once and one
    // change does not call them twice.
    if (!state.listening) {
        state.listening = true;
        globals.AddListener<std::int32_t>(Common::Model::Vars::Progress::OVERALL_RATING,
                                          Globals::OnChangeOf<std::int32_t>::Free(&OnRating), false);
        globals.AddListener<std::string>(Common::Model::Persist::INDUSRTY,
                                         Globals::OnChangeOf<std::string>::Free(&OnIndustry), false);
        globals.AddListener<std::string>(Common::Model::Persist::LANGUAGE,
                                         Globals::OnChangeOf<std::string>::Free(&OnLanguage), false);
    }
    // A rating nobody published yet keeps the stored one.
    if (!globals.GetRaw(Common::Model::Vars::Progress::OVERALL_RATING).IsEmpty())
        SetRating(globals.Get<std::int32_t>(Common::Model::Vars::Progress::OVERALL_RATING));
    SetTag(globals.Get<std::string>(Common::Model::Persist::INDUSRTY));
    SetLanguage(globals.Get<std::string>(Common::Model::Persist::LANGUAGE));
}

void History::BackgroundThreadInit(HistoryReporter& reporter) {
    State& state = TheState();
    state.historyData = std::make_unique<HistoryData>(*state.content, state.dbFileName, reporter);
}

const HistoryContent& History::Content() {
    return *TheState().content;
}

HistoryData* History::Data() {
    return TheState().historyData.get();
}

std::filesystem::path History::DBFileName() {
    return TheState().dbFileName;
}

void History::Use(const std::string& id) {
    State& state = TheState();
    // The record takes the counter as it was before this use: with the counter at 2000, the record
    // gets 2000 and the preference store gets 2001.
    UsedLineRecord record{id, state.number.load(), 1};
    const std::int32_t next = ++state.number;
    tavimo::engine::PreferenceStore& preferences = tavimo::engine::PreferenceStore::Instance();
    preferences.SetInt(kNumberKey, next);
    // The counter must survive a crash as well as a quit: the next pass compares it to the file.
    preferences.Save();
    std::lock_guard lock(state.usedLineLock);
    // try_emplace leaves an existing record alone. The counts are then added and the newer number
    // kept: a waiting record with number 2000 and 2 uses, met by a use at 2005, becomes number
    // 2005 with 3 uses.
    auto [waiting, added] = state.usedLines.try_emplace(id, record);
    if (!added) {
        record.timesUsed += waiting->second.timesUsed;
        waiting->second = record;
    }
}

void History::UpdateScores() {
    HistoryData& data = RequireData();
    FastDB& store = data.Store();
    const HistoryContent& content = Content();
    std::unordered_map<std::string, UsedLineRecord> used = TakeUsedLines();
    const LessonScorer context(History::Parameters(), content);
    std::vector<int> rowAccents;
    const FastDB::ColumnHandle valid = store.Handle(HistoryData::kValid);
    const FastDB::ColumnHandle scoreColumn = store.Handle(HistoryData::kScore);
    const FastDB::ColumnHandle lastUsedCount = store.Handle(HistoryData::kLastUsedCount);
    const FastDB::ColumnHandle timesUsed = store.Handle(HistoryData::kTimesUsed);
    const FastDB::ColumnHandle phonemes = store.Handle(HistoryData::kPhonemes);
    const FastDB::ColumnHandle accents = store.Handle(HistoryData::kAccents);
    // The smaller size bounds the loop, so neither the store nor the lesson list is read past its
    // end when they differ.
    const int64_t count = std::min<int64_t>(data.Count(), static_cast<int64_t>(content.lessons.size()));
    for (int64_t row = 0; row < count; ++row) {
        const HistoryLesson& lesson = content.lessons[static_cast<size_t>(row)];
        const UsedLineRecord* record = nullptr;
        if (!used.empty()) {
            auto found = used.find(lesson.id);
            if (found != used.end()) record = &found->second;
        }
        // Written before the validity check, so a use of an invalid row is still recorded, and
        // before the scoring, so the score below already takes it into account.
        if (record) {
            store.Set(timesUsed, row, record->timesUsed);
            store.Set(lastUsedCount, row, record->number);
        }
        if (store.GetInt(valid, row) == 0) continue;
        const auto phonemeCount = static_cast<std::int64_t>(
            store.GetTextViews(phonemes, row).value_or(std::span<const std::string_view>{}).size());
        AccentPositions(content,
                        store.GetTextViews(accents, row).value_or(std::span<const std::string_view>{}),
                        rowAccents);
        const ScoreTerms terms = context.Terms(lesson, store.GetInt(lastUsedCount, row),
                                               store.GetInt(timesUsed, row), phonemeCount, rowAccents);
        const float score = terms.Total();
        // A lesson locked outside the learner's industry must never be served, not even from a cache
        // that holds fewer better phrases, or that cached it under an industry the learner has left.
        if (terms.scored) {
            CachedLessons::Offer(lesson.id, score, lesson.tagIndex, rowAccents);
        } else {
            CachedLessons::Withdraw(lesson.id, lesson.tagIndex, rowAccents);
        }
        // Scores are compared exactly; a row with an unchanged score and no waiting use costs no
        // write.
        if (record || store.GetFloat(scoreColumn, row) != score) store.Set(scoreColumn, row, score);
    }
    store.Flush();
}

void History::WriteUsedLines() {
    HistoryData& data = RequireData();
    for (const auto& [id, record] : TakeUsedLines()) {
        const int64_t row = data.RowOf(id);
        // A negative row means the file does not hold this lesson; its use is dropped, since the
        // map has already been emptied.
        if (row < 0) continue;
        data.SetTimesUsed(row, record.timesUsed);
        data.SetLastUsedCount(row, record.number);
    }
    data.Flush();
}

// Computes from the row and the present parameters rather than reading the stored score, so the
// result can differ from the column until the next UpdateScores.
float History::Score(int64_t row, const std::string&) {
    return Terms(row).Total();
}

ScoreTerms History::Terms(int64_t row) {
    return RowTerms(RequireData(), LessonScorer(Parameters(), Content()), row);
}

float History::Rarity(int64_t row) {
    HistoryData& data = RequireData();
    return LessonScorer(Parameters(), Content()).Rarity(data.GetLastUsedCount(row), data.GetTimesUsed(row));
}

float History::Length(std::int64_t phonemes) {
    return LessonScorer::Length(phonemes);
}

LearnerParameters History::Parameters() {
    State& state = TheState();
    // Each atomic is loaded on its own, so a change made meanwhile can show in one value and not
    // in another. The two texts are copied under one lock.
    LearnerParameters learner{state.number.load(), state.level.load(), state.rating.load(), {}, {}};
    std::lock_guard lock(state.textLock);
    learner.tag = state.tag;
    learner.language = state.language;
    return learner;
}

std::optional<std::string> History::LessonOfText(std::string_view text) {
    const HistoryContent& content = Content();
    const std::vector<std::string> keys = content.Keys(text);
    // Without this, a text with no keys would match the first lesson that has none either.
    if (keys.empty()) return std::nullopt;
    // The keys are computed again for each lesson until one matches, so the cost grows with the
    // list; when several match, the first in sheet order is returned.
    for (const HistoryLesson& lesson : content.lessons) {
        if (content.Keys(lesson.text) == keys) return lesson.id;
    }
    return std::nullopt;
}

std::optional<std::string> History::GetRandomLesson() {
    State& state = TheState();
    if (state.unlocked.empty()) {
        tavimo::engine::LogError("History: there is no lesson that is not locked to choose from");
        return std::nullopt;
    }
    static std::mt19937 random{std::random_device{}()};
    // Both bounds are inclusive, hence size - 1; for an empty list that would wrap to the largest
    // size_t, which the check above rules out. With 3 unlocked lessons the pick is 0, 1 or 2.
    std::uniform_int_distribution<size_t> pick(0, state.unlocked.size() - 1);
    // The positions were taken from `lessons` but index `lessonList`, so the two must keep the
    // same order.
    return state.content->lessonList[state.unlocked[pick(random)]];
}

void History::SetRating(std::int32_t rating) {
    TheState().rating = rating;
    tavimo::engine::PreferenceStore::Instance().SetInt(kRatingKey, rating);
}

void History::SetTag(const std::string& tag) {
    State& state = TheState();
    std::lock_guard lock(state.textLock);
    state.tag = tag;
}

void History::SetLanguage(const std::string& language) {
    State& state = TheState();
    std::lock_guard lock(state.textLock);
    state.language = language;
}

std::int32_t History::GetNumber() {
    return TheState().number;
}

std::int32_t History::GetCount() {
    return TheState().number - kFirstNumber;
}

// Works through the open store if there is one, otherwise by file name, where a missing file or a
// failed removal is ignored. The counter, the parameters and the waiting uses stay as they are.
void History::Clear() {
    State& state = TheState();
    if (state.historyData) {
        state.historyData->Clear();
        state.historyData.reset();
    } else {
        std::error_code ignored;
        std::filesystem::remove(state.dbFileName, ignored);
    }
}

// Waiting uses are not written here, so WriteUsedLines has to run first for them to reach the
// file.
void History::Dispose() {
    State& state = TheState();
    if (state.historyData) state.historyData->Dispose();
    state.historyData.reset();
}

} // namespace MERAK::LQ::Content
