#pragma once

#include <string>
#include <vector>

#include "views/data_listener.h"

namespace MERAK::LQ::views {

// The assessment's result page: "runtime.ei.result" (the percentage of each attempt, in order) on
// the label of its object, one line per attempt, each the number followed by "%".
class ElicitedImitationResults : public Common::Views::DataView {
public:
    // The lines for a list of percentages.
    static std::string Lines(const std::vector<std::int32_t>& percentages);

protected:
    void OnBound() override;

private:
    void OnResult();
};

} // namespace MERAK::LQ::views
