#pragma once

#include "app/headless_app.h"
#include "cli/common_options.h"

namespace tavimo::cli {

// The folders and environment overrides of a run, from the common options. Throws
// std::invalid_argument for an --env entry that is not KEY=VALUE.
MERAK::LQ::AppOptions MakeAppOptions(const CommonOptions& common);

}  // namespace tavimo::cli
