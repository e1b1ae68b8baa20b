#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "services/translation_server/apertium_translator.h"
#include "services/translation_server/lesson_texts.h"

namespace tavimo::services {

struct TranslationServerOptions {
    std::string host = "127.0.0.1";
    int port = 0; // 0: any free port
    int workers = 2;
    std::size_t maxCached = 8192; // translations kept, by lesson and language
    ApertiumSettings translator;
};

// The translation service of the lesson translation: POST /translate with the form fields "id" (a
// lesson id) and "language" (the target language code) answers {"status": "success", "text":
// translation} for a lesson of `lessons` and a language with an installed pair. Other answers carry
// another status and an empty text: "unknown language" and "unknown lesson" (200), "bad request"
// (400, a form without both fields or not URL-encoded), "failed" (500, the translator failed).
// Bodies larger than 4 KB are refused with 413. Its threads are its own; translations are cached.
class TranslationServer {
public:
    TranslationServer(TranslationServerOptions options, LessonTexts lessons);
    ~TranslationServer(); // stops
    TranslationServer(const TranslationServer&) = delete;
    TranslationServer& operator=(const TranslationServer&) = delete;

    // Binds and starts serving; returns the service's address ("http://HOST:PORT/translate"), ready
    // for requests. Throws std::runtime_error when the address cannot be bound (one in use
    // included: the port is never shared).
    std::string Start();
    // Stops serving and waits for the threads; idempotent.
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tavimo::services
