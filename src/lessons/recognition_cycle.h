#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "lessons/lesson_record.h"
#include "model/enum_info.h"

namespace MERAK::LQ {

class RecognitionJob;

// The recording cycle of the current phrase (the type's name is spelled so); the controller never
// sets PROCESSING_DIRTY, UNRECOGNIZED or SHORT_PRESS.
enum class RecogntionState : std::int32_t {
    FRESH = 0,
    RECORDING_FRESH = 1,
    PROCESSING_FRESH = 2,
    RESULTS = 3,
    RECORDING_DIRTY = 4,
    PROCESSING_DIRTY = 5,
    ERROR = 6,
    UNRECOGNIZED = 7,
    SHORT_PRESS = 8,
    PROGRESS = 9,
};

inline const Common::Model::EnumInfo& DescribeEnum(RecogntionState) {
    static const Common::Model::EnumInfo info("RecogntionState", {{0, "FRESH"},
                                                                  {1, "RECORDING_FRESH"},
                                                                  {2, "PROCESSING_FRESH"},
                                                                  {3, "RESULTS"},
                                                                  {4, "RECORDING_DIRTY"},
                                                                  {5, "PROCESSING_DIRTY"},
                                                                  {6, "ERROR"},
                                                                  {7, "UNRECOGNIZED"},
                                                                  {8, "SHORT_PRESS"},
                                                                  {9, "PROGRESS"}});
    return info;
}

// One phrase recorded with a hold-to-record button and judged by a recognition job, as adaptive
// practice and the teach lesson both do: its state goes to `stateKey`, the percentage of the last
// result to `summaryKey` and the result and replay clip into the record of `currentRecord`. Events of
// a job that was replaced (a new recording, a new phrase) are ignored. Main thread only.
class RecognitionCycle {
public:
    RecognitionCycle(std::string stateKey, std::string summaryKey,
                     std::function<LessonRecord::Provider()> currentRecord);

    RecogntionState State() const;
    void SetState(RecogntionState state);

    // A new phrase: FRESH, no job, no error.
    void Reset();
    // Button pressed: stops the model audio, starts a job for the record's text.
    void StartRecording();
    // Button released: ERROR when the job already failed, else PROCESSING_FRESH.
    void StopRecording();
    void OnRecognitionComplete(RecognitionJob& job);
    void OnRecognitionError(RecognitionJob& job);
    // Commits the job's result to the statistics (when there is one) and drops the job.
    void CommitAndDrop();

    const std::shared_ptr<RecognitionJob>& Job() const { return job_; }
    bool Error() const { return error_; }

private:
    std::string stateKey_;
    std::string summaryKey_;
    std::function<LessonRecord::Provider()> currentRecord_;
    std::shared_ptr<RecognitionJob> job_;
    bool error_ = false;
};

} // namespace MERAK::LQ
