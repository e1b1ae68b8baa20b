// The acoustic model's binary definition, read from the model folder at server start. A definition
// must be refused with a message, never crash or hang; one that is taken must only name senones the
// model has.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "server/acoustic_model.h"

namespace {

void CheckSenones(const tavimo::server::AcousticModel& model,
                  const tavimo::server::AcousticModel::Senones& senones) {
    for (const int senone : senones)
        if (senone < 0 || senone >= model.SenoneCount()) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const auto model = tavimo::server::AcousticModel::Parse(bytes);
        // The model tells no phone count: the walk ends where a phone one past the last is refused.
        for (int phone = 0;; ++phone) {
            CheckSenones(model, model.CiSenones(phone));
            const int matrix = model.TransitionMatrix(phone);
            if (matrix < 0 || matrix >= model.TransitionMatrixCount()) __builtin_trap();
            CheckSenones(model, model.InContext(phone, 0, phone));
            CheckSenones(model, model.InContext(phone, phone, 0));
            const int found = model.PhoneId(model.PhoneName(phone));
            if (found < 0 || found > phone) __builtin_trap();
        }
    } catch (const std::runtime_error&) {
    } catch (const std::out_of_range&) {
    }
    return 0;
}
