/*
 * Builds an account-site address from the configured base, the platform and the requested action,
 * and hands it to the app's page opener.
 */
#include "services/site_action.h"

#include "app/env.h"
#include "app/native_url_handler.h"
#include "app/url_helpers.h"
#include "model/globals.h"

namespace MERAK::LQ {

std::string SiteAction::Address(const std::string& action) {
    std::string site = Common::Model::Globals::Instance().Get<std::string>(Env::SITE_ACTION_URL);
    // Stops here so that a missing base yields an empty string, not a query without a site.
    if (site.empty()) return "";
    return Util::CreateURLWithQueryString(
        site, {"app=tavimo", "platform=" + Util::GetCurrentPlatformString(), "action=" + action});
}

void SiteAction::Open(const std::string& action) {
    NativeUrlHandler::OpenURL(Address(action));
}

} // namespace MERAK::LQ
