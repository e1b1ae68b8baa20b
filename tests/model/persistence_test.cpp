/*
 * Checks that registered variables survive a restart of the app, using real files in a temporary
 * folder. A change in Globals reaches the storage registry as text through a listener set by
 * Persistence and marks the registry dirty; a commit then writes it to the preference file, or to
 * the secret store for the account token. Tests play a restart by building a second AppRun on the
 * same folder. Stores must be opened and the registry loaded before keys are registered.
 */
#include "model/persistence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/preference_store.h"
#include "engine/secret_store.h"
#include "model/globals.h"
#include "model/persistence_catalogues.h"
#include "model/persistence_storage.h"
#include "support/test_folders.h"

namespace MERAK::Common::Model {
namespace {

using tavimo::engine::LogType;
using tavimo::engine::PreferenceStore;
using tavimo::engine::SecretStore;
using tavimo::test::TempFolder;

// Ends each stored entry. An entry is the key, one blank, the value and this text.
const std::string kEnd(PersistenceStorage::delimeter);
const std::string kToken(Persist::ACCOUNT_TOKEN);
const std::string kMarkers(Persist::MARKERS);
const std::string kIndustry(Persist::INDUSRTY);
const std::string kIntro(Persist::INTRO_COMPLETE);

// One run of the app: its own store, device stores opened on the data folder's files, the registry
// loaded before anything registers, and the Persist catalogue registered.
struct AppRun {
    // Passing false leaves the catalogue out, for tests that register their own keys and defaults.
    explicit AppRun(const TempFolder& folder, bool register_catalogue = true) {
        preferences.Open(folder / "preferences.json");
        secrets.Open(folder / "secrets.json");
        // Has to come before registration, because a default is applied only where no stored value
        // was found.
        storage.Load();
        if (register_catalogue) persistence.PersistAll(Persist::Params());
    }

    Globals globals;
    PreferenceStore preferences;
    SecretStore secrets;
    // Built from the three members above it, as persistence is from this one. Members are
    // initialised in the order they are declared, so that order must stay.
    PersistenceStorage storage{globals, preferences, secrets};
    Persistence persistence{globals, storage};
};

class PersistenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Quiets stderr for lower levels only; the receiver still collects warnings, which some
        // tests compare.
        tavimo::engine::SetStderrThreshold(LogType::Exception);
        receiver_ = tavimo::engine::AddLogReceiver(
            [this](LogType, const std::string& message) { logs_.push_back(message); });
    }
    // The receiver holds a pointer to this fixture and must be removed before the fixture is
    // destroyed.
    void TearDown() override { tavimo::engine::RemoveLogReceiver(receiver_); }

    // What the device holds, as a fresh start reads it.
    std::string StoredText() {
        PreferenceStore preferences;
        preferences.Open(folder_ / "preferences.json");
        return preferences.GetString("PERSISTENCE", "<none>");
    }
    std::optional<std::string> StoredToken() {
        SecretStore secrets;
        secrets.Open(folder_ / "secrets.json");
        return secrets.Get(kToken);
    }

    TempFolder folder_;
    std::vector<std::string> logs_;
    int receiver_ = 0;
};

// Types are not stored: true is saved as "True" and comes back as that text, which a typed read
// converts again. Tabs, line breaks and blanks inside a value survive.
TEST_F(PersistenceTest, ValuesComeBackAsTextAfterAPauseAndARestart) {
    {
        AppRun run(folder_);
        run.globals.Set(kMarkers, Value(true));
        run.globals.Set(kIndustry, Value("Oil and gas\tand\nmore"));
        run.globals.Set(std::string(Persist::EXPERIENCE), Value(std::int32_t{42}));
        run.globals.Set(kToken, Value("secret-token"));
        // No saver listens to this key, so the value stays in memory and is gone in the next run.
        run.globals.Set("persist.not.registered", Value("never saved"));
        EXPECT_TRUE(run.storage.Dirty());
        run.storage.CheckIfDirty();
        EXPECT_FALSE(run.storage.Dirty());
    }
    // The token never reaches the preference text; the secret store holds it.
    EXPECT_EQ(StoredText().find("secret-token"), std::string::npos);
    EXPECT_EQ(StoredToken(), "secret-token");

    AppRun next(folder_);
    EXPECT_EQ(next.globals.GetRaw(kMarkers), Value("True"));
    EXPECT_TRUE(next.globals.Get<bool>(kMarkers));
    EXPECT_EQ(next.globals.Get<std::string>(kIndustry), "Oil and gas\tand\nmore");
    EXPECT_EQ(next.globals.Get<std::int32_t>(std::string(Persist::EXPERIENCE)), 42);
    EXPECT_EQ(next.globals.Get<std::string>(kToken), "secret-token");
    EXPECT_EQ(next.globals.Get<std::string>("persist.not.registered"), "");
    // Loading and registering only copy what the device already holds, so nothing is left to
    // write.
    EXPECT_FALSE(next.storage.Dirty());
}

