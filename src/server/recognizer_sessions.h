#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/utterance_scorer.h"

namespace tavimo::server {

// One live recognizer: what it expects and the audio received so far. Its mutex guards everything
// below it; the registry's lock is never held while one is.
struct Recognizer {
    std::string id;
    std::string cookie; // the session secret, bound to this recognizer only
    std::string transcript;
    std::vector<ExpectedWord> words;

    std::mutex lock;
    std::vector<std::int16_t> audio;
    std::optional<std::string> result; // the get-result reply, once decoded
    std::chrono::steady_clock::time_point last_used;
};

enum class Access { Granted, UnknownId, WrongCookie };

// The live recognizers by id. Ids and cookies are 128-bit random; a recognizer idle longer than
// the time-out is dropped at the next call. Safe to call from any thread.
class RecognizerSessions {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    RecognizerSessions(std::size_t max_live, std::chrono::steady_clock::duration idle_timeout,
                       Clock clock = std::chrono::steady_clock::now);

    // No value when the maximum of live recognizers is reached even after dropping idle ones.
    std::shared_ptr<Recognizer> Create(std::string transcript, std::vector<ExpectedWord> words);

    // The recognizer `id` when `cookie` is its cookie; marks it used.
    std::shared_ptr<Recognizer> Find(const std::string& id, const std::string& cookie, Access& access);

    // Removes `id` when `cookie` is its cookie.
    Access Delete(const std::string& id, const std::string& cookie);

    std::size_t Live();

    // 32 lower-case hex digits from the system's cryptographic random source.
    static std::string RandomId();

private:
    void DropIdle(); // with lock_ held

    std::size_t max_live_;
    std::chrono::steady_clock::duration idle_timeout_;
    Clock clock_;
    std::mutex lock_;
    std::map<std::string, std::shared_ptr<Recognizer>> live_;
};

} // namespace tavimo::server
