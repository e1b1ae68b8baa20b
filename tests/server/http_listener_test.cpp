/*
 * Starts a real listener on a loopback port and talks to it over raw sockets, checking what it
 * answers and when it closes the connection. The fixture's handler echoes path and body, so a
 * reply shows which request caused it. The tests send exact bytes to the port that Bind returned
 * and read until the server closes, with a deadline as a backstop.
 */
#include "server/http_listener.h"

#include <gtest/gtest.h>

#include "raw_connection.h"

namespace tavimo::server {
namespace {

using namespace std::chrono_literals;

class HttpListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        HttpListenerOptions options;
        // These timeouts lie far below the 5 to 10 seconds the tests wait, so a connection that
        // ends early was ended by the server and not by the client's own deadline.
        options.header_timeout = 200ms;
        options.body_timeout = 200ms;
        options.idle_timeout = 300ms;
        options.request_threads = 1;
        listener_ =
            std::make_unique<HttpListener>(options, [](HttpRequest request, HttpListener::Respond respond) {
                respond(HttpResponse{200, "text/plain", {}, request.path + ":" + request.body});
            });
        port_ = listener_->Bind();
        listener_->Start();
    }

    std::unique_ptr<HttpListener> listener_;
    int port_ = 0;
};

// A client that never finishes its headers or its body is answered 408 and let go; an idle kept-alive
// connection is closed; none of them holds up anyone else.
TEST_F(HttpListenerTest, SlowAndIdleClientsAreLetGo) {
    struct Case {
        const char* what;
        std::string sent;
        bool answered; // 408 before closing, or closed without a word
    };
    const Case cases[] = {{"headers never end", "GET / HTTP/1.1\r\nHost: a\r\n", true},
                          {"body never ends", "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc", true},
                          {"nothing sent", "", false}};
    for (const Case& c : cases) {
        test::RawConnection raw(port_);
        // Sending "" returns true without writing a byte, so the third case is a client that
        // connects and stays silent.
        ASSERT_TRUE(raw.Send(c.sent));
        const std::string reply = raw.ReadUntilClosed(10s);
        EXPECT_EQ(reply.rfind("HTTP/1.1 408", 0) == 0, c.answered) << c.what << ": " << reply;
    }
    test::RawConnection kept(port_);
    ASSERT_TRUE(kept.Send("GET /a HTTP/1.1\r\n\r\n"));
    EXPECT_NE(kept.ReadReply(5s), "");
    EXPECT_TRUE(kept.ClosedWithin(10s));
}

TEST_F(HttpListenerTest, AnswersPipelinedRequestsInOrder) {
    test::RawConnection raw(port_);
    ASSERT_TRUE(raw.Send(
        "POST /a HTTP/1.1\r\nContent-Length: 1\r\n\r\n1POST /b HTTP/1.1\r\nContent-Length: 1\r\n\r\n2"
        "GET /c HTTP/1.1\r\nConnection: close\r\n\r\n"));
    const std::string all = raw.ReadUntilClosed(5s);
    const std::size_t a = all.find("/a:1"), b = all.find("/b:2"), c = all.find("/c:");
    // Checking c alone is enough: a missing /a:1 or /b:2 gives npos, the largest size_t, and then
    // a < b or b < c fails.
    ASSERT_NE(c, std::string::npos) << all;
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
}

// Refused requests are answered, whatever follows them, and the connection then closes.
TEST_F(HttpListenerTest, MalformedRequestsAreAnsweredThenClosed) {
    test::RawConnection raw(port_);
    ASSERT_TRUE(
        raw.Send("GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\nGET /again HTTP/1.1\r\n\r\n"));
    const std::string all = raw.ReadUntilClosed(5s);
    EXPECT_EQ(all.rfind("HTTP/1.1 501", 0), 0u) << all;
    // The handler would echo this path, so its absence shows that the request behind the refused
    // one was not answered.
    EXPECT_EQ(all.find("/again"), std::string::npos) << all;
}

} // namespace
} // namespace tavimo::server