TEST_F(PersistenceTest, ChangesAfterTheLastCommitAreLostWhenTheAppIsKilled) {
    {
        AppRun run(folder_);
        run.globals.Set(kMarkers, Value(true));
        run.storage.CheckIfDirty();
        // Leaving the block destroys the run, and its destructors do not commit. The device keeps
        // True from the last CheckIfDirty.
        run.globals.Set(kMarkers, Value(false));
        // Killed: no pause, no quit.
    }
    AppRun next(folder_);
    EXPECT_TRUE(next.globals.Get<bool>(kMarkers));
}

TEST_F(PersistenceTest, TheDeviceIsWrittenOnlyWhenSomethingChanged) {
    AppRun run(folder_);
    run.globals.Set(kMarkers, Value(true));
    run.storage.CheckIfDirty();
    const std::string committed = StoredText();
    EXPECT_EQ(committed, kMarkers + " True" + kEnd);

    // Someone else's write to the preference file stays while nothing is dirty.
    run.preferences.SetString("PERSISTENCE", "changed elsewhere");
    run.preferences.Save();
    run.storage.CheckIfDirty();
    // SaveNow also leaves the device alone while the registry is clean.
    run.storage.SaveNow();
    EXPECT_EQ(StoredText(), "changed elsewhere");
}

TEST_F(PersistenceTest, StoredEntriesOfUnknownKeysAreLoadedAndKept) {
    {
        PreferenceStore preferences;
        preferences.Open(folder_ / "preferences.json");
        preferences.SetString("PERSISTENCE",
                              "persist.old.thing kept value" + kEnd + kMarkers + " True" + kEnd);
        preferences.Save();
    }
    AppRun run(folder_);
    // A loaded entry reaches Globals even if no registered key asks for it.
    EXPECT_EQ(run.globals.Get<std::string>("persist.old.thing"), "kept value");
    run.globals.Set(kMarkers, Value(false));
    // A commit rewrites the whole text from the registry, so an unknown entry survives only
    // because loading kept it there.
    run.storage.Commit();
    EXPECT_NE(StoredText().find("persist.old.thing kept value" + kEnd), std::string::npos);
}

TEST_F(PersistenceTest, ParsingSkipsPiecesWithoutAKey) {
    struct Case {
        std::string stored;
        PersistenceStorage::Registry registry;
        std::size_t skipped;
    };
    // A piece is split at its first blank, so "k v w  x" gives the key "k" and the value "v w  x"
    // with both inner blanks. A repeated key keeps its last value. Empty pieces are passed over
    // without counting, while "no_blank" and " no_key" make the count 2.
    const std::vector<Case> cases = {
        {"", {}, 0},
        {kEnd + kEnd, {}, 0},
        {"a b" + kEnd, {{"a", "b"}}, 0},
        {"a " + kEnd, {{"a", ""}}, 0},
        {"k v w  x" + kEnd, {{"k", "v w  x"}}, 0},
        {"k 1" + kEnd + "k 2" + kEnd, {{"k", "2"}}, 0},
        {"no_blank" + kEnd + " no_key" + kEnd + "k v", {{"k", "v"}}, 2},
        // A piece cut short by the end of the text is still an entry.
        {"k v^#&#%!", {{"k", "v^#&#%!"}}, 0},
    };
    for (const Case& c : cases) {
        PersistenceStorage::ParsedText parsed = PersistenceStorage::Parse(c.stored);
        EXPECT_EQ(parsed.registry, c.registry) << c.stored;
        EXPECT_EQ(parsed.skipped, c.skipped) << c.stored;
    }
}

