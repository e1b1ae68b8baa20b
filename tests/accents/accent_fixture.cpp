/*
 * Prepares the shared state that accent tests read: resource root, data folder, clock and four
 * sheets. SetUp starts each test with no accent or lesson rows, and each loader replaces one whole
 * sheet. InitCatalogue builds its lookups from the sheets, so it is called after they are loaded.
 */
#include "accent_fixture.h"

#include "accents/accent_data.h"
#include "accents/accents.h"
#include "accents/dialects.h"
#include "engine/data_folder.h"
#include "engine/resources.h"
#include "model/sheet.h"
#include "model/tsv.h"

namespace MERAK::LQ::test {

using Common::Model::Sheet;
using Common::Model::TSV;

void AccentFixture::SetUp() {
    tavimo::engine::Resources::Instance().SetRoot(tavimo::test::BuiltAssets());
    data_ = std::make_unique<tavimo::test::TempFolder>();
    tavimo::engine::DataFolder::Set(data_->path());
    // The lambda reads now_ at each call, so Advance takes effect at once. It captures this, hence
    // the reset in TearDown.
    AccentData::SetClock([this] { return now_; });
    TSV::LoadTSV(std::string(Sheet::replacements), "id\tvalue\nstring\tstring\n");
    LoadAccents("");
    LoadLessons("");
    LoadRatedPhonemes("");
}

void AccentFixture::TearDown() {
    AccentData::SetClock(nullptr);
    tavimo::engine::DataFolder::Set({});
}

void AccentFixture::LoadAccents(const std::string& rows) {
    // The second line gives the column types: [[string]] splits words at commas and then at bars.
    TSV::LoadTSV(std::string(Sheet::accents), "id\tprobability\tdecay\twords\tdialects\ttitle\n"
                                              "string\tfloat\tfloat\t[[string]]\t[string]\tstring\n" +
                                                  rows);
}

void AccentFixture::LoadLessons(const std::string& rows) {
    TSV::LoadTSV(std::string(Sheet::lessons), "id\ttext\nstring\tstring\n" + rows);
}

void AccentFixture::LoadRatedPhonemes(const std::string& list) {
    TSV::LoadTSV(std::string(Sheet::configs), "id\tvalue\nstring\tstring\nrated_phonemes\t" + list + "\n");
}

void AccentFixture::InitCatalogue() {
    Accents::Init();
    Dialects::Init();
}

} // namespace MERAK::LQ::test
