/*
 * Gives the environment variables compile-time names, so that readers share one spelling of each
 * key. The strings are full variable names with the "env." prefix, whereas the overrides in
 * AppOptions leave it out: "qa" there corresponds to "env.qa" here. Two lists split the keys by
 * reader, and no key appears in both, so walking one after the other visits each key once.
 */
#pragma once

namespace MERAK::LQ {

// Keys of the environment file, as variables ("env." + the key of a line).
struct Env {
    // A new constant does not enter KNOWN by itself; it has to be added to that list too. The
    // entries are character pointers, so compare them as text, because == would compare addresses.
    static constexpr const char* VOICE_SERVER = "env.voiceServer";
    static constexpr const char* QA = "env.qa";
    static constexpr const char* KANVO = "env.kanvo";
    static constexpr const char* STAGING = "env.staging";
    static constexpr const char* PARTNER_ID = "env.partner_id";
    static constexpr const char* FALLBACK_APP_ID = "env.fallback_app_id";
    static constexpr const char* AUTHENTICATE_URL = "env.authenticate_url";
    static constexpr const char* SITE_ACTION_URL = "env.site_action_url";
    static constexpr const char* TERMS_OF_SERVICE_URL = "env.terms_of_service_url";
    static constexpr const char* PRIVACY_POLICY_URL = "env.privacy_policy_url";
    static constexpr const char* FORGOT_PASSWORD_URL = "env.forgot_password_url";
    static constexpr const char* TRANSLATION_API = "env.translation_api";
    // Key spelling does not follow from the constant's name: this one and VOICE_SERVER use mixed
    // case, the others lower case. Copy the string exactly when writing an environment line.
    static constexpr const char* PLONKET_DEF_FILE = "env.plonketDefFile";
    // Read by the services and localisation, which name them themselves.
    static constexpr const char* SERVICE_KEYS[] = {
        "env.analytics_url",     "env.direct_sales_enabled",  "env.direct_sales_report_url",
        "env.graphql_url",       "env.graphql_staging_url",   "env.user_info_url",
        "env.plonket_url",       "env.qa_report_url",         "env.qa_salt",
        "env.qa_unlock_hash",    "env.service_timeout_seconds", "env.interface_language"};

    // The keys above that start-up and the controller read; with SERVICE_KEYS, every key the app reads.
    static constexpr const char* KNOWN[] = {VOICE_SERVER,
                                            QA,
                                            KANVO,
                                            STAGING,
                                            PARTNER_ID,
                                            FALLBACK_APP_ID,
                                            AUTHENTICATE_URL,
                                            SITE_ACTION_URL,
                                            TERMS_OF_SERVICE_URL,
                                            PRIVACY_POLICY_URL,
                                            FORGOT_PASSWORD_URL,
                                            TRANSLATION_API,
                                            PLONKET_DEF_FILE};
};

}  // namespace MERAK::LQ
