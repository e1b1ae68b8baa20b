/*
 * Turns reply text into typed structs in stages: a length check, a depth-bounded parse, a check
 * that the top is an object, then one reader function for each struct. The readers start from
 * default values and overwrite what the reply supplies. A member of the wrong kind throws from
 * whatever depth it is found at, and ParseTop turns that into an empty result with an error text,
 * so callers do not receive a half-filled struct.
 */
#include "voice/message.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/bounded_json.h"
#include "voice/json_member.h"

namespace MERAK::SRQ::VoiceRecognition {
namespace {

using nlohmann::json;

// Replies are a few kilobytes; anything far larger is not a result.
constexpr std::size_t kMaxReplyBytes = 16 * 1024 * 1024;
// Results nest once (stt_results); a generous bound still keeps the walk's stack small.
constexpr int kMaxDepth = 64;

// Carries a failure out of nested readers without each having to return a status; ParseTop catches
// it through its standard base class.
struct BadMember : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The text names the member but not its place, for example: member "score" is not a number.
[[noreturn]] void Fail(std::string_view name, const char* wanted) {
    throw BadMember("member \"" + std::string(name) + "\" is not " + wanted);
}

// Null counts as absent: the member keeps its default.
const json* Member(const json& object, std::string_view name) {
    const json* value = FindMember(object, name);
    return value && !value->is_null() ? value : nullptr;
}

// Numbers and booleans are rejected here, not converted to text.
void Read(const json& object, std::string_view name, std::string& out) {
    if (const json* value = Member(object, name)) {
        if (!value->is_string()) Fail(name, "a string");
        out = value->get<std::string>();
    }
}

// Accepts fractions and values outside the range of int: 87.9 becomes 87, -2.5 becomes -2 and
// 3000000000 becomes 2147483647.
void Read(const json& object, std::string_view name, int& out) {
    const json* value = Member(object, name);
    if (!value) return;
    if (!value->is_number()) Fail(name, "a number");
    double number = value->get<double>();
    if (value->is_number_integer()) {
        auto wide = value->is_number_unsigned() ? static_cast<long double>(value->get<std::uint64_t>())
                                                : static_cast<long double>(value->get<std::int64_t>());
        number = static_cast<double>(wide);
    }
    // NaN would pass through the clamp unchanged, and converting it to int is undefined.
    if (std::isnan(number)) Fail(name, "a number");
    // A double holds both int limits exactly, so the clamped value fits the cast.
    constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    out = static_cast<int>(std::trunc(std::clamp(number, lo, hi)));
}

void Read(const json& object, std::string_view name, float& out) {
    if (const json* value = Member(object, name)) {
        if (!value->is_number()) Fail(name, "a number");
        out = value->get<float>();
    }
}

// An absent or null list leaves out unset, while an empty array sets it to an empty vector, so
// callers can tell the two apart. The items are gathered in a local vector, and out is assigned
// only after each element has been read.
template <typename T, typename ReadOne>
void ReadList(const json& object, std::string_view name, std::optional<std::vector<T>>& out, ReadOne readOne) {
    const json* value = Member(object, name);
    if (!value) return;
    if (!value->is_array()) Fail(name, "a list");
    std::vector<T> items;
    items.reserve(value->size());
    for (const json& element : *value) {
        // A null element fails the list, unlike a null member, which counts as absent.
        if (!element.is_object()) Fail(name, "a list of objects");
        items.push_back(readOne(element));
    }
    out = std::move(items);
}

Candidate ReadCandidate(const json& object) {
    Candidate candidate;
    Read(object, "token", candidate.token);
    Read(object, "score", candidate.score);
    return candidate;
}

PhonemeResult ReadPhonemeResult(const json& object) {
    PhonemeResult phoneme;
    Read(object, "token", phoneme.token);
    Read(object, "score", phoneme.score);
    Read(object, "time_start", phoneme.time_start);
    Read(object, "time_end", phoneme.time_end);
    ReadList(object, "candidates", phoneme.candidates, ReadCandidate);
    return phoneme;
}

Hypothesis ReadHypothesis(const json& object) {
    Hypothesis hypothesis;
    Read(object, "confidence", hypothesis.confidence);
    Read(object, "type", hypothesis.type);
    Read(object, "features", hypothesis.features);
    Read(object, "value", hypothesis.value);
    return hypothesis;
}

NbestEntry ReadNbestEntry(const json& object) {
    NbestEntry entry;
    Read(object, "confidence", entry.confidence);
    ReadList(object, "hypothesis", entry.hypothesis, ReadHypothesis);
    Read(object, "features", entry.features);
    return entry;
}

Result ReadResult(const json& object) {
    Result result;
    Read(object, "version", result.version);
    Read(object, "corvane_object", result.corvane_object);
    Read(object, "status", result.status);
    Read(object, "transcript", result.transcript);
    Read(object, "nativity_error_score", result.nativity_error_score);
    ReadList(object, "nbest", result.nbest, ReadNbestEntry);
    ReadList(object, "token_correctness", result.token_correctness, ReadPhonemeResult);
    Read(object, "score", result.score);
    Read(object, "silence_score", result.silence_score);
    // The nested result goes through this same function. The recursion can go no deeper than the
    // document, whose depth was limited when it was parsed.
    if (const json* nested = Member(object, "stt_results")) {
        if (!nested->is_object()) Fail("stt_results", "an object");
        result.stt_results = std::make_shared<Result>(ReadResult(*nested));
    }
    return result;
}

template <typename T, typename ReadTop>
std::optional<T> ParseTop(std::string_view text, std::string* error, ReadTop readTop) {
    // Checked before parsing, so an oversized reply costs no parse. On success the error string is
    // left as the caller passed it.
    if (text.size() > kMaxReplyBytes) {
        if (error) *error = "reply too long";
        return std::nullopt;
    }
    std::string parseError;
    std::optional<json> document = tavimo::engine::ParseBoundedJson(text, kMaxDepth, &parseError);
    if (!document) {
        if (error) *error = parseError;
        return std::nullopt;
    }
    if (!document->is_object()) {
        if (error) *error = "reply is not a JSON object";
        return std::nullopt;
    }
    try {
        return readTop(*document);
    } catch (const std::exception& bad) {
        if (error) *error = bad.what();
        return std::nullopt;
    }
}

}  // namespace

// An empty object is a valid reply: it gives an empty message text and an unset results list.
std::optional<Message> ParseMessage(std::string_view text, std::string* error) {
    return ParseTop<Message>(text, error, [](const json& object) {
        Message message;
        Read(object, "message", message.message);
        ReadList(object, "results", message.results, ReadResult);
        return message;
    });
}

// A reply without the member still succeeds, with an empty recognizerID, so callers that need one
// must test for that.
std::optional<RecognizerID> ParseRecognizerID(std::string_view text, std::string* error) {
    return ParseTop<RecognizerID>(text, error, [](const json& object) {
        RecognizerID id;
        Read(object, "recognizerID", id.recognizerID);
        return id;
    });
}

}  // namespace MERAK::SRQ::VoiceRecognition
