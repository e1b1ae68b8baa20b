/*
 * Gives each history test its own data folder, small sheets and a lesson-cache clock. Much of what
 * it sets is process-wide, so SetUp resets it before a test can see what the last one left. The
 * engine is pointed at the folder before the preferences open and the sheets are filled. A test
 * may replace sheets after that, but before OpenHistory, which hands their content to the lesson
 * cache and only then opens the history file.
 */
#include "history_fixture.h"

#include <algorithm>

#include "accents/accent_data.h"
#include "accents/accents.h"
#include "content/cached_lessons.h"
#include "content/history.h"
#include "engine/data_folder.h"
#include "engine/preference_store.h"
#include "engine/resources.h"
#include "model/globals.h"
#include "model/tsv.h"

namespace MERAK::LQ::Content::test {

using Common::Model::TSV;

bool RecordingReporter::Reported(std::string_view entry) const {
    return std::find(reports.begin(), reports.end(), entry) != reports.end();
}

void HistoryFixture::SetUp() {
    tavimo::engine::Resources::Instance().SetRoot(tavimo::test::BuiltAssets());
    folder_ = std::make_unique<tavimo::test::TempFolder>();
    tavimo::engine::DataFolder::Set(folder_->path());
    tavimo::engine::PreferenceStore::Instance().Open(folder_->path() / "preferences");
    // The lambda holds this fixture, so TearDown must clear the clock before the object goes. It
    // reads now_ at each call, so a test moves time by assigning the field.
    CachedLessons::SetClock([this] { return now_; });
    TSV::LoadTSV("sheet.replacements", "id\tvalue\nstring\tstring\n");
    LoadTags("airport\tAirport\nbanking\tBanking\n");
    LoadAccents("");
    LoadLessons("");
    Common::Model::Globals::Instance().Set("persist.settings.industry", std::string());
    Common::Model::Globals::Instance().Set("persist.settings.language", std::string());
}

void HistoryFixture::TearDown() {
    // Closed first, while its folder is still there: folder_ is destroyed with the fixture, after
    // TearDown.
    History::Dispose();
    CachedLessons::SetClock(nullptr);
    tavimo::engine::DataFolder::Set({});
}

void HistoryFixture::LoadLessons(const std::string& rows) {
    TSV::LoadTSV("sheet.lessons",
                 "id\ttext\ttags\tlevel\tlocked\nstring\tstring\t[string]\tint\tbool\n" + rows);
}

void HistoryFixture::LoadAccents(const std::string& rows) {
    TSV::LoadTSV("sheet.accents", "id\tprobability\tdecay\twords\tdialects\ttitle\n"
                                  "string\tfloat\tfloat\t[[string]]\t[string]\tstring\n" +
                                      rows);
}

void HistoryFixture::LoadTags(const std::string& rows) {
    TSV::LoadTSV("sheet.tags", "id\ten\nstring\tstring\n" + rows);
}

void HistoryFixture::OpenHistory() {
    Accents::Init();
    History::MainThreadInit();
    const HistoryContent& content = History::Content();
    CachedLessons::Init(content.lessonList, content.tags, content.accents);
    // A test may open the history several times; emptying the reporter keeps each opening's
    // reports apart.
    reporter_ = {};
    History::BackgroundThreadInit(reporter_);
}

void HistoryFixture::CloseHistory() {
    History::Dispose();
}

HistoryData& HistoryFixture::Data() {
    HistoryData* data = History::Data();
    if (!data) throw std::logic_error("the history is not open");
    return *data;
}

int64_t HistoryFixture::Row(const std::string& id) {
    return Data().RowOf(id);
}

} // namespace MERAK::LQ::Content::test
