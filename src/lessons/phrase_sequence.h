#pragma once

#include <memory>
#include <string>
#include <vector>

namespace MERAK::LQ {

class RecognitionJob;

// The fixed list of lesson phrases that the intro and the assessment present one after another,
// with their recognition jobs and the start of the current timed step. Its count and current id are
// published as computed variables. Main thread only.
class PhraseSequence {
public:
    struct Keys {
        const char* completed;
        const char* count;
        const char* id;
    };

    explicit PhraseSequence(Keys keys);

    // Makes the count and id variables computed from the list (once, when the holder is first used).
    void Publish();
    // No phrases, no jobs, completed 0.
    void Clear();
    void SetContent(std::vector<std::string> ids);

    int Completed() const;
    // Also notifies the listeners of the current id.
    void SetCompleted(int completed);
    int Count() const { return static_cast<int>(content_.size()); }
    // The lesson id at `completed`, empty outside the list.
    std::string CurrentId() const;
    std::string CurrentText() const;

    // A new job for the current phrase, started; replaces the last job when this phrase has one.
    std::shared_ptr<RecognitionJob> StartJob(bool replaceLast);
    const std::vector<std::shared_ptr<RecognitionJob>>& Jobs() const { return jobs_; }
    bool AllJobsDone() const;

    double start = 0.0;

private:
    Keys keys_;
    std::vector<std::string> content_;
    std::vector<std::shared_ptr<RecognitionJob>> jobs_;
};

} // namespace MERAK::LQ
