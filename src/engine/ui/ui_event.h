#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace tavimo::engine::ui {

// Handlers of one widget event, called in the order they were added. A handler may remove itself
// (or others) while the event runs: removal takes effect for the next firing.
template <typename... Args> class UiEvent {
public:
    using Handler = std::function<void(Args...)>;

    // Returns the handle for Remove.
    int Add(Handler handler) {
        handlers_.push_back({++last_, std::move(handler)});
        return last_;
    }
    void Remove(int handle) {
        std::erase_if(handlers_, [handle](const Entry& e) { return e.handle == handle; });
    }
    void Fire(Args... args) const {
        std::vector<Entry> pass = handlers_;
        for (const Entry& e : pass)
            e.handler(args...);
    }
    bool Empty() const { return handlers_.empty(); }

private:
    struct Entry {
        int handle;
        Handler handler;
    };
    std::vector<Entry> handlers_;
    int last_ = 0;
};

} // namespace tavimo::engine::ui
