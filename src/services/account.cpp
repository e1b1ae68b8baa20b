/*
 * Signs the learner in by user name and password or by a token from an app link, and keeps the
 * outcome in global variables that its functions share. The password path runs SignIn,
 * GetTokenWithCredentials and TryAuthenticateSession; the link path runs HandleDeepLink,
 * CheckTokenValidity and TokenCheckTask. Both end by setting TOKEN, and the listener registered in
 * Init copies that value into the GraphQL configuration. Init also registers the link handler, so
 * it has to come before either path. Requests run as coroutine tasks, so the functions that start
 * them do not wait for the reply.
 */
#include "services/account.h"

#include <exception>

#include <nlohmann/json.hpp>

#include "app/controller.h"
#include "app/env.h"
#include "app/events.h"
#include "engine/log.h"
#include "model/dispatcher.h"
#include "model/globals.h"
#include "services/account_replies.h"
#include "services/device_identity.h"
#include "services/direct_sales.h"
#include "services/graphql_holder.h"
#include "services/service_http.h"
#include "services/site_action.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Globals;
namespace engine = tavimo::engine;

// Any query that needs a signed-in user serves: only an "errors" member in the reply is read.
constexpr const char* kTokenCheckQuery =
    R"({"operationName":"CheckToken","query":"query CheckToken { viewer { id } }"})";

// The persisted registry ends its entries with this text, so no stored name may hold it.
constexpr std::string_view kRegistryTerminator = "^#&#%!&#`";

// The name GetTokenWithCredentials last accepted; TryAuthenticateSession stores it as USERNAME
// only once a usable session token has come back.
std::string pendingUser;

void SetState(Account::State state) {
    Globals::Instance().Set(Account::STATE, state);
}
void SetUIState(Account::UIState state) {
    Globals::Instance().Set(Account::UI_STATE, state);
}

void ResetInput(const char* key) {
    Common::Model::Dispatcher::Instance().Dispatch(key, static_cast<std::int32_t>(Events::Input::RESET));
}

// Clears the two persisted values and leaves STATE and UI_STATE as they were; a caller that needs
// those changed sets them itself.
void ForgetSignIn() {
    Globals::Instance().Set(Account::TOKEN, std::string());
    Globals::Instance().Set(Account::USERNAME, std::string());
}

// A user name fit for the persisted registry and the screens.
bool IsStorableName(const std::string& name) {
    // The limit counts bytes, not characters: 128 two-byte UTF-8 letters just fit. An empty name
    // passes.
    if (name.size() > 256 || name.find(kRegistryTerminator) != std::string::npos) return false;
    for (char c : name) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and names
        // with accented letters would be refused.
        if (static_cast<unsigned char>(c) < 0x20) return false;
    }
    return true;
}

// Keeps the GraphQL token in step with TOKEN; signing out passes an empty text, which clears it
// there too.
void OnTokenChanged(const std::string& token) {
    GraphQLHolder::Instance().graphApi().authToken = token;
}

// INVALID_CREDS stays set until TryAuthenticateSession succeeds and clears it.
void Fail() {
    SetState(Account::State::CREDENTIALS_REJECTED);
    SetUIState(Account::UIState::SIGN_IN_REQUIRED);
    Globals::Instance().Set(Account::INVALID_CREDS, true);
}

} // namespace

void Account::Init() {
    auto& globals = Globals::Instance();
    DeepLinkReceiver::Register("account", &Account::HandleDeepLink);
    GraphQLHolder::Instance().Configure();
    globals.Set(AVAILABLE, !globals.Get<std::string>(Env::AUTHENTICATE_URL).empty());
    globals.AddListener<std::string>(TOKEN, Globals::OnChangeOf<std::string>::Free(&OnTokenChanged), true);
    // A stored token counts as signed in at start-up, without a request to check it.
    if (SignedIn()) {
        SetUIState(UIState::SIGNED_IN);
    } else {
        SetState(State::NONE);
        SetUIState(UIState::SIGN_IN_REQUIRED);
    }
}

bool Account::SignedIn() {
    return !Globals::Instance().Get<std::string>(TOKEN).empty();
}

void Account::SignIn() {
    auto& globals = Globals::Instance();
    // Both inputs are copied before the password input is reset; resetting first could send an
    // empty password.
    std::string user = globals.Get<std::string>(USER_NAME_INPUT);
    std::string password = globals.Get<std::string>(PASSWORD_INPUT);
    ResetInput(PASSWORD_INPUT);
    GetTokenWithCredentials(user, password);
}

