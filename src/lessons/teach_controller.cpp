/*
 * Runs the lesson as a state machine whose current part is a Globals variable, moved by two
 * drivers: AcceptTeach for the continue button and the per-frame Update after a completed item.
 * When the new part has a word or sentence, it is stored before AdvanceContent runs, because the
 * loading code reads the part back to decide what to show. Teach has to come first, as it names
 * the accent and draws the two index lists that items are picked from. SetLesson fills the record
 * that the shared recording cycle works on, and ExitTeach clears the lesson variables.
 */
#include "lessons/teach_controller.h"

#include <chrono>

#include "accents/accents.h"
#include "accents/dialects.h"
#include "app/frame_callbacks.h"
#include "content/brain.h"
#include "engine/log.h"
#include "lessons/screen_steps.h"
#include "model/globals.h"
#include "model/vars.h"
#include "views/prompt_audio_controller.h"

namespace MERAK::LQ {

using Common::Model::Globals;
using Common::Model::Vars;
using Part = AdaptiveController::LessonPart;

namespace {

// The two practice lists hold positions in the accent's sheet tables, not texts, in the order the
// learner meets them. `time` is the EngineTime reading of the latest PromptComplete, which Update
// measures its pause from.
struct Teaching {
    std::mt19937 random{static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
    double time = 0.0;
    std::vector<int> wordPractice;
    std::vector<int> sentencePractice;
    RecognitionCycle cycle{Vars::Teach::RECOGNITION_STATE, Vars::Teach::SUMMARY,
                           &TeachController::CurrentDataProvider};
};

// A function-local static, so the clock seed and the cycle are set up on the first call and not as
// a global at program start.
Teaching& The() {
    static Teaching teaching;
    return teaching;
}

Globals& G() {
    return Globals::Instance();
}
std::string Accent() {
    return G().Get<std::string>(Vars::Teach::ACCENT);
}
void SetPart(Part part) {
    G().Set(Vars::Teach::LESSON_PART, part);
}

Common::Model::TextTable WordGroups(const std::string& accent) {
    return G().Get<Common::Model::TextTable>("sheet.accents." + accent + ".words");
}
Common::Model::TextList PracticeLessons(const std::string& accent) {
    return G().Get<Common::Model::TextList>("sheet.accents." + accent + ".practice");
}

// Puts one space between words and none at the ends: {"a", "b"} gives "a b", and an empty list
// gives an empty string.
std::string Joined(const std::vector<std::string>& words) {
    std::string joined;
    for (const std::string& word : words)
        joined += (joined.empty() ? "" : " ") + word;
    return joined;
}

// The part after an item completed by the learner; other parts stay.
Part AfterItem(Part part) {
    switch (part) {
    case Part::WORD1:
        return Part::WORD2;
    case Part::WORD2:
        return Part::WORD3;
    case Part::WORD3:
        return Part::LOOKING_GOOD;
    case Part::SENTENCE1:
        return Part::SENTENCE2;
    case Part::SENTENCE2:
        return Part::SENTENCE3;
    case Part::SENTENCE3:
        return Part::RESULTS;
    default:
        return part;
    }
}

// The position of an item part among its three, or -1 for a part without an item.
int ItemIndex(Part part) {
    switch (part) {
    case Part::WORD1:
    case Part::SENTENCE1:
        return 0;
    case Part::WORD2:
    case Part::SENTENCE2:
        return 1;
    case Part::WORD3:
    case Part::SENTENCE3:
        return 2;
    default:
        return -1;
    }
}

bool IsWordPart(Part part) {
    return part == Part::WORD1 || part == Part::WORD2 || part == Part::WORD3;
}

} // namespace

void TeachController::Init() {
    G().Set(Vars::Teach::PROMPT_LOCATION, std::string(Vars::Teach::PROMPT));
    Common::Utils::FrameCallbacks::Instance().AddEveryFrame(
        Common::Utils::FrameCallbacks::Callback::Free(&TeachController::Update));
}

void TeachController::Seed(unsigned seed) {
    The().random.seed(seed);
}

// Shuffles by swapping each position, from the last down to 1, with a random one at or below it.
// For count 3 the loop visits positions 2 and 1; position 0 has nothing left to swap with. With a
// size of 3 or less the generator is not used at all, so its sequence does not move.
std::vector<int> TeachController::GetRandomSubset(std::size_t size, std::size_t count, std::mt19937& random) {
    std::vector<int> indices;
    if (size > count) {
        for (std::size_t index = 0; index < count; ++index)
            indices.push_back(static_cast<int>(index));
        for (std::size_t position = count; position-- > 1;) {
            std::uniform_int_distribution<std::size_t> pick(0, position);
            std::swap(indices[position], indices[pick(random)]);
        }
    } else {
        for (std::size_t index = 0; index < size; ++index)
            indices.push_back(static_cast<int>(index));
    }
    return indices;
}

// POTENTIAL, INSTRUCTIONS and PREP_FOR_WORDS have no item, so the index lists are first read after
// three accepts, long after they are drawn here. The 3 matches the positions 0 to 2 that ItemIndex
// returns. With five word groups the word list is some order of 0, 1, 2; with two practice
// sentences the other list is 0, 1.
void TeachController::Teach(const std::string& accent) {
    G().Set(Vars::Teach::TIP_DESCRIPTION, G().Get<std::string>("sheet.accents." + accent + ".description"));
    G().Set(Vars::Teach::TIP_TITLE, G().Get<std::string>("sheet.accents." + accent + ".title"));
    SetPart(Part::POTENTIAL);
    G().Set(Vars::Teach::ACCENT, accent);
    The().wordPractice = GetRandomSubset(WordGroups(accent).size(), 3, The().random);
    The().sentencePractice = GetRandomSubset(PracticeLessons(accent).size(), 3, The().random);
}

// Each case sets the part before it calls AdvanceContent; the other way round, the item of the
// part just left would be loaded again. Cases that lead to a part without an item make no such
// call. On RESULTS the button ends the lesson, and on NONE it does nothing.
void TeachController::AcceptTeach() {
    switch (CurrentPart()) {
    case Part::POTENTIAL:
        SetPart(Part::INSTRUCTIONS);
        break;
    case Part::INSTRUCTIONS:
        SetPart(Part::PREP_FOR_WORDS);
        break;
    case Part::PREP_FOR_WORDS:
        SetPart(Part::WORD1);
        AdvanceContent();
        break;
    case Part::WORD1:
        SetPart(Part::WORD2);
        AdvanceContent();
        break;
    case Part::WORD2:
        SetPart(Part::WORD3);
        AdvanceContent();
        break;
    case Part::WORD3:
        SetPart(Part::LOOKING_GOOD);
        break;
    case Part::LOOKING_BAD:
        SetPart(Part::SENTENCE1);
        AdvanceContent();
        break;
    case Part::LOOKING_GOOD:
        SetPart(Part::SENTENCE1);
        // Stays set through the three sentences until ExitTeach empties it.
        G().Set(Vars::Teach::UNDERLINE_ACCENT, Accent());
        AdvanceContent();
        break;
    case Part::SENTENCE1:
        SetPart(Part::SENTENCE2);
        AdvanceContent();
        break;
    case Part::SENTENCE2:
        SetPart(Part::SENTENCE3);
        AdvanceContent();
        break;
    case Part::SENTENCE3:
        SetPart(Part::RESULTS);
        break;
    case Part::RESULTS:
        ExitTeach();
        break;
    case Part::NONE:
        break;
    }
}

void TeachController::AdvanceContent() {
    AdvanceTeachingContent();
}

// Does nothing for parts without an item, so it can be called after any change of part. Words come
// from the accent's word table; sentences are lesson ids whose text is looked up separately.
void TeachController::AdvanceTeachingContent() {
    Part part = CurrentPart();
    int item = ItemIndex(part);
    if (item < 0) return;
    std::string accent = Accent();
    const std::vector<int>& chosen = IsWordPart(part) ? The().wordPractice : The().sentencePractice;
    // An accent with fewer than three words or sentences has fewer items: the part beyond them shows
    // nothing, and the learner continues past it.
    if (static_cast<std::size_t>(item) >= chosen.size()) {
        tavimo::engine::Log("TeachController: the accent " + accent + " has no item for part " +
                            std::to_string(item + 1));
        return;
    }
    std::string text;
    std::string lessonId;
    if (IsWordPart(part)) {
        Common::Model::TextTable groups = WordGroups(accent);
        // The index was drawn from this table's size in Teach, so it is in range as long as the
        // sheet data has not shrunk since then. The first entry of the group is the word shown.
        const auto& group = groups[static_cast<std::size_t>(chosen[item])];
        if (!group.empty()) text = group.front();
    } else {
        lessonId = PracticeLessons(accent)[static_cast<std::size_t>(chosen[item])];
        text = G().Get<std::string>("sheet.lessons." + lessonId + ".text");
    }
    // With no text, the former prompt and its results stay as they are.
    if (text.empty()) return;
    SetLesson(text, lessonId);
    // Words leave lessonId empty, so autoplay applies to sentences alone, and only while the
    // setting does not disable it.
    if (!G().Get<bool>("persist.settings.disable_autoplay") && !lessonId.empty())
        PromptAudioController::Play(lessonId);
}

// Replaces the prompt and then drops the cycle's state and the phrase results, so that nothing
// scored for the former item is shown against the new one. The possible accents and the accented
// spelling are derived from the same text and have to change with it.
void TeachController::SetLesson(const std::string& text, const std::string& lessonId) {
    LessonRecord::Provider record = CurrentDataProvider();
    record->Set(Vars::Prompt::TEXT, text);
    record->Set(Vars::Prompt::ID, lessonId);
    The().cycle.Reset();
    ResetPhraseResults();
    G().Set("runtime.qa.accents", Joined(Accents::PotentialAccentsFromText(text)));
    G().Set(Vars::Teach::ACCENTED_TEXT, Dialects::GetAccentText(text));
}

// The cycle is given this same function, so recordings and SetLesson work on the same prompt and
// result variables.
LessonRecord::Provider TeachController::CurrentDataProvider() {
    return LessonRecord::Make(Vars::Teach::PROMPT, Vars::Teach::RESULTS);
}

void TeachController::ResetPhraseResults() {
    LessonRecord::ResetResults(*CurrentDataProvider());
}

void TeachController::StartRecording() {
    The().cycle.StartRecording();
}
void TeachController::StopRecording() {
    The().cycle.StopRecording();
}
void TeachController::OnRecognitionComplete(RecognitionJob& job) {
    The().cycle.OnRecognitionComplete(job);
}
void TeachController::OnRecognitionError(RecognitionJob& job) {
    The().cycle.OnRecognitionError(job);
}

// Starts the pause that Update waits out. The time has to be noted along with PROGRESS, or Update
// would measure from an earlier item and move on at once.
void TeachController::PromptComplete() {
    The().cycle.SetState(RecogntionState::PROGRESS);
    The().time = EngineTime();
    The().cycle.CommitAndDrop();
}

void TeachController::ExitTeach() {
    // The accent is read here, before it is emptied below; afterwards there would be no name left
    // to mark as taught.
    Accents::CompleteLesson(Accent());
    SetPart(Part::NONE);
    G().Set(Vars::Teach::ACCENT, std::string());
    G().Set(Vars::Teach::UNDERLINE_ACCENT, std::string());
    Content::Brain::Update();
    ScreenSteps::Run(ScreenSteps::Installed().closeTeach, "closeTeach");
}

// Moves on only when strictly more than 1.0 has passed since PromptComplete: an item finished at
// 12.0 stays at 13.0 and gives way on the first frame after that.
void TeachController::Update() {
    if (State() != RecogntionState::PROGRESS || EngineTime() <= The().time + 1.0) return;
    Part part = CurrentPart();
    Part next = AfterItem(part);
    // LOOKING_GOOD and RESULTS map to themselves, so a PROGRESS state left over from the third
    // item does not carry the lesson past them; they wait for the button.
    if (next == part) return;
    SetPart(next);
    AdvanceContent();
}

AdaptiveController::LessonPart TeachController::CurrentPart() {
    return G().Get<LessonPart>(Vars::Teach::LESSON_PART);
}
RecogntionState TeachController::State() {
    return The().cycle.State();
}

} // namespace MERAK::LQ
