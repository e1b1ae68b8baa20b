#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "server/phone_decoder.h"

namespace tavimo::cli {

// The samples as the server receives them from the app's client.
std::vector<std::int16_t> AsReceived(const std::vector<float>& samples);

// Runs `work(decoder, k)` for every k below `count` on `jobs` threads, each with a decoder of its own;
// rethrows the first failure.
void OnDecoders(std::size_t count, int jobs,
                const std::function<void(server::PhoneDecoder&, std::size_t)>& work);

} // namespace tavimo::cli
