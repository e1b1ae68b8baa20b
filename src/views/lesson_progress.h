#pragma once

#include <string>

#include "views/data_listener.h"

namespace MERAK::LQ::views {

// The progress bars of the lessons. Each fills the sprite at `progress` (an object path from the
// view's object) and reads its variables through its data provider.

// Progress towards the next teach lesson: the fraction "persist.adaptive.search_count" /
// "sheet.configs.search_phrases" (nothing while the latter is 0). The shown `value` eases up towards
// the `target` fraction each frame by ((target - value) / `speed` + `minSpeed`) per second, capped at
// the target, and drops to it at once when the count was reset.
class AdaptiveProgress : public Common::Views::DataView {
public:
    std::string progress;
    float value = 0;
    float target = 0;
    float speed = 0.5f;    // seconds
    float minSpeed = 0.1f; // fraction per second

protected:
    void OnBound() override;
    void OnFrame() override;

private:
    void OnCount();
};

// Progress through a teach lesson by "runtime.teach.lesson_part": INSTRUCTIONS 0, WORD2 0.2, WORD3 0.4,
// LOOKING_GOOD 0.5, SENTENCE2 0.6, SENTENCE3 0.8, RESULTS 1; other parts keep the target. The bar
// jumps to the target on the next frame (the shown `value` starts at 1, the target at 0).
class TeachProgress : public Common::Views::DataView {
public:
    std::string progress;
    float value = 1;
    float target = 0;

protected:
    void OnBound() override;
    void OnFrame() override;

private:
    void OnPart(const std::string& part);
};

// Phrases done of a fixed list: the bar shows completed / count (0 while the list is empty) at once
// and whenever either changes.
class PhraseCountProgress : public Common::Views::DataView {
public:
    std::string progress;

protected:
    PhraseCountProgress(const char* completedKey, const char* countKey)
        : completedKey_(completedKey), countKey_(countKey) {}
    void OnBound() override;

private:
    void OnCount();

    const char* completedKey_;
    const char* countKey_;
};

// The intro's phrases: "runtime.intro.completed" of "runtime.intro.count".
class IntroProgress : public PhraseCountProgress {
public:
    IntroProgress();
};

// The assessment's phrases: "runtime.ei.completed" of "runtime.ei.count".
class ElicitedImitationProgress : public PhraseCountProgress {
public:
    ElicitedImitationProgress();
};

} // namespace MERAK::LQ::views
