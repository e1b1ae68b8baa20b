/*
 * Runs an httplib server on its own thread and answers from a table of handlers looked up by path.
 * The constructor builds the plain or the TLS server, binds a free port and starts the thread; On
 * fills the table and Requests reads back what arrived. The table and the record are shared
 * between the test's thread and the server's, so both are touched only under lock_.
 */
#include "services/loopback_server.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

namespace tavimo::test {
namespace {

// A key and a certificate for 127.0.0.1 that sign themselves.
std::pair<X509*, EVP_PKEY*> MakeSelfSigned() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
    // The offsets are seconds from now, so the certificate is valid for one hour from the moment
    // it is made.
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    // The issuer is the certificate's own subject. Signing comes last because the signature covers
    // the fields set before it.
    X509_set_issuer_name(certificate, name);
    X509_sign(certificate, key, EVP_sha256());
    return {certificate, key};
}

} // namespace

std::optional<std::string> LoopbackServer::Request::Header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        // HTTP header names ignore case. The four-iterator form also compares lengths, so
        // "Content" does not match "Content-Type". Of several headers with the same name, the
        // first is returned.
        if (std::equal(key.begin(), key.end(), name.begin(), name.end(),
                       [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
            return value;
    }
    return std::nullopt;
}

LoopbackServer::LoopbackServer(bool selfSigned) : https_(selfSigned) {
    if (selfSigned) {
        auto [certificate, key] = MakeSelfSigned();
        server_ = std::make_unique<httplib::SSLServer>(certificate, key);
        // The server's TLS context holds its own references, so the ones made here are released.
        X509_free(certificate);
        EVP_PKEY_free(key);
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    auto serve = [this](const httplib::Request& in, httplib::Response& out) {
        Request request{in.method, in.path, {in.headers.begin(), in.headers.end()}, in.body};
        Handler handler;
        {
            // The handler is copied out and called after the lock is released, so it may itself
            // call On or Requests, and a slow one does not block the test. The request is recorded
            // before it is answered.
            std::lock_guard guard(lock_);
            requests_.push_back(request);
            auto found = handlers_.find(in.path);
            if (found != handlers_.end()) handler = found->second;
        }
        Reply reply = handler ? handler(request) : Reply{404, "not here", "text/plain"};
        if (reply.delaySeconds > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(reply.delaySeconds));
        out.status = reply.status;
        for (const auto& [name, value] : reply.headers)
            out.set_header(name, value);
        out.set_content(reply.body, reply.contentType);
    };
    // One request per connection, so that stopping never waits for an idle client's connection.
    server_->set_keep_alive_max_count(1);
    server_->Get(".*", serve);
    server_->Post(".*", serve);
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("LoopbackServer: cannot listen on 127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Stopping works only on a running server; without this wait, a server destroyed at once could
    // leave the destructor stuck in join.
    while (!server_->is_running())
        std::this_thread::yield();
}

LoopbackServer::~LoopbackServer() {
    server_->stop();
    thread_.join();
}

std::string LoopbackServer::Url(const std::string& path) const {
    return std::string(https_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackServer::On(const std::string& path, Handler handler) {
    std::lock_guard guard(lock_);
    handlers_[path] = std::move(handler);
}

void LoopbackServer::On(const std::string& path, Reply reply) {
    On(path, [reply](const Request&) { return reply; });
}

std::vector<LoopbackServer::Request> LoopbackServer::Requests(const std::string& path) const {
    std::lock_guard guard(lock_);
    std::vector<Request> matching;
    for (const Request& request : requests_) {
        // An empty path selects every request. The result is a copy, so later arrivals do not
        // change it.
        if (path.empty() || request.path == path) matching.push_back(request);
    }
    return matching;
}

} // namespace tavimo::test
