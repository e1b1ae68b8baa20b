#pragma once

#include <string>
#include <string_view>

#include "model/global_string_data_provider.h"

namespace MERAK::Common::Model {

// A data provider over a path: "this." keys resolve against `path` ("this.data.text" under the path
// "runtime.lesson.prompt" is "runtime.lesson.prompt.data.text"); other keys, and every key while the
// path is empty, are used unchanged. Every operation maps the key with Key() and forwards to
// Globals::Instance().
class SimpleDataProvider : public IGlobalStringDataProvider {
public:
    SimpleDataProvider() = default;
    explicit SimpleDataProvider(std::string path) : path(std::move(path)) {}

    // The store key for `key`.
    virtual std::string Key(std::string_view key) const;

    std::string path;

protected:
    Value GetValue(std::string_view key) override;
    void SetValue(std::string_view key, Value value) override;
    void SetComposite(std::string_view key, Composite composite, bool polling) override;
    void AddValueListener(std::string_view key, OnChange listener, bool init) override;
    void AddBlindListener(std::string_view key, BlindOnChange listener, bool init) override;
    void AddTypedListener(std::string_view key, const TypedListener& listener, bool init) override;
    void RemoveValueListener(std::string_view key, const OnChange& listener) override;
    void RemoveBlindListener(std::string_view key, const BlindOnChange& listener) override;
    void RemoveTypedListener(std::string_view key, const TypedListener& listener) override;
};

} // namespace MERAK::Common::Model
