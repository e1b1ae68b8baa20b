#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace MERAK::LQ {

// The social network's SDK as the app uses it: initialisation, app activation, the app link the app
// was installed or opened with, and app events.
class SocialSdk {
public:
    using Parameters = std::map<std::string, std::string>;
    virtual ~SocialSdk() = default;

    virtual bool IsInitialized() const = 0;
    virtual void Init(std::function<void()> completion) = 0;
    virtual void ActivateApp() = 0;
    // Answers with the link text; empty when there is none.
    virtual void FetchDeferredAppLink(std::function<void(const std::string&)> result) = 0;
    virtual void GetAppLink(std::function<void(const std::string&)> result) = 0;
    virtual void LogAppEvent(const std::string& name, std::optional<float> value,
                             const Parameters& parameters) = 0;
};

// The desktop's SDK: no social network behind it. Activation and app events go to the platform's
// analytics sink; app links reach the desktop app through the link inbox instead, so its link
// requests answer with no link.
class DesktopSocialSdk : public SocialSdk {
public:
    bool IsInitialized() const override { return initialized_; }
    void Init(std::function<void()> completion) override;
    void ActivateApp() override;
    void FetchDeferredAppLink(std::function<void(const std::string&)> result) override;
    void GetAppLink(std::function<void(const std::string&)> result) override;
    void LogAppEvent(const std::string& name, std::optional<float> value,
                     const Parameters& parameters) override;

private:
    bool initialized_ = false;
};

// The app's wrapper around the SDK. Main thread only.
class Facebook {
public:
    using LinkCallback = std::function<void(const std::string& raw, const std::string& data)>;

    // The SDK in use; the desktop one unless replaced (tests).
    static SocialSdk& Sdk();
    static void SetSdk(std::unique_ptr<SocialSdk> sdk);

    // Waits for the first app-link result and hands it to `callback` (raw link, parameter text).
    static void Init(LinkCallback callback);
    static void LogAppEvent(const std::string& name, std::optional<float> value,
                            const SocialSdk::Parameters& parameters);
    static void LogAchievement(const std::string& description);
    static void LogCompletedTutorial();

    // The part of a link after the first "://" and before the first "?" after it; empty without one.
    static std::string ParameterText(const std::string& raw);

private:
    static void OnInitComplete();
    static void OnLinkResult(const std::string& raw);
};

} // namespace MERAK::LQ
