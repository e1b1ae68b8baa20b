// Feeds arbitrary bytes, as replies of the translation service, to the lesson translation's reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lessons/lesson_translation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    (void)MERAK::LQ::LessonTranslation::ReadReply(std::string_view(reinterpret_cast<const char*>(data), size),
                                                  &error);
    return 0;
}