void Account::GetTokenWithCredentials(const std::string& user, const std::string& password) {
    if (Globals::Instance().Get<std::string>(Env::AUTHENTICATE_URL).empty()) {
        engine::LogWarning("ACCOUNT: sign-in is not available: no authentication address is configured");
        return;
    }
    // Refused before anything is sent, because this name would be persisted after a successful
    // sign-in.
    if (!IsStorableName(user)) {
        engine::LogWarning("ACCOUNT: the user name holds characters that cannot be stored");
        Fail();
        return;
    }
    pendingUser = user;
    SetState(State::TRYING_CREDENTIALS);
    ServiceHttp::Start(TryAuthenticateSession(user, password));
    SetUIState(UIState::CHECKING);
}

// The texts are taken by value because the coroutine outlives the call that started it; references
// could dangle after the first co_await.
engine::Task Account::TryAuthenticateSession(std::string user, std::string password) {
    auto& globals = Globals::Instance();
    const std::string url = globals.Get<std::string>(Env::AUTHENTICATE_URL);
    const std::vector<std::pair<std::string, std::string>> form = {
        {"partner", globals.Get<std::string>(Env::PARTNER_ID)},
        {"username", user},
        {"password", password},
        {"app", GetAppID()},
        {"device_id", DeviceIdentity::UniqueIdentifier()},
    };
    std::optional<AuthResult> response;
    // Only missing or unreadable replies are retried; a readable refusal leaves the loop at once.
    // With kMaxAttempts 3 and kRetryWaitSeconds 0.5, the waits are 0.5 s after the first attempt
    // and 1.0 s after the second, and the third failure ends the loop without waiting.
    for (int attempts = 0;;) {
        engine::HttpReply reply = co_await ServiceHttp::Client().Send(ServiceHttp::FormPost(url, form));
        std::string error = reply.error;
        // Status 0 means no reply arrived. With any other status the body is read, HTTP errors
        // included, so a refusal sent as JSON is still understood.
        if (reply.status != 0) response = ReadAuthResult(reply.body, &error);
        ++attempts;
        if (response) break;
        engine::LogWarning("ACCOUNT: no usable reply from the authentication endpoint (attempt " +
                           std::to_string(attempts) + "): " + error);
        if (attempts >= kMaxAttempts) break;
        co_await engine::Seconds(attempts * kRetryWaitSeconds);
    }
    if (!response) {
        Fail();
        co_return;
    }
    // A session counts only beside the exact status "success". A success without a session becomes
    // empty here as well and is handled as a refusal.
    std::string session = response->status == "success" ? response->session : std::string();
    if (session.empty()) {
        ForgetSignIn();
        Fail();
        co_return;
    }
    // Checked before storing, because ProfileTask puts the stored token into a request header as
    // it stands.
    if (!IsUsableSessionToken(session)) {
        engine::LogError("ACCOUNT: the authentication endpoint sent a session token that cannot be used");
        Fail();
        co_return;
    }
    globals.Set(TOKEN, session);
    globals.Set(USERNAME, pendingUser);
    SetState(State::AUTHENTICATED);
    SetUIState(UIState::SIGNED_IN);
    Controller::CloseSignIn();
    globals.Set(INVALID_CREDS, false);
    DirectSales::ReportLogin();
}

// Goes further than Logout, which leaves UI_STATE and the two inputs untouched.
void Account::SignOut() {
    Logout();
    Globals::Instance().Set(TOKEN, std::string());
    SetUIState(UIState::SIGN_IN_REQUIRED);
    ResetInput(USER_NAME_INPUT);
    ResetInput(PASSWORD_INPUT);
}

void Account::Login() {
    // Without a site to sign in on, the app's own panel is the only way in; it says so itself when
    // no authentication address is configured either.
    if (SiteAction::Address("login").empty()) {
        Controller::OpenSignIn();
        return;
    }
    SiteAction::Open("login");
}

void Account::Logout() {
    ForgetSignIn();
    SiteAction::Open("logout");
}

