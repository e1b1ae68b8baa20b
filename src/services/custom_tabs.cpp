/*
 * Hands a web address to the engine's URL opener and returns its result.
 */
#include "services/custom_tabs.h"

#include "engine/url_opener.h"

namespace MERAK::LQ {

bool CustomTabs::OpenURL(const std::string& url) {
    return tavimo::engine::UrlOpener::Instance().Open(url);
}

} // namespace MERAK::LQ
