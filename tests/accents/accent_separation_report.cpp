// Measures how well accent detection tells synthesised correct speech from synthesised accented speech
// over every word pair of the shipped accents sheet: eSpeak NG reads each word as written and then its
// accented alternate phoneme by phoneme, the local voice server judges both, and the pair counts as
// told apart when the word is CORRECT and the alternate ACCENTED for that accent. Prints one line per
// accent and the totals. Not a test: it takes minutes. Run with TAVIMO_ASSETS set to the built assets.
#include <cstdio>
#include <iostream>

#include "accents/accent_processing.h"
#include "accents/accents.h"
#include "engine/data_folder.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "model/globals.h"
#include "model/sheet.h"
#include "model/tsv.h"
#include "spoken_accents.h"
#include "support/test_folders.h"

namespace {

using namespace MERAK::LQ;

AccentResultType Outcome(const RecordingResult& result, const std::string& accent) {
    for (const auto& word : result.accents)
        for (const AccentResult& r : word)
            if (r.id == accent) return r.resultType;
    return AccentResultType::NONE;
}

} // namespace

int main() {
    tavimo::engine::SetStderrThreshold(tavimo::engine::LogType::Error);
    tavimo::engine::Resources::Instance().SetRoot(tavimo::test::BuiltAssets());
    tavimo::test::TempFolder data;
    tavimo::engine::DataFolder::Set(data.path());
    for (const char* sheet : {"replacements", "accents"}) {
        MERAK::Common::Model::TSV::LoadTSV(
            std::string("sheet.") + sheet,
            *tavimo::engine::Resources::Instance().LoadText(std::string("Generated/") + sheet));
    }
    Accents::Init();
    test::SpokenAccents::SayWord(test::SpokenAccents::kWarmUp);
    RecordingResult::SetAccentDetector(&AccentProcessing::GetAccentsFromResults);
    int pairs = 0, correct = 0, accented = 0, apart = 0;
    for (const std::string& id : Accents::Ids()) {
        int accentPairs = 0, accentApart = 0;
        std::string apartWords;
        for (const auto& entry : MERAK::Common::Model::Sheet::Accents::Words(id)) {
            if (entry.size() < 2) continue;
            std::string key = entry[0];
            for (char& c : key)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (!Accents::WordHasAccent(key, id)) continue;
            // Each recording meets a fresh server, so no judgement depends on what was heard before, and
            // each is spoken right after the server's first sentence, as the end-to-end test speaks.
            const auto said = test::SpokenAccents::SayWord(entry[0]);
            const bool saidRight =
                Outcome(*test::SpokenAccents().Judge(entry[0], said), id) == AccentResultType::CORRECT;
            const auto alternate =
                test::SpokenAccents::SayPronunciation(Accents::GetWordAlternative(key, id));
            if (alternate.empty()) continue;
            const bool saidAccented =
                Outcome(*test::SpokenAccents().Judge(entry[0], alternate), id) == AccentResultType::ACCENTED;
            ++pairs;
            ++accentPairs;
            correct += saidRight;
            accented += saidAccented;
            apart += saidRight && saidAccented;
            accentApart += saidRight && saidAccented;
            if (saidRight && saidAccented) apartWords += " " + entry[0];
        }
        std::printf("%-24s %d of %d pairs told apart:%s\n", id.c_str(), accentApart, accentPairs,
                    apartWords.c_str());
    }
    std::printf("\n%d pairs: correct speech CORRECT %d (%.0f %%), accented speech ACCENTED %d (%.0f %%), "
                "both %d (%.0f %%)\n",
                pairs, correct, 100.0 * correct / std::max(pairs, 1), accented,
                100.0 * accented / std::max(pairs, 1), apart, 100.0 * apart / std::max(pairs, 1));
    return 0;
}
