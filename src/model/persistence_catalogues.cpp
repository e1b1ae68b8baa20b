/*
 * Builds the key lists that Persistence::PersistAll takes. Each Params() passes its struct's
 * constants through WithoutDefaults on the first call and hands out the same static list
 * afterwards. A constant takes part only when it is named in its list here, so a new key has to be
 * added in the header and in this list.
 */
#include "model/persistence_catalogues.h"

#include <initializer_list>
#include <string>

namespace MERAK::Common::Model {
namespace {

// Without a default, Persist writes nothing into the store when the registry lacks the key.
std::vector<Persistence::PersistParams> WithoutDefaults(std::initializer_list<std::string_view> keys) {
    std::vector<Persistence::PersistParams> params;
    for (std::string_view key : keys)
        params.push_back({std::string(key), std::nullopt});
    return params;
}

} // namespace

// ACCOUNT_TOKEN has the same text as PersistenceStorage::TOKEN_KEY; if the two differed, Commit
// would write the token into the "PERSISTENCE" text.
const std::vector<Persistence::PersistParams>& Persist::Params() {
    static const std::vector<Persistence::PersistParams> params = WithoutDefaults({
        INTRO_COMPLETE,
        LANGUAGE,
        MARKERS,
        AB_TEST_KEY,
        INDUSRTY,
        EXPERIENCE,
        DISABLE_AUTOPLAY,
        DISABLE_LIVE_BACKGROUNDS,
        MICROPHONE,
        ACCOUNT_TOKEN,
        ACCOUNT_USERNAME,
        ADAPTIVE_SEARCH_COUNT,
        QA_SHOW_ACCENTED_PROMPT,
        QA_COLLECT_TRANSLATIONS,
    });
    return params;
}

const std::vector<Persistence::PersistParams>& TutorialPersisted::Params() {
    static const std::vector<Persistence::PersistParams> params = WithoutDefaults({
        SUGGESTED_CUSTOM,
        SUGGESTED_STATS,
        SUGGESTED_SETTINGS,
        SUGGESTED_TIPS,
        SHOWN_CUSTOM,
        SHOWN_STATS_TUTORIAL,
    });
    return params;
}

// LIMIT_USER_TRACKING is stored as "persist.privacy.disable_tracking"; values already saved are
// found only under that text.
const std::vector<Persistence::PersistParams>& Privacy::Persist::Params() {
    static const std::vector<Persistence::PersistParams> params = WithoutDefaults({
        DISABLE_ANALYTICS,
        DISABLE_DEVICE_STATS,
        LIMIT_USER_TRACKING,
        DISABLE_PERFORMANCE_REPORTING,
    });
    return params;
}

const std::vector<Persistence::PersistParams>& DeepLinkData::Persist::Params() {
    static const std::vector<Persistence::PersistParams> params = WithoutDefaults({
        NOT_FIRST_RUN,
        LINKS,
        ORIGINAL_LINK,
        LATEST,
        SOURCE,
        AB_TESTS,
        DIRECT_SALES_SPONSOR,
    });
    return params;
}

} // namespace MERAK::Common::Model
