/*
 * Keeps a single in-memory store of phoneme statistics, filled from disk on first use, and
 * publishes snapshots of it to Globals. Load joins the phoneme inventory with the saved records;
 * SetScore then changes a record and marks the store dirty. The registered OnUpdate callback
 * writes a dirty store back, so scoring itself never touches the disk. SetScore does not publish
 * either: UpdateVoicePrint has to be called afterwards before readers of Globals see new scores.
 */
#include "accents/voice_print.h"

#include <cmath>
#include <map>

#include "accents/voice_print_file.h"
#include "app/frame_callbacks.h"
#include "engine/data_folder.h"
#include "engine/log.h"
#include "engine/safe_file.h"
#include "engine/unreadable_file.h"
#include "model/globals.h"
#include "model/sheet.h"
#include "model/vars.h"
#include "voice/corvane.h"
#include "voice/lexicon.h"
#include "voice/phoneme_converter.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Globals;
namespace engine = tavimo::engine;

// The index maps a key to its position in phonemes, so the two must be filled together.
// persistedPhonemes holds the same shared objects as the entries: a score changed through an entry
// is what Save writes. Its order is that of the file, followed by symbols that had no record.
struct Store {
    bool loaded = false;
    bool updateRegistered = false;
    std::vector<VoicePrint::Entry> phonemes; // inventory order
    std::map<std::string, std::size_t, std::less<>> index;
    std::vector<std::shared_ptr<VoicePrint::PersistedEntry>> persistedPhonemes;
    bool dirty = false;
    bool saveFailing = false;
};

Store& TheStore() {
    static Store store;
    return store;
}

Store& Loaded() {
    Store& store = TheStore();
    if (!store.loaded) VoicePrint::Load();
    return store;
}

// The pointer refers into the phonemes vector, so it must not be kept across a Load, which
// rebuilds that vector.
VoicePrint::Entry* Find(Store& store, std::string_view key) {
    auto found = store.index.find(key);
    return found == store.index.end() ? nullptr : &store.phonemes[found->second];
}

// A missing file gives an empty list quietly. A failed read and an exception from the parser both
// leave their message in error and end at the set-aside step.
std::vector<VoicePrint::PersistedEntry> ReadFile() {
    const std::filesystem::path path = VoicePrint::FileName();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return {};
    std::string error;
    std::optional<std::string> bytes = engine::ReadWholeFile(path, VoicePrint::kMaxFileBytes, &error);
    if (bytes) {
        try {
            return VoicePrintFile::Read(*bytes);
        } catch (const std::exception& failure) {
            error = failure.what();
        }
    }
    // Kept, not overwritten by the next save: the learner's record may still be recovered from it.
    engine::SetAsideUnreadableFile(path, "VoicePrint", error, "the voice print starts fresh");
    return {};
}

} // namespace

std::filesystem::path VoicePrint::FileName() {
    return tavimo::engine::DataFolder::File(filename);
}

void VoicePrint::Load() {
    Store& store = TheStore();
    // The loaded flag is set before anything else because UpdateVoicePrint below goes through
    // Loaded, which would otherwise call Load again without end. updateRegistered is carried over
    // so that a reload does not add the callbacks twice. A pending unsaved change is dropped with
    // the old records.
    store = Store{true, store.updateRegistered, {}, {}, {}, false, false};
    for (const std::string& key : PhonemeConverter::Instance().ipaPhonemes()) {
        if (store.index.contains(key)) continue;
        store.index.emplace(key, store.phonemes.size());
        store.phonemes.push_back(Entry{key, false, nullptr, {}});
    }
    // The first record of a symbol wins. Skipped records do not enter persistedPhonemes, so the
    // next successful save leaves them out of the file.
    for (PersistedEntry& read : ReadFile()) {
        Entry* entry = Find(store, read.key);
        if (!entry || entry->persisted) continue; // a symbol no longer in the inventory, or a repeat
        entry->persisted = std::make_shared<PersistedEntry>(std::move(read));
        store.persistedPhonemes.push_back(entry->persisted);
    }
    // After this loop each entry has a record, which is why the other methods dereference
    // persisted without a null check.
    for (Entry& entry : store.phonemes) {
        if (entry.persisted) continue;
        entry.persisted = std::make_shared<PersistedEntry>(PersistedEntry{entry.key, 0.5f, 0, 0.0f});
        store.persistedPhonemes.push_back(entry.persisted);
    }
    // No entry is covered yet, so the voice print published here is empty, while the rating
    // already counts the loaded records.
    UpdateVoicePrint();
    if (!store.updateRegistered) {
        store.updateRegistered = true;
        auto& callbacks = Common::Utils::FrameCallbacks::Instance();
        callbacks.AddEveryFrame(Common::Utils::FrameCallbacks::Callback::Free(&VoicePrint::OnUpdate));
        // A commit on the app's last frame would otherwise wait for a frame that never comes.
        callbacks.AddOnQuit(Common::Utils::FrameCallbacks::Callback::Free(&VoicePrint::OnUpdate));
    }
}

// Publishes again because the publication inside Load came before these flags were set.
void VoicePrint::Init() {
    Store& store = Loaded();
    for (const std::string& key : RatedPhonemes()) {
        if (Entry* entry = Find(store, key)) entry->covered = true;
    }
    UpdateVoicePrint();
}

// Splits at commas and drops empty pieces: "a,,b" gives "a" and "b", and an empty setting gives no
// keys. Spaces are not trimmed, and a repeated key stays repeated, so it weighs twice in the
// rating.
std::vector<std::string> VoicePrint::RatedPhonemes() {
    const std::string config = Globals::Instance().Get<std::string>("sheet.configs.rated_phonemes");
    std::vector<std::string> keys;
    std::size_t start = 0;
    while (start <= config.size()) {
        std::size_t end = config.find(',', start);
        if (end == std::string::npos) end = config.size();
        if (end > start) keys.push_back(config.substr(start, end - start));
        start = end + 1;
    }
    return keys;
}

