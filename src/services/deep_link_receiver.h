#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace MERAK::LQ {

// One activation of an app link: the whole link, its address (before "?"), its raw query text (after
// the first "?") and the query's parameters ("&"-separated "name=value" pairs, percent-decoded; the
// first occurrence of a name wins).
struct DeepLink {
    std::string url;
    std::string address;
    std::string query;
    std::map<std::string, std::string> parameters;

    static DeepLink Parse(std::string_view url);
};

// The platform component that reports each app-link activation to whoever registered for it, in
// registration order. Main thread only.
class DeepLinkReceiver {
public:
    using Handler = std::function<void(const DeepLink&)>;

    static void Register(std::string name, Handler handler);
    static void Unregister(const std::string& name);
    static void Deliver(std::string_view url);

private:
    static std::vector<std::pair<std::string, Handler>>& Handlers();
};

// "%41+b" -> "A b": percent escapes and "+" decoded; a broken escape stays as it is.
std::string UrlDecode(std::string_view text);

} // namespace MERAK::LQ
