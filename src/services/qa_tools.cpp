/*
 * Opens the hidden QA mode with a salted password digest and posts content reports, publishing its
 * progress through Globals keys. Init must run first, so that the tap sequence's event shows the
 * unlock field; TryUnlock then checks what was typed there. A report runs as a coroutine on the
 * frame-callback hub and moves the report state from SENDING to an outcome and back to DONE.
 */
#include "services/qa_tools.h"

#include <openssl/evp.h>

#include "app/env.h"
#include "app/events.h"
#include "engine/log.h"
#include "model/dispatcher.h"
#include "model/globals.h"
#include "services/device_identity.h"
#include "services/service_http.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Dispatcher;
using Common::Model::Globals;
namespace engine = tavimo::engine;

void SetReportState(QATools::Report_State state) {
    Globals::Instance().Set(QATools::REPORT_STATE, state);
}

// Clears by dispatching the RESET input event on the password's key instead of writing an empty
// string to it.
void ClearUnlockField() {
    Dispatcher::Instance().Dispatch(QATools::UNLOCK_PASSWORD,
                                    static_cast<std::int32_t>(Events::Input::RESET));
}

void OnShowUnlockInput() {
    QATools::ShowQAUnlockInput(true);
}

} // namespace

void QATools::Init() {
    static bool started = false;
    if (started) return;
    started = true;
    Dispatcher::Instance().AddListener(Events::QA::SHOW_QA_UNLOCK_INPUT,
                                       Globals::BlindOnChange::Free(&OnShowUnlockInput));
    SetReportState(Report_State::DONE);
}

void QATools::ReportContent(const std::string& id) {
    SetReportState(Report_State::SENDING);
    engine::Log("Reporting content: " + id);
    ServiceHttp::Start(ReportTask(id));
}

// Takes `id` by value because the coroutine outlives the call in ReportContent, whose argument is
// only a reference.
engine::Task QATools::ReportTask(std::string id) {
    std::string url = Globals::Instance().Get<std::string>(REPORT_URL_SETTING);
    std::string error;
    if (url.empty()) {
        // A missing address takes the same path as a failed send, so it is logged and shown as
        // ERROR for the same time.
        error = "no report address is configured";
    } else {
        engine::HttpRequest request =
            ServiceHttp::FormPost(url, {{"content_id", id},
                                        {"device_id", DeviceIdentity::UniqueIdentifier()},
                                        {"environment", DeviceIdentity::ModelName()}});
        engine::HttpReply reply = co_await ServiceHttp::Client().Send(std::move(request));
        error = reply.error;
    }
    if (!error.empty()) {
        engine::LogError("Couldn't submit report: " + error);
        SetReportState(Report_State::ERROR);
    } else {
        SetReportState(Report_State::SUCCESS);
    }
    co_await engine::Seconds(kReportOutcomeSeconds);
    SetReportState(Report_State::DONE);
}

void QATools::ShowQAUnlockInput(bool show) {
    Globals::Instance().Set(UNLOCK_INPUT, show);
    ClearUnlockField();
}

void QATools::TryUnlock() {
    auto& globals = Globals::Instance();
    std::string password = globals.Get<std::string>(UNLOCK_PASSWORD);
    // The password has been copied by now, so the field is cleared on every path, including the
    // early return below.
    ClearUnlockField();
    std::string expected = globals.Get<std::string>(UNLOCK_HASH_SETTING);
    if (expected.empty()) return; // no digest configured: nothing can unlock
    // The comparison is exact, so the configured digest must be in upper case and made from salt,
    // then password, with 1000 rounds.
    if (GetMD5(globals.Get<std::string>(SALT_SETTING) + password, 1000) == expected)
        globals.Set(Env::QA, true);
}

std::string QATools::GetMD5(const std::string& input, int itterations) {
    std::string hash;
    // Two rounds give MD5(input + MD5(input)), with the inner digest as hexadecimal text; zero
    // rounds give an empty string.
    for (int i = 0; i < itterations; ++i)
        hash = CalculateMD5Hash(input + hash);
    return hash;
}

std::string QATools::CalculateMD5Hash(const std::string& input) {
    unsigned char digest[EVP_MAX_MD_SIZE] = {};
    unsigned int length = 0;
    EVP_Digest(input.data(), input.size(), digest, &length, EVP_md5(), nullptr);
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // The high half of the byte comes first: 0x4F gives '4', then 'F'.
        text += digits[digest[i] >> 4];
        text += digits[digest[i] & 15];
    }
    return text;
}

} // namespace MERAK::LQ
