#pragma once

#include <cstdint>
#include <string>

#include "engine/task.h"
#include "model/enum_info.h"

namespace MERAK::LQ {

// The testers' tools: the hidden unlock of the QA mode and the report of a faulty prompt. The salt,
// the unlock digest and the report address are settings of the environment file ("env.qa_salt",
// "env.qa_unlock_hash", "env.qa_report_url"). Main thread only.
class QATools {
public:
    enum class Report_State : std::int32_t { DONE = 0, SENDING = 1, ERROR = 2, SUCCESS = 3 };

    static constexpr const char* REPORT_STATE = "runtime.qa.report_state";
    static constexpr const char* UNLOCK_INPUT = "runtime.qa.unlock_input";
    static constexpr const char* UNLOCK_PASSWORD = "runtime.qa.unlock_password";
    static constexpr const char* PAGE = "runtime.qa.page";
    static constexpr const char* SALT_SETTING = "env.qa_salt";
    static constexpr const char* UNLOCK_HASH_SETTING = "env.qa_unlock_hash";
    static constexpr const char* REPORT_URL_SETTING = "env.qa_report_url";
    // How long the outcome of a report stays on show, in seconds.
    static constexpr double kReportOutcomeSeconds = 5.0;

    // Listens for "SHOW_QA_UNLOCK_INPUT". Calling it again does nothing.
    static void Init();

    // Posts the report of prompt `id` ("content_id", "device_id", "environment") to the report
    // address: SENDING, then SUCCESS or ERROR (logged "Couldn't submit report: " + the error), then
    // DONE 5 seconds later. Without a report address nothing is sent and the outcome is ERROR.
    static void ReportContent(const std::string& id);

    // Shows or hides the unlock field, clearing it.
    static void ShowQAUnlockInput(bool show);
    // Checks the typed password against the unlock digest; a match sets "env.qa" true for the run.
    // The field is cleared either way.
    static void TryUnlock();

    // h = "", then `itterations` times h = CalculateMD5Hash(input + h).
    static std::string GetMD5(const std::string& input, int itterations);
    // The MD5 digest of the text's bytes as 32 upper-case hexadecimal digits.
    static std::string CalculateMD5Hash(const std::string& input);

private:
    static tavimo::engine::Task ReportTask(std::string id);
};

inline const Common::Model::EnumInfo& DescribeEnum(QATools::Report_State) {
    static const Common::Model::EnumInfo info("QATools.Report_State",
                                              {{0, "DONE"}, {1, "SENDING"}, {2, "ERROR"}, {3, "SUCCESS"}});
    return info;
}

} // namespace MERAK::LQ
