#pragma once

namespace MERAK::LQ {

// The prompt lesson: a prompt (or one focused word of it) recorded and judged on its own. Main
// thread only.
class LessonState {
public:
    // Makes the recorder call back OnRecordingSuccess and OnRecordingError; at start-up, once the
    // recorder exists.
    static void Init();

    // When a recognition ends, either way: the recorder is reset, so the learner may record again.
    static void OnRecordingSuccess();
    static void OnRecordingError();
};

} // namespace MERAK::LQ
