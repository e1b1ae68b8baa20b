#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/http_client.h"
#include "engine/task.h"
#include "services/experiments/plonket_settings.h"

namespace Plonket {

// How a download waits: Block for the start-up steps, which wait in place for the file store;
// InBackground for a refresh while the app runs, whose task resumes on a later frame when the reply
// is in, so no frame waits for the network.
enum class Wait { Block, InBackground };

// Where the experiment package's files come from. With a file-store address ("env.plonket_url") and
// not OfflineOnly, a file is downloaded over HTTPS with the certificate verified (plain http only to
// loopback, for local stores), at most TsvSections::kMaxFileBytes, and checked by the caller's reader
// before it counts; a good download is cached in the data folder ("plonket/" + name) and used when a
// later download fails. Without a store, or when neither the download nor the cache serves, the copy
// shipped in the assets (PathForLocalFiles) is used. Main thread only.
class PlonketFiles {
public:
    using Check = std::function<bool(std::string_view text, std::string* error)>;

    static constexpr const char* STORE_URL = "env.plonket_url";

    // One file's text, awaited inside a Task: `co_await PlonketFiles::Load(...)` gives the text, or no
    // value when no source has the file. With Wait::Block (or with nothing to download) the await
    // does not suspend. Destroying the awaiting task cancels the download.
    class Fetch {
    public:
        bool await_ready();
        void await_suspend(tavimo::engine::Task::Handle task);
        std::optional<std::string> await_resume();

    private:
        friend class PlonketFiles;
        Fetch() = default;
        std::optional<std::string> Settle(tavimo::engine::HttpReply reply);
        // After a failed or refused download: the cached copy, else the shipped one.
        std::optional<std::string> Recover();
        std::optional<std::string> Fallback();

        std::string pathForLocalFiles_;
        std::string remoteName_;
        std::string shippedName_;
        Check check_;
        std::string failureMessage_;
        Wait wait_ = Wait::Block;
        std::optional<tavimo::engine::HttpRequest> request_; // none: nothing to download
        std::optional<tavimo::engine::HttpAwaiter> pending_;
        std::optional<std::optional<std::string>> settled_;
    };

    // `remoteName` is the file's name in the store and the cache ("x_patch.tsv"), `shippedName` its
    // resource name inside PathForLocalFiles ("x_patch"). `logPrefix` and `failureMessage` give the
    // log lines of a download and of its failure; an empty `failureMessage` logs no failure.
    static Fetch Load(const PlonketSettings& settings, const std::string& remoteName,
                      const std::string& shippedName, Check check, const std::string& logPrefix,
                      const std::string& failureMessage, Wait wait);

    // Names that may become part of an address and a file name: letters, digits, "_", "-" and ".",
    // not starting with ".".
    static bool IsSafeFileName(std::string_view name);

    // The store's address of a file; empty without a configured store.
    static std::string Address(const PlonketSettings& settings, const std::string& remoteName);
};

} // namespace Plonket
