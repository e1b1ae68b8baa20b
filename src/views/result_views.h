#pragma once

#include <string>

#include "views/data_listener.h"

namespace MERAK::LQ::views {

// Pass, fail or "not recognised" for "this.results.recognizer": nothing while the result is not
// ready; `unrecognized` alone for an unrecognised result; otherwise `pass` or `fail` by the result's
// pass flag. The three fields are object paths from the view's object.
class FeebackView : public Common::Views::DataView {
public:
    std::string pass;
    std::string fail;
    std::string unrecognized;

protected:
    void OnBound() override;

private:
    void OnResult();
};

// A play and a stop button (object paths from the view's object): `Play` shows while the audio is
// available and not playing, `Stop` while it is available and playing.
class PlayStopView : public Common::Views::DataView {
public:
    std::string Play;
    std::string Stop;

protected:
    void ShowButtons(bool available, bool playing);
};

// The buttons of the learner's recording: available when "this.results.recorded_audio" holds a
// clip, playing while "runtime.audio.recording_playing".
class PlaybackActiveView : public PlayStopView {
protected:
    void OnBound() override;

private:
    void Update();
};

// The buttons of the prompt's model audio: available when "Generated/" + "this.data.id" has audio,
// playing while "runtime.audio.playing".
class ReplayActiveView : public PlayStopView {
protected:
    void OnBound() override;

private:
    void Update();
};

} // namespace MERAK::LQ::views
