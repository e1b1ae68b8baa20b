#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include <pocketsphinx.h>

#include "server/phone_decoder.h"
#include "support/test_folders.h"

namespace tavimo::server::test {

// What PocketSphinx itself hears in an utterance: a decoder over the same model, with the free loop
// and the listener's beams, that scores every senone of every frame with its own evaluation and logs
// the scores to a file, as the server once did. The reference for our own scores; a fresh one scores
// its first utterance from the state our scorer starts every utterance from.
class PocketSphinxListener {
public:
    // Throws std::runtime_error when the model cannot be loaded.
    explicit PocketSphinxListener(const std::filesystem::path& model_folder);
    ~PocketSphinxListener();
    PocketSphinxListener(const PocketSphinxListener&) = delete;
    PocketSphinxListener& operator=(const PocketSphinxListener&) = delete;

    Hearing Listen(std::span<const std::int16_t> audio);

private:
    tavimo::test::TempFolder folder_;
    ps_decoder_t* decoder_ = nullptr;
    int senones_ = 0;
};

} // namespace tavimo::server::test
