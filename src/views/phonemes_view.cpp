/*
 * Shows a word's phonemes as a coloured strip of symbols and plays the one that is tapped. A
 * change to any of the listened variables or to the screen size leads to Rebuild, which reads the
 * tokens, builds the markup, hands it to the label and then places the boxes. Rebuild stores the
 * tokens in tokens_, and OnLink looks the tapped index up there.
 */
#include "views/phonemes_view.h"

#include "app/events.h"
#include "engine/game_object.h"
#include "engine/ui/label.h"
#include "model/dispatcher.h"
#include "model/float_array.h"
#include "model/vars.h"
#include "shells/shell_args.h"
#include "views/phoneme_audio_controller.h"
#include "views/ui_label_x.h"
#include "voice/corvane.h"
#include "voice/lexicon.h"
#include "voice/phoneme_converter.h"

namespace MERAK::LQ::views {
namespace {

using Common::Model::Globals;
using Common::Model::Vars;
using tavimo::engine::GameObject;
using tavimo::engine::ui::Color;
using tavimo::engine::ui::Label;

} // namespace

void Phonemes::OnBound() {
    // Changed is inherited, so &Phonemes::Changed points to a member of a base class, and Self
    // names LabelView to match.
    auto changed = Globals::BlindOnChange::Bind(Self<LabelView>(), &Phonemes::Changed);
    dataProvider->AddListener(Vars::Prompt::TEXT, changed, false);
    dataProvider->AddListener(Vars::Results::PHONEMES, changed, false);
    dataProvider->AddListener(Vars::Results::RATINGS, changed, false);
    dataProvider->AddListener(Vars::Results::PHONEME_SCORES, changed, false);
    Common::Model::Dispatcher::Instance().AddListener(Events::SCREEN_DIMENSIONS_CHANGED, changed);
    ListenToLinks();
}

std::vector<std::string> Phonemes::ReadTokens() {
    Common::Model::TextList tokens = dataProvider->Get<Common::Model::TextList>(Vars::Results::PHONEMES);
    if (!tokens.empty()) return tokens;
    std::vector<std::string> keys =
        SRQ::VoiceRecognition::Corvane::GetKey(dataProvider->Get<std::string>(Vars::Prompt::TEXT), true);
    // A text without any word has no first key to look up, so there are no tokens.
    if (keys.empty()) return {};
    return Lexicon::Instance().GetArpPhones(keys.front());
}

void Phonemes::Rebuild(Label& label) {
    tokens_ = ReadTokens();
    std::vector<std::string> symbols;
    for (const std::string& token : tokens_) {
        // A token without an IPA symbol falls back to its plain ARPAbet form. Nothing is dropped,
        // so symbols[i] belongs to tokens_[i] and a tapped index finds the right sound.
        symbols.push_back(
            PhonemeConverter::Instance().Arp2Ipa(token).value_or(PhonemeConverter::RawArp(token)));
    }
    std::vector<Common::Model::Colour> colours;
    // Held here: a range over a member of the temporary pointer would outlive the array.
    const auto scores =
        dataProvider->Get<std::shared_ptr<Common::Model::FloatArray>>(Vars::Results::PHONEME_SCORES);
    for (float score : scores->values) {
        colours.push_back(LabelUtils::Blend(ToColour(incorrect), ToColour(correct), score));
    }
    const LabelUtils::Strip strip = LabelUtils::PhonemeStrip(symbols);
    markup_ =
        LabelUtils::SetWordColor(strip.text, strip.text, strip.pieces, colours, ToColour(textColor), {});
    // The order matters: the label must hold the markup before its processed text can be read, and
    // the indices must be adjusted to that text before boxes are placed by them.
    label.SetText(markup_.text);
    LabelUtils::AdjustIndicies(label.ProcessedText(), markup_.text, markup_.indices, markup_.lastCharIndex);
    PlaceBoxes(label, wordBox, markup_.indices, boxes_);
}

void Phonemes::OnLink(const std::string& value) {
    std::optional<std::int32_t> index = Common::Shells::ConvertWordToInt(value);
    // With three tokens, 0 to 2 play; 3, a negative number or a value that does not convert is
    // ignored.
    if (!index || *index < 0 || static_cast<std::size_t>(*index) >= tokens_.size()) return;
    PhonemeAudioController::Play(tokens_[*index]);
}

} // namespace MERAK::LQ::views
