#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace tavimo::engine {

// Text and media resources by name from the assets folder. The root is set once at start-up, before
// any other thread reads resources; lookups themselves only read the file system and may run on any
// thread.
class Resources {
public:
    static Resources& Instance();

    void SetRoot(std::filesystem::path assets_folder);
    const std::filesystem::path& Root() const;

    // `name` has no extension ("env", "Generated/lessons", "lexicon"); tries the name as is, then with
    // ".txt", ".tsv", ".json". No value when missing, unreadable, larger than kMaxTextBytes or when the
    // name is not a plain relative name inside the root (absolute, empty, or with a ".." part). Nothing
    // is logged: callers decide.
    std::optional<std::string> LoadText(std::string_view name) const;

    // The first existing regular file among `name` + each extension in order, e.g. {".wav", ".ogg"}.
    // The same name rules as LoadText apply.
    std::optional<std::filesystem::path> Find(std::string_view name,
                                              std::initializer_list<std::string_view> extensions) const;

    static constexpr std::size_t kMaxTextBytes = 256u * 1024u * 1024u;

private:
    std::filesystem::path root_;
};

} // namespace tavimo::engine
