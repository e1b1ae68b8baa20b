/*
 * Connects RecordingResult to the accent and phoneme statistics by handing it a detector function
 * and a commit target. The target keeps no state: its overrides forward to the static VoicePrint
 * and Accents functions, so the statistics themselves live there.
 */
#include "accents/recording_hooks.h"

#include "accents/accent_processing.h"
#include "accents/accents.h"
#include "accents/voice_print.h"
#include "voice/recording_result.h"

namespace MERAK::LQ {
namespace {

class StatisticsTarget : public RecordingCommitTarget {
public:
    void SetScore(const std::string& previousIpa, const std::string& ipa, const std::string& nextIpa,
                  bool passed) override {
        VoicePrint::SetScore(previousIpa, ipa, nextIpa, passed);
    }
    void UpdateVoicePrint() override { VoicePrint::UpdateVoicePrint(); }
    void CommitAccents(const AccentResults& accents) override { Accents::CommitResults(accents); }
};

} // namespace

void InstallRecordingHooks() {
    RecordingResult::SetAccentDetector(&AccentProcessing::GetAccentsFromResults);
    RecordingResult::SetCommitTarget(std::make_shared<StatisticsTarget>());
}

} // namespace MERAK::LQ
