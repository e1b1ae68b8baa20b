/*
 * Serves HTTP/1.1 on non-blocking sockets from a single epoll loop and hands finished requests to
 * a work queue. In Run, Accept adds connections, Read and Consume feed the request reader, and
 * Dispatch posts the request; the reply returns through Replies and an eventfd to TakeReplies,
 * which starts Write. A connection then reads its next request, closes, or discards input for a
 * while. The connection map belongs to the loop thread; other threads reach the loop only through
 * the locked reply list, the eventfd and the stopping flag. Bind must come before Start.
 */
#include "server/http_listener.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/log.h"
#include "server/result_message.h"
#include "server/work_queue.h"

namespace tavimo::server {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadBytes = 64 * 1024;
// After an error reply to a request whose body was not read, what the client still sends is read
// and dropped for a while, so that closing does not reset the connection before it reads the reply.
constexpr std::chrono::milliseconds kDiscardTime{2000};
// Values stored as epoll user data. Run tells the listening socket and the eventfd from
// connections by them, so connection ids start at 2.
constexpr std::uint64_t kListenKey = 0;
constexpr std::uint64_t kWakeKey = 1;

std::string SystemError(int error) {
    return std::strerror(error);
}

// Has no destructor that closes fd: Impl::Close does that, so erasing an entry from the map in
// another way would leak the descriptor.
struct Connection {
    // A request moves through Reading, Handling and Writing, then back to Reading on a kept
    // connection. Discarding follows Writing only when discard_after is set and ends in a close.
    enum class Phase { Reading, Handling, Writing, Discarding };
    Connection(int socket, const HttpLimits& limits) : fd(socket), reader(limits) {}

    int fd = -1;
    Phase phase = Phase::Reading;
    HttpRequestReader reader;
    std::string pending; // bytes that came after the request being handled
    std::string out;
    // Offset in out of the first byte not yet sent; Write resumes there after a full socket
    // buffer.
    std::size_t written = 0;
    bool keep_alive = true;
    bool discard_after = false; // the request's remaining bytes were never read
    bool continue_sent = false;
    // Names the time-out that is running. It is finer than phase: Reading covers Idle, Header and
    // Body. Set it through SetWait, which keeps the deadline in step.
    enum class Wait { Idle, Header, Body, None, Write, Discard } wait = Wait::Idle;
    Clock::time_point deadline;
};

// What handler threads hand back to the loop; outlives the listener so late replies are harmless.
struct Replies {
    std::mutex lock;
    // Set under the lock by Stop. From then on Add returns before it touches wake_fd, which ~Impl
    // closes later.
    bool closed = false;
    int wake_fd = -1;
    std::vector<std::pair<std::uint64_t, HttpResponse>> ready;

    void Add(std::uint64_t id, HttpResponse response) {
        std::lock_guard<std::mutex> hold(lock);
        if (closed) return;
        // The reply must be in the list before the eventfd is written, or the loop could wake and
        // find nothing.
        ready.emplace_back(id, std::move(response));
        const std::uint64_t one = 1;
        // The result can be ignored: a non-blocking eventfd refuses a write only when its counter
        // is full, and then it is readable and the loop wakes anyway.
        [[maybe_unused]] const ssize_t ignored = write(wake_fd, &one, sizeof one);
    }
};

} // namespace

struct HttpListener::Impl {
    HttpListenerOptions options;
    // Runs on the work queue's threads, so with more than one request thread it must bear being
    // called concurrently.
    Handler handler;
    int listen_fd = -1;
    int epoll_fd = -1;
    int port = 0;
    std::shared_ptr<Replies> replies = std::make_shared<Replies>();
    // Set by the thread that calls Stop and read by the loop. Nothing sets it back to false, so a
    // stopped listener cannot be started again.
    std::atomic<bool> stopping{false};
    std::thread loop;
    std::unique_ptr<WorkQueue> handlers;
    std::map<std::uint64_t, Connection> connections; // by id; ids above kWakeKey
    // Ids only count up and are not reused, unlike descriptors. A late reply or a stale event for
    // a closed connection therefore finds no entry instead of reaching a newer client.
    std::uint64_t next_id = kWakeKey + 1;
    // False while the listening socket is muted in epoll; Close turns it on again when a
    // connection goes.
    bool accepting = true;

