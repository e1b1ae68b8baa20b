// Window and picture sizes as typed on the command line (--size WxH).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cli/screen_size.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    int width = 0, height = 0;
    if (tavimo::cli::ParseScreenSize(text, width, height)) {
        // Whatever is taken is a size a window or picture can have, and reads back the same.
        if (width < 1 || height < 1 || width > 8192 || height > 8192) std::abort();
        int again_width = 0, again_height = 0;
        if (!tavimo::cli::ParseScreenSize(std::to_string(width) + "x" + std::to_string(height), again_width,
                                          again_height) ||
            again_width != width || again_height != height)
            std::abort();
    }
    return 0;
}
