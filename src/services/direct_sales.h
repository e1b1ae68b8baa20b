#pragma once

#include <string>

namespace MERAK::LQ {

// Reports of sponsored sign-ins to the sales-attribution endpoint ("env.direct_sales_report_url"),
// when "env.direct_sales_enabled" is true and a sponsor is known. Fire and forget. Main thread only.
class DirectSales {
public:
    static constexpr const char* ENABLED = "env.direct_sales_enabled";
    static constexpr const char* REPORT_URL = "env.direct_sales_report_url";
    static constexpr const char* STORE_PLATFORM = "runtime.store.platform";

    static bool Ready();
    static void ReportLogin();
    // Sends the form "device", "sponsor", "platform", "partner", "app", "event" and, when signed in,
    // "user"; nothing without Ready() or a report address.
    static void SendDataToEndPoint(const std::string& event);
};

} // namespace MERAK::LQ