TEST_F(PersistenceTest, ABrokenStoredTextLoadsWhatItCanWithAWarning) {
    {
        PreferenceStore preferences;
        preferences.Open(folder_ / "preferences.json");
        // The two skipped pieces are "garbage", which has no blank, and " x", whose key is empty.
        // The good entry between them still loads.
        preferences.SetString("PERSISTENCE", "garbage" + kEnd + kMarkers + " True" + kEnd + " x");
        preferences.Save();
    }
    AppRun run(folder_);
    EXPECT_TRUE(run.globals.Get<bool>(kMarkers));
    EXPECT_EQ(logs_, std::vector<std::string>{"PERSISTENCE: skipped 2 stored entries without a key"});
}

TEST_F(PersistenceTest, AValueHoldingTheTerminatorCannotSmuggleInOtherEntries) {
    {
        AppRun run(folder_);
        // Registers the deep link key as well; otherwise no saver would handle the value below.
        run.persistence.PersistAll(DeepLinkData::Persist::Params());
        run.globals.Set(kMarkers, Value(true));
        // Stored as it is, this value would be cut at the terminator on the next load and yield a
        // second entry. The storage therefore refuses the whole value and logs it, while the
        // markers entry of the same run is still saved.
        run.globals.Set(std::string(DeepLinkData::Persist::LATEST),
                        Value("link" + kEnd + "persist.settings.qa.show_accented_prompt True"));
        run.storage.CheckIfDirty();
    }
    EXPECT_EQ(logs_,
              std::vector<std::string>{"PERSISTENCE: not saving persist.deeplinks.latest: its key or value "
                                       "cannot be stored (blank in the key or the entry terminator)"});
    AppRun next(folder_);
    EXPECT_TRUE(next.globals.Get<bool>(kMarkers));
    EXPECT_FALSE(next.storage.Has(std::string(Persist::QA_SHOW_ACCENTED_PROMPT)));
    EXPECT_FALSE(next.storage.Has(std::string(DeepLinkData::Persist::LATEST)));
}

// Loading takes the token from the old text and marks the registry dirty, unlike a normal load.
// The next commit writes the token to the secret store and leaves it out of the preference text.
TEST_F(PersistenceTest, ATokenFoundInThePreferenceTextMovesToTheSecretStore) {
    {
        PreferenceStore preferences;
        preferences.Open(folder_ / "preferences.json");
        preferences.SetString("PERSISTENCE", kToken + " old-token" + kEnd);
        preferences.Save();
    }
    {
        AppRun run(folder_);
        EXPECT_EQ(run.globals.Get<std::string>(kToken), "old-token");
        EXPECT_TRUE(run.storage.Dirty());
        run.storage.CheckIfDirty();
    }
    EXPECT_EQ(StoredText(), "");
    EXPECT_EQ(StoredToken(), "old-token");
}

TEST_F(PersistenceTest, ResetEmptiesEveryKeyOnceAndTheSaversStay) {
    AppRun run(folder_);
    run.globals.Set(kIntro, Value(true));
    run.globals.Set(kToken, Value("secret-token"));
    run.storage.Commit();

    std::vector<Value> seen;
    static const char tag = 0;
    run.globals.AddListener(kIntro,
                            Globals::OnChange(ListenerOwner(), ListenerKey(&tag),
                                              [&](const Value& value) { seen.push_back(value); }),
                            false);
    // Writes the device by itself, as the checks below find it emptied with no commit in between.
    // An empty value leaves no entry behind, not even a bare key.
    run.persistence.Reset();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].IsEmpty());
    EXPECT_FALSE(run.globals.Get<bool>(kIntro));
    EXPECT_EQ(StoredText(), "");
    EXPECT_EQ(StoredToken(), std::nullopt);

    // The saver is still registered after the reset, so this change is recorded again.
    run.globals.Set(kIntro, Value(true));
    EXPECT_TRUE(run.storage.Dirty());
    EXPECT_EQ(run.storage.Get(kIntro), "True");
}

