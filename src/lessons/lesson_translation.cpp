/*
 * Fetches a phrase's translation over HTTP and publishes the text and the progress as global
 * variables. Translate answers from the last stored phrase and language when both match, else it
 * posts a request whose reply goes to OnReply, where ReadReply checks the body. The text and its
 * phrase and language are written only on success, so a failure leaves the earlier translation
 * usable. Whether translation is offered is computed on demand from the language setting and an
 * optional list of supported languages.
 */
#include "lessons/lesson_translation.h"

#include <algorithm>

#include "engine/bounded_json.h"
#include "engine/frame_loop.h"
#include "engine/http_client.h"
#include "engine/log.h"
#include "model/globals.h"
#include "model/vars.h"

namespace MERAK::LQ {

using Common::Model::Globals;
using Keys = Common::Model::Vars::LessonTranslations;

namespace {

constexpr const char* kLanguage = "persist.settings.language";
constexpr const char* kService = "env.translation_api";
// A translation of one phrase is a few hundred bytes; anything near this is not one.
constexpr std::size_t kMaxReplyBytes = 64u * 1024u;
constexpr double kTimeoutSeconds = 10.0;

// No value means that the list is not known yet and restricts nothing. An empty list is different:
// it means that no language is supported, so CanTranslate is false.
std::optional<std::vector<std::string>>& ServiceLanguages() {
    static std::optional<std::vector<std::string>> languages;
    return languages;
}

// Takes two lookups: a setting of "xx" reads "sheet.dialects.xx.translation_language". With no
// setting the second is skipped, since its key would have an empty segment.
std::string TranslationLanguage() {
    std::string language = Globals::Instance().Get<std::string>(kLanguage);
    if (language.empty()) return "";
    return Globals::Instance().Get<std::string>("sheet.dialects." + language + ".translation_language");
}

void SetState(LessonTranslation::State state) {
    Globals::Instance().Set(Keys::STATE, state);
}

void OnReply(const std::string& lessonId, const std::string& language,
             const tavimo::engine::HttpReply& reply) {
    if (!reply.Ok()) {
        tavimo::engine::LogError("LessonTranslation: " + reply.error);
        SetState(LessonTranslation::State::ERROR);
        return;
    }
    std::string error;
    std::optional<std::string> text = LessonTranslation::ReadReply(reply.body, &error);
    if (!text) {
        // ReadReply leaves the error empty when the service answers with a status other than
        // "success", so that case ends in ERROR without a log line.
        if (!error.empty()) tavimo::engine::LogError("LessonTranslation: " + error);
        SetState(LessonTranslation::State::ERROR);
        return;
    }
    Globals& globals = Globals::Instance();
    // READY is set last, so code that reacts to it finds the new text. The id and language are
    // those captured with the request, not the current ones, so a setting changed in the meantime
    // cannot mislabel the text.
    globals.Set(Keys::TEXT, *text);
    globals.Set(Keys::PREVIOUS_ID, lessonId);
    globals.Set(Keys::PREVIOUS_LANGUAGE, language);
    SetState(LessonTranslation::State::READY);
}

} // namespace

void LessonTranslation::Init() {
    Globals& globals = Globals::Instance();
    Common::Model::Composite canTranslate = std::make_shared<const Common::Model::CompositeVariable>(
        [] { return Common::Model::Value(CanTranslate()); });
    globals.Set(Keys::CAN_TRANSLATE, std::move(canTranslate), false);
    // The computed variable is not written when the language changes, so its listeners have to be
    // notified by hand.
    globals.AddListener(kLanguage,
                        Globals::BlindOnChange::Free([] { Globals::Instance().Notify(Keys::CAN_TRANSLATE); }),
                        false);
}

bool LessonTranslation::CanTranslate() {
    std::string language = TranslationLanguage();
    if (language.empty()) return false;
    const auto& offered = ServiceLanguages();
    // With "es" and "fr" offered, "fr" passes and "de" does not; while the list is unknown, both
    // pass.
    return !offered || std::find(offered->begin(), offered->end(), language) != offered->end();
}

void LessonTranslation::SetServiceLanguages(std::vector<std::string> languages) {
    ServiceLanguages() = std::move(languages);
    Globals::Instance().Notify(Keys::CAN_TRANSLATE);
}

std::optional<std::string> LessonTranslation::ReadReply(std::string_view body, std::string* error) {
    std::string parseError;
    std::optional<nlohmann::json> reply = tavimo::engine::ParseBoundedJson(body, 8, &parseError);
    if (!reply) {
        if (error) *error = "the reply is not JSON: " + parseError;
        return std::nullopt;
    }
    // The order matters: operator[] on a mutable JSON object would insert a missing key, and
    // get<std::string> throws on a value of another type, so presence and type are tested before
    // the value is read.
    if (!reply->is_object() || !reply->contains("status") || !(*reply)["status"].is_string()) {
        if (error) *error = "the reply has no status";
        return std::nullopt;
    }
    if ((*reply)["status"].get<std::string>() != "success") return std::nullopt;
    if (!reply->contains("text") || !(*reply)["text"].is_string()) {
        if (error) *error = "the reply has no text";
        return std::nullopt;
    }
    return (*reply)["text"].get<std::string>();
}

void LessonTranslation::Translate(const std::string& lessonId) {
    Globals& globals = Globals::Instance();
    SetState(State::PROCESSING);
    std::string language = TranslationLanguage();
    // Both must match, because the same phrase in another language is another text. Nothing is
    // sent in that case: the text variable still holds what OnReply stored together with this
    // pair.
    if (lessonId == globals.Get<std::string>(Keys::PREVIOUS_ID) &&
        language == globals.Get<std::string>(Keys::PREVIOUS_LANGUAGE)) {
        SetState(State::READY);
        return;
    }
    tavimo::engine::FrameLoop* loop = tavimo::engine::FrameLoop::Active();
    if (loop == nullptr) {
        tavimo::engine::LogError("LessonTranslation: no frame loop runs, so no request can be sent");
        SetState(State::ERROR);
        return;
    }
    tavimo::engine::HttpRequest request;
    request.method = "POST";
    request.url = globals.Get<std::string>(kService);
    request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    request.body = tavimo::engine::FormEncode({{"id", lessonId}, {"language", language}});
    request.timeout_seconds = kTimeoutSeconds;
    request.max_reply_bytes = kMaxReplyBytes;
    // The id and language are captured by value because the reply is handled after this call's
    // references and locals may be gone.
    loop->Http().Start(std::move(request), [lessonId, language](tavimo::engine::HttpReply reply) {
        OnReply(lessonId, language, reply);
    });
}

} // namespace MERAK::LQ
