/*
 * Carries a bound text through one process-wide layout function into a label. The unprepared text
 * and the label's width at that moment are kept, so a later change of width can take the same path
 * again without a new value from the store. Names with a dot listen through the view's provider;
 * plain names listen on the global store, and the view removes that listener itself when
 * destroyed.
 */
#include "views/string_view.h"

#include "engine/game_object.h"
#include "engine/ui/label.h"

namespace MERAK::Common::Views {
namespace {

StringView::TextLayout& Layout() {
    static StringView::TextLayout layout;
    return layout;
}

} // namespace

void StringView::SetTextLayout(TextLayout layout) {
    Layout() = std::move(layout);
}

std::string StringView::LayOut(const std::string& text, tavimo::engine::ui::Label* label,
                               int maxCharactersInLine) {
    return Layout() ? Layout()(text, label, maxCharactersInLine) : text;
}

void StringView::OnBound() {
    auto listener = Globals::OnChangeOf<std::string>::Bind(Self<StringView>(), &StringView::OnText);
    if (variable.find('.') != std::string::npos) {
        dataProvider->AddListener<std::string>(variable, listener, true);
    } else {
        direct_ = true;
        Globals::Instance().AddListener<std::string>("sheet.strings." + variable, listener, true);
    }
}

void StringView::OnDestroy() {
    if (direct_) {
        Globals::Instance().RemoveListener<std::string>(
            "sheet.strings." + variable,
            Globals::OnChangeOf<std::string>::Bind(Self<StringView>(), &StringView::OnText));
    }
}

void StringView::OnText(const std::string& text) {
    text_ = text;
    if (auto label = Object()->GetComponent<tavimo::engine::ui::Label>()) {
        preparedWidth_ = label->Width();
        label->SetText(LayOut(text, label.get(), maxCharactersInLine));
    }
}

void StringView::OnLateFrame() {
    auto label = Object()->GetComponent<tavimo::engine::ui::Label>();
    // The width is -1 until a text has reached a label, which keeps this from laying out nothing.
    // The kept text is prepared again, not the label's, so line breaks made for the old width do
    // not pile up.
    if (label && preparedWidth_ >= 0 && label->Width() != preparedWidth_) OnText(text_);
}

} // namespace MERAK::Common::Views
