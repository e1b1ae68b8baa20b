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

bool IsHttps(std::string_view url) {
    return url.size() > 8 && url.substr(0, 8) == "https://";
}

std::optional<std::string> Download(const std::string& address, const PlonketFiles::Check& check,
                                    const std::string& failureMessage) {
    if (!engine::IsWebAddress(address) || (!IsHttps(address) && !ServiceHttp::IsLoopback(address))) {
        engine::LogError(failureMessage + " (only https addresses are fetched)");
        return std::nullopt;
    }
    engine::HttpRequest request = ServiceHttp::Request("GET", address);
    request.max_reply_bytes = TsvSections::kMaxFileBytes;
    request.follow_redirects = false; // a redirect could lead off https
    engine::HttpReply reply = ServiceHttp::FetchNow(std::move(request));
    std::string error = reply.error;
    if (reply.Ok() && reply.status == 200 && check(reply.body, &error)) return std::move(reply.body);
    if (reply.Ok() && reply.status != 200 && error.empty()) error = "HTTP " + std::to_string(reply.status);
    engine::LogError(failureMessage + " due to " + error);
    return std::nullopt;
}

} // namespace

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

std::optional<std::string> PlonketFiles::Load(const PlonketSettings& settings, const std::string& remoteName,
                                              const std::string& shippedName, const Check& check,
                                              const std::string& logPrefix,
                                              const std::string& failureMessage) {
    if (!IsSafeFileName(remoteName)) {
        engine::LogWarning("PLONKET: a file name that cannot be fetched safely was skipped");
        return std::nullopt;
    }
    std::string address = settings.OfflineOnly ? std::string() : Address(settings, remoteName);
    if (!address.empty()) {
        engine::Log(logPrefix + address);
        if (std::optional<std::string> text = Download(address, check, failureMessage + address)) {
            std::string error;
            if (!engine::WriteFileAtomically(CachePath(remoteName), *text, &error, 0600)) {
                engine::LogWarning("PLONKET: could not cache " + remoteName + ": " + error);
            }
            return text;
        }
        std::string error;
        if (auto cached = engine::ReadWholeFile(CachePath(remoteName), TsvSections::kMaxFileBytes, &error)) {
            if (check(*cached, &error)) return cached;
            engine::LogWarning("PLONKET: the cached " + remoteName + " is unusable: " + error);
        }
    }
    return engine::Resources::Instance().LoadText(settings.PathForLocalFiles + "/" + shippedName);
}

} // namespace Plonket
