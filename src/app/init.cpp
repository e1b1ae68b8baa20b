#include "app/init.h"

#include <stdexcept>

#include "engine/log.h"
#include "engine/resources.h"
#include "model/globals.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Globals;
namespace engine = tavimo::engine;

std::vector<std::pair<std::string, std::string>>& EnvOverrides() {
    static std::vector<std::pair<std::string, std::string>> overrides;
    return overrides;
}

bool IsEnvSeparator(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void Init::SetEnvOverrides(std::vector<std::pair<std::string, std::string>> overrides) {
    EnvOverrides() = std::move(overrides);
}

void Init::ReadEnvText(std::string_view text) {
    std::size_t lineNumber = 1;  // counted in line feeds, as an editor shows them
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        std::size_t thisLine = lineNumber;
        if (end < text.size() && text[end] == '\n') ++lineNumber;
        if (line.empty()) continue;
        std::size_t keyStart = 0;
        while (keyStart < line.size() && IsEnvSeparator(line[keyStart])) ++keyStart;
        std::size_t keyEnd = keyStart;
        while (keyEnd < line.size() && !IsEnvSeparator(line[keyEnd])) ++keyEnd;
        std::size_t valueStart = keyEnd;
        while (valueStart < line.size() && IsEnvSeparator(line[valueStart])) ++valueStart;
        if (keyStart == line.size()) continue;  // blanks only: nothing to read
        if (valueStart == line.size()) {
            throw std::runtime_error("env line " + std::to_string(thisLine) + ": the key " +
                                     std::string(line.substr(keyStart, keyEnd - keyStart)) + " has no value");
        }
        Globals::Instance().Set("env." + std::string(line.substr(keyStart, keyEnd - keyStart)),
                                std::string(line.substr(valueStart)));
    }
}

void Init::LoadEnv() {
    try {
        std::optional<std::string> text = engine::Resources::Instance().LoadText("env");
        if (!text) throw std::runtime_error("the resource env is missing");
        ReadEnvText(*text);
    } catch (const std::exception& failure) {
        engine::LogException(failure.what());
        engine::LogError("Init could not load env file.");
    }
    for (const auto& [key, value] : EnvOverrides()) Globals::Instance().Set("env." + key, value);
}

}  // namespace MERAK::LQ
