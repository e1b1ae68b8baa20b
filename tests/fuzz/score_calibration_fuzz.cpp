// The voice server's score calibration, a text file among the shipped assets. Text must be refused with
// a message, never crash; a calibration that is taken must write out as text that reads back the same
// and judge any evidence with a support between 0 and 1.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "server/score_calibration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto calibration = tavimo::server::ScoreCalibration::Parse(text);
        const std::string written = calibration.ToText();
        if (tavimo::server::ScoreCalibration::Parse(written).ToText() != written) __builtin_trap();
        tavimo::server::PhoneEvidence evidence;
        evidence.phone = "AA";
        evidence.fit = -30.0;
        evidence.frames = 2;
        const double support = calibration.Support(evidence);
        if (!(support >= 0.0 && support <= 1.0)) __builtin_trap();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
