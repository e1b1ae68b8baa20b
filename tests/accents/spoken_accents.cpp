/*
 * Turns text into synthetic speech and has a voice server in the same process judge it over HTTP
 * on loopback. The constructor starts the server and sends one warm-up sentence through the same
 * path as later recordings. The two Say functions are static and only produce samples; Judge sends
 * samples to the server and builds the result from its reply. Judge depends on the running server
 * for its port, and the order of its calls matters because the decoder keeps adapting.
 */
#include "spoken_accents.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "engine/speech_synthesizer.h"
#include "server/voice_server.h"
#include "voice/corvane.h"
#include "voice/corvane_request.h"
#include "voice/espeak_phonemes.h"
#include "voice/lexicon.h"
#include "voice/message.h"

namespace MERAK::LQ::test {
namespace {

// Audio goes to the server exactly as the app's client encodes it.
using MERAK::SRQ::VoiceRecognition::CorvaneRequest;

} // namespace

// Defined here so that the header needs only a forward declaration and its users do not include
// the server.
struct SpokenAccents::Server {
    std::unique_ptr<tavimo::server::VoiceServer> server;
};

SpokenAccents::SpokenAccents(tavimo::server::ScoringSettings scoring) : server_(std::make_unique<Server>()) {
    tavimo::server::VoiceServerOptions options;
    // The parameter is moved from here, so the calibration has to be looked up in options.scoring
    // afterwards.
    options.scoring = std::move(scoring);
    // What ships judges, unless the test brings a calibration of its own.
    options.shipped_judgement = !options.scoring.calibration;
    // One decoder: its adaptation to the audio it has heard then follows the order of the requests, so
    // the same recordings in the same order are always judged alike.
    options.workers = 1;
    options.max_recognizers = 4;
    options.model_folder = TAVIMO_SPHINX_MODEL_DIR;
    server_->server = std::make_unique<tavimo::server::VoiceServer>(options, Lexicon::Instance());
    // Has to come before the first Judge, which asks the server for its port and connects to it.
    server_->server->Start();
    // A decoder adapts to the audio it hears; one sentence first puts it where a running server is.
    Judge(kWarmUp, SayWord(kWarmUp));
}

// Defaulted here and not in the header, because unique_ptr can delete a Server only where that
// type is complete.
SpokenAccents::~SpokenAccents() = default;

std::vector<float> SpokenAccents::SayWord(const std::string& word,
                                          const tavimo::engine::SpeechOptions& options) {
    return tavimo::engine::SpeechSynthesizer::Instance().Speak(word, options).samples;
}

// Goes from lexicon key to phones to eSpeak mnemonics and speaks those, so a key such as
// house_no_h is spoken by its phones and not read out as spelled.
std::vector<float> SpokenAccents::SayPronunciation(const std::string& key,
                                                   const tavimo::engine::SpeechOptions& options) {
    const std::string mnemonics = EspeakMnemonics(Lexicon::Instance().GetArpPhones(key));
    if (mnemonics.empty()) return {};
    return tavimo::engine::SpeechSynthesizer::Instance().SpeakPhonemes(mnemonics, options).samples;
}

// Runs one whole session: create a recognizer, stream the audio, end the session, fetch the
// result, delete the recognizer. Throws std::runtime_error when creation or an event gets no reply
// or a status other than 200, or when the result cannot be parsed.
std::shared_ptr<RecordingResult> SpokenAccents::Judge(const std::string& text,
                                                      const std::vector<float>& samples) {
    httplib::Client client("127.0.0.1", server_->server->Port());
    // A sanitizer build on a busy machine decodes far slower than the client's 5 s default.
    client.set_read_timeout(std::chrono::seconds(120));
    // The server gets the transcript form of the text, while the result at the end is built from
    // the text as given.
    const std::string transcript = SRQ::VoiceRecognition::Corvane::GetTranscript(text, true);
    const nlohmann::json create = {{"type", "create-recognizer"},
                                   {"recognizer-type", "speech-verification"},
                                   {"model-id", "speech-verification"},
                                   {"synchronous", false},
                                   {"transcripts", {transcript}}};
    auto created = client.Post("/api", {{"Accept", "text/plain"}}, create.dump(), "application/json");
    // The result of Post is empty when the connection fails, so it is tested before the status is
    // read.
    if (!created || created->status != 200) throw std::runtime_error("the voice server refused a recognizer");
    const std::string id = nlohmann::json::parse(created->body).at("recognizerID");
    const std::string setCookie = created->get_header_value("Set-Cookie");
    httplib::Headers headers = {{"recognizer-id", id}};
    // Sends back only the name and value of the cookie: "a=1; Path=/" becomes "a=1". Without a
    // semicolon, the whole header is used.
    if (!setCookie.empty()) headers.emplace("Cookie", setCookie.substr(0, setCookie.find(';')));
    auto event = [&](const std::string& type, const std::string& body) {
        // Headers is a multimap, so each event works on a copy; adding to the shared one would
        // pile up event-type entries.
        httplib::Headers typed = headers;
        typed.emplace("event-type", type);
        auto reply = client.Post("/recognize", typed, body, "application/octet-stream");
        if (!reply)
            throw std::runtime_error("no reply from the voice server to " + type + ": " +
                                     to_string(reply.error()));
        if (reply->status != 200)
            throw std::runtime_error("the voice server refused " + type + " (HTTP " +
                                     std::to_string(reply->status) + ")");
        return reply->body;
    };
    // Sends at most 5000 samples per request: 12000 samples go as 5000, 5000 and 2000. Empty audio
    // sends no chunk, and the session still runs to its end.
    for (std::size_t at = 0; at < samples.size(); at += 5000) {
        const std::vector<float> chunk(samples.begin() + static_cast<std::ptrdiff_t>(at),
                                       samples.begin() +
                                           static_cast<std::ptrdiff_t>(std::min(samples.size(), at + 5000)));
        event("streaming-audio", CorvaneRequest::ToPcm16(chunk));
    }
    // The body is one zero byte, built by count because a string literal would end at the zero and
    // give an empty body.
    event("clear-audio-queue", std::string(1, '\0'));
    event("end-session", std::string(1, '\0'));
    const std::string reply = event("get-result", std::string(1, '\0'));
    // Comes before the parsing, so a result that does not read still leaves no recognizer behind.
    // The reply is ignored, as the result is already in hand.
    client.Post("/api", headers,
                nlohmann::json({{"type", "delete-recognizer"}, {"recognizer-id", id}}).dump(),
                "application/json");
    std::string error;
    std::optional<Message> message = SRQ::VoiceRecognition::ParseMessage(reply, &error);
    if (!message) throw std::runtime_error("the voice server's result does not read: " + error);
    return RecordingResult::GetResult(*message, text);
}

} // namespace MERAK::LQ::test
