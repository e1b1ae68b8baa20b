/*
 * Keeps the live recognizers in a map, each reached by a random id together with its own random
 * cookie. There is no timer here: Create, Find and Live sweep out idle entries as they run. The
 * map's lock is taken first and a recognizer's own lock is then only tried, so a long decode never
 * holds up the map. Shared pointers keep a removed recognizer alive while a caller still holds it.
 */
#include "server/recognizer_sessions.h"

#include <stdexcept>

#include <openssl/crypto.h>
#include <openssl/rand.h>

namespace tavimo::server {
namespace {

// The sizes must match first, as CRYPTO_memcmp reads the same length from both; its time does not
// tell where the contents differ.
bool SameSecret(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

RecognizerSessions::RecognizerSessions(std::size_t max_live, std::chrono::steady_clock::duration idle_timeout,
                                       Clock clock)
    : max_live_(max_live), idle_timeout_(idle_timeout), clock_(std::move(clock)) {}

// Two hex digits per byte make 32 characters; the byte 0xa7 gives "a7".
std::string RecognizerSessions::RandomId() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random source for recognizer ids");
    static const char kHex[] = "0123456789abcdef";
    std::string id;
    for (unsigned char b : bytes) {
        id.push_back(kHex[b >> 4]);
        id.push_back(kHex[b & 15]);
    }
    return id;
}

// The caller must hold lock_, since this erases from live_.
void RecognizerSessions::DropIdle() {
    const auto now = clock_();
    for (auto it = live_.begin(); it != live_.end();) {
        std::unique_lock<std::mutex> busy(it->second->lock, std::try_to_lock);
        // A recognizer being decoded right now is in use, whatever its time stamp says.
        if (busy.owns_lock() && now - it->second->last_used > idle_timeout_) {
            // Erasing may destroy the recognizer and its mutex with it, so the mutex must be
            // released first.
            busy.unlock();
            it = live_.erase(it);
        } else {
            ++it;
        }
    }
}

std::shared_ptr<Recognizer> RecognizerSessions::Create(std::string transcript,
                                                       std::vector<ExpectedWord> words) {
    auto recognizer = std::make_shared<Recognizer>();
    recognizer->id = RandomId();
    recognizer->cookie = RandomId();
    recognizer->transcript = std::move(transcript);
    recognizer->words = std::move(words);
    recognizer->last_used = clock_();
    std::lock_guard<std::mutex> hold(lock_);
    // Sweeping before the count lets expired recognizers make room; if the map is still full, the
    // caller gets null.
    DropIdle();
    if (live_.size() >= max_live_) return nullptr;
    live_[recognizer->id] = recognizer;
    return recognizer;
}

std::shared_ptr<Recognizer> RecognizerSessions::Find(const std::string& id, const std::string& cookie,
                                                     Access& access) {
    std::lock_guard<std::mutex> hold(lock_);
    DropIdle();
    const auto found = live_.find(id);
    if (found == live_.end()) {
        access = Access::UnknownId;
        return nullptr;
    }
    if (!SameSecret(found->second->cookie, cookie)) {
        access = Access::WrongCookie;
        return nullptr;
    }
    access = Access::Granted;
    // The time stamp is touched only under the recognizer's lock. If a decode holds that lock, the
    // stamp stays as it was and the recognizer is returned all the same.
    std::unique_lock<std::mutex> busy(found->second->lock, std::try_to_lock);
    if (busy.owns_lock()) found->second->last_used = clock_();
    return found->second;
}

Access RecognizerSessions::Delete(const std::string& id, const std::string& cookie) {
    std::lock_guard<std::mutex> hold(lock_);
    const auto found = live_.find(id);
    if (found == live_.end()) return Access::UnknownId;
    if (!SameSecret(found->second->cookie, cookie)) return Access::WrongCookie;
    // Drops only the map's reference, without waiting for a decode in progress.
    live_.erase(found);
    return Access::Granted;
}

std::size_t RecognizerSessions::Live() {
    std::lock_guard<std::mutex> hold(lock_);
    DropIdle();
    return live_.size();
}

} // namespace tavimo::server
