// Text arriving from sheets and stored settings, converted to every kind the store reads it as.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "model/value.h"

namespace {

enum class Sample : std::int32_t { NONE = 0, ADAPTIVE = 1 };
const MERAK::Common::Model::EnumInfo& DescribeEnum(Sample) {
    static const MERAK::Common::Model::EnumInfo info("Sample", {{0, "NONE"}, {1, "ADAPTIVE"}});
    return info;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace MERAK::Common::Model;
    const Value text(std::string(reinterpret_cast<const char*>(data), size));
    Convert<bool>(text);
    Convert<std::int32_t>(text);
    Convert<std::int64_t>(text);
    Convert<float>(text);
    Convert<double>(text);
    Convert<Sample>(text);
    if (auto parsed = conversion::ToDateTime(text)) {
        // Whatever parses must print and parse back to the same moment.
        auto again = ParseDateTime(DateTimeToText(*parsed));
        if (!again || !(*again == *parsed)) std::abort();
    }
    if (auto number = conversion::ToDouble(text); number && *number == *number) {
        if (conversion::ToDouble(Value(*conversion::ToText(Value(*number)))) != number) std::abort();
    }
    return 0;
}
