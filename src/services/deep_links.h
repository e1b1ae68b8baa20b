#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/persistence_catalogues.h"
#include "services/deep_link_receiver.h"

namespace MERAK::LQ {

// The keys of the app-link values: the parameters of the last delivered link and the persisted link
// data (its catalogue Persist is registered with the persistence layer at start-up).
struct DeepLinkData {
    static constexpr const char* TRANSIENT = "deeplinks.transient";
    static constexpr const char* TRANSIENT_PREFIX = "deeplinks.transient.";
    static constexpr const char* AB_SEGMENTS = "deeplinks.transient.absg";
    using Persist = Common::Model::DeepLinkData::Persist;
};

// The parameters of the app link the app was installed or opened with, published as variables, and
// the experiment variants a first-run link forces. Main thread only.
class DeepLinks {
public:
    // Registers the persisted keys, notes whether this is the first start, and waits for app links
    // (the social SDK's result and every link the desktop receives).
    static void Init();
    static bool firstRun() { return firstRun_; }

    // Link parameters in the order their names first appeared.
    using Parameters = std::vector<std::pair<std::string, std::string>>;

    // Links carry at most this many parameters; the rest are dropped.
    static constexpr std::size_t kMaxParameters = 64;

    static void OnFacebookDeepLinkAdded(const std::string& raw, const std::string& data);
    // "a=1&b&a=3": name -> value ("true" without "="); a later name replaces the earlier value. A
    // name that could reach outside "deeplinks.transient." (empty, holding "." or control
    // characters) is dropped with a warning.
    static Parameters LoadData(const std::string& data);
    // Sets "deeplinks.transient." + name for every parameter, then "deeplinks.transient" = the names.
    static void CommitData(const Parameters& data);
    // On the first run, the link's forced segments are kept; then the experiments are refreshed.
    static void ApplyABTests();
    // The forced segments: URL-decoded "persist.deeplinks.ab_tests", "|"-separated
    // "experiment : variant" pieces; a malformed piece is logged and skipped.
    static std::map<std::string, std::string> GetABTests();

    // What every received link leaves in the persisted link data: its query (after "?", any sign-in
    // token masked) becomes "persist.deeplinks.latest", and on the first run also
    // "persist.deeplinks.original" when none is stored yet. A usable "aff_id" parameter becomes the
    // sponsor of the attribution reports; an "install" report and the analytics user property
    // "aff_id" follow.
    static void StoreLinkData(const DeepLink& link);
    // The link's "aff_id" parameter when it is 1 to kMaxSponsorBytes bytes without control characters.
    static std::optional<std::string> Sponsor(const DeepLink& link);
    static constexpr std::size_t kMaxSponsorBytes = 128;

private:
    static bool firstRun_;
};

} // namespace MERAK::LQ
