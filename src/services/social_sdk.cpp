/*
 * Wraps a replaceable social SDK and passes app links and events through it. Facebook::Init queues
 * a callback, initialises the SDK if needed, and then asks for both the deferred and the current
 * link. The first result that carries a link goes to all waiting callbacks and empties the queue.
 * The desktop SDK answers at once, within the call, and turns activation and events into analytics
 * records.
 */
#include "services/social_sdk.h"

#include <exception>
#include <vector>

#include "engine/analytics_sink.h"
#include "engine/log.h"

namespace MERAK::LQ {
namespace {

// Created on first use, so the desktop SDK is in place unless SetSdk replaces it; replacing it
// destroys the previous one.
std::unique_ptr<SocialSdk>& CurrentSdk() {
    static std::unique_ptr<SocialSdk> sdk = std::make_unique<DesktopSocialSdk>();
    return sdk;
}

std::vector<Facebook::LinkCallback>& onDeeplinkComplete() {
    static std::vector<Facebook::LinkCallback> callbacks;
    return callbacks;
}

} // namespace

void DesktopSocialSdk::Init(std::function<void()> completion) {
    // Must be set before the completion runs, because OnInitComplete checks it and would otherwise
    // log a failure.
    initialized_ = true;
    completion();
}

void DesktopSocialSdk::ActivateApp() {
    tavimo::engine::AnalyticsSink::Instance().LogEvent("fb_mobile_activate_app");
}

void DesktopSocialSdk::FetchDeferredAppLink(std::function<void(const std::string&)> result) {
    result("");
}

void DesktopSocialSdk::GetAppLink(std::function<void(const std::string&)> result) {
    result("");
}

void DesktopSocialSdk::LogAppEvent(const std::string& name, std::optional<float> value,
                                   const Parameters& parameters) {
    // Starts as an object so that an event without parameters sends {} and not null. The value
    // goes in first, and a parameter also named "value" would overwrite it.
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    if (value) params["value"] = *value;
    for (const auto& [key, text] : parameters)
        params[key] = text;
    tavimo::engine::AnalyticsSink::Instance().LogEvent(name, std::move(params));
}

SocialSdk& Facebook::Sdk() {
    return *CurrentSdk();
}

void Facebook::SetSdk(std::unique_ptr<SocialSdk> sdk) {
    CurrentSdk() = std::move(sdk);
}

void Facebook::Init(LinkCallback callback) {
    // Queued before the SDK is touched, since completion and link results may arrive inside the
    // calls below.
    onDeeplinkComplete().push_back(std::move(callback));
    // Once the SDK is ready, a later call skips initialisation and asks for the links again on
    // behalf of the new callback.
    if (Sdk().IsInitialized()) {
        OnInitComplete();
    } else {
        Sdk().Init(&Facebook::OnInitComplete);
    }
}

void Facebook::OnInitComplete() {
    if (!Sdk().IsInitialized()) {
        tavimo::engine::LogError("FACEBOOK: Failed to Initialize the Facebook SDK");
        return;
    }
    Sdk().ActivateApp();
    // Both requests share one handler; whichever delivers a link first takes the queue, and the
    // other then finds it empty.
    Sdk().FetchDeferredAppLink(&Facebook::OnLinkResult);
    Sdk().GetAppLink(&Facebook::OnLinkResult);
}

void Facebook::OnLinkResult(const std::string& raw) {
    // No link is no news: the waiting callbacks stay for a result that carries one.
    if (raw.empty() || onDeeplinkComplete().empty()) return;
    try {
        // The queue is moved out before the loop, so a callback that calls Init again adds to a
        // fresh list and not to the one being walked.
        std::vector<LinkCallback> callbacks = std::move(onDeeplinkComplete());
        onDeeplinkComplete().clear();
        for (const LinkCallback& callback : callbacks)
            callback(raw, ParameterText(raw));
    } catch (const std::exception& failure) {
        tavimo::engine::LogError("FACEBOOK: Failed to parse args on applink url: " + raw +
                                 " threw exception: " + failure.what());
    }
}

std::string Facebook::ParameterText(const std::string& raw) {
    std::size_t scheme = raw.find("://");
    if (scheme == std::string::npos) return "";
    std::size_t start = scheme + 3;
    std::size_t question = raw.find('?', start);
    if (question == std::string::npos) return "";
    return raw.substr(start, question - start);
}

void Facebook::LogAppEvent(const std::string& name, std::optional<float> value,
                           const SocialSdk::Parameters& parameters) {
    Sdk().LogAppEvent(name, value, parameters);
}

void Facebook::LogAchievement(const std::string& description) {
    // A value of 0.0f is still a present value, so the event carries "value" 0, unlike one logged
    // with no value.
    LogAppEvent("fb_mobile_achievement_unlocked", 0.0f, {{"fb_description", description}});
}

void Facebook::LogCompletedTutorial() {
    LogAppEvent("fb_mobile_tutorial_completion", 0.0f, {{"fb_success", "1"}});
}

} // namespace MERAK::LQ
