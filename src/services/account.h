#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/task.h"
#include "model/enum_info.h"
#include "services/deep_link_receiver.h"

namespace MERAK::LQ {

// Sign-in to the learner's account: with a user name and password typed into the sign-in panel, or
// with a token carried by an app link. The session token is a persisted variable kept by the
// persistence layer in the secret store (mode 0600), never logged and never exported. With no
// authentication address configured the panel shows that sign-in is not available and nothing is
// sent. Settings: "env.authenticate_url", "env.partner_id", "env.fallback_app_id",
// "env.site_action_url", "env.staging", "env.user_info_url" and the GraphQL addresses of
// GraphQLHolder. Main thread only; the network waits are tasks of the frame-callback hub.
class Account {
public:
    enum class State : std::int32_t {
        NONE = 0,
        TRYING_TOKEN = 1,
        TOKEN_CONNECTION_FAILED = 2,
        TRYING_CREDENTIALS = 3,
        CREDENTIALS_CONNECTION_FAILED = 4,
        CREDENTIALS_REJECTED = 5,
        AUTHENTICATED = 6,
    };
    enum class UIState : std::int32_t { CHECKING = 0, SIGN_IN_REQUIRED = 1, SIGNED_IN = 2 };

    static constexpr const char* TOKEN = "persist.account.token";
    static constexpr const char* USERNAME = "persist.account.username";
    static constexpr const char* STATE = "runtime.account.state";
    static constexpr const char* UI_STATE = "runtime.account.ui_state";
    static constexpr const char* INVALID_CREDS = "runtime.account.invalid_creds";
    static constexpr const char* USER_NAME_INPUT = "runtime.account.user_name_input";
    static constexpr const char* PASSWORD_INPUT = "runtime.account.password_input";
    // Whether an authentication address is configured: the panel offers sign-in only then.
    static constexpr const char* AVAILABLE = "runtime.account.available";
    static constexpr const char* USER_INFO_URL = "env.user_info_url";

    // Credential attempts without any reply before giving up, and the wait before attempt n + 1.
    static constexpr int kMaxAttempts = 3;
    static constexpr double kRetryWaitSeconds = 0.5;

    static void Init();
    static bool SignedIn();

    // The commands sign_in, sign_out and show_sign_in.
    static void SignIn();
    static void SignOut();
    // Starts the web sign-in on the site's login page, or, with no site address configured, opens
    // the app's sign-in panel.
    static void Login();
    static void Logout();

    static void GetTokenWithCredentials(const std::string& user, const std::string& password);
    static void HandleDeepLink(const DeepLink& link);
    // Answers through `answer` (on a later frame) whether the account service accepts the token.
    static void CheckTokenValidity(const std::string& token, bool triggerCallbacks,
                                   std::function<void(bool)> answer);
    static void GetUserProfile();
    static std::string GetAppID();

private:
    static tavimo::engine::Task TryAuthenticateSession(std::string user, std::string password);
    static tavimo::engine::Task TokenCheckTask(std::string token, bool triggerCallbacks,
                                               std::function<void(bool)> answer);
    static tavimo::engine::Task ProfileTask(std::string token);
};

inline const Common::Model::EnumInfo& DescribeEnum(Account::State) {
    static const Common::Model::EnumInfo info("Account.State", {{0, "NONE"},
                                                                {1, "TRYING_TOKEN"},
                                                                {2, "TOKEN_CONNECTION_FAILED"},
                                                                {3, "TRYING_CREDENTIALS"},
                                                                {4, "CREDENTIALS_CONNECTION_FAILED"},
                                                                {5, "CREDENTIALS_REJECTED"},
                                                                {6, "AUTHENTICATED"}});
    return info;
}

inline const Common::Model::EnumInfo& DescribeEnum(Account::UIState) {
    static const Common::Model::EnumInfo info("Account.UIState",
                                              {{0, "CHECKING"}, {1, "SIGN_IN_REQUIRED"}, {2, "SIGNED_IN"}});
    return info;
}

} // namespace MERAK::LQ
