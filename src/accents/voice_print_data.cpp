/*
 * Averages one score per phoneme; accuracy 1 with coverage 0.5 scores (1 + 0.5 + 0.5) / 3 = 0.67.
 */
#include "accents/voice_print_data.h"

namespace MERAK::LQ {

float VoicePrintData::progress() const {
    if (phonemes.empty()) return 0.0f;
    double sum = 0.0;
    for (const Phoneme& p : phonemes)
        sum += (p.accuracy + p.coverage + p.accuracy * p.coverage) / 3.0;
    return static_cast<float>(sum / static_cast<double>(phonemes.size()));
}

} // namespace MERAK::LQ
