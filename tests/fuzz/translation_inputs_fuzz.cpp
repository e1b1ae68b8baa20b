// The translation service's readers of outside bytes: a request's form body and the lessons sheet.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "engine/form_decode.h"
#include "services/translation_server/lesson_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tavimo::engine::FormDecode(text);
    try {
        const auto lessons = tavimo::services::LessonTexts::Parse(text);
        lessons.Text("general_0001");
    } catch (const std::runtime_error&) {
    }
    return 0;
}
