/*
 * Gives fixed variable paths a compile-time name, so that code reading, writing or listening to a
 * variable can agree on one string without retyping it. The nested structs only group constants;
 * they hold no state and need no instance. A variable is identified by the dotted text, not by the
 * C++ name, and the two do not always match, so go by the string when looking for related keys.
 * Each string occurs once here, so no two constants stand for the same path. Changing a string
 * means changing every place that spells the path out as text.
 */
#pragma once

namespace MERAK::Common::Model {

// The fixed keys of the variable store. Keys under "this." are relative: a data provider resolves
// them against its own path. (The persisted keys are catalogued with their persistence.)
struct Vars {
    // Static constexpr members are implicitly inline, so many source files can include this header
    // without a separate definition. They are plain C strings: == between two of them compares
    // addresses, so compare through std::string or std::string_view.
    static constexpr const char* SCREEN = "runtime.screen";
    static constexpr const char* OVERLAY = "runtime.overlay";
    static constexpr const char* SIGN_IN = "runtime.sign_in";
    // Shares the "runtime.custom." prefix with the keys in Custom and with Lesson::TUTORIAL_STATE,
    // so anything that works on the whole prefix touches all of them.
    static constexpr const char* CUSTOM_PROMPT = "runtime.custom.prompt";
    // Not below Lesson::WORD, whose path is "runtime.lesson.word"; the two are easy to confuse.
    static constexpr const char* WORD_PROMPT = "runtime.word.prompt";
    // Lies under "runtime.prompt.", which is neither below CUSTOM_PROMPT nor below WORD_PROMPT.
    static constexpr const char* PROMPT_STATE = "runtime.prompt.state";
    static constexpr const char* SHOW_QA = "runtime.show_qa";
    static constexpr const char* SHOW_TASKS = "runtime.show_tasks";
    static constexpr const char* SHOW_SETTINGS = "runtime.show_settings";
    // The question before progress is erased is on screen.
    static constexpr const char* SHOW_RESET_CONFIRM = "runtime.show_reset_confirm";
    static constexpr const char* BACKGROUND = "runtime.background";
    // The underscore makes this a sibling of BACKGROUND, not a child path of it.
    static constexpr const char* STILL_BACKGROUND = "runtime.still_background";

    struct System {
        static constexpr const char* ORIENTATION = "runtime.system.orientation";
        static constexpr const char* PLATFORM = "runtime.system.platform";
        static constexpr const char* ASPECT = "runtime.system.aspect";
        // The last part is in camel case, unlike its neighbours; the text must be copied exactly
        // where it is written by hand.
        static constexpr const char* IS_MOBILE = "runtime.system.isMobile";
    };

    struct App {
        static constexpr const char* VERSION = "runtime.app.version";
    };

    struct Custom {
        // Custom and Lesson spell this last part in capitals, while Account::UI_STATE uses
        // "ui_state". As strings these differ, so one cannot be derived from another by swapping
        // the group name.
        static constexpr const char* UI_STATE = "runtime.custom.UI_STATE";
        static constexpr const char* RAW_INPUT = "runtime.custom.raw_input";
        static constexpr const char* FORMATTED_INPUT = "runtime.custom.formatted_input";
    };

    // These paths start with "pronunciation." and not with "runtime.", so code that selects
    // variables by the "runtime." prefix does not reach them.
    struct Pronunciation {
        static constexpr const char* CURRENT = "pronunciation.current";
        static constexpr const char* RECORDING_STATE = "pronunciation.RECORDING_STATE";
        static constexpr const char* RECORDING_ENABLED = "pronunciation.RECORDING_ENABLED";
        static constexpr const char* PREVIOUS_REQUEST_ERROR = "pronunciation.PREVIOUS_REQUEST_ERROR";
        static constexpr const char* GAMEPLAY_STATE = "pronunciation.GAMEPLAY_STATE";
        static constexpr const char* CONTENT_STATE = "pronunciation.CONTENT_STATE";
        static constexpr const char* PREV = "pronunciation.PREV";
    };

    // Being relative, one constant here names a different variable for each provider, and means
    // nothing until a provider's path is applied.
    struct Prompt {
        static constexpr const char* ID = "this.data.id";
        static constexpr const char* TEXT = "this.data.text";
    };

    struct Results {
        static constexpr const char* RATINGS = "this.results.ratings";
        static constexpr const char* WORST = "this.results.worst";
        // The one key of this group under "this.data." rather than "this.results."; it sits beside
        // Prompt::ID and Prompt::TEXT, so replacing a provider's results branch leaves it alone.
        static constexpr const char* PHONEMES = "this.data.phonemes";
        static constexpr const char* PHONEME_SCORES = "this.results.phoneme_scores";
        static constexpr const char* RECOGNIZER = "this.results.recognizer";
        static constexpr const char* RECORDED_AUDIO = "this.results.recorded_audio";
    };

