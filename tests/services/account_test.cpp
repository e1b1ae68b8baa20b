/*
 * Drives the account service against a loopback HTTP server and checks what it publishes, stores,
 * logs and sends. A test puts settings and credentials into the process-wide Globals, starts an
 * action through Account or a delivered link, and then runs the event loop until the published
 * state shows the outcome. The server holds one reply for a path and records the requests, so a
 * test can check their count, bodies and headers. Globals outlives a test, so the fixture writes
 * its settings again for each one and calls Account::Init() after them.
 */
#include "services/account.h"

#include <gtest/gtest.h>

#include "app/native_url_handler.h"
#include "engine/base64.h"
#include "model/globals.h"
#include "model/persistence.h"
#include "model/persistence_catalogues.h"
#include "model/persistence_storage.h"
#include "services/deep_link_receiver.h"
#include "services/loopback_server.h"
#include "services/service_fixture.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Globals;
using tavimo::test::LoopbackServer;

// Turns ordinary Base64 into the URL alphabet that token parts use: '+' becomes '-', '/' becomes
// '_', and the '=' padding is cut from the end. One byte "a" encodes to "YQ==" and comes out as
// "YQ". Empty input stays empty, because the loop tests for that before it looks at the last
// character.
std::string Base64Url(const std::string& bytes) {
    std::string text = tavimo::engine::Base64Encode(bytes);
    for (char& c : text) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    while (!text.empty() && text.back() == '=')
        text.pop_back();
    return text;
}

// A token of three non-empty parts joined by dots, the shape a sign-in link must carry. The first
// two parts are encoded from JSON during static initialisation; the third is fixed text.
const std::string kJwt =
    Base64Url(R"({"alg":"HS256","typ":"JWT"})") + "." + Base64Url(R"({"sub":"42"})") + ".c2lnbmF0dXJl";

class AccountTest : public tavimo::test::ServiceTest {
protected:
    // Member server is constructed before this body runs, so its addresses can be used here. The
    // empty site address makes Login() use the app's own panel.
    AccountTest() {
        auto& globals = Globals::Instance();
        globals.Set("env.authenticate_url", server.Url("/auth"));
        globals.Set("env.graphql_url", server.Url("/graphql"));
        globals.Set("env.user_info_url", server.Url("/userinfo"));
        globals.Set("env.partner_id", "partner-7");
        globals.Set("env.fallback_app_id", "tavimo-desktop");
        globals.Set("env.site_action_url", "");
        globals.Set("env.staging", false);
        globals.Set("env.service_timeout_seconds", "");
        globals.Set(Account::TOKEN, "");
        globals.Set(Account::USERNAME, "");
        globals.Set(Account::INVALID_CREDS, false);
        // Must come after the settings above. A test that changes the authentication address later
        // has to call Init() again for AVAILABLE to follow.
        Account::Init();
    }

    Account::State State() { return Globals::Instance().Get<Account::State>(Account::STATE); }
    Account::UIState UI() { return Globals::Instance().Get<Account::UIState>(Account::UI_STATE); }
    std::string Token() { return Globals::Instance().Get<std::string>(Account::TOKEN); }
    std::string User() { return Globals::Instance().Get<std::string>(Account::USERNAME); }

    // SignIn() takes no arguments and reads the credentials from Globals, so both inputs must be
    // set before the call.
    void SignInAs(const std::string& user, const std::string& password) {
        Globals::Instance().Set(Account::USER_NAME_INPUT, user);
        Globals::Instance().Set(Account::PASSWORD_INPUT, password);
        Account::SignIn();
    }
    // True in either end state of a credential sign-in. NONE and TRYING_TOKEN do not count, so a
    // wait on this carries on through them.
    bool Settled() {
        return State() == Account::State::AUTHENTICATED || State() == Account::State::CREDENTIALS_REJECTED;
    }

    // A member, so each test has its own server with no requests from the test before. It is
    // destroyed before the ServiceTest base.
    LoopbackServer server;
};