void Account::HandleDeepLink(const DeepLink& link) {
    // The link may carry a sign-in token, so all three texts pass through MaskToken before they
    // reach the log.
    engine::LogWarning("Accent deeplink: " + MaskToken(link.url));
    engine::LogWarning("Accent deeplink uri: " + MaskToken(link.address));
    engine::LogWarning("Accent deeplink query: " + MaskToken(link.query));
    auto token = link.parameters.find("token");
    if (token == link.parameters.end()) {
        engine::Log("This isn't an auth link, ignoring");
        return;
    }
    // Tested before any state changes, so an ignored link leaves the current sign-in as it was.
    if (GraphQLHolder::Instance().graphApi().url.empty()) {
        engine::LogWarning("ACCOUNT: an app link carries a sign-in token, but no account service address is "
                           "configured; the link is ignored");
        return;
    }
    // Both states are set before the check starts, because a malformed token is answered inside
    // the CheckTokenValidity call. Set afterwards, they would overwrite that answer and leave the
    // panel on CHECKING.
    SetUIState(UIState::CHECKING);
    SetState(State::TRYING_TOKEN);
    // The lambda holds its own copy of the token, since `link` is a reference and may be gone when
    // the reply arrives.
    CheckTokenValidity(token->second, true, [token = token->second](bool valid) {
        if (valid) {
            SetUIState(UIState::SIGNED_IN);
            SetState(State::AUTHENTICATED);
            Globals::Instance().Set(TOKEN, token);
        } else {
            Logout();
            SetState(State::NONE);
            SetUIState(UIState::SIGN_IN_REQUIRED);
        }
    });
}

void Account::CheckTokenValidity(const std::string& token, bool triggerCallbacks,
                                 std::function<void(bool)> answer) {
    if (!IsWellFormedJwt(token)) {
        engine::LogError("Invalid token format");
        answer(false);
        return;
    }
    ServiceHttp::Start(TokenCheckTask(token, triggerCallbacks, std::move(answer)));
}

engine::Task Account::TokenCheckTask(std::string token, bool triggerCallbacks,
                                     std::function<void(bool)> answer) {
    bool valid = false;
    try {
        GraphQLHolder::Config& config = GraphQLHolder::Instance().graphApi();
        config.authToken = token;
        engine::HttpRequest request = ServiceHttp::Request("POST", config.url);
        request.headers = {{"Content-Type", "application/json"},
                           {"Authorization", "Bearer " + config.authToken}};
        request.body = kTokenCheckQuery;
        engine::HttpReply reply = co_await ServiceHttp::Client().Send(std::move(request));
        std::string errors;
        // A body that cannot be read also gives NoResponse, so only a JSON object without an
        // "errors" member makes the token valid.
        TokenCheckReply outcome =
            reply.status == 0 ? TokenCheckReply::NoResponse : ReadTokenCheckReply(reply.body, &errors);
        if (outcome == TokenCheckReply::Errors) {
            engine::LogError("Errors returned, invalid token!");
            engine::LogError(errors);
        } else if (outcome == TokenCheckReply::NoResponse) {
            engine::LogError("No response from endpoint");
        } else {
            valid = true;
            if (triggerCallbacks) {
                // TOKEN has to be set first, because GetUserProfile reads it from there for its
                // own request.
                Globals::Instance().Set(TOKEN, token);
                GetUserProfile();
            }
        }
    } catch (const std::exception& failure) {
        engine::LogError(std::string("Token Check Exception: ") + failure.what());
        valid = false;
    }
    // Stands outside the try block, so it runs once for every outcome, and an exception thrown by
    // `answer` itself is not taken for a failed check.
    answer(valid);
}

// The profile is optional: with no user-info address nothing is requested and the sign-in stands
// without it.
void Account::GetUserProfile() {
    if (Globals::Instance().Get<std::string>(USER_INFO_URL).empty()) return;
    ServiceHttp::Start(ProfileTask(Globals::Instance().Get<std::string>(TOKEN)));
}

// Updates USERNAME alone. On a failed request, an unreadable reply or an unfit name, the previous
// name stays and the sign-in is not affected.
engine::Task Account::ProfileTask(std::string token) {
    engine::HttpRequest request =
        ServiceHttp::Request("GET", Globals::Instance().Get<std::string>(USER_INFO_URL));
    request.headers = {{"Authorization", "Bearer " + token}};
    engine::HttpReply reply = co_await ServiceHttp::Client().Send(std::move(request));
    std::string error = reply.error;
    std::optional<UserInfo> info;
    if (reply.Ok()) info = ReadUserInfo(reply.body, &error);
    if (!info) {
        engine::LogError("error pulling users profile information. " + error);
        co_return;
    }
    // A profile that lacks one of its three texts is dropped whole, without a log line: a nickname
    // without an email does not change USERNAME.
    if (!info->complete) co_return;
    if (!IsStorableName(info->Username)) {
        engine::LogError("error pulling users profile information. the nickname cannot be stored");
        co_return;
    }
    Globals::Instance().Set(USERNAME, info->Username);
}

std::string Account::GetAppID() {
    // The desktop build has no bundle identifier of its own.
    return Globals::Instance().Get<std::string>(Env::FALLBACK_APP_ID);
}

} // namespace MERAK::LQ
