#pragma once

namespace MERAK::LQ {

// The hold-to-record button that every lesson screen shares: a press records for the lesson on the
// screen (a word opened from a prompt, adaptive practice, the teach lesson, or the prompt lesson),
// and the release goes to the lesson the press went to. Main thread only.
class LessonRecordButton {
public:
    static void Press();
    static void Release();
};

} // namespace MERAK::LQ
