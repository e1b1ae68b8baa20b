#include "lessons/lesson_state.h"

#include "voice/recorder.h"

namespace MERAK::LQ {

void LessonState::Init() {
    Recorder& recorder = Recorder::Instance();
    recorder.onRecordingSuccess = &LessonState::OnRecordingSuccess;
    recorder.onRecordingError = &LessonState::OnRecordingError;
}

void LessonState::OnRecordingSuccess() {
    Recorder::Instance().Reset();
}

void LessonState::OnRecordingError() {
    Recorder::Instance().Reset();
}

} // namespace MERAK::LQ
