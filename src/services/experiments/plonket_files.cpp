/*
 * Gets the text of one named file from the first source that can supply it: the store over the
 * network, then the copy cached by an earlier download, then the shipped asset. Load settles what
 * needs no network and packs the rest into a Fetch, whose await functions run the download in
 * place or on a suspended task. Both ways meet in Settle, which hands failures to Recover, which
 * ends in Fallback. The request and the result are moved out along the way, so a Fetch is good for
 * a single await.
 */
#include "services/experiments/plonket_files.h"

#include "engine/data_folder.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/safe_file.h"
#include "engine/url_opener.h"
#include "model/globals.h"
#include "services/experiments/tsv_sections.h"
#include "services/service_http.h"

namespace Plonket {
namespace {

namespace engine = tavimo::engine;
using MERAK::LQ::ServiceHttp;

std::filesystem::path CachePath(const std::string& remoteName) {
    return engine::DataFolder::File("plonket") / remoteName;
}

// The size test wants at least one character after the scheme, so the bare 8-character prefix is
// refused.
bool IsHttps(std::string_view url) {
    return url.size() > 8 && url.substr(0, 8) == "https://";
}

} // namespace

// With no slash allowed and no leading dot, a name such as "../x" or ".." fails, so the result
// stays one path component in CachePath and in Address.
bool PlonketFiles::IsSafeFileName(std::string_view name) {
    if (name.empty() || name.size() > 200 || name.front() == '.') return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

std::string PlonketFiles::Address(const PlonketSettings& settings, const std::string& remoteName) {
    std::string base = MERAK::Common::Model::Globals::Instance().Get<std::string>(STORE_URL);
    if (base.empty()) return "";
    if (base.back() != '/') base += '/';
    return base + settings.CustomerID + "/" + settings.AppID + "/" + remoteName;
}

PlonketFiles::Fetch PlonketFiles::Load(const PlonketSettings& settings, const std::string& remoteName,
                                       const std::string& shippedName, Check check,
                                       const std::string& logPrefix, const std::string& failureMessage,
                                       Wait wait) {
    Fetch fetch;
    fetch.pathForLocalFiles_ = settings.PathForLocalFiles;
    fetch.remoteName_ = remoteName;
    fetch.shippedName_ = shippedName;
    fetch.check_ = std::move(check);
    fetch.wait_ = wait;
    if (!IsSafeFileName(remoteName)) {
        engine::LogWarning("PLONKET: a file name that cannot be fetched safely was skipped");
        // Fills the outer optional with an empty inner one, meaning "finished, no text". Assigning
        // std::nullopt would instead leave the Fetch looking unfinished, and await_ready would go
        // on to the shipped copy.
        fetch.settled_.emplace();
        return fetch;
    }
    std::string address = settings.OfflineOnly ? std::string() : Address(settings, remoteName);
    // With neither request_ nor settled_ set, await_ready goes straight to Fallback, so the cache
    // is not consulted when offline or without a store.
    if (address.empty()) return fetch;
    if (!failureMessage.empty()) fetch.failureMessage_ = failureMessage + address;
    engine::Log(logPrefix + address);
    if (!engine::IsWebAddress(address) || (!IsHttps(address) && !ServiceHttp::IsLoopback(address))) {
        if (!fetch.failureMessage_.empty())
            engine::LogError(fetch.failureMessage_ + " (only https addresses are fetched)");
        // A refused address counts as a failed download, so an earlier cached copy can still
        // serve.
        fetch.settled_ = fetch.Recover();
        return fetch;
    }
    engine::HttpRequest request = ServiceHttp::Request("GET", address);
    // Recover reads the cache with the same limit, so a body accepted here is not too large to
    // read back.
    request.max_reply_bytes = TsvSections::kMaxFileBytes;
    request.follow_redirects = false; // a redirect could lead off https
    fetch.request_ = std::move(request);
    return fetch;
}

// The order matters: a settled result wins, then a missing request means the shipped copy, and
// what remains needs the network. Returning false makes the coroutine call await_suspend;
// returning true goes directly to await_resume.
bool PlonketFiles::Fetch::await_ready() {
    if (settled_) return true;
    if (!request_) {
        settled_ = Fallback();
        return true;
    }
    if (wait_ == Wait::InBackground) return false;
    settled_ = Settle(ServiceHttp::FetchNow(std::move(*request_)));
    return true;
}

void PlonketFiles::Fetch::await_suspend(engine::Task::Handle task) {
    // The awaiter is kept in the Fetch because await_resume takes the reply from it after the task
    // wakes.
    pending_.emplace(ServiceHttp::Client().Send(std::move(*request_)));
    pending_->await_suspend(task);
}

std::optional<std::string> PlonketFiles::Fetch::await_resume() {
    // Still unsettled here means the await was suspended, so pending_ holds the reply.
    if (!settled_) settled_ = Settle(pending_->await_resume());
    return std::move(*settled_);
}

std::optional<std::string> PlonketFiles::Fetch::Settle(engine::HttpReply reply) {
    std::string error = reply.error;
    // The body must pass check_ before it is written, so a malformed download cannot replace a
    // good cached copy.
    if (reply.Ok() && reply.status == 200 && check_(reply.body, &error)) {
        // A failed cache write costs just the later fallback; the checked body is still returned.
        // Mode 0600 limits the file to its owner.
        if (!engine::WriteFileAtomically(CachePath(remoteName_), reply.body, &error, 0600)) {
            engine::LogWarning("PLONKET: could not cache " + remoteName_ + ": " + error);
        }
        return std::move(reply.body);
    }
    // A completed reply with another status may carry no error text: a 404 is then logged as "HTTP
    // 404". If check_ refused the body, its own message is kept.
    if (reply.Ok() && reply.status != 200 && error.empty()) error = "HTTP " + std::to_string(reply.status);
    if (!failureMessage_.empty()) engine::LogError(failureMessage_ + " due to " + error);
    return Recover();
}

std::optional<std::string> PlonketFiles::Fetch::Recover() {
    std::string why;
    if (auto cached = engine::ReadWholeFile(CachePath(remoteName_), TsvSections::kMaxFileBytes, &why)) {
        // The cached text goes through the caller's reader again, since the file may have changed
        // on disk or the reader's rules may differ from those it was stored under.
        if (check_(*cached, &why)) return cached;
        engine::LogWarning("PLONKET: the cached " + remoteName_ + " is unusable: " + why);
    }
    return Fallback();
}

// The shipped text is not passed through check_, so a caller has to handle faults when it reads
// the result.
std::optional<std::string> PlonketFiles::Fetch::Fallback() {
    return engine::Resources::Instance().LoadText(pathForLocalFiles_ + "/" + shippedName_);
}

} // namespace Plonket
