#include "services/site_action.h"

#include "app/env.h"
#include "model/globals.h"
#include "services/custom_tabs.h"

namespace MERAK::LQ {

std::string SiteAction::Address(const std::string& action) {
    std::string site = Common::Model::Globals::Instance().Get<std::string>(Env::SITE_ACTION_URL);
    if (site.empty()) return "";
    // The site names the phones' platforms and two desktop systems; this one it knows by no name.
    return site + (site.find('?') == std::string::npos ? "?" : "&") + "app=tavimo&platform=&action=" + action;
}

void SiteAction::Open(const std::string& action) {
    std::string address = Address(action);
    if (!address.empty()) CustomTabs::OpenURL(address);
}

} // namespace MERAK::LQ
