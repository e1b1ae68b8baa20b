/*
 * Builds the sales-attribution report and posts it without waiting for an answer.
 * SendDataToEndPoint collects the values from the variables at the moment of the call, so the
 * sponsor and the user name must be stored before an event is reported. ReportLogin takes the same
 * path with a fixed event name.
 */
#include "services/direct_sales.h"

#include "app/env.h"
#include "model/globals.h"
#include "model/persistence_catalogues.h"
#include "services/account.h"
#include "services/device_identity.h"
#include "services/service_http.h"

namespace MERAK::LQ {

using Common::Model::Globals;

bool DirectSales::Ready() {
    auto& globals = Globals::Instance();
    return globals.Get<bool>(ENABLED) &&
           !globals.Get<std::string>(Common::Model::DeepLinkData::Persist::DIRECT_SALES_SPONSOR).empty();
}

void DirectSales::ReportLogin() {
    SendDataToEndPoint("login");
}

void DirectSales::SendDataToEndPoint(const std::string& event) {
    auto& globals = Globals::Instance();
    std::string url = globals.Get<std::string>(REPORT_URL);
    if (!Ready() || url.empty()) return;
    std::vector<std::pair<std::string, std::string>> form = {
        {"device", DeviceIdentity::UniqueIdentifier()},
        {"sponsor", globals.Get<std::string>(Common::Model::DeepLinkData::Persist::DIRECT_SALES_SPONSOR)},
        {"platform", globals.Get<std::string>(STORE_PLATFORM)},
        {"partner", globals.Get<std::string>(Env::PARTNER_ID)},
        {"app", Account::GetAppID()},
        {"event", event},
    };
    std::string user = globals.Get<std::string>(Account::USERNAME);
    // With no user name the field is left out instead of being sent empty, so the form has six or
    // seven fields.
    if (!user.empty()) form.emplace_back("user", user);
    ServiceHttp::FireAndForget(ServiceHttp::FormPost(url, form));
}

} // namespace MERAK::LQ