    // Prompt, word and phoneme each have a key of their own and a results key one level below it:
    // "runtime.lesson.word" and "runtime.lesson.word.results". The shorter path is therefore both
    // a variable and the parent of another.
    struct Lesson {
        static constexpr const char* UI_STATE = "runtime.lesson.UI_STATE";
        static constexpr const char* PROMPT = "runtime.lesson.prompt";
        static constexpr const char* WORD = "runtime.lesson.word";
        static constexpr const char* PHONEME = "runtime.lesson.phoneme";
        static constexpr const char* PROMPT_RESULTS = "runtime.lesson.prompt.results";
        static constexpr const char* WORD_RESULTS = "runtime.lesson.word.results";
        static constexpr const char* PHONEME_RESULTS = "runtime.lesson.phoneme.results";
        // Focus has its own keys beside WORD and PHONEME, so the focused item can differ from the
        // current one. There is no such key for the prompt.
        static constexpr const char* FOCUSED_WORD = "runtime.lesson.focused_word";
        static constexpr const char* FOCUSED_PHONEME = "runtime.lesson.focused_phoneme";
        // Sits under "runtime.custom.", not "runtime.lesson.", so handling the lesson prefix as a
        // whole misses it.
        static constexpr const char* TUTORIAL_STATE = "runtime.custom.tutorial_state";
    };

    // Teach repeats all of these last parts under "runtime.teach.". Keep the two groups in step
    // when a key is added that both need; the paths stay separate, so writing one does not change
    // the other.
    struct Adaptive {
        static constexpr const char* RECOGNITION_STATE = "runtime.adaptive.recognition_state";
        static constexpr const char* SUMMARY = "runtime.adaptive.summary";
        static constexpr const char* RESULTS = "runtime.adaptive.results";
        static constexpr const char* TUTORIAL_STATE = "runtime.adaptive.tutorial_state";
        static constexpr const char* TIP = "runtime.adaptive.tip";
        static constexpr const char* SHOW_TIP = "runtime.adaptive.show_tip";
        // A sibling of SHOW_TIP, not a child: the tip and its panel are switched through separate
        // variables.
        static constexpr const char* SHOW_TIP_PANEL = "runtime.adaptive.show_tip_panel";
        static constexpr const char* TIP_TITLE = "runtime.adaptive.tip_title";
        static constexpr const char* TIP_DESCRIPTION = "runtime.adaptive.tip_description";
        static constexpr const char* ACCENT = "runtime.adaptive.accent";
        static constexpr const char* UNDERLINE_ACCENT = "runtime.adaptive.underline_accent";
        static constexpr const char* LESSON_PART = "runtime.adaptive.lesson_part";
        static constexpr const char* ACCENTED_TEXT = "runtime.adaptive.accented_text";
    };

    struct Teach {
        static constexpr const char* RECOGNITION_STATE = "runtime.teach.recognition_state";
        static constexpr const char* SUMMARY = "runtime.teach.summary";
        static constexpr const char* RESULTS = "runtime.teach.results";
        static constexpr const char* TUTORIAL_STATE = "runtime.teach.tutorial_state";
        static constexpr const char* TIP = "runtime.teach.tip";
        static constexpr const char* SHOW_TIP = "runtime.teach.show_tip";
        static constexpr const char* SHOW_TIP_PANEL = "runtime.teach.show_tip_panel";
        static constexpr const char* TIP_TITLE = "runtime.teach.tip_title";
        static constexpr const char* TIP_DESCRIPTION = "runtime.teach.tip_description";
        static constexpr const char* ACCENT = "runtime.teach.accent";
        static constexpr const char* UNDERLINE_ACCENT = "runtime.teach.underline_accent";
        static constexpr const char* LESSON_PART = "runtime.teach.lesson_part";
        static constexpr const char* ACCENTED_TEXT = "runtime.teach.accented_text";
        // This key and the next have no counterpart in Adaptive, so code written for both groups
        // cannot count on them.
        static constexpr const char* PROMPT_LOCATION = "runtime.teach.prompt_location";
        static constexpr const char* PROMPT = "runtime.teach.prompt";
    };

    struct Progress {
        static constexpr const char* VOICE_PRINT = "runtime.progress.voice_print";
        static constexpr const char* LEVEL = "runtime.progress.level";
        static constexpr const char* PERCENT = "runtime.progress.percent";
        static constexpr const char* STATE = "runtime.progress.state";
        static constexpr const char* OVERALL_RATING = "runtime.progress.overall_rating";
    };

    // The path uses the short form "runtime.ei.", so searching for the struct's name does not find
    // these strings.
    struct ElicitedImitation {
        static constexpr const char* STATE = "runtime.ei.state";
        static constexpr const char* STAGE = "runtime.ei.stage";
        static constexpr const char* ID = "runtime.ei.id";
        static constexpr const char* COUNT = "runtime.ei.count";
        static constexpr const char* COMPLETED = "runtime.ei.completed";
        static constexpr const char* RESULT = "runtime.ei.result";
    };

