/*
 * Starts the in-process server, creates a recognizer over HTTP and stops the server again.
 */
#include "server/embedded_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include "engine/resources.h"
#include "support/test_folders.h"

namespace tavimo::server {
namespace {

TEST(EmbeddedServerTest, StartsOnceOnLoopbackWithTheAppLexicon) {
    engine::Resources::Instance().SetRoot(test::BuiltAssets());
    const std::string url = EmbeddedServer::Start();
    ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
    // A second start while running returns the same address, port included.
    EXPECT_EQ(EmbeddedServer::Start(), url);
    httplib::Client client(url);
    auto created =
        client.Post("/api", R"({"type":"create-recognizer","transcripts":["HELLO"]})", "application/json");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->status, 200);
    EXPECT_NE(created->body.find("recognizerID"), std::string::npos);
    EmbeddedServer::Stop();
    // The result is false only when no HTTP response came; an error status would still count as
    // true.
    EXPECT_FALSE(httplib::Client(url).Post("/api", "{}", "application/json"));
}

} // namespace
} // namespace tavimo::server
