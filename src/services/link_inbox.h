#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace MERAK::LQ {

// How `tavimo open-link URL` hands an app link to the app: one file per link in the folder "links"
// of the data folder (the folder mode 0700, each file 0600, written through a temporary file and a
// rename), which the running app reads and removes on every frame, delivering each link to the
// deep-link receiver in the order they were posted. A starting app picks up what waits. The running
// app holds a lock on "links/app.lock", so the poster can tell whether anyone is there yet.
class LinkInbox {
public:
    static constexpr const char* kFolder = "links";
    static constexpr std::size_t kMaxLinkBytes = 8192;

    // An app link Tavimo accepts: the "tavimo" scheme, at most kMaxLinkBytes, no control characters.
    static bool IsAppLink(std::string_view url);

    // Posts `url` for the app of `dataFolder`. False and `error` when the link is refused or the
    // folder is not safe (not a folder, owned by someone else, open to others).
    static bool Post(const std::filesystem::path& dataFolder, std::string_view url, std::string* error);
    // True while an app of that data folder runs.
    static bool AppRunning(const std::filesystem::path& dataFolder);

    // Takes the lock and starts looking on every frame (one read of a small folder). Calling it again
    // does nothing.
    static void Init();
    // Delivers every waiting link now.
    static void Poll();
};

} // namespace MERAK::LQ
