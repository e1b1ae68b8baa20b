/*
 * Builds the table that ties each command's typed name to the class that runs it. The class is the
 * template argument of an entry and the name is its text, so a new command needs its class in one
 * of the headers above and an entry below. Classes may serve more than one name, so a handler that
 * must know which name ran reads it from the first argument: HookCommand puts it into its error
 * text and AuthoringTool into its log line. The table only describes commands; building it runs
 * none of them.
 */
#include "app/command_list.h"

#include "accents/commands/accent_commands.h"
#include "app/commands/account_commands.h"
#include "app/commands/lesson_commands.h"
#include "app/commands/qa_commands.h"
#include "app/commands/screen_commands.h"
#include "content/commands/industry_commands.h"
#include "services/commands/service_commands.h"

namespace MERAK::LQ::Commands {

// Returns a new vector by value on each call, so a caller may reorder or trim its own list without
// touching another's. The text, not the class name, is what an entry is registered under, and the
// two can differ: LanguageSelect is "select_language" while SelectLanguageMenu is
// "open_language_menu", and EIStartRecoding is "ei_start_recording". Renaming a class therefore
// leaves the typed name alone, while editing the text changes what screens and scripts have to
// write.
std::vector<Common::Shells::CommandEntry> CommandList() {
    // Commands join this list as the features they drive are built.
    using Common::Shells::CommandEntry;
    // The entries are built from top to bottom and copied into the vector, so CommandEntry has to
    // stay copyable. No two entries share a name, but some share a class: "exit_teach" and
    // "hide_tip" both call Controller::CloseTeach, and the thirteen names from "find_accent_stats"
    // to "stop_translation_capture" are all AuthoringTool. Running "verify_lessons", for example,
    // logs "SHELL: verify_lessons is an authoring tool and does nothing in the app". An authoring
    // name that gets a real class needs its alias in qa_commands.h replaced, while its entry here
    // can stay as it is.
    return {
        // Screens, lessons, settings and the account page.
        CommandEntry::Of<Adaptive>("adaptive"),
        CommandEntry::Of<AdaptiveComplete>("adaptive_complete"),
        CommandEntry::Of<AdaptiveAcceptTeach>("adaptive_accept_teach"),
        CommandEntry::Of<TeachComplete>("teach_complete"),
        CommandEntry::Of<ExitTeach>("exit_teach"),
        CommandEntry::Of<HideTip>("hide_tip"),
        CommandEntry::Of<ShowTip>("show_tip"),
        CommandEntry::Of<ReplayTeach>("replay_teach"),
        CommandEntry::Of<ReplayPrompt>("replay_prompt"),
        CommandEntry::Of<PromptComplete>("prompt_complete"),
        CommandEntry::Of<PromptAbort>("prompt_abort"),
        CommandEntry::Of<WordComplete>("word_complete"),
        CommandEntry::Of<WordAbort>("word_abort"),
        CommandEntry::Of<StopPrompt>("stop_prompt"),
        CommandEntry::Of<StopPlayback>("stop_playback"),
        CommandEntry::Of<PlaybackRecording>("playback_recording"),
        CommandEntry::Of<DemoCustomInput>("demo_custom_input"),
        CommandEntry::Of<ShowCustomDemoPhrase>("show_custom_demo_phrase"),
        CommandEntry::Of<CustomInput>("custom_input"),
        CommandEntry::Of<CustomPrompt>("custom_prompt"),
        CommandEntry::Of<CustomInputAbort>("custom_input_abort"),
        CommandEntry::Of<Assessment>("assessment"),
        CommandEntry::Of<EIStartRecoding>("ei_start_recording"),
        CommandEntry::Of<EIStopRecoding>("ei_stop_recording"),
        CommandEntry::Of<EIAccept>("ei_accept"),
        CommandEntry::Of<EIQuit>("ei_quit"),
        CommandEntry::Of<IntroAccept>("intro_accept"),
        CommandEntry::Of<IntroStartRecoding>("intro_start_recording"),
        CommandEntry::Of<IntroStopRecoding>("intro_stop_recording"),
        CommandEntry::Of<SkipIntro>("skip_intro"),
        CommandEntry::Of<WelcomeAccept>("welcome_accept"),
        CommandEntry::Of<OpenStats>("open_stats"),
        CommandEntry::Of<CloseStats>("close_stats"),
        CommandEntry::Of<SeenStatsProgress>("seen_stats_progress"),
        CommandEntry::Of<SeenStatsTips>("seen_stats_tips"),
        CommandEntry::Of<SeenStatsVoicePrint>("seen_stats_voice_print"),
        CommandEntry::Of<OpenTranslation>("open_translation"),
        CommandEntry::Of<CloseTranslation>("close_translation"),
        CommandEntry::Of<CloseLevelUp>("close_level_up"),
        CommandEntry::Of<LanguageSelect>("select_language"),
        CommandEntry::Of<SelectLanguageMenu>("open_language_menu"),
        CommandEntry::Of<OpenIndustry>("open_industry"),
        CommandEntry::Of<CloseIndustry>("close_industry"),
        CommandEntry::Of<ShowTasks>("show_tasks"),
        CommandEntry::Of<ShowResetConfirm>("show_reset_confirm"),
        CommandEntry::Of<ShowSettings>("show_settings"),
        CommandEntry::Of<NextMicrophone>("next_microphone"),
        CommandEntry::Of<EnableMarkers>("enable_markers"),
        CommandEntry::Of<DisableAutoplay>("disable_autoplay"),
        CommandEntry::Of<DisableLiveBackgrounds>("disable_live_backgrounds"),
        CommandEntry::Of<GoToAccountPage>("go_to_account_page"),
        CommandEntry::Of<CloseAccountPage>("close_account_page"),
        CommandEntry::Of<HideSignIn>("hide_sign_in"),
        CommandEntry::Of<CreateAccount>("create_account"),
        CommandEntry::Of<ManageAccount>("manage_account"),
        CommandEntry::Of<ForgotPassword>("forgot_password"),
        CommandEntry::Of<ShowPrivacyPolicy>("show_privacy_policy"),
        CommandEntry::Of<ShowTOS>("show_tos"),
        CommandEntry::Of<Reset>("reset"),
        CommandEntry::Of<ShowSignIn>("show_sign_in"),
        CommandEntry::Of<SignIn>("sign_in"),
        CommandEntry::Of<SignOut>("sign_out"),
        CommandEntry::Of<SelectIndustry>("select_industry"),
        CommandEntry::Of<ClearIndustry>("clear_industry"),
        // QA.
        CommandEntry::Of<ReportContent>("report_content"),
        CommandEntry::Of<ShowQA>("show_qa"),
        CommandEntry::Of<DisableQA>("disable_qa"),
        CommandEntry::Of<TryQAUnlock>("try_qa_unlock"),
        CommandEntry::Of<HideQAUnlock>("hide_qa_unlock"),
        CommandEntry::Of<GiveAccent>("give_accent"),
        CommandEntry::Of<RemoveAccent>("remove_accent"),
        CommandEntry::Of<ShowDialect>("show_dialect"),
        CommandEntry::Of<SortAccents>("sort_Accents"),
        CommandEntry::Of<ChangeQAPage>("change_qa_page"),
        CommandEntry::Of<ShowAccentedPrompt>("show_accented_prompt"),
        CommandEntry::Of<GetCoverage>("get_coverage"),
        // The authoring tools' names.
        CommandEntry::Of<FindAccentStats>("find_accent_stats"),
        CommandEntry::Of<AbortAccentStats>("abort_accent_stats"),
        CommandEntry::Of<RefindAccentStats>("refind_accent_stats"),
        CommandEntry::Of<TestAccentAlgorithm>("test_accent_algorithm"),
        CommandEntry::Of<RateFirstPhonemes>("rate_first_phonemes"),
        CommandEntry::Of<RateWordPositions>("rate_word_positions"),
        CommandEntry::Of<ExportWordList>("export_word_list"),
        CommandEntry::Of<VerifyAccents>("verify_accents"),
        CommandEntry::Of<FindLessons>("find_lessons"),
        CommandEntry::Of<VerifyRecordings>("verify_recordings"),
        CommandEntry::Of<VerifyLessons>("verify_lessons"),
        CommandEntry::Of<StartTranslationCapture>("start_translation_capture"),
        CommandEntry::Of<StopTranslationCapture>("stop_translation_capture"),
    };
}

} // namespace MERAK::LQ::Commands
