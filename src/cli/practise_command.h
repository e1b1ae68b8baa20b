#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "cli/common_options.h"
#include "voice/recording_result.h"

namespace tavimo::cli {

// `tavimo practise TEXT [--wav FILE | --say | --mic] [--voice-server URL] [--json]`: one spoken prompt,
// judged by the voice server through the real frame loop and committed to the learner's statistics.
void AddPractiseCommand(CLI::App& app, const CommonOptions& common, int& exit_code);

// The machine-readable report of one judged prompt.
nlohmann::ordered_json PractiseReportJson(const std::string& text, const MERAK::LQ::RecordingResult& result);

// The readable report; with `colour`, each word in the colour of its rating.
std::string PractiseReportText(const std::string& text, const MERAK::LQ::RecordingResult& result, bool colour);

}  // namespace tavimo::cli
