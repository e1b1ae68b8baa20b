/*
 * Switches result marks and play/stop buttons on and off from values in the data provider. The
 * listeners ignore which value changed and read all their inputs again, so one handler can serve
 * several variables. Views with two inputs register the same listener on both and ask for the
 * immediate call only on the second, so the first update runs once, with both subscriptions in
 * place.
 */
#include "views/result_views.h"

#include "engine/game_object.h"
#include "engine/scene/object_path.h"
#include "model/vars.h"
#include "views/prompt_audio_controller.h"
#include "voice/audio_clip_container.h"
#include "voice/recording_result.h"

namespace MERAK::LQ::views {
namespace {

using Common::Model::Globals;
using Common::Model::Vars;

// An empty path or an object that is not found is skipped, so a scene may leave out any of these
// objects.
void Show(tavimo::engine::GameObject& root, const std::string& path, bool shown) {
    if (path.empty()) return;
    if (tavimo::engine::GameObject* object = tavimo::engine::ResolveObjectPath(root, path))
        object->SetActive(shown);
}

} // namespace

void FeebackView::OnBound() {
    dataProvider->AddListener(Vars::Results::RECOGNIZER,
                              Globals::BlindOnChange::Bind(Self<FeebackView>(), &FeebackView::OnResult),
                              true);
}

void FeebackView::OnResult() {
    // The pointer is used at once, so the variable has to hold a result object even before there
    // is a result; `ready` tells the two cases apart.
    auto result = dataProvider->Get<std::shared_ptr<RecordingResult>>(Vars::Results::RECOGNIZER);
    const bool ready = result->ready;
    // All three marks are set on each call, which also switches off the one left from the previous
    // result.
    Show(*Object(), unrecognized, ready && result->unrecognized);
    Show(*Object(), pass, ready && !result->unrecognized && result->Pass());
    Show(*Object(), fail, ready && !result->unrecognized && !result->Pass());
}

// When the audio is not available both buttons are hidden, whatever `playing` says.
void PlayStopView::ShowButtons(bool available, bool playing) {
    Show(*Object(), Play, available && !playing);
    Show(*Object(), Stop, available && playing);
}

void PlaybackActiveView::OnBound() {
    auto listener = Globals::BlindOnChange::Bind(Self<PlaybackActiveView>(), &PlaybackActiveView::Update);
    dataProvider->AddListener(Vars::Results::RECORDED_AUDIO, listener, false);
    dataProvider->AddListener(Vars::Audio::RECORDING_PLAYING, listener, true);
}

void PlaybackActiveView::Update() {
    // The container itself has to exist; a null clip inside it is what means that there is no
    // recording.
    const bool available =
        dataProvider->Get<std::shared_ptr<AudioClipContainer>>(Vars::Results::RECORDED_AUDIO)->clip !=
        nullptr;
    const bool playing = dataProvider->Get<bool>(Vars::Audio::RECORDING_PLAYING);
    ShowButtons(available, playing);
}

void ReplayActiveView::OnBound() {
    auto listener = Globals::BlindOnChange::Bind(Self<ReplayActiveView>(), &ReplayActiveView::Update);
    dataProvider->AddListener(Vars::Prompt::ID, listener, false);
    dataProvider->AddListener(Vars::Audio::PLAYING, listener, true);
}

void ReplayActiveView::Update() {
    const std::string id = dataProvider->Get<std::string>(Vars::Prompt::ID);
    // The empty id is tested first, so HasModelAudio is asked only about a real prompt.
    const bool available = !id.empty() && PromptAudioController::HasModelAudio(id);
    const bool playing = dataProvider->Get<bool>(Vars::Audio::PLAYING);
    ShowButtons(available, playing);
}

} // namespace MERAK::LQ::views