TEST_F(AccountTest, CredentialSignInStoresTheSessionAndSendsTheFormInOrder) {
    server.On("/auth",
              LoopbackServer::Reply{200, R"({"status":"success","session":"sess-123","message":"ok"})"});
    // Cleared first, so that the expectation after Login() proves the call set it.
    Globals::Instance().Set("runtime.sign_in", false);
    Account::Login(); // no site address: the app's own panel takes the credentials
    EXPECT_TRUE(Globals::Instance().Get<bool>("runtime.sign_in"));
    EXPECT_TRUE(Globals::Instance().Get<bool>(Account::AVAILABLE));
    SignInAs("ana", "p&ss word");
    // Checked before the loop runs again, while the reply is still outstanding.
    EXPECT_EQ(UI(), Account::UIState::CHECKING);
    ASSERT_TRUE(RunUntil([&] { return Settled(); }));
    EXPECT_EQ(State(), Account::State::AUTHENTICATED);
    EXPECT_EQ(UI(), Account::UIState::SIGNED_IN);
    EXPECT_EQ(Token(), "sess-123");
    EXPECT_EQ(User(), "ana");
    EXPECT_FALSE(Globals::Instance().Get<bool>(Account::INVALID_CREDS));
    EXPECT_FALSE(Globals::Instance().Get<bool>("runtime.sign_in"));
    auto requests = server.Requests("/auth");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    // rfind with position 0 matches only at the start, so this is a prefix test that fixes the
    // field order and leaves the device id open. In the password '&' must become %26 and the space
    // '+'; a raw '&' would end the field after "p".
    EXPECT_EQ(requests[0].body.rfind(
                  "partner=partner-7&username=ana&password=p%26ss+word&app=tavimo-desktop&device_id=", 0),
              0u)
        << requests[0].body;
    // Neither the session nor the typed password may appear in the log.
    EXPECT_TRUE(LogLinesWith("sess-123").empty());
    EXPECT_TRUE(LogLinesWith("p&ss").empty());
}