void VoicePrint::SetScore(const std::string&, const std::string& middle, const std::string&, bool correct) {
    Store& store = Loaded();
    Entry* entry = Find(store, middle);
    if (!entry) return;
    // Set only after the lookup succeeded, so an unknown symbol does not cause a save.
    store.dirty = true;
    PersistedEntry& p = *entry->persisted;
    const std::int32_t n = p.attempts + 1;
    p.attempts = n;
    const float x = correct ? 1.0f : 0.0f;
    // A running mean that needs only the count and the previous mean. Pass, fail, pass gives 1,
    // then 0/2 + 1 × 1/2 = 0.5, then 1/3 + 0.5 × 2/3 = 0.67. The first attempt replaces the
    // initial 0.5 instead of averaging with it.
    p.accuracy =
        n == 1 ? x
               : x / static_cast<float>(n) + p.accuracy * static_cast<float>(n - 1) / static_cast<float>(n);
    p.coverage = n > 9 ? 1.0f : static_cast<float>(n) / 10.0f;
}

void VoicePrint::UpdateVoicePrint() {
    Globals::Instance().Set(Common::Model::Vars::Progress::VOICE_PRINT, GetVoicePrint());
    Globals::Instance().Set(Common::Model::Vars::Progress::OVERALL_RATING, GetPronunciationRating());
}

// Builds a new object on each call, so a snapshot published earlier does not change when scores
// do.
std::shared_ptr<VoicePrintData> VoicePrint::GetVoicePrint() {
    auto data = std::make_shared<VoicePrintData>();
    for (const Entry& entry : Loaded().phonemes) {
        if (entry.covered) data->phonemes.push_back({entry.persisted->coverage, entry.persisted->accuracy});
    }
    return data;
}

// Ignores the covered flag and goes by the configured keys. With coverage 1 at accuracy 0.8 and
// coverage 0.5 at accuracy 0.5, passed is 1.05 and failed 0.45, which gives 70.
std::int32_t VoicePrint::GetPronunciationRating() {
    Store& store = Loaded();
    double passed = 0.0;
    double failed = 0.0;
    for (const std::string& key : RatedPhonemes()) {
        const Entry* entry = Find(store, key);
        if (!entry) continue;
        const double c = entry->persisted->coverage;
        const double a = entry->persisted->accuracy;
        passed += c * a;
        failed += c * (1.0 - a);
    }
    if (passed + failed <= 0.0) return 0;
    // nearbyint rounds halves to even in the default rounding mode.
    return static_cast<std::int32_t>(std::nearbyint(passed / (passed + failed) * 100.0));
}

void VoicePrint::GetContentCoverage() {
    Store& store = Loaded();
    std::vector<std::string> met;
    std::set<std::string, std::less<>> seen;
    const Lexicon& lexicon = Lexicon::Instance();
    for (const std::string& lesson :
         Globals::Instance().Get<Common::Model::TextList>(Common::Model::Sheet::lessons)) {
        for (const std::string& key :
             SRQ::VoiceRecognition::Corvane::GetKey(Common::Model::Sheet::Lessons::Text(lesson), true)) {
            for (const std::optional<std::string>& ipa : lexicon.GetIpaPhones(key)) {
                if (!ipa) continue;
                Entry* entry = Find(store, *ipa);
                if (!entry) continue;
                // The flag and the lesson set live outside PersistedEntry, so the store is not
                // marked dirty; both last until the next Load.
                entry->covered = true;
                entry->lessons.insert(lesson);
                if (seen.insert(*ipa).second) met.push_back(*ipa);
            }
        }
    }
    // One publication for the whole walk: the screens see the same final snapshot.
    UpdateVoicePrint();
    std::string joined;
    for (std::size_t i = 0; i < met.size(); ++i)
        joined += (i ? "," : "") + met[i];
    engine::Log("phonemes:\n" + joined);
}

// Since memory and the dirty flag stay as they are, a pending or later change writes the file
// again with the old statistics.
void VoicePrint::Clear() {
    std::error_code ec;
    std::filesystem::remove(FileName(), ec);
}

// Asks TheStore rather than Loaded, so a frame tick does not itself trigger loading.
void VoicePrint::OnUpdate() {
    if (TheStore().dirty) Save();
}

bool VoicePrint::Save() {
    Store& store = Loaded();
    std::vector<PersistedEntry> entries;
    for (const auto& entry : store.persistedPhonemes)
        entries.push_back(*entry);
    std::string error;
    if (!engine::WriteFileAtomically(FileName(), VoicePrintFile::Write(entries), &error)) {
        // A failed save leaves dirty set and is tried again on the next update, so only the first
        // failure in a row is logged; a success rearms the message.
        if (!store.saveFailing) engine::LogError("VoicePrint: cannot save the voice print: " + error);
        store.saveFailing = true;
        return false;
    }
    store.saveFailing = false;
    store.dirty = false;
    return true;
}

bool VoicePrint::Dirty() {
    return TheStore().dirty;
}

std::vector<VoicePrint::Entry> VoicePrint::Entries() {
    std::vector<Entry> copies;
    for (const Entry& entry : Loaded().phonemes) {
        // Copying the entry alone would share its record with the store, so the record is cloned
        // too and callers can change their copy freely.
        Entry copy = entry;
        copy.persisted = std::make_shared<PersistedEntry>(*entry.persisted);
        copies.push_back(std::move(copy));
    }
    return copies;
}

} // namespace MERAK::LQ
