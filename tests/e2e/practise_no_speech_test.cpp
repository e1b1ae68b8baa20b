// Sound without speech through `tavimo practise --wav` and our voice server: no rating, a message.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/voice_server.h"
#include "support/child_process.h"
#include "support/test_folders.h"
#include "support/wav_file.h"
#include "voice/lexicon.h"

namespace tavimo {
namespace {

// Each recording must take the no-speech path: exit status 2, the "no speech heard" message, and
// no "Try again" text.
TEST(PractiseNoSpeechTest, SilenceOrAToneIsReportedAsNoSpeechHeard) {
    const MERAK::LQ::Lexicon lexicon(test::ReadFile(test::BuiltAssets() / "lexicon"));
    // The server keeps running in the test's own process while the program under test runs as a
    // child and reaches it through the URL.
    server::VoiceServerOptions options;
    options.workers = 1;
    options.model_folder = TAVIMO_SPHINX_MODEL_DIR;
    server::VoiceServer voice_server(options, lexicon);
    const std::string url = voice_server.Start();
    // One second at 16 kHz of a 220 Hz sine peaking at 9000 of 32767, so the sound is clearly not
    // silence yet holds no words.
    std::vector<std::int16_t> tone(16000);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<std::int16_t>(
            9000 * std::sin(2 * 3.14159265358979 * 220 * static_cast<double>(i) / 16000));
    const std::pair<const char*, std::vector<std::int16_t>> cases[] = {
        {"silence", std::vector<std::int16_t>(48000)}, {"tone", tone}};
    for (const auto& [what, samples] : cases) {
        // A new folder for each case keeps the data left by one run out of the next.
        test::TempFolder folder;
        test::WriteFile(folder / "sound.wav", test::WavBytes(std::span<const std::int16_t>(samples)));
        const test::ProgramRun run =
            test::RunProgram(TAVIMO_BINARY, {"--assets", test::BuiltAssets().string(), "--data-dir",
                                             (folder / "data").string(), "practise", "Hello", "--wav",
                                             (folder / "sound.wav").string(), "--voice-server", url});
        // The two streams are joined so the checks hold whichever one carries the message.
        const std::string output = run.out + run.err;
        EXPECT_EQ(run.status, 2) << what << ": " << output;
        EXPECT_NE(output.find("no speech heard"), std::string::npos) << what << ": " << output;
        EXPECT_EQ(output.find("Try again"), std::string::npos) << what << ": " << output;
    }
}

} // namespace
} // namespace tavimo