    Impl(HttpListenerOptions opts, Handler h) : options(std::move(opts)), handler(std::move(h)) {}

    ~Impl() {
        if (listen_fd >= 0) close(listen_fd);
        if (epoll_fd >= 0) close(epoll_fd);
        // Closed here and not in Stop, because handler threads may write to it until Replies is
        // marked closed.
        if (replies->wake_fd >= 0) close(replies->wake_fd);
    }

    void Watch(int fd, std::uint64_t key, std::uint32_t events, int operation) {
        epoll_event event{};
        event.events = events;
        event.data.u64 = key;
        epoll_ctl(epoll_fd, operation, fd, &event);
    }

    int BindSocket() {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
        addrinfo* found = nullptr;
        const std::string where = options.host + ":" + std::to_string(options.port);
        const int resolved =
            getaddrinfo(options.host.c_str(), std::to_string(options.port).c_str(), &hints, &found);
        if (resolved != 0 || found == nullptr)
            throw std::runtime_error("cannot listen on " + where + ": " + gai_strerror(resolved));
        // Frees the address list on every way out, including the throws below. Only the first
        // address in it is tried.
        std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> hold(found, &freeaddrinfo);
        // Non-blocking, so that the accept loop ends with EAGAIN once the backlog is empty instead
        // of stalling every connection.
        const int fd = socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) throw std::runtime_error("cannot listen on " + where + ": " + SystemError(errno));
        // Rebinding over connections that are closing is fine; sharing a port with a live listener is
        // not (no SO_REUSEPORT): two servers on one port would split a session's requests between them.
        const int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (bind(fd, found->ai_addr, found->ai_addrlen) < 0 || listen(fd, options.backlog) < 0) {
            // Saved first, since close may overwrite errno.
            const int error = errno;
            close(fd);
            if (error == EADDRINUSE)
                throw std::runtime_error(where + " is already in use (is another server running there?)");
            throw std::runtime_error("cannot listen on " + where + ": " + SystemError(error));
        }
        sockaddr_storage bound{};
        socklen_t length = sizeof bound;
        // With port 0 the kernel picks the port, so the real number has to be read back from the
        // bound socket.
        getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
        port = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                           : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
        return fd;
    }

    // Destroys the Connection, so a caller must not use its reference afterwards; this is why
    // callers return straight after it. An unknown id is ignored.
    void Close(std::uint64_t id) {
        auto found = connections.find(id);
        if (found == connections.end()) return;
        epoll_ctl(epoll_fd, EPOLL_CTL_DEL, found->second.fd, nullptr);
        close(found->second.fd);
        connections.erase(found);
        // A slot and a descriptor are free again, so a muted listening socket is watched once
        // more, except during shutdown.
        if (!accepting && !stopping) {
            accepting = true;
            Watch(listen_fd, kListenKey, EPOLLIN, EPOLL_CTL_MOD);
        }
    }

    // Deadlines count from this call and are not moved by later bytes. Callers set Header or Body
    // once per request, so a client that sends a byte now and then gains no extra time.
    void SetWait(Connection& c, Connection::Wait wait) {
        c.wait = wait;
        const auto now = Clock::now();
        switch (wait) {
        case Connection::Wait::Idle:
            c.deadline = now + options.idle_timeout;
            break;
        case Connection::Wait::Header:
            c.deadline = now + options.header_timeout;
            break;
        case Connection::Wait::Body:
            c.deadline = now + options.body_timeout;
            break;
        case Connection::Wait::Write:
            c.deadline = now + options.write_timeout;
            break;
        case Connection::Wait::Discard:
            c.deadline = now + kDiscardTime;
            break;
        case Connection::Wait::None:
            // No time limit runs while a handler works; the maximum is never reached by
            // ExpireDeadlines and is ignored by NextTimeoutMs.
            c.deadline = Clock::time_point::max();
            break;
        }
    }

    // The longest idle connection, or 0.
    std::uint64_t Idlest() const {
        // All idle connections get the same time-out, so the earliest deadline marks the longest
        // wait. With 60 s, one idle since second 10 (deadline 70) is picked before one idle since
        // second 25 (deadline 85). 0 is free to mean "none" because ids start at 2.
        std::uint64_t idlest = 0;
        Clock::time_point earliest = Clock::time_point::max();
        for (const auto& [id, c] : connections) {
            if (c.wait == Connection::Wait::Idle && c.deadline < earliest) {
                earliest = c.deadline;
                idlest = id;
            }
        }
        return idlest;
    }

    void Accept() {
        for (;;) {
            if (connections.size() >= options.max_connections) {
                const std::uint64_t idlest = Idlest();
                if (idlest == 0) {
                    // Every connection is busy: the kernel's backlog holds the rest until one closes.
                    accepting = false;
                    // The socket is watched level-triggered, so with clients still queued it would
                    // wake the loop again and again; an empty mask silences it.
                    Watch(listen_fd, kListenKey, 0, EPOLL_CTL_MOD);
                    return;
                }
                Close(idlest);
            }
            const int fd = accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EMFILE || errno == ENFILE) {
                    const std::uint64_t idlest = Idlest();
                    if (idlest != 0) {
                        // Frees a descriptor, so the accept is worth another try.
                        Close(idlest);
                        continue;
                    }
                    engine::LogWarning("VOICE SERVER: out of file descriptors; not accepting for now");
                    accepting = false;
                    Watch(listen_fd, kListenKey, 0, EPOLL_CTL_MOD);
                }
                return; // EAGAIN: nothing more waiting
            }
            const int yes = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            const std::uint64_t id = next_id++;
            // The map does not move its elements, so this reference holds while other connections
            // come and go.
            Connection& c = connections.try_emplace(id, fd, options.limits).first->second;
            // A new connection counts as idle until its first byte, so it falls under idle_timeout
            // and may be closed to make room.
            SetWait(c, Connection::Wait::Idle);
            Watch(fd, id, EPOLLIN | EPOLLRDHUP, EPOLL_CTL_ADD);
        }
    }

    // Answers a request that failed or timed out. Both flags must be set before StartWriting,
    // which may send the whole reply and act on them within the same call. The connection may be
    // gone on return.
    void Refuse(std::uint64_t id, Connection& c, int status, const std::string& message) {
        HttpResponse response;
        response.status = status;
        response.body = ErrorBody(message);
        c.keep_alive = false;
        c.discard_after = true;
        StartWriting(id, c, SerializeResponse(response, false));
    }

    void Dispatch(std::uint64_t id, Connection& c) {
        // Take also resets the reader for the next request. The keep-alive wish is saved on the
        // connection because the request itself moves to the handler thread.
        HttpRequest request = c.reader.Take();
        c.keep_alive = request.KeepAlive();
        c.phase = Connection::Phase::Handling;
        c.continue_sent = false;
        SetWait(c, Connection::Wait::None);
        // Nothing is read while the request is handled (a client may half-close after sending).
        Watch(c.fd, id, 0, EPOLL_CTL_MOD);
        // A respond callback may be kept longer than the listener lives. The weak pointer does not
        // prolong the life of Replies: once that is gone, lock fails and the reply is dropped.
        std::weak_ptr<Replies> weak = replies;
        Respond respond = [weak, id](HttpResponse response) {
            if (auto alive = weak.lock()) alive->Add(id, std::move(response));
        };
        handlers->Post([this, request = std::move(request), respond = std::move(respond)]() mutable {
            try {
                // respond is passed as a copy so that the catch block can still answer with it.
                handler(std::move(request), respond);
            } catch (const std::exception& error) {
                engine::LogError(std::string("VOICE SERVER: ") + error.what());
                respond(HttpResponse{500, "application/json", {}, ErrorBody(error.what())});
            }
        });
    }

    // Feeds bytes read (or kept from a pipelined read) to the request being read.
    void Consume(std::uint64_t id, Connection& c, std::string_view bytes) {
        while (c.phase == Connection::Phase::Reading) {
            const std::size_t used = c.reader.Feed(bytes);
            bytes.remove_prefix(used);
            switch (c.reader.Current()) {
            case HttpRequestReader::State::Complete:
                // The rest belongs to a later request. It waits here until Write has sent this
                // reply, which keeps replies in order.
                c.pending.assign(bytes);
                return Dispatch(id, c);
            case HttpRequestReader::State::Failed:
                return Refuse(id, c, c.reader.FailureStatus(), c.reader.FailureMessage());
            case HttpRequestReader::State::Reading:
                break;
            }
            // True once per request, when its head has been parsed but its body is incomplete. A
            // request that arrives whole in one read goes to Dispatch without passing here, so it
            // gets no interim 100 reply.
            if (c.reader.HeadersDone() && c.wait != Connection::Wait::Body) {
                SetWait(c, Connection::Wait::Body);
                if (c.reader.WantsContinue() && !c.continue_sent) {
                    c.continue_sent = true;
                    const std::string line = "HTTP/1.1 100 Continue\r\n\r\n";
                    // A socket that cannot take 25 bytes now is one whose client is not reading.
                    if (send(c.fd, line.data(), line.size(), MSG_NOSIGNAL) !=
                        static_cast<ssize_t>(line.size()))
                        return Close(id);
                }
            } else if (c.reader.Started() && c.wait == Connection::Wait::Idle) {
                SetWait(c, Connection::Wait::Header);
            }
            // Feed leaves bytes over only when a request completes or fails, so an unfinished
            // request has used them all and waits for the next read.
            if (bytes.empty() || used == 0) return;
        }
    }

    void StartWriting(std::uint64_t id, Connection& c, std::string wire) {
        c.phase = Connection::Phase::Writing;
        c.out = std::move(wire);
        c.written = 0;
        SetWait(c, Connection::Wait::Write);
        Write(id, c);
    }

    // Sends as much as the socket takes. StartWriting calls it directly, so a short reply usually
    // needs no extra turn of the loop; otherwise EPOLLOUT brings it back here. It may close the
    // connection or, through pending bytes, dispatch the next request.
    void Write(std::uint64_t id, Connection& c) {
        while (c.written < c.out.size()) {
            // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error; without it SIGPIPE
            // would end the process by default.
            const ssize_t sent = send(c.fd, c.out.data() + c.written, c.out.size() - c.written, MSG_NOSIGNAL);
            if (sent < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK) {
                    Watch(c.fd, id, EPOLLOUT | EPOLLRDHUP, EPOLL_CTL_MOD);
                    return;
                }
                if (errno == EINTR) continue;
                return Close(id);
            }
            c.written += static_cast<std::size_t>(sent);
        }
        c.out.clear();
        c.written = 0;
        if (c.discard_after) {
            // Ends only the sending side: the client sees the end of the reply, while Read goes on
            // dropping its input until it closes or kDiscardTime runs out.
            shutdown(c.fd, SHUT_WR);
            c.phase = Connection::Phase::Discarding;
            SetWait(c, Connection::Wait::Discard);
            Watch(c.fd, id, EPOLLIN | EPOLLRDHUP, EPOLL_CTL_MOD);
            return;
        }
        if (!c.keep_alive || stopping) return Close(id);
        // Phase, wait and event mask must be set before the kept bytes are consumed. Consume does
        // nothing outside Reading, and if it dispatches a request, Dispatch clears the mask;
        // setting EPOLLIN afterwards would undo that.
        c.phase = Connection::Phase::Reading;
        SetWait(c, Connection::Wait::Idle);
        Watch(c.fd, id, EPOLLIN | EPOLLRDHUP, EPOLL_CTL_MOD);
        if (!c.pending.empty()) {
            // Moved to a local first: Consume works on a view of these bytes while Dispatch may
            // assign the remainder to c.pending, and the connection itself may be closed on the
            // way.
            const std::string kept = std::move(c.pending);
            c.pending.clear();
            Consume(id, c, kept);
        }
    }

    void Read(std::uint64_t id, Connection& c) {
        char buffer[kReadBytes];
        // At most 16 reads of 64 KiB, so 1 MiB per event, to let other connections have their
        // turn. Epoll is level-triggered and reports what is left again.
        for (int reads = 0; reads < 16; ++reads) {
            const ssize_t got = recv(c.fd, buffer, sizeof buffer, 0);
            if (got == 0) return Close(id);
            if (got < 0) {
                if (errno == EINTR) continue;
                if (errno != EAGAIN && errno != EWOULDBLOCK) Close(id);
                return;
            }
            if (c.phase == Connection::Phase::Discarding) continue;
            // A client that still delays small writes (the body after the headers) waits for our
            // acknowledgement of the first; the kernel would hold it back for up to 40 ms.
            const int yes = 1;
            setsockopt(c.fd, IPPROTO_TCP, TCP_QUICKACK, &yes, sizeof yes);
            Consume(id, c, std::string_view(buffer, static_cast<std::size_t>(got)));
            // The connection may be gone, or waiting for its reply: read no further for now.
            const auto still = connections.find(id);
            if (still == connections.end() || still->second.phase != Connection::Phase::Reading) return;
        }
    }

    void TakeReplies() {
        std::uint64_t count = 0;
        // Reading resets the eventfd's counter and must come before the swap. A reply added after
        // the swap then raises it again; in the opposite order its wake-up could be swallowed and
        // the reply left waiting.
        [[maybe_unused]] const ssize_t ignored = read(replies->wake_fd, &count, sizeof count);
        std::vector<std::pair<std::uint64_t, HttpResponse>> ready;
        {
            std::lock_guard<std::mutex> hold(replies->lock);
            // Takes the whole batch at once, so handler threads are not held up by the lock while
            // replies are written.
            ready.swap(replies->ready);
        }
        for (auto& [id, response] : ready) {
            const auto found = connections.find(id);
            // The connection may have closed while its handler ran; its reply is dropped.
            if (found == connections.end() || found->second.phase != Connection::Phase::Handling) continue;
            Connection& c = found->second;
            StartWriting(id, c, SerializeResponse(response, c.keep_alive && !stopping));
        }
    }

    void ExpireDeadlines() {
        const auto now = Clock::now();
        // Ids are collected first because Refuse and Close can erase from the map, which would
        // break the iteration. Handling one id does not erase another, so the lookup below finds
        // each of them.
        std::vector<std::uint64_t> late;
        for (const auto& [id, c] : connections) {
            if (c.deadline <= now) late.push_back(id);
        }
        for (std::uint64_t id : late) {
            Connection& c = connections.at(id);
            if (c.wait == Connection::Wait::Header || c.wait == Connection::Wait::Body) {
                Refuse(id, c, 408, "request not received in time");
            } else {
                Close(id); // idle, or a client that does not read its reply
            }
        }
    }

    int NextTimeoutMs() const {
        auto earliest = Clock::time_point::max();
        for (const auto& [id, c] : connections)
            earliest = std::min(earliest, c.deadline);
        if (earliest == Clock::time_point::max()) return 1000;
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(earliest - Clock::now()).count();
        // The cast drops fractions, so one is added to avoid waking just before the deadline:
        // 250.7 ms left gives 250 + 1 = 251. An overdue deadline gives 0, and 60 s is cut to 1000.
        return static_cast<int>(std::clamp<long long>(wait + 1, 0, 1000));
    }

    void Run() {
        std::vector<epoll_event> events(256);
        while (!stopping) {
            const int count =
                epoll_wait(epoll_fd, events.data(), static_cast<int>(events.size()), NextTimeoutMs());
            // epoll_wait returns -1 when a signal interrupts it; the loop body is then skipped and
            // the wait starts over.
            for (int i = 0; i < count && !stopping; ++i) {
                const std::uint64_t key = events[i].data.u64;
                if (key == kListenKey) {
                    Accept();
                    continue;
                }
                if (key == kWakeKey) {
                    TakeReplies();
                    continue;
                }
                // An earlier event in this batch may have closed the connection.
                const auto found = connections.find(key);
                if (found == connections.end()) continue;
                Connection& c = found->second;
                const std::uint32_t what = events[i].events;
                // The order matters: input is tested before EPOLLHUP, so bytes that arrived before
                // a hang-up are still read. Errors and hang-ups are reported even with an empty
                // mask, so they are noticed during handling too.
                if (what & EPOLLERR) {
                    Close(key);
                } else if (what & EPOLLOUT) {
                    Write(key, c);
                } else if (what & EPOLLIN) {
                    Read(key, c);
                } else if (what & EPOLLHUP) {
                    Close(key); // gone both ways: no one would take the reply
                }
            }
            // Runs after the events, so input already reported in this turn counts before a
            // time-out is applied.
            ExpireDeadlines();
        }
        std::vector<std::uint64_t> open;
        for (const auto& [id, c] : connections)
            open.push_back(id);
        for (std::uint64_t id : open)
            Close(id);
    }
};

