#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "server/phone_decoder.h"

namespace tavimo::server::test {

// What PocketSphinx itself hears in an utterance: a fresh decoder over the same model, with the free
// loop and the listener's beams, scoring every senone of every frame with its own evaluation and
// logging the scores to a file, as the server once did. The reference for our own scores.
Hearing HearWithPocketSphinx(const std::filesystem::path& model_folder, std::span<const std::int16_t> audio);

} // namespace tavimo::server::test
