/*
 * Measures how well a voice server tells a recording's right transcript from wrong ones, how many
 * phonemes of synthesised phrases pass, and how quickly it answers. EvaluationSessions gives each
 * recording five transcripts, and Evaluate lays them out as one flat list of tasks with the
 * synthetic phrases at the end. RunSessions sends that list over HTTP from several threads and
 * keeps the replies in list order. The caller's judge turns each reply into ratings, which
 * Evaluate finds again purely by position, so the order and number of sessions per recording are
 * shared knowledge between these functions.
 */
#include "server/voice_evaluation.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include <sys/resource.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "engine/audio_file.h"
#include "engine/safe_file.h"
#include "voice/corvane.h"
#include "voice/corvane_request.h"
#include "voice/lexicon.h"

namespace tavimo::server {
namespace {

// Audio goes to the server exactly as the app's client encodes it.
using MERAK::SRQ::VoiceRecognition::CorvaneRequest;

constexpr std::size_t kMaxTextBytes = 16u * 1024u * 1024u;
// Per recording: its own transcript, an impostor's, and the transcript with one word replaced, a few
// times over.
constexpr std::size_t kReplacements = 3;
// 2 + 3 = 5. Evaluate multiplies by this to find a recording's tasks, so it has to equal the
// number of transcripts EvaluationSessions pushes for each recording.
constexpr std::size_t kSessions = 2 + kReplacements;

// Runs of spaces and tabs count as one break and give no empty parts, at the edges either.
std::vector<std::string> SplitSpaces(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of(" \t", start);
        if (end == std::string::npos) end = text.size();
        if (end > start) parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// One session as the app runs it, timing end-session to the get-result reply.
SessionReply RunSession(httplib::Client& client, const std::vector<std::string>& keys,
                        const std::vector<float>& samples) {
    // The steps must come in this order: the create reply supplies the id and cookie that later
    // events carry, and the audio has to arrive before end-session, after which the server refuses
    // more.
    const nlohmann::json create = {{"type", "create-recognizer"},
                                   {"recognizer-type", "speech-verification"},
                                   {"model-id", "speech-verification"},
                                   {"synchronous", false},
                                   {"transcripts", {JoinKeys(keys)}}};
    auto created = client.Post("/api", create.dump(), "application/json");
    if (!created || created->status != 200) throw std::runtime_error("create-recognizer failed");
    const std::string id = nlohmann::json::parse(created->body).at("recognizerID");
    std::string cookie = created->get_header_value("Set-Cookie");
    // Only the name=value pair goes back; attributes such as Path follow the first semicolon.
    // Without a semicolon the whole string stays.
    cookie = cookie.substr(0, cookie.find(';'));
    auto event = [&](const char* name, const std::string& body) {
        httplib::Headers headers = {{"event-type", name}, {"recognizer-id", id}, {"Cookie", cookie}};
        auto reply = client.Post("/recognize", headers, body, "application/octet-stream");
        if (!reply || reply->status != 200) throw std::runtime_error(std::string(name) + " failed");
        return reply->body;
    };
    // Pieces of 5000 samples with a shorter last one: 12000 samples go as 5000, 5000 and 2000.
    for (std::size_t at = 0; at < samples.size(); at += 5000) {
        const auto end = std::min(samples.size(), at + 5000);
        event("streaming-audio",
              CorvaneRequest::ToPcm16({samples.begin() + static_cast<std::ptrdiff_t>(at),
                                       samples.begin() + static_cast<std::ptrdiff_t>(end)}));
    }
    event("clear-audio-queue", std::string(1, '\0'));
    // Started after the upload, so sending the audio stays out of the figure. The server decodes
    // during end-session, and get-result then returns the text kept from that decode.
    const auto started = std::chrono::steady_clock::now();
    event("end-session", std::string(1, '\0'));
    const std::string result = event("get-result", std::string(1, '\0'));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The result is already in hand, so the outcome of this call is not checked.
    client.Post("/api", {{"Cookie", cookie}},
                nlohmann::json{{"type", "delete-recognizer"}, {"recognizer-id", id}}.dump(),
                "application/json");

    SessionReply outcome;
    outcome.reply = result;
    // Half a second for a 2 second recording gives 0.25. The floor of 0.1 seconds keeps an empty
    // recording from dividing by zero.
    outcome.latency_share =
        seconds / std::max(0.1, static_cast<double>(samples.size()) / engine::kSampleRate);
    return outcome;
}

std::size_t PhoneCount(const MERAK::LQ::Lexicon& lexicon, const std::string& key) {
    return lexicon.GetArpPhones(key).size();
}

// CPU time of the whole process (the server runs in it), user and system.
double ProcessCpuSeconds() {
    // Covers all threads, so the evaluation's own client threads are counted along with the
    // server's.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Nearest rank on a sorted copy, without interpolation: of ten values, 0.5 takes index ceil(5) - 1
// = 4 and 0.95 takes ceil(9.5) - 1 = 9.
double Quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    // At q = 0 the rank is already 0, and subtracting 1 would wrap the unsigned value.
    const auto index =
        static_cast<std::size_t>(std::ceil(q * static_cast<double>(values.size()))) - (q > 0 ? 1 : 0);
    return values[std::min(index, values.size() - 1)];
}

} // namespace

std::string JoinKeys(const std::vector<std::string>& keys) {
    std::string out;
    for (const std::string& key : keys)
        out += (out.empty() ? "" : " ") + key;
    return out;
}

// Changes the recordings in place, so it has to run before Evaluate, whose sessions and replaced
// word are built from these keys.
void AsAppKeys(std::vector<EvaluationRecording>& recordings) {
    for (auto& recording : recordings)
        recording.keys = MERAK::SRQ::VoiceRecognition::Corvane::GetKey(JoinKeys(recording.keys), true);
}

// An empty result means either no words or an unknown one, since a single unknown word discards
// the keys gathered so far. Punctuation inside a word stays: "it's," becomes IT'S.
std::vector<std::string> SimpleKeys(const std::string& text, const MERAK::LQ::Lexicon& lexicon) {
    std::vector<std::string> keys;
    for (std::string word : SplitSpaces(text)) {
        // The cast matters: isalnum and toupper are undefined for negative values, which bytes
        // above 127 become where char is signed.
        auto edge = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; };
        while (!word.empty() && edge(word.front()))
            word.erase(word.begin());
        while (!word.empty() && edge(word.back()))
            word.pop_back();
        if (word.empty()) continue;
        for (char& c : word)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!lexicon.SearchForPhonemes(word)) return {};
        keys.push_back(word);
    }
    return keys;
}

