/*
 * Steps through a list of phrase ids by a completed count that lives in a global variable, not in
 * the object. That count doubles as the index of the current phrase: with three ids, 1 selects the
 * second and 3 selects none. The published count and id are computed from the object when read.
 */
#include "lessons/phrase_sequence.h"

#include "model/globals.h"
#include "voice/recognition_job.h"

namespace MERAK::LQ {

using Common::Model::Globals;

PhraseSequence::PhraseSequence(Keys keys) : keys_(keys) {}

void PhraseSequence::Publish() {
    Globals& globals = Globals::Instance();
    // Both getters capture this, so the object must outlive the variables published here.
    globals.Set(keys_.count, std::make_shared<const Common::Model::CompositeVariable>([this] {
                    return Common::Model::Value(Count());
                }),
                false);
    globals.Set(keys_.id, std::make_shared<const Common::Model::CompositeVariable>([this] {
                    return Common::Model::Value(CurrentId());
                }),
                false);
}

void PhraseSequence::Clear() {
    content_.clear();
    jobs_.clear();
    SetCompleted(0);
}

void PhraseSequence::SetContent(std::vector<std::string> ids) {
    content_ = std::move(ids);
    Globals::Instance().Notify(keys_.count);
    Globals::Instance().Notify(keys_.id);
}

int PhraseSequence::Completed() const {
    return Globals::Instance().Get<int>(keys_.completed);
}

void PhraseSequence::SetCompleted(int completed) {
    Globals::Instance().Set(keys_.completed, completed);
    Globals::Instance().Notify(keys_.id);
}

std::string PhraseSequence::CurrentId() const {
    int index = Completed();
    if (index < 0 || index >= Count()) return "";
    return content_[static_cast<std::size_t>(index)];
}

std::string PhraseSequence::CurrentText() const {
    std::string id = CurrentId();
    return id.empty() ? "" : Globals::Instance().Get<std::string>("sheet.lessons." + id + ".text");
}

std::shared_ptr<RecognitionJob> PhraseSequence::StartJob(bool replaceLast) {
    auto job = RecognitionJob::Create(CurrentText());
    // A retry takes over the last slot, so AllJobsDone no longer waits for the job it replaces.
    // With no jobs yet, the new one is appended even if replacement was asked for.
    if (replaceLast && !jobs_.empty())
        jobs_.back() = job;
    else
        jobs_.push_back(job);
    job->StartRecording();
    return job;
}

// An empty job list counts as done.
bool PhraseSequence::AllJobsDone() const {
    for (const auto& job : jobs_) {
        if (!job->Done) return false;
    }
    return true;
}

} // namespace MERAK::LQ
