#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/enum_info.h"

namespace MERAK::LQ {

// The current adaptive phrase in the learner's first language, fetched from the translation service
// ("env.translation_api": a form POST of "id" and "language", answered by a JSON object with
// "status" and "text") and kept until the phrase or the language changes. Main thread only.
class LessonTranslation {
public:
    enum class State : std::int32_t { PROCESSING = 0, READY = 1, ERROR = 2 };

    // Makes "runtime.lesson_translation.can_translate" a value computed from the learner's language.
    static void Init();
    // PROCESSING, then READY with the text (kept from last time for the same phrase and language,
    // else asked for) or ERROR. A reply after the learner moved on still updates the variables.
    static void Translate(const std::string& lessonId);
    // Whether "persist.settings.language" has a translation language that the service translates into.
    static bool CanTranslate();
    // The languages the service is known to translate into (the app's own service says so at
    // start-up); until then every translation language of the dialects sheet is offered.
    static void SetServiceLanguages(std::vector<std::string> languages);

    // The translation of a reply body; none when the body is not a JSON object with "status"
    // "success" and a text "text" (`error` then says why, for the log).
    static std::optional<std::string> ReadReply(std::string_view body, std::string* error);
};

inline const Common::Model::EnumInfo& DescribeEnum(LessonTranslation::State) {
    static const Common::Model::EnumInfo info("State", {{0, "PROCESSING"}, {1, "READY"}, {2, "ERROR"}});
    return info;
}

} // namespace MERAK::LQ
