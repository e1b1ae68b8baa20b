#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "services/experiments/plonket_settings.h"

namespace Plonket {

// Where the experiment package's files come from. With a file-store address ("env.plonket_url") and
// not OfflineOnly, a file is downloaded over HTTPS with the certificate verified (plain http only to
// loopback, for local stores), at most TsvSections::kMaxFileBytes, and checked by the caller's reader
// before it counts; a good download is cached in the data folder ("plonket/" + name). When there is
// no address or the download fails, the cached copy is used, else the copy shipped in the assets
// (PathForLocalFiles). Main thread only; blocks until the download ends or times out.
class PlonketFiles {
public:
    using Check = std::function<bool(std::string_view text, std::string* error)>;

    static constexpr const char* STORE_URL = "env.plonket_url";

    // `remoteName` is the file's name in the store and the cache ("x_patch.tsv"), `shippedName` its
    // resource name inside PathForLocalFiles ("x_patch"). `logPrefix` and `failureMessage` give the
    // log lines of a download and of its failure. No value when no source has the file.
    static std::optional<std::string> Load(const PlonketSettings& settings, const std::string& remoteName,
                                           const std::string& shippedName, const Check& check,
                                           const std::string& logPrefix, const std::string& failureMessage);

    // Names that may become part of an address and a file name: letters, digits, "_", "-" and ".",
    // not starting with ".".
    static bool IsSafeFileName(std::string_view name);

    // The store's address of a file; empty without a configured store.
    static std::string Address(const PlonketSettings& settings, const std::string& remoteName);
};

} // namespace Plonket
