#pragma once

#include <string_view>
#include <vector>

#include "model/persistence.h"

// The four catalogues of persisted keys. Each constant is a key; Params() lists them in declaration
// order (no key carries a default) for Persistence::PersistAll. Who registers each catalogue, and
// when, is the start-up's business.
namespace MERAK::Common::Model {

struct Persist {
    static constexpr std::string_view INTRO_COMPLETE = "persist.intro.complete";
    static constexpr std::string_view LANGUAGE = "persist.settings.language";
    static constexpr std::string_view MARKERS = "persist.settings.markers";
    static constexpr std::string_view AB_TEST_KEY = "persist.ab_testing.key";
    static constexpr std::string_view INDUSRTY = "persist.settings.industry";
    static constexpr std::string_view EXPERIENCE = "persist.progress.experience";
    static constexpr std::string_view DISABLE_AUTOPLAY = "persist.settings.disable_autoplay";
    static constexpr std::string_view DISABLE_LIVE_BACKGROUNDS = "persist.settings.disable_live_backgrounds";
    // The recording device chosen in the settings, by name; empty: the system's default.
    static constexpr std::string_view MICROPHONE = "persist.settings.microphone";
    static constexpr std::string_view ACCOUNT_TOKEN = "persist.account.token";
    static constexpr std::string_view ACCOUNT_USERNAME = "persist.account.username";
    static constexpr std::string_view ADAPTIVE_SEARCH_COUNT = "persist.adaptive.search_count";
    static constexpr std::string_view QA_SHOW_ACCENTED_PROMPT = "persist.settings.qa.show_accented_prompt";
    static constexpr std::string_view QA_COLLECT_TRANSLATIONS = "persist.settings.qa.collect_translations";

    static const std::vector<Persistence::PersistParams>& Params();
};

struct TutorialPersisted {
    static constexpr std::string_view SUGGESTED_CUSTOM = "persist.tutorial.suggested_custom";
    static constexpr std::string_view SUGGESTED_STATS = "persist.tutorial.suggested_stats";
    static constexpr std::string_view SUGGESTED_SETTINGS = "persist.tutorial.suggested_settings";
    static constexpr std::string_view SUGGESTED_TIPS = "persist.tutorial.suggested_tips";
    static constexpr std::string_view SHOWN_CUSTOM = "persist.tutorial.shown_custom";
    static constexpr std::string_view SHOWN_STATS_TUTORIAL = "persist.tutorial.shown_stats_tutorial";

    static const std::vector<Persistence::PersistParams>& Params();
};

// The catalogues of the privacy settings and of the app-link data; the classes that use them (in
// the services) refer to them as their own Persist.
namespace Privacy {
struct Persist {
    static constexpr std::string_view DISABLE_ANALYTICS = "persist.privacy.disable_analytics";
    static constexpr std::string_view DISABLE_DEVICE_STATS = "persist.privacy.disable_device_stats";
    static constexpr std::string_view LIMIT_USER_TRACKING = "persist.privacy.disable_tracking";
    static constexpr std::string_view DISABLE_PERFORMANCE_REPORTING =
        "persist.privacy.disable_performance_reporting";

    static const std::vector<Persistence::PersistParams>& Params();
};
} // namespace Privacy

namespace DeepLinkData {
struct Persist {
    static constexpr std::string_view NOT_FIRST_RUN = "persist.deeplinks.not_first_run";
    static constexpr std::string_view LINKS = "persist.deeplinks.links";
    static constexpr std::string_view ORIGINAL_LINK = "persist.deeplinks.original";
    static constexpr std::string_view LATEST = "persist.deeplinks.latest";
    static constexpr std::string_view SOURCE = "persist.deeplinks.source";
    static constexpr std::string_view AB_TESTS = "persist.deeplinks.ab_tests";
    static constexpr std::string_view DIRECT_SALES_SPONSOR = "persist.deeplinks.direct_sales_sponsor";

    static const std::vector<Persistence::PersistParams>& Params();
};
} // namespace DeepLinkData

} // namespace MERAK::Common::Model
