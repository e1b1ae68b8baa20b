/*
 * Shows the prompt's text with its words coloured by rating, and lays boxes, alert markers, a
 * bounds object and an end marker over it. Rebuild drives it all: it builds the markup, gives it
 * to the label, adjusts the word indices to the label's processed text and then calls the placing
 * methods, which rely on those indices in markup_. Markers are pooled by template: pools_ holds
 * those built so far and shown_ counts how many are in use. A tapped word goes out through the
 * FocusWord hook.
 */
#include "views/prompt_view.h"

#include <cmath>
#include <set>

#include "app/events.h"
#include "app/hooks.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene/object_path.h"
#include "engine/scene/scene_builder.h"
#include "engine/ui/label.h"
#include "model/dispatcher.h"
#include "model/float_array.h"
#include "model/sheet.h"
#include "model/vars.h"
#include "shells/shell_args.h"
#include "views/audio_timings.h"
#include "views/label_background.h"
#include "views/ui_label_x.h"
#include "voice/corvane.h"
#include "voice/recording_result.h"

namespace MERAK::LQ::views {
namespace {

using Common::Model::Globals;
using Common::Model::Vars;
using tavimo::engine::GameObject;
using tavimo::engine::ui::Color;
using tavimo::engine::ui::Label;
using tavimo::engine::ui::Rect;
using tavimo::engine::ui::Widget;

// The words of the accent the teach lesson underlines, in lower case.
std::set<std::string> UnderlinedWords() {
    // Only the first string of each entry is used, lower-cased because Rebuild compares it with
    // lower-cased pieces. Without an accent the set is empty and nothing is underlined.
    std::set<std::string> words;
    const std::string accent = Globals::Instance().Get<std::string>(Vars::Teach::UNDERLINE_ACCENT);
    if (accent.empty()) return words;
    for (const std::vector<std::string>& entry : Common::Model::Sheet::Accents::Words(accent)) {
        if (!entry.empty()) words.insert(LabelUtils::Lower(entry.front()));
    }
    return words;
}

// Puts the middle of the widget on the point: a 40 x 20 widget centred at (100, 50) gets position
// (80, 40).
void Centre(Widget& widget, LabelUtils::Point at) {
    widget.SetPosition(at.x - widget.Width() / 2, at.y - widget.Height() / 2);
}

} // namespace

void Prompt::OnBound() {
    // One callback that takes no value serves all the sources, since Rebuild reads everything
    // afresh.
    auto changed = Globals::BlindOnChange::Bind(Self<LabelView>(), &Prompt::Changed);
    dataProvider->AddListener(Vars::Prompt::TEXT, changed, false);
    dataProvider->AddListener(Vars::Results::RECOGNIZER, changed, false);
    dataProvider->AddListener(Vars::Results::RATINGS, changed, false);
    Common::Model::Dispatcher::Instance().AddListener(Events::SCREEN_DIMENSIONS_CHANGED_1_FRAME_DELAYED,
                                                      changed);
    ListenToLinks();
}

void Prompt::OnLink(const std::string& value) {
    std::optional<std::int32_t> word = Common::Shells::ConvertWordToInt(value);
    if (!word || *word < 0) return;
    // The hook may not be installed; a tap then ends in a warning instead of an exception leaving
    // the link handler.
    try {
        Hooks::Lesson::FocusWord(*word);
    } catch (const HookMissing& missing) {
        tavimo::engine::LogWarning(std::string("Prompt: ") + missing.what());
    }
}

std::vector<float> Prompt::Ratings() {
    auto result = dataProvider->Get<std::shared_ptr<RecordingResult>>(Vars::Results::RECOGNIZER);
    // A ready recognizer result takes precedence over the stored ratings, which serve until then.
    if (result->ready) return result->WordRatings();
    return dataProvider->Get<std::shared_ptr<Common::Model::FloatArray>>(Vars::Results::RATINGS)->values;
}

void Prompt::Rebuild(Label& label) {
    const std::string text = dataProvider->Get<std::string>(Vars::Prompt::TEXT);
    std::vector<std::string> pieces;
    // Pieces are lower-cased to be found in the lower-cased copy of the text, while the original
    // text keeps its capitals for display.
    for (const std::string& source : SRQ::VoiceRecognition::Corvane::GetKey(text, false))
        pieces.push_back(LabelUtils::Lower(source));
    std::vector<Common::Model::Colour> colours;
    for (float rating : Ratings()) {
        colours.push_back(LabelUtils::WordColour(rating, ToColour(correctWord), ToColour(incorrectWord),
                                                 ToColour(worsttWord)));
    }
    markup_ = LabelUtils::SetWordColor(text, LabelUtils::Lower(text), pieces, colours, ToColour(textColor),
                                       LabelUtils::Underlines(pieces, UnderlinedWords()));
    label.SetText(markup_.text);
    // Must follow SetText, which gives the label its processed text, and come before the four
    // placing calls, which use the adjusted indices and last character.
    LabelUtils::AdjustIndicies(label.ProcessedText(), markup_.text, markup_.indices, markup_.lastCharIndex);
    PlaceWordBoxes(label);
    PlaceMarkers(label);
    SizeTextBounds(label);
    PlaceEndMarker(label);
}

void Prompt::PlaceWordBoxes(Label& label) {
    PlaceBoxes(label, wordBox, markup_.indices, boxes_);
    const std::string id = dataProvider->Get<std::string>(Vars::Prompt::ID);
    const std::optional<std::vector<AudioTimings::AudioTime>> timings =
        id.empty() ? std::nullopt : AudioTimings::GetTimings(id);
    std::size_t box = 0;
    // i counts words and box counts boxes; a word with a negative index was not found in the text
    // and has no box. With first indices 0, -1 and 7, the first box takes timing 0 and the second
    // takes timing 2.
    for (std::size_t i = 0; i < markup_.indices.size() && box < boxes_.size(); ++i) {
        if (markup_.indices[i].first < 0) continue;
        // box advances even when the box has no LabelBackground, so later boxes stay paired with
        // their words.
        if (auto background = boxes_[box++]->GetComponent<LabelBackground>()) {
            const bool timed = timings && i < timings->size();
            // Written with or without a timing, so a box that is used again does not keep the
            // times of an earlier prompt.
            background->start = timed ? (*timings)[i].start : -100;
            background->end = timed ? (*timings)[i].end : -100;
        }
    }
}

void Prompt::PlaceMarkers(Label& label) {
    // Everything is hidden before the ready check, so markers of an earlier recording disappear as
    // soon as the result is not ready.
    for (auto& [name, pool] : pools_) {
        for (GameObject* marker : pool)
            marker->SetActive(false);
    }
    // Reset together with the hiding: Place continues from this count, so starting at zero lets it
    // reuse the hidden markers.
    shown_.clear();
    auto result = dataProvider->Get<std::shared_ptr<RecordingResult>>(Vars::Results::RECOGNIZER);
    if (!result->ready) return;
    const LabelUtils::Layout layout = UILabelX::LayoutOf(label);
    Place(label, noiseMarker,
          LabelUtils::InterWordPositions(result->GetNoiseAlerts(), markup_.indices, layout));
    Place(label, slowMarker,
          LabelUtils::InterWordPositions(result->GetPauseAlerts(), markup_.indices, layout));
    Place(label, brokenMarker,
          LabelUtils::IntraWordPositions(result->GetBrokenWordAlerts(), markup_.indices, layout));
    // slowMarker is used for pauses and for slow speech. The count in shown_ carries on between
    // the calls: after two pauses, the first slow word takes the third marker and leaves the first
    // two in place.
    Place(label, slowMarker,
          LabelUtils::IntraWordPositions(result->GetSlowSpeechAlerts(), markup_.indices, layout));
    Place(label, accentMarker,
          LabelUtils::IntraWordPositions(result->GetAccentAlerts(), markup_.indices, layout));
}

// Takes one marker from the template's pool for each position and builds a new one only when all
// are in use. The pool holds plain pointers to objects built under this view's object. An empty
// template name turns that kind of marker off.
void Prompt::Place(Label& label, const std::string& templateName,
                   const std::vector<LabelUtils::Point>& positions) {
    if (templateName.empty()) return;
    std::vector<GameObject*>& pool = pools_[templateName];
    std::size_t& used = shown_[templateName];
    for (const LabelUtils::Point& at : positions) {
        if (used == pool.size()) {
            GameObject& marker = tavimo::engine::SceneBuilder().BuildFile(*Object(), templateName);
            // A new marker is scaled from the font size it was designed for to the one the label
            // really uses: with a design size of 40 and a final size of 20, a 30 x 30 marker
            // becomes 15 x 15. The check for a positive design size guards the division.
            if (Widget* widget = tavimo::engine::ui::WidgetOf(marker); widget && designFontSize > 0) {
                const float scale = static_cast<float>(label.FinalFontSize()) / designFontSize;
                widget->SetSize(std::round(widget->Width() * scale), std::round(widget->Height() * scale));
            }
            pool.push_back(&marker);
        }
        GameObject* marker = pool[used++];
        marker->SetActive(true);
        if (Widget* widget = tavimo::engine::ui::WidgetOf(*marker)) Centre(*widget, at);
    }
}

// Returns the used front part of the pool; hidden markers lie behind it. Place grows the pool
// before it counts a marker, so the count cannot exceed the pool's size. A template that has not
// been placed since the last reset gives an empty list.
std::vector<GameObject*> Prompt::ShownMarkers(const std::string& templateName) const {
    auto pool = pools_.find(templateName);
    auto used = shown_.find(templateName);
    if (pool == pools_.end() || used == shown_.end()) return {};
    return {pool->second.begin(), pool->second.begin() + static_cast<std::ptrdiff_t>(used->second)};
}

// The target is looked up again on each rebuild, and nothing happens when it or its widget is
// absent. Only the size is rounded; the position is passed on as measured.
void Prompt::SizeTextBounds(Label& label) {
    if (textBounds.empty()) return;
    GameObject* target = tavimo::engine::ResolveObjectPath(*Object(), textBounds);
    Widget* widget = target ? tavimo::engine::ui::WidgetOf(*target) : nullptr;
    if (!widget) return;
    const Rect box = UILabelX::GetTextBounds(label);
    widget->SetLocalRect({box.x, box.y, std::round(box.width), std::round(box.height)});
}

void Prompt::PlaceEndMarker(Label& label) {
    // An empty text has no last character to measure, so the marker is left as it is.
    if (endMarker.empty() || dataProvider->Get<std::string>(Vars::Prompt::TEXT).empty()) return;
    GameObject* target = tavimo::engine::ResolveObjectPath(*Object(), endMarker);
    Widget* widget = target ? tavimo::engine::ui::WidgetOf(*target) : nullptr;
    if (!widget) return;
    const Rect last = UILabelX::GetCharacterBoundsAtIndex(label, markup_.lastCharIndex);
    const LabelUtils::Box placed =
        LabelUtils::EndMarker({last.x, last.y, last.width, last.height}, label.Width());
    widget->SetLocalRect({placed.x, placed.y, placed.width, placed.height});
}

} // namespace MERAK::LQ::views
