/*
 * Loads the accent sheets, lists the catalogue's word groups with their phones, and turns a phone
 * sequence into speech samples. InstallAccentCatalogue has to run before CatalogueWords, which
 * reads ids, word groups and alternates from the installed catalogue; ReadAloud needs neither of
 * them.
 */
#include "cli/catalogue_words.h"

#include <stdexcept>

#include "accents/accent_processing.h"
#include "accents/accents.h"
#include "engine/resources.h"
#include "engine/speech_synthesizer.h"
#include "model/sheet.h"
#include "model/tsv.h"
#include "voice/corvane.h"
#include "voice/espeak_phonemes.h"
#include "voice/lexicon.h"
#include "voice/recording_result.h"

namespace tavimo::cli {

void InstallAccentCatalogue() {
    for (const char* sheet : {"replacements", "accents"}) {
        const auto text = engine::Resources::Instance().LoadText(std::string("Generated/") + sheet);
        if (!text) throw std::runtime_error(std::string("the sheet ") + sheet + " is missing");
        MERAK::Common::Model::TSV::LoadTSV(std::string("sheet.") + sheet, *text);
    }
    // Both sheets are in place before this call, since the catalogue is built from them.
    MERAK::LQ::Accents::Init();
    MERAK::LQ::RecordingResult::SetAccentDetector(&MERAK::LQ::AccentProcessing::GetAccentsFromResults);
}

std::vector<CatalogueWord> CatalogueWords(const MERAK::LQ::Lexicon& lexicon) {
    using MERAK::LQ::Accents;
    std::vector<CatalogueWord> words;
    for (const std::string& id : Accents::Ids()) {
        for (const auto& listed : MERAK::Common::Model::Sheet::Accents::Words(id)) {
            if (listed.empty()) continue;
            const auto keys = MERAK::SRQ::VoiceRecognition::Corvane::GetKey(listed[0], true);
            // A listed word is kept only if it gives exactly one key and the catalogue knows that
            // key under this accent, so an entry that reads as two words is dropped.
            if (keys.size() != 1 || !Accents::WordHasAccent(keys[0], id)) continue;
            const std::string alternate = Accents::GetWordAlternative(keys[0], id);
            words.push_back(
                {id, keys[0], lexicon.GetArpPhones(keys[0]), lexicon.GetArpPhones(alternate), alternate});
        }
    }
    return words;
}

std::vector<float> ReadAloud(const std::vector<std::string>& phones, const std::string& voice,
                             int words_per_minute) {
    const std::string said = MERAK::LQ::EspeakMnemonics(phones);
    // Without mnemonics there is nothing to say: the caller gets an empty list and the synthesizer
    // is not called.
    if (said.empty()) return {};
    const engine::SpeechOptions options{voice, words_per_minute, 50};
    return engine::SpeechSynthesizer::Instance().SpeakPhonemes(said, options).samples;
}

} // namespace tavimo::cli
