/*
 * Runs the HTTP client against real servers on loopback ports. The server answers on its own
 * threads, while the client makes progress only as the test waits for network activity and then
 * runs a frame or polls. Replies arrive through a callback or by resuming a coroutine, and the
 * tests cover both, along with error texts, a timeout, cancelling and an untrusted certificate.
 * The last test checks the text helpers without a network.
 */
#include "engine/http_client.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "support/test_folders.h"

#include "engine/clock.h"
#include "engine/frame_loop.h"

namespace tavimo::engine {
namespace {

// A real HTTP server on an ephemeral loopback port. "/hold" answers only once Release() is called.
class LoopbackServer {
public:
    LoopbackServer() {
        // Sends back the two request headers and the body in one string, so a single reply proves
        // what the client sent; the cookie gives it a reply header to read.
        server_.Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
            response.set_header("Set-Cookie", "sid=abc; Path=/");
            response.set_content(request.get_header_value("event-type") + "|" +
                                     request.get_header_value("recognizer-id") + "|" + request.body,
                                 "text/plain");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("no such thing", "text/plain");
        });
        server_.Get("/big", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(1000, 'x'), "text/plain");
        });
        server_.Get("/redirect", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/missing");
        });
        server_.Get("/hold", [this](const httplib::Request&, httplib::Response& response) {
            std::unique_lock lock(mutex_);
            // The predicate covers a release that came before the wait as well as spurious
            // wakeups.
            released_.wait(lock, [this] { return release_; });
            response.set_content("late", "text/plain");
        });
        // The port is bound before the thread starts, so Url() is right as soon as the constructor
        // returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() is ignored until the accept loop runs, so the destructor could otherwise hang.
        while (!server_.is_running())
            std::this_thread::yield();
    }
    // The order matters: a handler still held in "/hold" must be let go first, since the listening
    // thread can't finish while it blocks, and join() returns only once stop() has ended the
    // listening.
    ~LoopbackServer() {
        Release();
        server_.stop();
        thread_.join();
    }
    void Release() {
        std::lock_guard lock(mutex_);
        release_ = true;
        released_.notify_all();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable released_;
    // Guarded by mutex_. It is never set back, so after a release "/hold" answers at once.
    bool release_ = false;
};

// The loop keeps using the tree and the clock, so it is declared after them. Members are destroyed
// in reverse order, which also takes the loop down before the server it talks to.
struct HttpClientTest : ::testing::Test {
    LoopbackServer server;
    ObjectTree tree;
    ManualClock clock;
    FrameLoop loop{tree, clock};

    // Runs frames, waiting on the network between them, until `done` holds. The deadline only keeps a
    // broken test from hanging; nothing is measured.
    template <typename Done> bool RunUntil(Done done) {
        // Real time, because the ManualClock moves only when told to and would never reach a
        // deadline.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            loop.Http().WaitForActivity(0.1);
            loop.RunFrame();
        }
        return true;
    }

    HttpReply Fetch(HttpRequest request) {
        std::optional<HttpReply> reply;
        loop.Http().Start(std::move(request), [&](HttpReply result) { reply = std::move(result); });
        EXPECT_TRUE(RunUntil([&] { return reply.has_value(); }));
        // If the wait failed, the check above has recorded it, and an empty reply lets the caller
        // go on without reading an empty optional.
        return reply.value_or(HttpReply{});
    }
};

// The URL is taken by value because the coroutine outlives the statement that starts it, and a
// reference to a temporary string would dangle. The client and the output are references and must
// outlast the task.
Task PostAndKeep(HttpClient& http, std::string url, std::optional<HttpReply>& out) {
    // The explicit length keeps the zero byte, where a plain literal would end.
    std::string body("\x01\x00\xff", 3);
    HttpHeaders headers;
    headers.emplace_back("event-type", "streaming-audio");
    headers.emplace_back("recognizer-id", "r1");
    out = co_await http.Post(url, body, headers);
}

TEST_F(HttpClientTest, AwaitedPostSendsRawBodyAndHeadersAndReadsReplyHeaders) {
    std::optional<HttpReply> reply;
    TaskHandle task = loop.Tasks().Start(PostAndKeep(loop.Http(), server.Url("/echo"), reply));
    ASSERT_TRUE(RunUntil([&] { return task.Done(); }));
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(reply->Ok()) << reply->error;
    EXPECT_EQ(reply->status, 200);
    // 15 characters, a bar, 2 characters, a bar and 3 raw bytes make 22. The header below is
    // looked up in another case than it was sent in.
    EXPECT_EQ(reply->body, std::string("streaming-audio|r1|\x01\x00\xff", 22));
    EXPECT_EQ(reply->Header("SET-COOKIE"), "sid=abc; Path=/");
    EXPECT_EQ(loop.Http().InFlight(), 0u);
}