std::vector<EvaluationRecording> LoadEvaluationFolder(const std::filesystem::path& folder,
                                                      const MERAK::LQ::Lexicon& lexicon,
                                                      std::size_t& skipped) {
    std::string error;
    const auto text = engine::ReadWholeFile(folder / "text", kMaxTextBytes, &error);
    if (!text) throw std::runtime_error((folder / "text").string() + ": " + error);
    std::vector<EvaluationRecording> recordings;
    skipped = 0;
    std::size_t start = 0;
    while (start < text->size()) {
        std::size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        std::string line = text->substr(start, end - start);
        start = end + 1;
        // Without this, the last key of a line ending in CRLF would carry the return character and
        // not match the lexicon.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> parts = SplitSpaces(line);
        // Lines without a transcript, blank ones included, are passed over and not counted as
        // skipped. It also means each recording loaded here has at least one key, which
        // EvaluationSessions needs.
        if (parts.size() < 2) continue;
        EvaluationRecording recording;
        recording.id = parts.front();
        recording.keys.assign(parts.begin() + 1, parts.end());
        const bool known = lexicon.Verify(recording.keys);
        // The id becomes a file name below wav, so it may not hold a slash or two dots in a row,
        // which could lead to another folder.
        const bool plain =
            recording.id.find('/') == std::string::npos && recording.id.find("..") == std::string::npos;
        if (!known || !plain) {
            ++skipped;
            continue;
        }
        try {
            recording.samples = engine::ReadAudioFile(folder / "wav" / (recording.id + ".wav"), 60.0).samples;
        } catch (const std::runtime_error&) {
            // One unreadable file costs a single recording, not the whole load.
            ++skipped;
            continue;
        }
        // The server refuses a session longer than it takes, as it would the app's.
        if (recording.samples.size() > kMaxRecognizerSamples) {
            ++skipped;
            continue;
        }
        recordings.push_back(std::move(recording));
    }
    return recordings;
}

// The share of all positive and negative pairs that the positive wins: 1 is perfect separation,
// 0.5 is none. For {3, 5} against {3, 4} the wins are 0.5 + 0 + 1 + 1 = 2.5 of 4, so 0.625.
double AreaUnderCurve(const std::vector<double>& positives, const std::vector<double>& negatives) {
    if (positives.empty() || negatives.empty()) return 0.0;
    double wins = 0.0;
    for (double p : positives) {
        for (double n : negatives)
            wins += p > n ? 1.0 : (p == n ? 0.5 : 0.0);
    }
    return wins / (static_cast<double>(positives.size()) * static_cast<double>(negatives.size()));
}

