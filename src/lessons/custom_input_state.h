#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/enum_info.h"

namespace MERAK::LQ {

// The phrase the learner types: every change of "runtime.custom.raw_input" is checked against the
// lexicon, unknown words are marked red in "runtime.custom.formatted_input", and a phrase whose words
// are all known can be practised. Main thread only.
class CustomInputState {
public:
    enum class State : std::int32_t { INITIAL = 0, EDIT = 1, INVALID_INPUT = 2 };
    enum class UIState : std::int32_t { INPUT = 0, INVALID_INPUT = 1 };

    // Checks the typed text now and on every change.
    static void Init();

    // True when every word is known. A text of blanks only clears the marked text and leaves the
    // state. Unless verifyIncompleteLastWord, a last word not yet followed by a blank or punctuation
    // is not judged (it is still being typed).
    static bool CheckInput(std::string_view text, bool verifyIncompleteLastWord);
    // Practises the typed phrase when every word is known; otherwise the marked text stays shown.
    static void SubmitCustomPrompt();
    static void InputAbort();
    // Focuses the typing field, unless the custom-input tutorial runs.
    static void SelectInputAutomatically();
    // Every run of white space becomes one blank; the ends are kept.
    static std::string CleanWhitespace(std::string_view text);

    static State CurrentState();

private:
    static void SetState(State state);
};

inline const Common::Model::EnumInfo& DescribeEnum(CustomInputState::State) {
    static const Common::Model::EnumInfo info("State", {{0, "INITIAL"}, {1, "EDIT"}, {2, "INVALID_INPUT"}});
    return info;
}
inline const Common::Model::EnumInfo& DescribeEnum(CustomInputState::UIState) {
    static const Common::Model::EnumInfo info("UIState", {{0, "INPUT"}, {1, "INVALID_INPUT"}});
    return info;
}

} // namespace MERAK::LQ