TEST_F(PersistenceTest, DefaultsApplyOnlyWithoutAStoredValueAndTheFirstRegistrationWins) {
    {
        AppRun run(folder_, false);
        run.persistence.Persist("persist.test.volume", Value(std::int32_t{7}));
        // The key is already registered, so this second default of 9 is ignored.
        run.persistence.Persist("persist.test.volume", Value(std::int32_t{9}));
        EXPECT_EQ(run.globals.Get<std::int32_t>("persist.test.volume"), 7);
        // The default reaches the registry only with a change.
        EXPECT_FALSE(run.storage.Has("persist.test.volume"));
        run.globals.Set("persist.test.volume", Value(std::int32_t{3}));
        run.storage.Commit();

        // Resetting a single key puts its default 7 in the registry but does not commit. The
        // device still holds 3, which is what the next run finds.
        run.persistence.Reset("persist.test.volume");
        EXPECT_EQ(run.storage.Get("persist.test.volume"), "7");
        run.persistence.Reset("persist.test.unregistered");
        EXPECT_FALSE(run.storage.Has("persist.test.unregistered"));
    }
    AppRun next(folder_, false);
    next.persistence.Persist("persist.test.volume", Value(std::int32_t{7}));
    // The stored 3 wins over the default 7 given at registration.
    EXPECT_EQ(next.globals.Get<std::int32_t>("persist.test.volume"), 3);
}

TEST_F(PersistenceTest, StoppingKeepsTheEntryAndClearingDropsItWithTheNextCommit) {
    AppRun run(folder_);
    run.globals.Set(kMarkers, Value(true));
    run.globals.Set(kIndustry, Value("Energy"));
    run.storage.Commit();

    // Only ends the saving: the entry stays as it was, so the later False is not recorded.
    run.persistence.StopListening(kMarkers);
    run.globals.Set(kMarkers, Value(false));
    EXPECT_EQ(run.storage.Get(kMarkers), "True");
    EXPECT_FALSE(run.persistence.IsPersisted(kMarkers));

    // Drops the saver and the entry but does not mark the registry dirty, so the device keeps
    // "Energy" until something commits.
    run.persistence.Clear(kIndustry);
    EXPECT_FALSE(run.storage.Has(kIndustry));
    EXPECT_FALSE(run.storage.Dirty());
    run.globals.Set(kIndustry, Value("Retail"));
    EXPECT_FALSE(run.storage.Has(kIndustry));
    EXPECT_EQ(StoredText(), kIndustry + " Energy" + kEnd + kMarkers + " True" + kEnd);
    // Unlike CheckIfDirty and SaveNow, Commit writes even when the registry is clean, and this
    // removes the cleared entry from the device.
    run.storage.Commit();
    EXPECT_EQ(StoredText(), kMarkers + " True" + kEnd);

    // Needs no commit afterwards: the stored text is already empty when it is read back.
    run.persistence.ClearAll();
    EXPECT_TRUE(run.persistence.PersistedKeys().empty());
    EXPECT_EQ(StoredText(), "");
}

TEST_F(PersistenceTest, AFailedDeviceWriteKeepsTheRegistryDirty) {
    // A plain file stands where the path below needs a folder, so writing the preferences is bound
    // to fail.
    tavimo::test::WriteFile(folder_ / "not_a_folder", "x");
    Globals globals;
    PreferenceStore preferences;
    preferences.Open(folder_ / "not_a_folder" / "preferences.json");
    SecretStore secrets;
    secrets.Open(folder_ / "secrets.json");
    PersistenceStorage storage(globals, preferences, secrets);
    storage.Load();
    // Goes straight to the storage, since this test has no Persistence to pass on changes from
    // Globals.
    storage.Set(kMarkers, "True");
    storage.CheckIfDirty();
    // Staying dirty is what lets a later CheckIfDirty try the write again; clearing the flag here
    // would lose the change.
    EXPECT_TRUE(storage.Dirty());
    // Searched for instead of comparing the whole list, so other lines logged during the failed
    // write do not matter.
    EXPECT_NE(std::find(logs_.begin(), logs_.end(),
                        "PERSISTENCE: the settings could not be written; trying again later"),
              logs_.end());
}

} // namespace
} // namespace MERAK::Common::Model
