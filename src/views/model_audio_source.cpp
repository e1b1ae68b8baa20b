#include "views/model_audio_source.h"

#include <memory>

#include "engine/data_folder.h"
#include "model/sheet.h"

namespace MERAK::LQ::views {

tavimo::engine::ModelAudio& ModelAudioSource::Instance() {
    static std::unique_ptr<tavimo::engine::ModelAudio> audio;
    static std::filesystem::path folder;
    // A run has one data folder; only tests move it, and then the cache follows.
    if (!audio || folder != tavimo::engine::DataFolder::Get()) {
        folder = tavimo::engine::DataFolder::Get();
        audio = std::make_unique<tavimo::engine::ModelAudio>(
            tavimo::engine::ModelAudio::CacheFolder(folder),
            [](std::string_view id) -> std::optional<std::string> {
                if (!Common::Model::Sheet::Lessons::Exists(id)) return std::nullopt;
                return Common::Model::Sheet::Lessons::Text(id);
            });
    }
    return *audio;
}

} // namespace MERAK::LQ::views
