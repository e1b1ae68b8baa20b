#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "accents/voice_print_data.h"

namespace MERAK::LQ {

// The learner's per-phoneme record: for every IPA symbol of the phoneme inventory how often it was
// spoken in committed recordings and how often it passed. Saved to the file "voiceprint" in the data
// folder on the frame after every change; publishes "runtime.progress.voice_print" (the covered
// phonemes) and "runtime.progress.overall_rating". Main thread only.
class VoicePrint {
public:
    // The stored part of one phoneme.
    struct PersistedEntry {
        std::string key;
        float accuracy = 0.5f; // share of passed attempts; 0.5 before the first
        std::int32_t attempts = 0;
        float coverage = 0.0f; // attempts / 10, capped at 1
        friend bool operator==(const PersistedEntry&, const PersistedEntry&) = default;
    };

    // The run-time record of one phoneme.
    struct Entry {
        std::string key;
        bool covered = false; // shown in the voice print; never saved
        std::shared_ptr<PersistedEntry> persisted;
        std::set<std::string> lessons; // filled by GetContentCoverage only
    };

    static constexpr const char* filename = "voiceprint";
    static std::filesystem::path FileName();

    // Loads the file (when not yet loaded), marks every rated phoneme covered and publishes.
    static void Init();
    // Reads the file afresh, dropping what is in memory (covered flags included): a missing, unreadable
    // or foreign file gives fresh statistics; a file that exists but is refused is set aside as
    // "voiceprint.unreadable-DATE" (unreadable_file.h), never overwritten. Runs on first use; registers the
    // per-frame save (and a save of a pending change on quit) once.
    static void Load();

    // Records one attempt of `middle` (an IPA symbol); `before` and `after` are not used. A symbol
    // outside the inventory (a token without IPA) has no entry and the attempt is dropped.
    static void SetScore(const std::string& before, const std::string& middle, const std::string& after,
                         bool correct);
    static void UpdateVoicePrint();
    static std::shared_ptr<VoicePrintData> GetVoicePrint();
    // The coverage-weighted mean accuracy of the rated phonemes in percent, halves to even; 0 when
    // none has coverage.
    static std::int32_t GetPronunciationRating();
    // Marks every phoneme of every lesson's text covered and logs the phonemes met. Not saved.
    static void GetContentCoverage();
    // Deletes the file if it exists; memory is untouched.
    static void Clear();
    static void OnUpdate();
    // Writes the file atomically and clears dirty; a failure is logged, keeps dirty and returns false.
    static bool Save();
    static bool Dirty();

    // The rated phonemes of "sheet.configs.rated_phonemes", in configuration order.
    static std::vector<std::string> RatedPhonemes();
    // Copies of every entry in inventory order.
    static std::vector<Entry> Entries();

    static constexpr std::size_t kMaxFileBytes = 4u << 20;
};

} // namespace MERAK::LQ
