#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace MERAK::LQ::Content {

// One lesson phrase as the lessons sheet gives it.
struct HistoryLesson {
    std::string id;
    std::string text;
    std::vector<std::string> tags;
    std::int32_t level = 0;
    bool locked = false;
    std::vector<int> tagIndex; // the positions of its tags in HistoryContent::tags (unknown tags left out)
};

// The content the phrase history is built and scored from: the lessons, the industry tags and
// accents the lesson cache keeps queues for, the key replacements and the content digest. Sheets
// do not change after start-up, so the main thread reads them once (FromSheets) and the scorer's
// thread works on this copy without touching the variable store. Immutable once made.
struct HistoryContent {
    std::vector<std::string> lessonList;                       // "sheet.lessons", in sheet order
    std::vector<HistoryLesson> lessons;                        // the same order
    std::vector<std::string> tags;                             // "sheet.tags"
    std::vector<std::string> accents;                          // "sheet.accents"
    std::unordered_map<std::string, std::string> replacements; // "sheet.replacements": key -> key
    std::string version;                                       // Digest of the accents content

    // The position of an accent id in `accents`, or -1.
    int AccentIndex(std::string_view accent) const {
        auto found = accentIndex_.find(accent);
        return found == accentIndex_.end() ? -1 : found->second;
    }
    // Fills every lesson's tagIndex and the accent index from `tags` and `accents`.
    void Index();

    // Reads the sheets of the app's variable store. Main thread only.
    static HistoryContent FromSheets();

    // The word keys of a lesson text, replaced through `replacements`.
    std::vector<std::string> Keys(std::string_view text) const;

    // The digest of the accents content: for each accent id in order, the id and then every word of
    // its word groups, with no separators; as ASCII (other characters become "?"), hashed with MD5,
    // written as 32 upper-case hexadecimal digits.
    static std::string
    Digest(const std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>>& accentWords);

private:
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    std::unordered_map<std::string, int, TextHash, std::equal_to<>> accentIndex_;
};

} // namespace MERAK::LQ::Content
