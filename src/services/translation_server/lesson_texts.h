#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tavimo::services {

// The texts of the lesson phrases by lesson id, read from the lessons sheet (the content's sheet
// format: a header line naming the columns, a types line, then one row per line, cells separated by
// tabs, empty lines ignored; of columns of one name the last counts). The translation service reads
// the sheet itself, as it runs beside the app without its variable store. Immutable once parsed, so
// any thread may read it.
class LessonTexts {
public:
    // Throws std::runtime_error saying what is wrong when the sheet has no header and types lines,
    // or no "id" or "text" column.
    static LessonTexts Parse(std::string_view sheet);

    // The text of a lesson; no value for an id the sheet does not have.
    std::optional<std::string_view> Text(std::string_view id) const;
    std::size_t Size() const { return texts_.size(); }

private:
    std::map<std::string, std::string, std::less<>> texts_;
};

} // namespace tavimo::services
