/*
 * Publishes the parameters of app links as variables and keeps the parts that must outlive the
 * run. A link from the receiver is first stored (query and sponsor); its parameter text then takes
 * the same path as the social SDK's result: LoadData, CommitData, ApplyABTests, which refreshes
 * the experiments. The first-run flag set in Init decides whether a link may set the forced
 * segments and the original link, so Init has to come before the first link.
 */
#include "services/deep_links.h"

#include <algorithm>

#include "engine/analytics_sink.h"
#include "engine/log.h"
#include "model/globals.h"
#include "model/persistence.h"
#include "services/account_replies.h"
#include "services/direct_sales.h"
#include "services/experiments/ab_testing.h"
#include "services/social_sdk.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Globals;

// Empty pieces are left out, so "a&&b" gives "a" and "b", and an empty text gives no pieces.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + separator.size();
    }
    return pieces;
}

bool IsParameterName(const std::string& name) {
    if (name.empty() || name.size() > 128) return false;
    for (char c : name) {
        // Without the cast, bytes of UTF-8 letters could be negative where char is signed and
        // would fail the test against 0x20.
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f || c == '.') return false;
    }
    return true;
}

void OnLinkActivated(const DeepLink& link) {
    DeepLinks::StoreLinkData(link);
    DeepLinks::OnFacebookDeepLinkAdded(link.url, Facebook::ParameterText(link.url));
}

} // namespace

bool DeepLinks::firstRun_ = false;

void DeepLinks::Init() {
    auto& globals = Globals::Instance();
    Common::Model::Persistence::Instance().PersistAll(DeepLinkData::Persist::Params());
    // Read before the next line sets the variable, or no start would count as the first. The flag
    // then stays as it is for the whole run.
    firstRun_ = !globals.Get<bool>(DeepLinkData::Persist::NOT_FIRST_RUN);
    globals.Set(DeepLinkData::Persist::NOT_FIRST_RUN, true);
    Facebook::Init(&DeepLinks::OnFacebookDeepLinkAdded);
    DeepLinkReceiver::Register("deeplinks", &OnLinkActivated);
}

void DeepLinks::OnFacebookDeepLinkAdded(const std::string&, const std::string& data) {
    CommitData(LoadData(data));
    ApplyABTests();
}

DeepLinks::Parameters DeepLinks::LoadData(const std::string& data) {
    Parameters parameters;
    for (const std::string& piece : Split(data, "&")) {
        std::size_t equals = piece.find('=');
        std::string name = piece.substr(0, equals);
        std::string value = equals == std::string::npos ? "true" : piece.substr(equals + 1);
        if (!IsParameterName(name)) {
            tavimo::engine::LogWarning("DEEPLINK: dropped a link parameter whose name cannot be a variable");
            continue;
        }
        auto known = std::find_if(parameters.begin(), parameters.end(),
                                  [&](const auto& p) { return p.first == name; });
        if (known != parameters.end()) {
            // A repeated name keeps its first position and still takes the new value when the list
            // is full: "a=1&b&a=3" gives a = "3", then b = "true".
            known->second = std::move(value);
        } else if (parameters.size() < kMaxParameters) {
            parameters.emplace_back(std::move(name), std::move(value));
        }
    }
    return parameters;
}

void DeepLinks::CommitData(const Parameters& data) {
    auto& globals = Globals::Instance();
    Common::Model::TextList names;
    for (const auto& [name, value] : data) {
        globals.Set(std::string(DeepLinkData::TRANSIENT_PREFIX) + name, value);
        names.push_back(name);
    }
    // The list is set after the values, so code that reacts to it finds the variable of each
    // listed name already written.
    globals.Set(DeepLinkData::TRANSIENT, std::make_shared<Common::Model::TextList>(std::move(names)));
}

void DeepLinks::ApplyABTests() {
    auto& globals = Globals::Instance();
    if (firstRun_) {
        // AB_SEGMENTS is the variable CommitData writes for a parameter named "absg", so the
        // commit has to come first. On later runs the stored segments stay as they were.
        globals.Set(DeepLinkData::Persist::AB_TESTS, globals.Get<std::string>(DeepLinkData::AB_SEGMENTS));
    }
    ABTesting::Refresh();
}

std::map<std::string, std::string> DeepLinks::GetABTests() {
    std::map<std::string, std::string> forced;
    std::string stored = Globals::Instance().Get<std::string>(DeepLinkData::Persist::AB_TESTS);
    if (stored.empty()) return forced;
    // Decoding comes before splitting because the separators may themselves be escaped:
    // "exp+%3A+b%7Cother+%3A+a" becomes "exp : b|other : a" and gives two entries. The spaces
    // around ":" are required, so "exp:b" is one part and is skipped.
    for (const std::string& piece : Split(UrlDecode(stored), "|")) {
        std::vector<std::string> parts = Split(piece, " : ");
        if (parts.size() != 2) {
            tavimo::engine::LogWarning("Dynamic Link forced ab segment isn't set up correctly: " + piece);
            continue;
        }
        forced[parts[0]] = parts[1];
    }
    return forced;
}

void DeepLinks::StoreLinkData(const DeepLink& link) {
    auto& globals = Globals::Instance();
    // The query may carry a sign-in token, and the persisted registry is no place for a secret.
    std::string query = MaskToken(link.query);
    if (firstRun_ && globals.Get<std::string>(DeepLinkData::Persist::ORIGINAL_LINK).empty()) {
        globals.Set(DeepLinkData::Persist::ORIGINAL_LINK, query);
    }
    globals.Set(DeepLinkData::Persist::LATEST, query);
    std::optional<std::string> sponsor = Sponsor(link);
    if (!sponsor) {
        if (link.parameters.contains("aff_id"))
            tavimo::engine::LogWarning("DEEPLINK: ignored an aff_id that cannot be a sponsor id");
        return;
    }
    // The sponsor is stored before the report is sent, since DirectSales reads it back from this
    // variable and sends nothing while it is empty.
    globals.Set(DeepLinkData::Persist::DIRECT_SALES_SPONSOR, *sponsor);
    DirectSales::SendDataToEndPoint("install");
    tavimo::engine::AnalyticsSink::Instance().SetUserProperty("aff_id", *sponsor);
}

std::optional<std::string> DeepLinks::Sponsor(const DeepLink& link) {
    // The parameters are already percent-decoded, so the checks below see the real bytes: "%0A"
    // arrives as a line feed and is refused.
    auto found = link.parameters.find("aff_id");
    if (found == link.parameters.end()) return std::nullopt;
    const std::string& sponsor = found->second;
    if (sponsor.empty() || sponsor.size() > kMaxSponsorBytes) return std::nullopt;
    for (char c : sponsor) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) return std::nullopt;
    }
    return sponsor;
}

} // namespace MERAK::LQ
