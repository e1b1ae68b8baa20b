/*
 * Opens the account web pages and wipes the learner's progress. Registration and account
 * management go through SiteAction with an action word, while the other three pages share
 * OpenSettingAddress::Exec and differ only in the key their constructors pass. Reset clears one
 * store after another and then asks the app to quit.
 */
#include "app/commands/account_commands.h"

#include "accents/accent_data.h"
#include "accents/voice_print.h"
#include "app/env.h"
#include "app/native_url_handler.h"
#include "content/brain.h"
#include "engine/frame_loop.h"
#include "engine/log.h"
#include "engine/preference_store.h"
#include "model/globals.h"
#include "model/persistence.h"
#include "services/site_action.h"

namespace MERAK::LQ::Commands {
using Common::Model::Globals;

void CreateAccount::Exec(const std::vector<std::string>&) {
    SiteAction::Open("register");
}

void ManageAccount::Exec(const std::vector<std::string>&) {
    SiteAction::Open("manage");
}

void OpenSettingAddress::Exec(const std::vector<std::string>&) {
    // The address is looked up at each run, so a setting changed after start-up counts.
    NativeUrlHandler::OpenURL(Globals::Instance().Get<std::string>(key_));
}

ForgotPassword::ForgotPassword() : OpenSettingAddress(Env::FORGOT_PASSWORD_URL) {}
ShowPrivacyPolicy::ShowPrivacyPolicy() : OpenSettingAddress(Env::PRIVACY_POLICY_URL) {}
ShowTOS::ShowTOS() : OpenSettingAddress(Env::TERMS_OF_SERVICE_URL) {}

void Reset::Exec(const std::vector<std::string>&) {
    Common::Model::Persistence::Instance().Reset();
    // Deleting the files alone would let a pending change write them back on quit: reload as fresh.
    VoicePrint::Clear();
    VoicePrint::Load();
    Content::Brain::Clear();
    AccentData::Clear();
    AccentData::Init();
    tavimo::engine::PreferenceStore::Instance().DeleteAll();
    // Saving comes after DeleteAll so that the emptied store is what gets saved.
    tavimo::engine::PreferenceStore::Instance().Save();
    // Without an active frame loop the erasing still happens and no quit is requested.
    if (tavimo::engine::FrameLoop* loop = tavimo::engine::FrameLoop::Active()) loop->RequestQuit();
}

} // namespace MERAK::LQ::Commands
