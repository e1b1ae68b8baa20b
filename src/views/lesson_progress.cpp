/*
 * Drives the lesson progress bars by turning data-provider variables into the fill amount of a
 * sprite. The listeners compute a fraction; AdaptiveProgress and TeachProgress store it as a
 * target that OnFrame then draws, while PhraseCountProgress fills the sprite straight from its
 * listener. Drawing goes through Fill, which does nothing if the path or its sprite is not found.
 */
#include "views/lesson_progress.h"

#include <algorithm>
#include <map>

#include "engine/frame_loop.h"
#include "engine/game_object.h"
#include "engine/scene/object_path.h"
#include "engine/ui/sprite.h"
#include "model/vars.h"

namespace MERAK::LQ::views {
namespace {

using Common::Model::Globals;
using Common::Model::Vars;

constexpr const char* kSearchCount = "persist.adaptive.search_count";
constexpr const char* kSearchPhrases = "sheet.configs.search_phrases";

void Fill(tavimo::engine::GameObject& from, const std::string& path, float amount) {
    tavimo::engine::GameObject* object = tavimo::engine::ResolveObjectPath(from, path);
    if (object == nullptr) return;
    if (auto sprite = object->GetComponent<tavimo::engine::ui::Sprite>()) sprite->SetFillAmount(amount);
}

// Without an active frame loop the elapsed time is 0, so an easing bar stays where it is.
float FrameTime() {
    auto* loop = tavimo::engine::FrameLoop::Active();
    return loop == nullptr ? 0.0f : static_cast<float>(loop->DeltaTime());
}

} // namespace

void AdaptiveProgress::OnBound() {
    auto listener = Globals::BlindOnChange::Bind(Self<AdaptiveProgress>(), &AdaptiveProgress::OnCount);
    dataProvider->AddListener(kSearchCount, listener, true);
    dataProvider->AddListener(kSearchPhrases, listener, true);
}

void AdaptiveProgress::OnCount() {
    const int phrases = dataProvider->Get<int>(kSearchPhrases);
    // Avoids dividing by zero and leaves the earlier target in place until a phrase count is
    // there.
    if (phrases == 0) return;
    const float fraction =
        static_cast<float>(dataProvider->Get<int>(kSearchCount)) / static_cast<float>(phrases);
    // Only a falling fraction is drawn here; a rising one just moves the target and OnFrame eases
    // towards it. If the target was 0.8 and the fraction is now 0.25, the bar goes to 0.25 at
    // once.
    if (target > fraction) {
        value = fraction;
        Fill(*Object(), progress, value);
    }
    target = fraction;
}

void AdaptiveProgress::OnFrame() {
    if (value >= target) return;
    // With value 0, target 0.5 and the default speeds, the rate is 0.5 / 0.5 + 0.1 = 1.1 per
    // second, so a 0.1 s frame adds 0.11. The minSpeed term lets the bar reach the target, since
    // the eased part shrinks with the distance; std::min stops it from overshooting.
    value = std::min(target, value + ((target - value) / speed + minSpeed) * FrameTime());
    Fill(*Object(), progress, value);
}

void TeachProgress::OnBound() {
    dataProvider->AddListener<std::string>(
        Vars::Teach::LESSON_PART,
        Globals::OnChangeOf<std::string>::Bind(Self<TeachProgress>(), &TeachProgress::OnPart), true);
}

void TeachProgress::OnPart(const std::string& part) {
    static const std::map<std::string, float> targets = {
        {"INSTRUCTIONS", 0.0f}, {"WORD2", 0.2f},     {"WORD3", 0.4f},  {"LOOKING_GOOD", 0.5f},
        {"SENTENCE2", 0.6f},    {"SENTENCE3", 0.8f}, {"RESULTS", 1.0f}};
    if (auto found = targets.find(part); found != targets.end()) target = found->second;
}

void TeachProgress::OnFrame() {
    // Exact comparison works because value is copied from target. Their different starting values
    // make the first frame draw the bar even if the part leaves the target at 0.
    if (value == target) return;
    value = target;
    Fill(*Object(), progress, value);
}

void PhraseCountProgress::OnBound() {
    auto listener = Globals::BlindOnChange::Bind(Self<PhraseCountProgress>(), &PhraseCountProgress::OnCount);
    dataProvider->AddListener(completedKey_, listener, true);
    dataProvider->AddListener(countKey_, listener, true);
}

void PhraseCountProgress::OnCount() {
    const int count = dataProvider->Get<int>(countKey_);
    const int completed = dataProvider->Get<int>(completedKey_);
    // 3 completed of 12 gives 0.25. A count of zero or less empties the bar instead of dividing.
    Fill(*Object(), progress, count > 0 ? static_cast<float>(completed) / static_cast<float>(count) : 0.0f);
}

IntroProgress::IntroProgress() : PhraseCountProgress(Vars::Intro::COMPLETED, Vars::Intro::COUNT) {}

ElicitedImitationProgress::ElicitedImitationProgress()
    : PhraseCountProgress(Vars::ElicitedImitation::COMPLETED, Vars::ElicitedImitation::COUNT) {}

} // namespace MERAK::LQ::views
