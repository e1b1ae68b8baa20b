/*
 * Implements events on top of Globals instead of keeping a listener table: an event is a key under
 * this instance's prefix, and setting that key is what calls the listeners. Adding, removing and
 * dispatching all build the key through EventKey, so they have to be given the same event name to
 * meet.
 */
#include "model/dispatcher.h"

#include <cstdint>
#include <cstdio>

namespace MERAK::Common::Model {

Dispatcher& Dispatcher::Instance() {
    static Dispatcher instance;
    return instance;
}

// The instance's address is unique in the process and fixed for its life.
Dispatcher::Dispatcher() {
    char hex[32];
    std::snprintf(hex, sizeof hex, "%llX",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
    key_ = std::string("events.") + hex + ".";
}

std::string Dispatcher::EventKey(std::string_view evt) const {
    std::string key = key_;
    key += evt;
    return key;
}

void Dispatcher::Dispatch(std::string_view evt, Value data) {
    const std::string key = EventKey(evt);
    // The destructor deletes the variable on a normal return and when Set throws. It holds a
    // reference, so `key` must be declared first to outlive it.
    struct Cleanup {
        const std::string& key;
        ~Cleanup() { Globals::Instance().Delete(key); }
    } cleanup{key};
    Globals::Instance().Set(key, std::move(data));
}

void Dispatcher::AddListener(std::string_view evt, Globals::OnChange listener) {
    Globals::Instance().AddListener(EventKey(evt), std::move(listener), false);
}

void Dispatcher::AddListener(std::string_view evt, Globals::BlindOnChange listener) {
    Globals::Instance().AddListener(EventKey(evt), std::move(listener), false);
}

void Dispatcher::RemoveListener(std::string_view evt, const Globals::OnChange& listener) {
    Globals::Instance().RemoveListener(EventKey(evt), listener);
}

void Dispatcher::RemoveListener(std::string_view evt, const Globals::BlindOnChange& listener) {
    Globals::Instance().RemoveListener(EventKey(evt), listener);
}

} // namespace MERAK::Common::Model
