#pragma once

#include <string>
#include <string_view>

#include "model/globals.h"

namespace MERAK::Common::Model {

// Named events carried by short-lived variables: dispatching sets the event's variable (calling its
// listeners at once with the data) and deletes it again, so the value never lingers and a listener
// added later never sees it. Main thread only.
class Dispatcher {
public:
    static Dispatcher& Instance();

    // "events." + this instance's number in upper-case hexadecimal + "." + evt.
    std::string EventKey(std::string_view evt) const;

    // A listener that dispatches the same event again fails with the store's re-entrancy error.
    // The event's variable is deleted also when a listener fails.
    void Dispatch(std::string_view evt, Value data = Value());

    // Forward to Globals on EventKey(evt), never calling the listener at once.
    void AddListener(std::string_view evt, Globals::OnChange listener);
    void AddListener(std::string_view evt, Globals::BlindOnChange listener);
    template <typename T> void AddListener(std::string_view evt, Globals::OnChangeOf<T> listener) {
        Globals::Instance().AddListener<T>(EventKey(evt), std::move(listener), false);
    }
    void RemoveListener(std::string_view evt, const Globals::OnChange& listener);
    void RemoveListener(std::string_view evt, const Globals::BlindOnChange& listener);
    template <typename T> void RemoveListener(std::string_view evt, const Globals::OnChangeOf<T>& listener) {
        Globals::Instance().RemoveListener<T>(EventKey(evt), listener);
    }

private:
    Dispatcher();
    std::string key_;
};

} // namespace MERAK::Common::Model