TEST_F(AccountTest, ASponsoredSignInIsReportedAndTheTokenIsKeptOnlyInTheSecretStore) {
    auto& globals = Globals::Instance();
    globals.Set("env.direct_sales_enabled", "True");
    globals.Set("env.direct_sales_report_url", server.Url("/sales"));
    globals.Set("persist.deeplinks.direct_sales_sponsor", "aff-9");
    globals.Set("runtime.store.platform", "desktop");
    Common::Model::Persistence::Instance().PersistAll(Common::Model::Persist::Params());
    server.On("/auth", LoopbackServer::Reply{200, R"({"status":"success","session":"sess-secret-77"})"});
    server.On("/sales", LoopbackServer::Reply{200, "ignored", "text/plain"});
    SignInAs("ana", "pw");
    // Waits for the report rather than for Settled(), because the report is a separate request
    // that the sign-in sets off.
    ASSERT_TRUE(RunUntil([&] { return !server.Requests("/sales").empty(); }));
    std::string report = server.Requests("/sales")[0].body;
    // The device value varies, so only the field name at the start is fixed; the remaining fields
    // are matched as one run, in order.
    EXPECT_EQ(report.rfind("device=", 0), 0u) << report;
    EXPECT_NE(
        report.find(
            "&sponsor=aff-9&platform=desktop&partner=partner-7&app=tavimo-desktop&event=login&user=ana"),
        std::string::npos)
        << report;

    // Writes the stores to disk before they are read. Finding the token in the secrets file also
    // proves that the commit took place, so its absence from the preferences means something.
    Common::Model::PersistenceStorage::Instance().Commit();
    EXPECT_EQ(tavimo::test::ReadFile(folder / "preferences").find("sess-secret-77"), std::string::npos);
    EXPECT_NE(tavimo::test::ReadFile(folder / "secrets").find("sess-secret-77"), std::string::npos);
    // The mask keeps the permission bits alone. The result must be exactly read and write for the
    // owner, 0600.
    EXPECT_EQ(std::filesystem::status(folder / "secrets").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_TRUE(LogLinesWith("sess-secret-77").empty());
    // Globals is shared with later tests and the constructor above does not reset this switch.
    globals.Set("env.direct_sales_enabled", "");
}

// A readable refusal is a final answer: there is one request and no retry, and the stored token
// and user name are cleared. An unreadable reply is handled differently, as the parameterised test
// below shows.
TEST_F(AccountTest, RejectedCredentialsAnswerOnceAndForgetTheStoredSignIn) {
    Globals::Instance().Set(Account::TOKEN, "old-token");
    Globals::Instance().Set(Account::USERNAME, "old-user");
    server.On("/auth", LoopbackServer::Reply{401, R"({"status":"error","message":"wrong password"})"});
    SignInAs("ana", "wrong");
    ASSERT_TRUE(RunUntil([&] { return Settled(); }));
    EXPECT_EQ(State(), Account::State::CREDENTIALS_REJECTED);
    EXPECT_EQ(UI(), Account::UIState::SIGN_IN_REQUIRED);
    EXPECT_TRUE(Globals::Instance().Get<bool>(Account::INVALID_CREDS));
    EXPECT_EQ(Token(), "");
    EXPECT_EQ(User(), "");
    EXPECT_EQ(server.Requests("/auth").size(), 1u);
}

// Replies that cannot be read count as no reply: three attempts, 0.5 s and 1 s apart, then the
// sign-in is refused and the earlier sign-in stays as it was.
struct NoReplyCase {
    // Also becomes the test's name suffix, so it must be unique and hold only letters, digits or
    // underscores, as GoogleTest requires.
    const char* name;
    LoopbackServer::Reply reply;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NoReplyCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const NoReplyCase& c, std::ostream* out) {
    *out << c.name;
}

class AccountNoReplyTest : public AccountTest, public ::testing::WithParamInterface<NoReplyCase> {};

TEST_P(AccountNoReplyTest, RetriesThreeTimesThenRefusesKeepingTheOldSignIn) {
    Globals::Instance().Set(Account::TOKEN, "old-token");
    Globals::Instance().Set(Account::USERNAME, "old-user");
    // Shorter than the 1.5 given in the TimesOut case, so that reply comes too late for every
    // attempt.
    Globals::Instance().Set("env.service_timeout_seconds", "0.5");
    server.On("/auth", GetParam().reply);
    std::vector<double> sentAt;
    SignInAs("ana", "secret");
    ASSERT_TRUE(RunUntil([&] {
        // Runs on each pass of the wait and adds one loop time for each request not yet recorded.
        // The times are therefore when a request was noticed, which is close enough for the gaps
        // below.
        while (sentAt.size() < server.Requests("/auth").size())
            sentAt.push_back(loop.Time());
        return Settled();
    }));
    EXPECT_EQ(State(), Account::State::CREDENTIALS_REJECTED);
    EXPECT_TRUE(Globals::Instance().Get<bool>(Account::INVALID_CREDS));
    EXPECT_EQ(Token(), "old-token");
    EXPECT_EQ(User(), "old-user");
    ASSERT_EQ(server.Requests("/auth").size(), 3u);
    ASSERT_EQ(sentAt.size(), 3u);
    // Only lower bounds, because a timeout adds its own 0.5 s to the gap and a slow machine may
    // add more. The 1e-9 absorbs floating-point rounding.
    EXPECT_GE(sentAt[1] - sentAt[0], 0.5 - 1e-9);
    EXPECT_GE(sentAt[2] - sentAt[1], 1.0 - 1e-9);
}

// BadJson stops in the middle of an object, while WrongTypes and NotAnObject parse but have the
// wrong shape. HugeBody is 300 * 1024 = 307,200 spaces and then "{}", 307,202 bytes that are still
// valid JSON. TimesOut carries a good session, so accepting it late would replace "old-token" with
// "late" and fail the test.
INSTANTIATE_TEST_SUITE_P(
    HostileReplies, AccountNoReplyTest,
    ::testing::Values(
        NoReplyCase{"ServerError", {500, "<html>oops</html>", "text/html"}},
        NoReplyCase{"BadJson", {200, R"({"status":"success","session":)"}},
        NoReplyCase{"WrongTypes", {200, R"({"status":true,"session":["a"]})"}},
        NoReplyCase{"NotAnObject", {200, R"(["success"])"}},
        NoReplyCase{"HugeBody", {200, std::string(300 * 1024, ' ') + "{}"}},
        NoReplyCase{"RedirectToOtherScheme", {302, "", "text/plain", {{"Location", "ftp://127.0.0.1/x"}}}},
        NoReplyCase{"TimesOut",
                    {200, R"({"status":"success","session":"late"})", "application/json", {}, 1.5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountTest, ASessionTokenThatCannotBeSentInAHeaderIsNotStored) {
    Globals::Instance().Set(Account::TOKEN, "old-token");
    // In this raw string \r\n are JSON escapes, which become a real line break once parsed. The
    // token is later sent in an Authorization header, where a line break would begin another
    // header. The reply says success, yet the sign-in must end as rejected and the old token must
    // stay.
    server.On("/auth", LoopbackServer::Reply{200, R"({"status":"success","session":"abc\r\nX-Evil: 1"})"});
    SignInAs("ana", "secret");
    ASSERT_TRUE(RunUntil([&] { return Settled(); }));
    EXPECT_EQ(State(), Account::State::CREDENTIALS_REJECTED);
    EXPECT_EQ(Token(), "old-token");
}

TEST_F(AccountTest, WithoutAnAuthenticationAddressNothingIsSent) {
    Globals::Instance().Set("env.authenticate_url", "");
    // The constructor already ran Init() with an address, so it is repeated to make AVAILABLE
    // follow the empty one.
    Account::Init();
    EXPECT_FALSE(Globals::Instance().Get<bool>(Account::AVAILABLE));
    Globals::Instance().Set("runtime.sign_in", false);
    Account::Login(); // the panel opens to say that sign-in is not available
    EXPECT_TRUE(Globals::Instance().Get<bool>("runtime.sign_in"));
    SignInAs("ana", "secret");
    // Gives a request the chance to go out before its absence is checked.
    RunFrames(5);
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(State(), Account::State::NONE);
    EXPECT_EQ(UI(), Account::UIState::SIGN_IN_REQUIRED);
}

TEST_F(AccountTest, ALinkWithAValidTokenSignsInAndTakesTheNickname) {
    server.On("/graphql", LoopbackServer::Reply{200, R"({"data":{"viewer":{"id":"42"}}})"});
    server.On("/userinfo",
              LoopbackServer::Reply{200, R"({"email":"ana@example.org","nickname":"ana_b","name":"Ana B"})"});
    DeepLinkReceiver::Deliver("tavimo://signin?token=" + kJwt + "&from=web");
    EXPECT_EQ(State(), Account::State::TRYING_TOKEN);
    // The state and the nickname come from two separate replies, so waiting for AUTHENTICATED
    // alone could end before the user name is set. The nickname is taken although the profile also
    // has an email and a name.
    ASSERT_TRUE(RunUntil([&] { return State() == Account::State::AUTHENTICATED && User() == "ana_b"; }));
    EXPECT_EQ(UI(), Account::UIState::SIGNED_IN);
    EXPECT_EQ(Token(), kJwt);
    auto check = server.Requests("/graphql");
    ASSERT_EQ(check.size(), 1u);
    EXPECT_EQ(check[0].Header("Authorization"), "Bearer " + kJwt);
    auto profile = server.Requests("/userinfo");
    ASSERT_EQ(profile.size(), 1u);
    EXPECT_EQ(profile[0].Header("Authorization"), "Bearer " + kJwt);
    EXPECT_TRUE(LogLinesWith(kJwt).empty()) << AllLog();
    // The query is logged once with only the token's value masked; the parameter after it stays
    // readable.
    EXPECT_EQ(LogLinesWith("Accent deeplink query: token=***&from=web").size(), 1u) << AllLog();
}

// A link token is checked with one request and no retry. Even a 502 clears the old sign-in here,
// whereas a credential sign-in keeps it when no usable reply arrives.
TEST_F(AccountTest, ARejectedOrMalformedLinkTokenLogsOut) {
    struct Case {
        std::string token;
        LoopbackServer::Reply reply;
        std::string logged;
        // Requests to /graphql that this case adds. A token of the wrong shape is refused locally
        // and adds none; "a..b" has three parts, but the middle one is empty.
        std::size_t checks;
    };
    const Case cases[] = {
        {kJwt, {200, R"({"errors":[{"message":"not signed in"}]})"}, "Errors returned, invalid token!", 1},
        {kJwt, {502, "<html>bad gateway</html>", "text/html"}, "No response from endpoint", 1},
        {"two.parts", {200, "{}"}, "Invalid token format", 0},
        {"a..b", {200, "{}"}, "Invalid token format", 0},
    };
    // The server keeps the requests of earlier cases, so a running total is compared: 1, 2, 2, 2.
    std::size_t checks = 0;
    for (const Case& c : cases) {
        Globals::Instance().Set(Account::TOKEN, "old-token");
        Globals::Instance().Set(Account::USERNAME, "old-user");
        server.On("/graphql", c.reply);
        DeepLinkReceiver::Deliver("tavimo://signin?token=" + c.token);
        ASSERT_TRUE(RunUntil([&] { return State() == Account::State::NONE; })) << c.token;
        EXPECT_EQ(Token(), "") << c.token;
        EXPECT_EQ(User(), "") << c.token;
        EXPECT_FALSE(LogLinesWith(c.logged).empty()) << c.logged;
        checks += c.checks;
        EXPECT_EQ(server.Requests("/graphql").size(), checks) << c.token;
    }
}

TEST_F(AccountTest, ALinkWithoutATokenChangesNothing) {
    Globals::Instance().Set(Account::TOKEN, "old-token");
    Globals::Instance().Set(Account::STATE, Account::State::AUTHENTICATED);
    DeepLinkReceiver::Deliver("tavimo://open?page=stats");
    RunFrames(3);
    EXPECT_EQ(Token(), "old-token");
    EXPECT_EQ(State(), Account::State::AUTHENTICATED);
    EXPECT_FALSE(LogLinesWith("This isn't an auth link, ignoring").empty());
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(AccountTest, SignOutForgetsTheTokenAndOpensTheLogoutPageThroughTheAppsOpener) {
    std::vector<std::string> opened;
    // The opener holds a reference to the local list, so it has to be removed before the test
    // returns.
    NativeUrlHandler::SetOpener([&](const std::string& url) { opened.push_back(url); });
    Globals::Instance().Set(Account::TOKEN, "old-token");
    Globals::Instance().Set(Account::USERNAME, "old-user");
    Account::SignOut(); // no site address: nothing to open
    EXPECT_EQ(Token(), "");
    EXPECT_EQ(User(), "");
    EXPECT_EQ(UI(), Account::UIState::SIGN_IN_REQUIRED);
    EXPECT_TRUE(opened.empty());

    Globals::Instance().Set("env.site_action_url", "https://example.org/account?lang=en");
    Globals::Instance().Set("runtime.sign_in", false);
    Account::Login(); // a site to sign in on: the web sign-in, not the panel
    EXPECT_FALSE(Globals::Instance().Get<bool>("runtime.sign_in"));
    Globals::Instance().Set("env.site_action_url", "https://example.org/account");
    Account::SignOut();
    NativeUrlHandler::SetOpener(nullptr);
    // An address that already has a query is extended with '&', one without gets '?'. The first
    // SignOut() had no address and adds no entry, which leaves the login and then the logout.
    EXPECT_EQ(opened, (std::vector<std::string>{
                          "https://example.org/account?lang=en&app=tavimo&platform=&action=login",
                          "https://example.org/account?app=tavimo&platform=&action=logout"}));
}

} // namespace
} // namespace MERAK::LQ
