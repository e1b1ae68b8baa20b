// A whole session with no service addresses configured must not reach beyond this machine.
#include <sstream>

#include <gtest/gtest.h>

#include "app/console.h"
#include "app/headless_app.h"
#include "engine/frame_loop.h"
#include "engine/http_client.h"
#include "model/globals.h"
#include "services/account.h"
#include "services/link_inbox.h"
#include "services/loopback_only.h"
#include "support/test_folders.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Globals;

TEST(LoopbackOnlyGuard, CountsAndRefusesAConnectionOutsideLoopback) {
    tavimo::engine::HttpClient client;
    // The count runs for the whole process, so the test checks the rise from here, not a fixed
    // number.
    int before = tavimo::test::OutsideConnectionAttempts();
    bool done = false;
    tavimo::engine::HttpRequest request;
    request.url = "http://192.0.2.1/";
    request.timeout_seconds = 5;
    std::string error;
    client.Start(request, [&](tavimo::engine::HttpReply reply) {
        done = true;
        error = reply.error;
    });
    // 200 rounds of at most 0.05 s make about 10 s, twice the request's own timeout, so a request
    // that merely times out still gets to report its error.
    for (int i = 0; i < 200 && !done; ++i) {
        client.Poll();
        client.WaitForActivity(0.05);
    }
    ASSERT_TRUE(done);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(tavimo::test::OutsideConnectionAttempts(), before + 1);
}

TEST(NoAddressesConfigured, AScriptedSessionOfEveryServiceStaysOnThisMachine) {
    tavimo::test::TempFolder data;
    AppOptions options{tavimo::test::BuiltAssets(), data.path(), {}, false};
    HeadlessApp app(options);
    ASSERT_TRUE(app.Start());
    std::ostringstream out;
    Console console(app, out);
    const char* lines[] = {
        "set runtime.account.user_name_input ana",
        "set runtime.account.password_input secret",
        "sign_in",
        "show_sign_in",
        "sign_out",
        "set runtime.lesson.prompt sheet.lessons.general_0001",
        "report_content",
        "show_qa True",
        "change_qa_page log",
        "set runtime.qa.unlock_password guess",
        "try_qa_unlock",
        "hide_qa_unlock",
        "set runtime.screen ACCOUNT",
        "frames 30",
    };
    // The script's 14 lines are numbered from 1, and the extra line after the link continues as
    // 15.
    int number = 0;
    for (const char* line : lines)
        console.RunLine(line, ++number);
    std::string error;
    // The link is left in the data folder while the app is already running; the 30 frames run next
    // give the app its chance to take it up.
    ASSERT_TRUE(LinkInbox::Post(data.path(), "tavimo://absg=custom_input_demo%20%3A%20directions?token=a.b.c",
                                &error));
    console.RunLine("frames 30", ++number);
    // The value stays percent-encoded, with %20 and %3A as they came, and ends before the "?".
    EXPECT_EQ(Globals::Instance().Get<std::string>("deeplinks.transient.absg"),
              "custom_input_demo%20%3A%20directions");
    // The token carried by the link must not end up as the account's token.
    EXPECT_EQ(Globals::Instance().Get<std::string>(Account::TOKEN), "");
    EXPECT_TRUE(Globals::Instance().Get<bool>("runtime.sign_in")) << "show_sign_in opens the panel";
    EXPECT_FALSE(Globals::Instance().Get<bool>(Account::AVAILABLE));
    app.Quit();
    EXPECT_EQ(tavimo::test::OutsideConnectionAttempts(), 0);
}

} // namespace
} // namespace MERAK::LQ
