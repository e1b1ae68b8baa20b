/*
 * Passes links between processes through files in a folder, with a file lock showing whether a
 * receiver runs. Post checks the link and the folder, then writes a file whose name sorts by time.
 * Init takes the lock and registers Poll for each frame; Poll reads, removes and delivers the
 * files in name order. Poster and receiver share nothing but the folder, so a link can be posted
 * whether or not an app runs.
 */
#include "services/link_inbox.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include <openssl/rand.h>

#include "app/frame_callbacks.h"
#include "engine/data_folder.h"
#include "engine/log.h"
#include "engine/safe_file.h"
#include "services/deep_link_receiver.h"

namespace MERAK::LQ {
namespace {

namespace fs = std::filesystem;
namespace engine = tavimo::engine;

constexpr const char* kLockFile = "app.lock";
constexpr const char* kSuffix = ".link";

// Makes the folder owner-only when missing; refuses one that is not ours or that others may use.
bool SafeFolder(const fs::path& folder, std::string* error) {
    std::error_code ignored;
    fs::create_directories(folder.parent_path(), ignored);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error) *error = "cannot create " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    // lstat does not follow a symbolic link, so a link to a folder is refused as well.
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        if (error) *error = folder.string() + " is not a folder";
        return false;
    }
    // A permission bit for group or others refuses the folder: 0750 leaves 050 under the mask,
    // 0700 leaves 0.
    if (info.st_uid != geteuid() || (info.st_mode & 077) != 0) {
        if (error) *error = folder.string() + " must belong to you and be closed to others (mode 0700)";
        return false;
    }
    return true;
}

int& LockDescriptor() {
    static int descriptor = -1;
    return descriptor;
}

void PollEveryFrame() {
    LinkInbox::Poll();
}

} // namespace

bool LinkInbox::IsAppLink(std::string_view url) {
    if (url.size() > kMaxLinkBytes || url.size() < 9) return false;
    std::string scheme(url.substr(0, 9));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (scheme != "tavimo://") return false;
    return std::none_of(url.begin(), url.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

bool LinkInbox::Post(const fs::path& dataFolder, std::string_view url, std::string* error) {
    if (!IsAppLink(url)) {
        if (error) *error = "not a Tavimo link (it must start with tavimo:// and be at most 8192 characters)";
        return false;
    }
    fs::path folder = dataFolder / kFolder;
    if (!SafeFolder(folder, error)) return false;
    unsigned char random[6] = {};
    RAND_bytes(random, sizeof random);
    char suffix[16] = {};
    std::snprintf(suffix, sizeof suffix, "%02x%02x%02x%02x%02x%02x", random[0], random[1], random[2],
                  random[3], random[4], random[5]);
    auto now = std::chrono::system_clock::now().time_since_epoch();
    // The microsecond count leads the name so that Poll's sort gives posting order; the random
    // part tells apart two posts of the same microsecond.
    std::string name = std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(now).count()) +
                       "-" + suffix + kSuffix;
    return engine::WriteFileAtomically(folder / name, url, error, 0600);
}

bool LinkInbox::AppRunning(const fs::path& dataFolder) {
    int descriptor = open((dataFolder / kFolder / kLockFile).c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    // A shared lock is refused while Init's exclusive one is held; if it is granted, closing the
    // descriptor gives it back.
    bool locked = flock(descriptor, LOCK_SH | LOCK_NB) != 0;
    close(descriptor);
    return locked;
}

void LinkInbox::Init() {
    // A second open would conflict with the lock this process already holds and be taken for
    // another app.
    if (LockDescriptor() >= 0) return;
    fs::path folder = engine::DataFolder::File(kFolder);
    std::string error;
    if (!SafeFolder(folder, &error)) {
        engine::LogWarning("LINKS: app links cannot be received: " + error);
        return;
    }
    int descriptor = open((folder / kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor >= 0 && flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
        // Stays open for as long as the process runs, as closing it would drop the lock.
        LockDescriptor() = descriptor;
    } else if (descriptor >= 0) {
        close(descriptor);
        engine::LogWarning("LINKS: another Tavimo uses this data folder; it receives the links");
        return;
    }
    Common::Utils::FrameCallbacks::Instance().AddEveryFrame(
        Common::Utils::FrameCallbacks::Callback::Free(&PollEveryFrame));
}

void LinkInbox::Poll() {
    fs::path folder = engine::DataFolder::File(kFolder);
    std::error_code error;
    std::vector<fs::path> waiting;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        // The suffix keeps the lock file out of the list.
        if (entry.path().extension() == kSuffix && entry.is_regular_file(error))
            waiting.push_back(entry.path());
    }
    std::sort(waiting.begin(), waiting.end());
    for (const fs::path& file : waiting) {
        std::string why;
        std::optional<std::string> url = engine::ReadWholeFile(file, kMaxLinkBytes, &why);
        // Removed before delivery, and even when it could not be read, so that the next frame does
        // not take it up again.
        fs::remove(file, error);
        // Checked once more, because the folder may hold files that Post did not write.
        if (url && IsAppLink(*url)) {
            DeepLinkReceiver::Deliver(*url);
        } else {
            engine::LogWarning("LINKS: dropped a posted link that is not a Tavimo link");
        }
    }
}

} // namespace MERAK::LQ
