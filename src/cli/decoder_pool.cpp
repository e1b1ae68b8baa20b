/*
 * Turns float samples into the 16-bit values the server would receive, and spreads numbered work
 * over threads. The threads share one counter, so whichever is free takes the next index. A
 * failure moves the counter to the end, which stops new work from starting, and is thrown to the
 * caller once the threads have joined.
 */
#include "cli/decoder_pool.h"

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "voice/corvane_request.h"

namespace tavimo::cli {

std::vector<std::int16_t> AsReceived(const std::vector<float>& samples) {
    const std::string bytes = MERAK::SRQ::VoiceRecognition::CorvaneRequest::ToPcm16(samples);
    std::vector<std::int16_t> pcm(bytes.size() / 2);
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        // Low byte first; the unsigned casts keep a byte such as 0x80 from spreading its sign into
        // the high half.
        pcm[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                           (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
    }
    return pcm;
}

void OnDecoders(std::size_t count, int jobs,
                const std::function<void(server::PhoneDecoder&, std::size_t)>& work) {
    std::atomic<std::size_t> next{0};
    std::mutex lock;
    std::string failure;
    std::vector<std::thread> workers;
    for (int t = 0; t < jobs; ++t) {
        workers.emplace_back([&] {
            try {
                server::PhoneDecoder decoder(TAVIMO_SPHINX_MODEL_DIR);
                for (std::size_t k = next++; k < count; k = next++)
                    work(decoder, k);
            } catch (const std::exception& error) {
                std::lock_guard<std::mutex> hold(lock);
                failure = error.what();
                next = count;
            }
        });
    }
    for (auto& worker : workers)
        worker.join();
    if (!failure.empty()) throw std::runtime_error(failure);
}

} // namespace tavimo::cli