// Uses no random numbers, so the same recordings in the same order give the same sessions. Each
// recording must have at least one key, since its middle word is looked up.
std::vector<RecordingSessions> EvaluationSessions(const std::vector<EvaluationRecording>& recordings,
                                                  const MERAK::LQ::Lexicon& lexicon) {
    std::vector<RecordingSessions> sessions(recordings.size());
    // Replacements come from the recordings' own words, so the figure does not move with the lessons.
    std::set<std::string> vocabulary;
    for (const auto& r : recordings)
        vocabulary.insert(r.keys.begin(), r.keys.end());
    auto phones_of = [&](const std::vector<std::string>& keys) {
        std::size_t n = 0;
        for (const auto& key : keys)
            n += PhoneCount(lexicon, key);
        return n;
    };
    for (std::size_t i = 0; i < recordings.size(); ++i) {
        const auto& own = recordings[i];
        auto& transcripts = sessions[i].transcripts;
        transcripts.push_back(own.keys);
        const std::size_t own_phones = phones_of(own.keys);
        // Stays at the recording itself when no other has a different transcript; the impostor is
        // then the same as the own transcript.
        std::size_t best = i;
        std::size_t best_gap = SIZE_MAX;
        // Walks on from the next recording and wraps round. Only a strictly smaller gap replaces
        // the pick, so ties go to the one met first: with 20 phonemes of its own and followers of
        // 23, 18 and 22, the gaps are 3, 2 and 2 and the 18 is chosen.
        for (std::size_t step = 1; step < recordings.size(); ++step) {
            const std::size_t j = (i + step) % recordings.size();
            if (recordings[j].keys == own.keys) continue;
            const std::size_t other = phones_of(recordings[j].keys);
            // Sizes are unsigned, so subtracting the larger from the smaller would wrap to a huge
            // gap.
            const std::size_t gap = other > own_phones ? other - own_phones : own_phones - other;
            if (gap < best_gap) {
                best_gap = gap;
                best = j;
            }
        }
        transcripts.push_back(recordings[best].keys);
        // The middle word, or the later of the two middle ones: index 2 of 4 keys, 0 of a single
        // key.
        const std::size_t w = own.keys.size() / 2;
        sessions[i].word = w;
        const auto own_word = lexicon.GetArpPhones(own.keys[w]);
        std::vector<std::string> same_length;
        for (const auto& key : vocabulary) {
            const auto phones = lexicon.GetArpPhones(key);
            // Words with the same phonemes under another spelling are left out too, since the
            // audio fits them as well as the word it holds.
            if (key != own.keys[w] && phones.size() == own_word.size() && phones != own_word)
                same_length.push_back(key);
        }
        // Several replacements each, spread over the candidates: one draw alone moves the figure by a
        // few hundredths.
        for (std::size_t r = 0; r < kReplacements; ++r) {
            // The recording number shifts the start, and r moves about a third of the list. With
            // 10 candidates the step is 10 / 3 + 1 = 4, so recording 0 takes 0, 4 and 8 and
            // recording 1 takes 9, 3 and 7. Lists shorter than three repeat words, and with no
            // candidate the own transcript goes in unchanged.
            std::vector<std::string> replaced = own.keys;
            if (!same_length.empty())
                replaced[w] = same_length[(i * 7919 + r * (same_length.size() / kReplacements + 1)) %
                                          same_length.size()];
            transcripts.push_back(std::move(replaced));
        }
    }
    return sessions;
}

