/*
 * Checks typed text word by word and publishes the outcome for the input screen. Each change of
 * the raw input reaches CheckInput through the listener that Init adds, in the lenient mode that
 * spares an unfinished last word; SubmitCustomPrompt repeats the check strictly before it hands
 * the phrase on. CheckInput sets both the state and the marked text, so its callers need only the
 * returned bool.
 */
#include "lessons/custom_input_state.h"

#include <regex>
#include <vector>

#include "lessons/lesson_state.h"
#include "lessons/screen_steps.h"
#include "model/dispatcher.h"
#include "model/globals.h"
#include "model/vars.h"
#include "views/label_utils.h"
#include "voice/data.h"
#include "voice/lexicon.h"

namespace MERAK::LQ {

using Common::Model::Globals;
using Common::Model::Vars;

namespace {

// Kept beside the published UI_STATE because that one has fewer values: INITIAL and EDIT both
// appear there as INPUT, and CurrentState could not tell them apart.
CustomInputState::State& StoredState() {
    static CustomInputState::State state = CustomInputState::State::INITIAL;
    return state;
}

// The input field's event that takes the keyboard focus.
constexpr std::int32_t kSelectInput = 2;

// An empty text counts as blank too, since nothing is found in it.
bool OnlyWhiteSpace(std::string_view text) {
    return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

// Takes an unsigned char because std::isalnum is undefined for the negative values a plain char
// can hold.
bool IsAsciiLetterOrDigit(unsigned char c) {
    return std::isalnum(c) != 0;
}

// A word still being typed: the text ends in a letter or digit (apostrophes and hyphens after it do
// not end it). Any byte of a multi-byte character counts as a letter.
bool EndsInWord(std::string_view text) {
    // Walks back from the end to the first character that decides: "don't" and "rock'" end in a
    // word, "done." and "done " do not. A text of only apostrophes and hyphens runs through the
    // loop and gives false.
    for (auto it = text.rbegin(); it != text.rend(); ++it) {
        unsigned char c = static_cast<unsigned char>(*it);
        if (c == '\'' || c == '-') continue;
        return c >= 0x80 || IsAsciiLetterOrDigit(c);
    }
    return false;
}

bool KnownKey(const std::string& key) {
    return Lexicon::Instance().Verify(std::string_view(key));
}

void OnRawInput(const std::string& text) {
    CustomInputState::CheckInput(text, false);
}

} // namespace

void CustomInputState::Init() {
    Globals::Instance().AddListener<std::string>(Vars::Custom::RAW_INPUT,
                                                 Globals::OnChangeOf<std::string>::Free(&OnRawInput));
}

void CustomInputState::SetState(State state) {
    StoredState() = state;
    Globals::Instance().Set(Vars::Custom::UI_STATE,
                            state == State::INVALID_INPUT ? UIState::INVALID_INPUT : UIState::INPUT);
}

CustomInputState::State CustomInputState::CurrentState() {
    return StoredState();
}

bool CustomInputState::CheckInput(std::string_view text, bool verifyIncompleteLastWord) {
    Globals& globals = Globals::Instance();
    // Leaves before SetState, so clearing the field also keeps an earlier INVALID_INPUT or EDIT.
    if (OnlyWhiteSpace(text)) {
        globals.Set(Vars::Custom::FORMATTED_INPUT, std::string());
        return false;
    }
    bool lastWordComplete = verifyIncompleteLastWord || !EndsInWord(text);
    std::vector<std::string> keys = Data::GetKeys(text);
    // The unfinished word is looked up as "A" in place of its own key, so half a word is not
    // reported as unknown. This relies on the lexicon holding "A". The key is replaced, not
    // removed, which keeps the positions in the list unchanged.
    if (!lastWordComplete && !keys.empty()) keys.back() = "A";
    std::vector<bool> valid;
    bool allValid = true;
    for (const std::string& key : keys) {
        valid.push_back(KnownKey(key));
        allValid = allValid && valid.back();
    }
    SetState(allValid ? State::EDIT : State::INVALID_INPUT);
    if (allValid) {
        // An empty marked text means there is nothing to mark; it also removes the red left by an
        // earlier check.
        globals.Set(Vars::Custom::FORMATTED_INPUT, std::string());
        return true;
    }
    const Common::Model::Colour black{0, 0, 0, 1};
    const Common::Model::Colour red{1, 0, 0, 1};
    std::vector<std::string> words = Data::GetWords(text);
    std::vector<Common::Model::Colour> colours;
    for (std::size_t index = 0; index < words.size(); ++index)
        colours.push_back(index < valid.size() && !valid[index] ? red : black);
    auto markup = views::LabelUtils::SetWordColor(text, text, words, colours, black,
                                                  std::vector<bool>(words.size(), false));
    globals.Set(Vars::Custom::FORMATTED_INPUT, markup.text);
    return false;
}

void CustomInputState::SubmitCustomPrompt() {
    Globals& globals = Globals::Instance();
    std::string text = globals.Get<std::string>(Vars::Custom::RAW_INPUT);
    globals.Set(Vars::Custom::RAW_INPUT, text);
    // Strict, so a misspelt last word that passed while it was being typed is caught here. Blank
    // text stops here as well.
    if (!CheckInput(text, true)) return;
    ScreenSteps::Run(ScreenSteps::Installed().showCustom, "showCustom", CleanWhitespace(text));
}

void CustomInputState::InputAbort() {
    SetState(State::INITIAL);
    ScreenSteps::Run(ScreenSteps::Installed().onLessonAbort, "onLessonAbort");
}

void CustomInputState::SelectInputAutomatically() {
    if (Globals::Instance().Get<LessonState::TutorialState>(Vars::Lesson::TUTORIAL_STATE) !=
        LessonState::TutorialState::NONE)
        return;
    Common::Model::Dispatcher::Instance().Dispatch(Vars::Custom::RAW_INPUT, kSelectInput);
}

std::string CustomInputState::CleanWhitespace(std::string_view text) {
    // Static, so the pattern is compiled once and not on each call.
    static const std::regex whiteSpace("\\s+");
    return std::regex_replace(std::string(text), whiteSpace, " ");
}

} // namespace MERAK::LQ