    // The first five keys mirror those of ElicitedImitation under another prefix. Intro has no
    // RESULT, and adds keys whose last part is in capitals.
    struct Intro {
        static constexpr const char* STATE = "runtime.intro.state";
        static constexpr const char* STAGE = "runtime.intro.stage";
        static constexpr const char* ID = "runtime.intro.id";
        static constexpr const char* COUNT = "runtime.intro.count";
        static constexpr const char* COMPLETED = "runtime.intro.completed";
        static constexpr const char* TUTORIAL_LISTEN_SHOWN = "runtime.intro.TUTORIAL_LISTEN_SHOWN";
        static constexpr const char* TUTORIAL_RECORD_SHOWN = "runtime.intro.TUTORIAL_RECORD_SHOWN";
        static constexpr const char* CONFIRM_FIRST_RECORDING = "runtime.intro.CONFIRM_FIRST_RECORDING";
    };

    struct Audio {
        static constexpr const char* TIME = "runtime.audio.time";
        static constexpr const char* PLAYING = "runtime.audio.playing";
        // Recording playback has its own flag and time, apart from PLAYING and TIME, so code that
        // needs to know whether either is playing must look at both flags.
        static constexpr const char* RECORDING_PLAYING = "runtime.audio.recording_playing";
        static constexpr const char* RECORDING_TIME = "runtime.audio.recording_time";
        // What the window said at start about missing sound devices; the settings keep showing it.
        static constexpr const char* DEVICE_NOTICE = "runtime.audio.device_notice";
    };

    // The paths say "language" where the struct says Localization.
    struct Localization {
        static constexpr const char* IS_RTL = "runtime.language.is_rtl";
        // Comes from the "sheet.configs." branch, unlike the rest of the group, so it is not
        // covered by anything that handles "runtime.language." as a whole.
        static constexpr const char* RTL_LANGUAGE_CODES = "sheet.configs.rtl_languages";
        static constexpr const char* DIRECTION = "runtime.language.direction";
        static constexpr const char* LANGUAGES = "runtime.language.languages";
    };

    struct Account {
        static constexpr const char* STATE = "runtime.account.state";
        static constexpr const char* UI_STATE = "runtime.account.ui_state";
        static constexpr const char* USER_NAME_INPUT = "runtime.account.user_name_input";
        // The text names the variable for the input; it is not itself a password.
        static constexpr const char* PASSWORD_INPUT = "runtime.account.password_input";
        static constexpr const char* INVALID_CREDS = "runtime.account.invalid_creds";
    };

    // The path has "lesson_translation" in the singular, and is a sibling of "runtime.lesson.",
    // not a part of it.
    struct LessonTranslations {
        static constexpr const char* STATE = "runtime.lesson_translation.state";
        static constexpr const char* TEXT = "runtime.lesson_translation.text";
        static constexpr const char* PREVIOUS_ID = "runtime.lesson_translation.previous_id";
        static constexpr const char* PREVIOUS_LANGUAGE = "runtime.lesson_translation.previous_language";
        static constexpr const char* CAN_TRANSLATE = "runtime.lesson_translation.can_translate";
    };

    struct Tutorial {
        static constexpr const char* STATS_STATE = "runtime.tutorial.stats_state";
    };

    struct Accent {
        // Ends in a dot because it is a prefix to be completed: appending "x" gives
        // "runtime.accents.x". Convert it to std::string first, as two C strings cannot be joined
        // with +.
        static constexpr const char* PATH = "runtime.accents.";
    };

    struct Dialects {
        // Unlike Accent::PATH this has no final dot, so it names the branch itself; appending "x"
        // here would give "runtime.dialectsx".
        static constexpr const char* PATH = "runtime.dialects";
        // The form to append to: "runtime.dialects." plus "x" gives "runtime.dialects.x". Keep it
        // equal to PATH plus a dot.
        static constexpr const char* ROOT = "runtime.dialects.";
    };

    struct QA {
        static constexpr const char* ACCENTS = "runtime.qa.accents";
        static constexpr const char* FINDING_ACCENT_STATS = "runtime.qa.finding_accent_stats";
        static constexpr const char* ABORT_ACCENT_STATS = "runtime.qa.abort_accent_stats";
        static constexpr const char* PAGE = "runtime.qa.page";
        // Lies below ACCENTS, so "runtime.qa.accents" is both a variable and a parent path.
        static constexpr const char* ACCENTS_SORT_ORDER = "runtime.qa.accents.sort_order";
        static constexpr const char* UNLOCK_INPUT = "runtime.qa.unlock_input";
        static constexpr const char* UNLOCK_PASSWORD = "runtime.qa.unlock_password";
    };
};

} // namespace MERAK::Common::Model
