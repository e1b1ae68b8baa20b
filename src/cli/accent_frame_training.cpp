/*
 * Prepares the recordings for the accent frame classifier and fits it. CatalogueReadings has the
 * catalogue's words and alternates read aloud; TrainAccentFrameClassifier appends these to the
 * speakers' recordings, aligns them all into frames and trains on the result.
 */
#include "cli/accent_frame_training.h"

#include <set>
#include <string>

#include "cli/catalogue_words.h"

namespace tavimo::cli {

std::vector<server::EvaluationRecording> CatalogueReadings(const MERAK::LQ::Lexicon& lexicon,
                                                           const PairSynthesis& readers) {
    std::vector<server::EvaluationRecording> readings;
    // Accents share words and alternates; each key is read once per voice and rate.
    std::set<std::string> read;
    for (const CatalogueWord& word : CatalogueWords(lexicon)) {
        for (const bool accented : {false, true}) {
            const std::string& key = accented ? word.alternate_key : word.word;
            // The key is marked before it is read, so a later entry with the same key is skipped
            // whatever the reading gave. With 2 voices and 3 rates a key yields at most 6
            // recordings.
            if (!read.insert(key).second) continue;
            for (const std::string& voice : readers.voices) {
                for (const int rate : readers.words_per_minute) {
                    auto samples = ReadAloud(accented ? word.alternate : word.own, voice, rate);
                    // A reading without samples is left out.
                    if (!samples.empty())
                        readings.push_back(
                            {voice + "-" + std::to_string(rate) + "-" + key, {key}, std::move(samples)});
                }
            }
        }
    }
    return readings;
}

server::FrameClassifier TrainAccentFrameClassifier(std::vector<server::EvaluationRecording> recordings,
                                                   const MERAK::LQ::Lexicon& lexicon,
                                                   const server::AccentVariants& variants,
                                                   const PairSynthesis& readers,
                                                   const FrameTraining& training, int jobs,
                                                   const server::SpeakerAdaptation& adaptation) {
    // Done before the catalogue readings are appended, since those already carry their own keys.
    server::AsAppKeys(recordings);
    for (auto& reading : CatalogueReadings(lexicon, readers))
        recordings.push_back(std::move(reading));
    const auto frames = AlignedFrames(recordings, lexicon, variants, jobs, adaptation, training.shape);
    // One flag per recording, sized after the append so that the catalogue readings are counted
    // too.
    return TrainFrameClassifier(frames, std::vector<char>(recordings.size(), 1), training);
}

} // namespace tavimo::cli
