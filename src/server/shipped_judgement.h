#pragma once

#include "server/utterance_scorer.h"

namespace tavimo::server {

// Gives `settings` the judgement the server ships: the score calibration (the resource
// "server/score_calibration") and the frame classifier whose evidence it weighs
// ("server/frame_classifier"), both trained by `tavimo voice-train` and read once. When either is
// missing or does not read, the reason is logged, the settings are left to judge alone and the answer is
// false. Any thread may call.
bool UseShippedJudgement(ScoringSettings& settings);

} // namespace tavimo::server