std::vector<SessionReply> RunSessions(const std::string& base_url,
                                      const std::vector<SessionRequest>& requests, int jobs) {
    // Sized up front so that each worker writes to its own slot without a lock.
    std::vector<SessionReply> replies(requests.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    std::atomic<bool> failed{false};
    std::string failure;
    std::mutex failure_lock;
    const auto colon = base_url.rfind(':');
    // Skips the seven characters of the http scheme and splits at the last colon, so the url must
    // name a port.
    const std::string host = base_url.substr(7, colon - 7);
    const int port = std::stoi(base_url.substr(colon + 1));
    for (int t = 0; t < std::max(1, jobs); ++t) {
        workers.emplace_back([&] {
            httplib::Client client(host, port);
            // end-session answers only after the decode, time in the queue included, hence the
            // long wait of two minutes.
            client.set_read_timeout(120, 0);
            // The shared counter hands each index to one worker. After a failure no new session
            // starts, but those under way still run to their end.
            for (std::size_t k = next++; k < requests.size() && !failed; k = next++) {
                try {
                    replies[k] = RunSession(client, requests[k].keys, *requests[k].samples);
                } catch (const std::exception& error) {
                    // An exception leaving a thread would end the process, so its text is kept and
                    // thrown after the joins. If several workers fail, the last one to write is
                    // reported.
                    std::lock_guard<std::mutex> hold(failure_lock);
                    failure = error.what();
                    failed = true;
                }
            }
        });
    }
    for (auto& worker : workers)
        worker.join();
    if (failed) throw std::runtime_error("voice-eval: " + failure);
    return replies;
}

EvaluationFigures Evaluate(const std::string& base_url, const std::vector<EvaluationRecording>& recordings,
                           const std::vector<EvaluationRecording>& synthetic,
                           const MERAK::LQ::Lexicon& lexicon, int jobs, const Judge& judge) {
    // Every session to run: own transcript, an impostor of similar length, one word replaced (several ways).
    struct Task {
        // Points into the caller's recordings, so one copy of the audio serves all the sessions of
        // a recording.
        const std::vector<float>* samples;
        std::vector<std::string> keys;
        SessionReply outcome;
        Judgement judgement;
    };
    std::vector<Task> tasks;
    const std::vector<RecordingSessions> sessions = EvaluationSessions(recordings, lexicon);
    for (std::size_t i = 0; i < recordings.size(); ++i) {
        for (const auto& keys : sessions[i].transcripts)
            tasks.push_back({&recordings[i].samples, keys, {}, {}});
    }
    for (const auto& s : synthetic)
        tasks.push_back({&s.samples, s.keys, {}, {}});

    std::vector<SessionRequest> requests;
    for (const Task& task : tasks)
        requests.push_back({task.samples, task.keys});
    // Read right around the runs, so planning the sessions and judging the replies do not count.
    const double cpu_before = ProcessCpuSeconds();
    const std::vector<SessionReply> replies = RunSessions(base_url, requests, jobs);
    const double cpu_seconds = ProcessCpuSeconds() - cpu_before;
    // Audio counts once per session: a 4 second recording sent five times adds 20 seconds.
    double audio_seconds = 0.0;
    for (const SessionRequest& request : requests)
        audio_seconds += static_cast<double>(request.samples->size()) / engine::kSampleRate;
    for (std::size_t k = 0; k < tasks.size(); ++k)
        tasks[k].outcome = replies[k];
    for (Task& task : tasks)
        task.judgement = judge(task.outcome.reply, task.keys, task.samples->size());

    EvaluationFigures figures;
    figures.recordings = recordings.size();
    std::vector<double> own_percent, impostor_percent, own_rating, replaced_rating, latency;
    for (std::size_t i = 0; i < recordings.size(); ++i) {
        // With five tasks to a recording, recording 1 has its own transcript at 5, the impostor at
        // 6 and the replacements at 7 to 9.
        const Judgement& own = tasks[kSessions * i].judgement;
        own_percent.push_back(own.percent);
        impostor_percent.push_back(tasks[kSessions * i + 1].judgement.percent);
        const std::size_t w = sessions[i].word;
        // A judgement may hold fewer ratings than the transcript has words; a missing one is left
        // out, not counted as zero.
        if (w < own.word_ratings.size()) own_rating.push_back(own.word_ratings[w]);
        for (std::size_t r = 0; r < kReplacements; ++r) {
            const Judgement& replaced = tasks[kSessions * i + 2 + r].judgement;
            if (w < replaced.word_ratings.size()) replaced_rating.push_back(replaced.word_ratings[w]);
        }
    }
    std::size_t phones = 0;
    std::size_t passing = 0;
    // The synthetic tasks follow those of the recordings, from index 10 for two recordings. Their
    // phonemes are pooled, so a long phrase weighs more than a short one.
    for (std::size_t k = kSessions * recordings.size(); k < tasks.size(); ++k) {
        phones += tasks[k].judgement.phonemes;
        passing += tasks[k].judgement.passing;
    }
    for (const auto& task : tasks)
        latency.push_back(task.outcome.latency_share);
    figures.utterance_auc = AreaUnderCurve(own_percent, impostor_percent);
    figures.word_auc = AreaUnderCurve(own_rating, replaced_rating);
    figures.synthetic_phrases = synthetic.size();
    figures.synthetic_pass_share =
        phones == 0 ? 0.0 : static_cast<double>(passing) / static_cast<double>(phones);
    figures.latency_median = Quantile(latency, 0.5);
    figures.latency_p95 = Quantile(latency, 0.95);
    figures.audio_per_cpu_second = cpu_seconds > 0.0 ? audio_seconds / cpu_seconds : 0.0;
    return figures;
}

} // namespace tavimo::server