HttpListener::HttpListener(HttpListenerOptions options, Handler handler)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(handler))) {}

HttpListener::~HttpListener() {
    Stop();
}

int HttpListener::Bind() {
    // Stored at once, so that ~Impl closes the socket if a later step throws.
    impl_->listen_fd = impl_->BindSocket();
    impl_->epoll_fd = epoll_create1(EPOLL_CLOEXEC);
    impl_->replies->wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (impl_->epoll_fd < 0 || impl_->replies->wake_fd < 0)
        throw std::runtime_error("cannot watch connections: " + SystemError(errno));
    impl_->Watch(impl_->listen_fd, kListenKey, EPOLLIN, EPOLL_CTL_ADD);
    impl_->Watch(impl_->replies->wake_fd, kWakeKey, EPOLLIN, EPOLL_CTL_ADD);
    return impl_->port;
}

void HttpListener::Start() {
    // The queue must exist before the loop, which posts to it. A setting of 0 threads is raised to
    // 1.
    impl_->handlers = std::make_unique<WorkQueue>(std::max<std::size_t>(1, impl_->options.request_threads));
    // The raw pointer stays valid because the destructor's Stop joins this thread before impl_ is
    // destroyed.
    impl_->loop = std::thread([impl = impl_.get()] { impl->Run(); });
}

void HttpListener::Stop() {
    // The exchange lets one caller through; a second call returns at once, even if the first is
    // still waiting.
    if (!impl_ || impl_->stopping.exchange(true)) return;
    if (impl_->replies->wake_fd >= 0) {
        const std::uint64_t one = 1;
        // Wakes epoll_wait, which could otherwise sleep for up to a second.
        [[maybe_unused]] const ssize_t ignored = write(impl_->replies->wake_fd, &one, sizeof one);
    }
    // The loop goes first because Dispatch uses the queue. Handlers that finish during the reset
    // can still call Add, since closed is set and wake_fd is closed only later.
    if (impl_->loop.joinable()) impl_->loop.join();
    impl_->handlers.reset();
    {
        std::lock_guard<std::mutex> hold(impl_->replies->lock);
        impl_->replies->closed = true;
    }
    if (impl_->listen_fd >= 0) {
        close(impl_->listen_fd);
        // Keeps ~Impl from closing the same number twice.
        impl_->listen_fd = -1;
    }
}

int HttpListener::Port() const {
    return impl_->port;
}

} // namespace tavimo::server
