/*
 * Turns the text of an activated app link into a DeepLink and passes it to the registered
 * handlers. Deliver parses the link once and gives the same value to each handler in turn. The
 * handlers live in one shared list, so a handler sees a link only when it was registered before
 * Deliver ran.
 */
#include "services/deep_link_receiver.h"

#include <algorithm>
#include <exception>

#include "engine/hex_digit.h"
#include "engine/log.h"

namespace MERAK::LQ {

using tavimo::engine::HexDigit;

std::string UrlDecode(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            decoded += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
                   HexDigit(text[i + 2]) >= 0) {
            // Both digits must lie inside the text, so a final "%4" is copied as it stands; "%41"
            // gives 4 * 16 + 1 = 65, "A".
            decoded += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

DeepLink DeepLink::Parse(std::string_view url) {
    DeepLink link;
    link.url = std::string(url);
    std::size_t question = url.find('?');
    link.address = std::string(url.substr(0, question));
    if (question == std::string_view::npos) return link;
    std::string_view query = url.substr(question + 1);
    query = query.substr(0, query.find('#'));
    link.query = std::string(query);
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t end = std::min(query.find('&', start), query.size());
        std::string_view pair = query.substr(start, end - start);
        start = end + 1;
        if (pair.empty()) continue;
        std::size_t equals = pair.find('=');
        // The pair is split before it is decoded, so an escaped "&" or "=" stays part of the name
        // or value.
        std::string name = UrlDecode(pair.substr(0, equals));
        std::string value = equals == std::string_view::npos ? "" : UrlDecode(pair.substr(equals + 1));
        link.parameters.emplace(std::move(name), std::move(value));
    }
    return link;
}

std::vector<std::pair<std::string, DeepLinkReceiver::Handler>>& DeepLinkReceiver::Handlers() {
    static std::vector<std::pair<std::string, Handler>> handlers;
    return handlers;
}

void DeepLinkReceiver::Register(std::string name, Handler handler) {
    // Keeps names unique: registering a name again replaces its handler and moves it to the end of
    // the order.
    Unregister(name);
    Handlers().emplace_back(std::move(name), std::move(handler));
}

void DeepLinkReceiver::Unregister(const std::string& name) {
    std::erase_if(Handlers(), [&](const auto& entry) { return entry.first == name; });
}

void DeepLinkReceiver::Deliver(std::string_view url) {
    DeepLink link = DeepLink::Parse(url);
    // The loop runs over a copy, so a handler may register or unregister during delivery without
    // invalidating the iteration.
    auto handlers = Handlers();
    for (const auto& [name, handler] : handlers) {
        try {
            handler(link);
        } catch (const std::exception& failure) {
            tavimo::engine::LogError("DEEPLINK: " + name + " failed on a link: " + failure.what());
        }
    }
}

} // namespace MERAK::LQ
