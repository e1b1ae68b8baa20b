#pragma once

#include "engine/model_audio.h"

namespace MERAK::LQ::views {

// The app's model audio: "Generated/" + lesson id (the lesson's text spoken) and "Phonemes/" +
// token + "_Male", made on first use into the data folder's cache. Created on first use, after the
// data folder and the sheets are set up; lives for the process. Main thread only.
class ModelAudioSource {
public:
    static tavimo::engine::ModelAudio& Instance();
};

} // namespace MERAK::LQ::views
