/*
 * Checks how ModelAudio turns a name such as "Generated/hotel_0001" into an audio file: a shipped
 * file wins, then one already in the cache folder, and otherwise the sound is synthesised from the
 * prompt's text. The fixture gives the shipped assets and the cache separate temporary folders. It
 * also counts prompt lookups, so a test can tell a stored answer from a newly made one. Word
 * timings are kept beside the cached sounds in a JSON file, whose damaged and partly valid forms
 * are tested at the end.
 */
#include "engine/model_audio.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "engine/audio_file.h"
#include "engine/resources.h"
#include "support/test_folders.h"

namespace tavimo::engine {
namespace {

class ModelAudioTest : public ::testing::Test {
protected:
    // Resources is shared by the whole process, so the root has to be set again for every test.
    void SetUp() override { Resources::Instance().SetRoot(assets_.path()); }

    // The callback captures the fixture, so a ModelAudio must not outlive it. Unknown ids are
    // counted too, because the count goes up before the id is compared.
    ModelAudio::PromptText Prompts() {
        return [this](std::string_view id) -> std::optional<std::string> {
            ++lookups_[std::string(id)];
            if (id == "hotel_0001") return std::string("Could I have a late checkout?");
            if (id == "general_0002") return std::string("Thank you - see you soon.");
            return std::nullopt;
        };
    }

    test::TempFolder assets_;
    test::TempFolder cache_;
    std::map<std::string, int> lookups_;
};

TEST_F(ModelAudioTest, PromptIsSynthesisedOnceWithOneTimingPerWord) {
    ModelAudio audio(cache_.path(), Prompts());
    std::optional<std::filesystem::path> file = audio.Find("Generated/hotel_0001");
    ASSERT_TRUE(file);
    AudioSamples samples = ReadAudioFile(*file);
    EXPECT_GT(samples.Seconds(), 0.5);

    std::optional<nlohmann::json> timings = audio.Timings("hotel_0001");
    ASSERT_TRUE(timings);
    ASSERT_EQ(timings->size(), 6u);  // Could I have a late checkout?
    double previous_end = 0.0;
    for (const nlohmann::json& word : *timings) {
        // Words may touch but not overlap; the tiny allowance absorbs rounding.
        EXPECT_LE(previous_end, word["start"].get<double>() + 1e-9);
        EXPECT_LT(word["start"].get<double>(), word["end"].get<double>());
        EXPECT_LE(word["end"].get<double>(), samples.Seconds() + 1e-6);
        previous_end = word["end"].get<double>();
    }

    // Cached: found again without asking for the text, and the timings survive a new instance.
    EXPECT_EQ(audio.Find("Generated/hotel_0001"), file);
    EXPECT_EQ(lookups_["hotel_0001"], 1);
    ModelAudio reopened(cache_.path(), Prompts());
    EXPECT_EQ(reopened.Timings("hotel_0001"), timings);
    EXPECT_TRUE(reopened.Has("Generated/hotel_0001"));
}

TEST_F(ModelAudioTest, PunctuationTokensStillGetATiming) {
    ModelAudio audio(cache_.path(), Prompts());
    ASSERT_TRUE(audio.Find("Generated/general_0002"));
    EXPECT_EQ(audio.Timings("general_0002")->size(), 6u);  // the lone dash is a word of the prompt too
}

TEST_F(ModelAudioTest, EveryPhonemeHasASound) {
    ModelAudio audio(cache_.path(), Prompts());
    for (const char* name : {"Phonemes/B_Male", "Phonemes/TH_Male", "Phonemes/IY_Male"}) {
        std::optional<std::filesystem::path> file = audio.Find(name);
        ASSERT_TRUE(file) << name;
        EXPECT_GT(ReadAudioFile(*file).Seconds(), 0.05) << name;
    }
    EXPECT_EQ(ModelAudio::PhonemeNames().size(), 39u);
    for (const std::string& name : ModelAudio::PhonemeNames()) {
        // Cuts off the 9 characters of "Phonemes/" and the 5 of "_Male": "Phonemes/TH_Male" has
        // 16, so 16 - 9 - 5 leaves the 2 of "TH".
        std::string token = name.substr(9, name.size() - 9 - 5);
        EXPECT_TRUE(ModelAudio::SpeakablePhoneme(token)) << name;
    }
}

TEST_F(ModelAudioTest, NamesThatCannotBeMadeGiveNothing) {
    ModelAudio audio(cache_.path(), Prompts());
    // "Generated/../hotel_0001" ends in an id that does have text, so it must fail because of its
    // path and not for want of a prompt.
    for (const char* name : {"Generated/unknown_0001", "Generated/../hotel_0001", "Generated/", "Phonemes/QQ_Male",
                             "Phonemes/../B_Male", "Other/hotel_0001", "Generated/a/b"}) {
        EXPECT_FALSE(audio.Find(name)) << name;
        EXPECT_FALSE(audio.Has(name)) << name;
    }
}

TEST_F(ModelAudioTest, ShippedAudioWinsOverTheCache) {
    std::filesystem::create_directories(assets_ / "Generated");
    WriteWavFile(assets_ / "Generated/hotel_0001.wav", std::vector<float>(1600, 0.0f));
    ModelAudio audio(cache_.path(), Prompts());
    EXPECT_EQ(audio.Find("Generated/hotel_0001"), assets_ / "Generated/hotel_0001.wav");
    // Reading a missing key of the map gives 0, which here means the text was never asked for.
    EXPECT_EQ(lookups_["hotel_0001"], 0);
}

TEST_F(ModelAudioTest, DamagedTimingFileStartsAfreshAndKeepsSoundEntries) {
    std::filesystem::create_directories(cache_ / "Generated");
    test::WriteFile(cache_ / "Generated/audio_timings.json", "[[[[[[[[[[");
    {
        // The inner scope ends this instance before the file is rewritten, so the next one has to
        // read the new contents.
        ModelAudio audio(cache_.path(), Prompts());
        EXPECT_FALSE(audio.Timings("hotel_0001"));
    }
    test::WriteFile(cache_ / "Generated/audio_timings.json",
                    R"({"a":[{"start":0.1,"end":0.4}],"b":[{"start":"x","end":1}],"c":7})");
    ModelAudio audio(cache_.path(), Prompts());
    // Entries are judged one by one: "b" has a string as its start and "c" is no list, yet "a"
    // stays usable.
    EXPECT_TRUE(audio.Timings("a"));
    EXPECT_FALSE(audio.Timings("b"));
    EXPECT_FALSE(audio.Timings("c"));
}

}  // namespace
}  // namespace tavimo::engine
