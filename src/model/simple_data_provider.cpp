/*
 * Gives relative access to the app's store: each operation turns its key into a full store key and
 * hands the work to the one Globals instance. No values or listeners are kept here, so two
 * providers with the same path see the same variables.
 */
#include "model/simple_data_provider.h"

namespace MERAK::Common::Model {

std::string SimpleDataProvider::Key(std::string_view key) const {
    if (path.empty() || !key.starts_with("this.")) return std::string(key);
    std::string mapped = path;
    // Dropping four characters removes "this" but keeps its dot, which joins the path to the rest:
    // path "a.b" and key "this.c" give "a.b.c".
    mapped += key.substr(4);
    return mapped;
}

Value SimpleDataProvider::GetValue(std::string_view key) {
    return Globals::Instance().Get(Key(key));
}

void SimpleDataProvider::SetValue(std::string_view key, Value value) {
    Globals::Instance().Set(Key(key), std::move(value));
}

void SimpleDataProvider::SetComposite(std::string_view key, Composite composite, bool polling) {
    Globals::Instance().Set(Key(key), std::move(composite), polling);
}

void SimpleDataProvider::AddValueListener(std::string_view key, OnChange listener, bool init) {
    Globals::Instance().AddListener(Key(key), std::move(listener), init);
}

void SimpleDataProvider::AddBlindListener(std::string_view key, BlindOnChange listener, bool init) {
    Globals::Instance().AddListener(Key(key), std::move(listener), init);
}

void SimpleDataProvider::AddTypedListener(std::string_view key, const TypedListener& listener, bool init) {
    listener.AddTo(Globals::Instance(), Key(key), init);
}

// The key is mapped again at removal, so `path` must still be what it was when the listener was
// added; otherwise another store key is addressed.
void SimpleDataProvider::RemoveValueListener(std::string_view key, const OnChange& listener) {
    Globals::Instance().RemoveListener(Key(key), listener);
}

void SimpleDataProvider::RemoveBlindListener(std::string_view key, const BlindOnChange& listener) {
    Globals::Instance().RemoveListener(Key(key), listener);
}

void SimpleDataProvider::RemoveTypedListener(std::string_view key, const TypedListener& listener) {
    listener.RemoveFrom(Globals::Instance(), Key(key));
}

} // namespace MERAK::Common::Model
