/*
 * Ties keys of the variable store to the registry kept between runs. Persist hangs a save listener
 * on a key and records it in savers_; from then on each change flows through Save, as text, into
 * PersistenceStorage. The registry must be loaded before that, as Persist asks it whether a
 * default is needed. Clear drops both the registry entry and the listener, while Reset keeps the
 * key registered.
 */
#include "model/persistence.h"

#include "model/persistence_storage.h"

namespace MERAK::Common::Model {
namespace {

// The save listeners' function key: with the Persistence as owner it makes them comparable.
const char kSaveListenerTag = 0;

} // namespace

Persistence& Persistence::Instance() {
    static Persistence instance(Globals::Instance(), PersistenceStorage::Instance());
    return instance;
}

Persistence::Persistence(Globals& globals, PersistenceStorage& storage)
    : globals_(globals), storage_(storage) {}

Persistence::~Persistence() {
    // The store may outlive this object (tests, tools): leave no listener that points at it.
    for (const std::string& key : PersistedKeys())
        globals_.RemoveListener(key, SaveListener(key));
}

// Equality looks at owner and tag, not at the lambda, so a listener built afresh here matches the
// one added earlier; the key given to RemoveListener tells the keys apart.
Globals::OnChange Persistence::SaveListener(const std::string& key) {
    return Globals::OnChange(ListenerOwner::Plain(this), ListenerKey(&kSaveListenerTag),
                             [this, key](const Value& value) { Save(key, value); });
}

void Persistence::Save(const std::string& key, const Value& value) {
    storage_.Set(key, Convert<std::string>(value));
}

void Persistence::Persist(const std::string& key, std::optional<Value> default_value) {
    if (savers_.contains(key)) return;
    // Comes before AddListener so that the default does not pass through Save and become a
    // registry entry.
    if (default_value && !storage_.Has(key)) globals_.Set(key, *default_value);
    globals_.AddListener(key, SaveListener(key), false);
    savers_.emplace(key, Saver{key, std::move(default_value)});
}

void Persistence::PersistAll(const std::vector<PersistParams>& catalogue, const std::string& prefix) {
    for (const PersistParams& entry : catalogue)
        Persist(prefix + entry.Key, entry.Default);
}

void Persistence::PersistAll(const std::vector<std::string>& keys, const std::string& prefix) {
    for (const std::string& key : keys)
        Persist(prefix + key);
}

void Persistence::StopListening(const std::string& key) {
    if (savers_.erase(key) == 0) return;
    globals_.RemoveListener(key, SaveListener(key));
}

void Persistence::StopListeningAll(const std::vector<PersistParams>& catalogue) {
    for (const PersistParams& entry : catalogue)
        StopListening(entry.Key);
}

void Persistence::StopListeningAll(const std::vector<std::string>& keys) {
    for (const std::string& key : keys)
        StopListening(key);
}

void Persistence::Clear(const std::string& key) {
    storage_.Remove(key);
    StopListening(key);
}

void Persistence::ClearAll(const std::vector<PersistParams>& catalogue) {
    for (const PersistParams& entry : catalogue)
        Clear(entry.Key);
}

void Persistence::ClearAll(const std::vector<std::string>& keys) {
    for (const std::string& key : keys)
        Clear(key);
}

void Persistence::ClearAll() {
    // Walks a copy of the keys, because Clear erases from savers_ during the loop.
    for (const std::string& key : PersistedKeys())
        Clear(key);
    storage_.Clear();
}

void Persistence::Reset(const std::string& key) {
    auto saver = savers_.find(key);
    if (saver == savers_.end()) return;
    if (saver->second.originalDefaultValue) {
        // Copied because a listener run by Set could stop this key and so erase the saver that
        // holds the default.
        Value default_value = *saver->second.originalDefaultValue;
        globals_.Set(key, default_value);
    } else {
        globals_.Delete(key);
        globals_.Notify(key);
    }
}

void Persistence::Reset() {
    for (const std::string& key : PersistedKeys())
        Reset(key);
    // Comes last because the Set calls made by the loop put defaults back into the registry
    // through the save listeners.
    storage_.Clear();
}

std::vector<std::string> Persistence::PersistedKeys() const {
    std::vector<std::string> keys;
    keys.reserve(savers_.size());
    for (const auto& [key, saver] : savers_)
        keys.push_back(key);
    return keys;
}

} // namespace MERAK::Common::Model
