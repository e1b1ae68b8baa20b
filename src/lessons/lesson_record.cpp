/*
 * Turns a pair of keys into a short-lived aggregate view and clears the outcome half of such a
 * view in place.
 */
#include "lessons/lesson_record.h"

#include "engine/frame_loop.h"
#include "model/vars.h"
#include "voice/audio_clip_container.h"

namespace MERAK::LQ {

using Common::Model::Vars;

LessonRecord::Provider LessonRecord::Make(const std::string& dataKey, const std::string& resultsKey) {
    Common::Model::AggregateDataProvider::NameToRoot map{{"results", resultsKey}};
    if (!dataKey.empty()) map.emplace_back("data", dataKey);
    return std::make_shared<Common::Model::AggregateDataProvider>(map);
}

void LessonRecord::ResetResults(Common::Model::AggregateDataProvider& record) {
    record.Set(Vars::Results::RATINGS, 0);
    record.Set(Vars::Results::WORST, 0);
    // A record without a data key (only its outcome is cleared) has no phonemes of its own.
    if (record.Key(Vars::Results::PHONEMES) != Vars::Results::PHONEMES) record.Set(Vars::Results::PHONEMES, 0);
    record.Set(Vars::Results::PHONEME_SCORES, 0);
    record.Set(Vars::Results::RECOGNIZER, 0);
    // This variable is global, not part of the record, so clearing either of a lesson's records
    // resets it.
    Common::Model::Globals::Instance().Set(Vars::Audio::TIME, -1);
    // The clip is emptied inside the shared container before the slot is overwritten, so anyone
    // else who still holds that container loses the clip too.
    if (auto held = record.Get<std::shared_ptr<AudioClipContainer>>(Vars::Results::RECORDED_AUDIO))
        held->clip.reset();
    record.Set(Vars::Results::RECORDED_AUDIO, 0);
}

double EngineTime() {
    tavimo::engine::FrameLoop* loop = tavimo::engine::FrameLoop::Active();
    return loop ? loop->Time() : 0.0;
}

} // namespace MERAK::LQ
