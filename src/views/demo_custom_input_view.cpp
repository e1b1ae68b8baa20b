/*
 * Reveals the phrase as a growing prefix: OnFrame() adds up frame time and shows one more
 * character per elapsed interval, until the count reaches the phrase's length.
 */
#include "views/demo_custom_input_view.h"

#include "app/events.h"
#include "engine/frame_loop.h"
#include "engine/game_object.h"
#include "engine/ui/label.h"
#include "engine/utf8.h"
#include "model/dispatcher.h"

namespace MERAK::LQ::views {

using Common::Model::Globals;

void DemoCustomInputView::OnBound() {
    dataProvider->AddListener<std::string>(
        "sheet.configs.custom_input_demo",
        Globals::OnChangeOf<std::string>::Bind(Self<DemoCustomInputView>(), &DemoCustomInputView::OnPhrase),
        true);
}

void DemoCustomInputView::OnEnable() {
    timer_ = 0;
    shown_ = 0;
    completed_ = false;
}

void DemoCustomInputView::OnDisable() {
    Show("");
}

void DemoCustomInputView::Show(const std::string& text) {
    if (auto label = Object()->GetComponent<tavimo::engine::ui::Label>()) label->SetText(text);
}

void DemoCustomInputView::OnFrame() {
    auto* loop = tavimo::engine::FrameLoop::Active();
    if (loop == nullptr || completed_) return;
    timer_ += static_cast<float>(loop->DeltaTime());
    // The timer restarts from zero and excess time is dropped, so a frame adds at most one
    // character: at 0.1, a 0.25 s frame still adds one.
    if (timer_ <= textSpeed) return;
    timer_ = 0;
    // Decoded so that the cut falls between code points, not inside a multi-byte character.
    std::u32string phrase = tavimo::engine::DecodeUtf8(testString);
    if (shown_ < phrase.size()) {
        ++shown_;
        Show(tavimo::engine::EncodeUtf8(phrase.substr(0, shown_)) + "|");
        return;
    }
    completed_ = true;
    Common::Model::Dispatcher::Instance().Dispatch(Events::Tutorial::DEMO_CUSTOM_INPUT_COMPLETE);
}

} // namespace MERAK::LQ::views
