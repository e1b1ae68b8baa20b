#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace MERAK::LQ {

// The failure of a step that the part providing it has not installed: "<step> is not available yet",
// prefixed by "<context>: " when a context (a command name) is given.
class HookMissing : public std::runtime_error {
public:
    explicit HookMissing(const std::string& step, const std::string& context = "")
        : std::runtime_error((context.empty() ? "" : context + ": ") + step + " is not available yet"),
          step_(step) {}

    const std::string& Step() const { return step_; }

private:
    std::string step_;
};

// A step that the screen controller and the commands hand to a part of the app built above them
// (a lesson state, the tutorial, a service). That part installs its function at start-up; until then
// calling the step throws HookMissing, so an unbuilt step is never skipped silently. Main thread only.
template <class Signature> class Hook;

template <class R, class... Args> class Hook<R(Args...)> {
public:
    explicit Hook(const char* name) : name_(name) {}
    Hook(const Hook&) = delete;
    Hook& operator=(const Hook&) = delete;

    const char* Name() const { return name_; }
    bool Installed() const { return static_cast<bool>(function_); }
    // Replaces the installed function; an empty function uninstalls it.
    void Install(std::function<R(Args...)> function) { function_ = std::move(function); }

    // Throws HookMissing when nothing is installed; whatever the installed function throws passes on.
    R operator()(Args... args) const {
        if (!function_) throw HookMissing(name_);
        return function_(std::forward<Args>(args)...);
    }

private:
    const char* name_;
    std::function<R(Args...)> function_;
};

} // namespace MERAK::LQ