TEST_F(HttpClientTest, FailuresCarryAnErrorText) {
    struct Case {
        std::string url;
        long status;
        std::string error_part;
        std::string body;
    };
    // Status 0 means that no HTTP reply came at all. The redirect is followed, so it reports the
    // status and body of "/missing". Addresses that aren't HTTP are refused with an error of their
    // own.
    const std::vector<Case> cases = {
        {server.Url("/missing"), 404, "HTTP 404 Not Found", "no such thing"},
        {server.Url("/redirect"), 404, "HTTP 404 Not Found", "no such thing"},
        {"http://127.0.0.1:1/", 0, "Couldn't connect", ""},
        {"file:///etc/passwd", 0, "unsupported address", ""},
        {"ftp://127.0.0.1/", 0, "unsupported address", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        HttpRequest request;
        request.url = c.url;
        HttpReply reply = Fetch(request);
        EXPECT_FALSE(reply.Ok());
        EXPECT_EQ(reply.status, c.status);
        EXPECT_NE(reply.error.find(c.error_part), std::string::npos) << reply.error;
        EXPECT_EQ(reply.body, c.body);
    }
    HttpRequest big;
    big.url = server.Url("/big");
    big.max_reply_bytes = 100;
    EXPECT_NE(Fetch(big).error.find("reply larger than 100 bytes"), std::string::npos);
}

TEST_F(HttpClientTest, ATimedOutRequestFails) {
    HttpRequest request;
    // Nothing releases this request while the test waits, so only the timeout can complete it.
    request.url = server.Url("/hold");
    request.timeout_seconds = 0.2;
    HttpReply reply = Fetch(request);
    EXPECT_NE(reply.error.find("Timeout was reached"), std::string::npos) << reply.error;
}

Task GetOnce(HttpClient& http, std::string url, bool& resumed) {
    co_await http.Get(url);
    // Reached only if the awaited request completes, so the flag shows whether the coroutine was
    // ever resumed.
    resumed = true;
}

TEST_F(HttpClientTest, CancelledRequestsNeverComplete) {
    bool completed = false;
    HttpRequest request;
    request.url = server.Url("/hold");
    auto id = loop.Http().Start(request, [&](HttpReply) { completed = true; });
    bool resumed = false;
    TaskHandle task = loop.Tasks().Start(GetOnce(loop.Http(), server.Url("/hold"), resumed));
    loop.RunFrame();
    // One request has a callback and the other an awaiting task, so both ways of cancelling are
    // tried.
    EXPECT_EQ(loop.Http().InFlight(), 2u);
    loop.Http().Cancel(id);
    task.Cancel(); // destroying the awaiting task cancels its request
    EXPECT_EQ(loop.Http().InFlight(), 0u);
    // The server may answer only now, after both were cancelled, and the extra frame gives a late
    // completion the chance to show itself.
    server.Release();
    loop.RunFrame();
    EXPECT_FALSE(completed);
    EXPECT_FALSE(resumed);
}

// Writes a fresh self-signed certificate for 127.0.0.1 and its key as PEM files.
void WriteSelfSignedCertificate(const std::filesystem::path& cert_file,
                                const std::filesystem::path& key_file) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    // A fatal check returns from the enclosing function, which therefore has to be void. It leaves
    // only this helper, not the test that called it.
    ASSERT_NE(key, nullptr);
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    // The certificate is valid from now for 3600 seconds, so an expired date can't be the reason
    // for a refusal.
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    // Issuer and subject are the same and the certificate is signed with its own key, which is
    // what makes it self-signed. Signing comes last because it covers the fields set before it.
    X509_set_issuer_name(cert, name);
    ASSERT_GT(X509_sign(cert, key, EVP_sha256()), 0);
    FILE* out = std::fopen(cert_file.c_str(), "w");
    PEM_write_X509(out, cert);
    std::fclose(out);
    out = std::fopen(key_file.c_str(), "w");
    PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(out);
    X509_free(cert);
    EVP_PKEY_free(key);
}

TEST(HttpsClient, RefusesAServerWhoseCertificateIsNotTrusted) {
    test::TempFolder dir;
    WriteSelfSignedCertificate(dir / "cert.pem", dir / "key.pem");
    httplib::SSLServer server((dir / "cert.pem").c_str(), (dir / "key.pem").c_str());
    // Checked before the thread starts: a fatal check that returned while the thread was still
    // joinable would end the whole program.
    ASSERT_TRUE(server.is_valid());
    server.Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("secret", "text/plain");
    });
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::yield();

    // There is no frame loop here, so the test polls the client itself to have the reply
    // delivered.
    HttpClient http;
    std::optional<HttpReply> reply;
    HttpRequest request;
    request.url = "https://127.0.0.1:" + std::to_string(port) + "/";
    request.timeout_seconds = 20; // only so that a broken test cannot hang
    http.Start(request, [&](HttpReply result) { reply = std::move(result); });
    while (!reply) {
        http.WaitForActivity(0.1);
        http.Poll();
    }
    server.stop();
    thread.join();
    EXPECT_NE(reply->error.find("SSL peer certificate"), std::string::npos) << reply->error;
    // The handler's text must not get through, since the connection is given up before any reply
    // is read.
    EXPECT_EQ(reply->body, "");
}

TEST(HttpText, FormEncodingAndHeaderLines) {
    // A space becomes a plus, separators inside a value are escaped, and "ü" is written as its two
    // UTF-8 bytes.
    EXPECT_EQ(FormEncode({{"id", "lesson 1"}, {"language", "ja&x=ü"}}),
              "id=lesson+1&language=ja%26x%3D%C3%BC");
    // Space around the value is trimmed, while the space inside it stays.
    EXPECT_EQ(ParseHeaderLine("Set-Cookie:  sid=abc; Path=/ \r\n"),
              std::make_pair(std::string("Set-Cookie"), std::string("sid=abc; Path=/")));
    for (const char* line : {"HTTP/1.1 200 OK\r\n", "\r\n", "no colon", ": value"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(ParseHeaderLine(line));
    }
    EXPECT_EQ(ParseStatusLine("HTTP/1.1 404 Not Found\r\n"), std::make_pair(404L, std::string("Not Found")));
    // A status line may lack the reason phrase; the text is then empty, but the line still counts
    // as valid.
    EXPECT_EQ(ParseStatusLine("HTTP/2 200\r\n"), std::make_pair(200L, std::string()));
    EXPECT_FALSE(ParseStatusLine("HTTP/1.1 abc"));
    EXPECT_FALSE(ParseStatusLine("Date: now"));
}

} // namespace
} // namespace tavimo::engine
