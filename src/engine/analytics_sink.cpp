/*
 * Turns each event into one line of JSON text, appends it to the log file and, when an upload
 * address is set, queues the same text for posting. All three logging calls pass through Record,
 * which applies the analytics switch and adds the time and device. Update runs once per frame and
 * decides when the queue is due; Flush joins it into one request on the active frame loop. The
 * file and the queue are independent, so either can be used alone.
 */
#include "engine/analytics_sink.h"

#include <sys/utsname.h>

#include <chrono>
#include <fstream>
#include <system_error>

#include "engine/frame_loop.h"
#include "engine/log.h"

namespace tavimo::engine {
namespace {

std::string DeviceName() {
    utsname names{};
    if (uname(&names) != 0) return "unknown";
    return std::string(names.sysname) + " " + names.machine;
}

} // namespace

AnalyticsSink& AnalyticsSink::Instance() {
    static AnalyticsSink sink;
    return sink;
}

void AnalyticsSink::Open(std::filesystem::path file) {
    file_ = std::move(file);
}

void AnalyticsSink::SetUploadAddress(std::string url) {
    upload_url_ = std::move(url);
}

void AnalyticsSink::LogEvent(const std::string& name, nlohmann::ordered_json params) {
    Record(name, std::move(params));
}

void AnalyticsSink::SetCurrentScreen(const std::string& screen, const std::string& screenClass) {
    Record("screen_view", {{"screen_name", screen}, {"screen_class", screenClass}});
}

void AnalyticsSink::SetUserProperty(const std::string& name, const std::string& value) {
    if (limit_user_tracking_) return;
    Record("user_property", {{"name", name}, {"value", value}});
}

void AnalyticsSink::Record(const std::string& event, nlohmann::ordered_json params) {
    if (!analytics_enabled_) return;
    double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    nlohmann::ordered_json line = {{"time", now}, {"event", event}, {"params", std::move(params)}};
    if (device_stats_enabled_) line["device"] = DeviceName();
    // The replace handler swaps invalid UTF-8 for a replacement character; the default one would
    // throw out of the logging call.
    std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    Append(text);
    if (upload_url_.empty()) return;
    if (pending_.size() >= kMaxPending) pending_.erase(pending_.begin());
    pending_.push_back(std::move(text));
}

void AnalyticsSink::Append(const std::string& line) {
    if (file_.empty()) return;
    std::error_code error;
    auto size = std::filesystem::file_size(file_, error);
    // The added 1 counts the newline. For a file that does not exist yet, file_size sets the error
    // and no rotation is tried; if the rename fails, lines go on being appended to the old file.
    if (!error && size + line.size() + 1 > kRotateBytes) {
        std::filesystem::path rotated = file_;
        rotated += ".1";
        std::filesystem::rename(file_, rotated, error);
        if (error) LogError("ANALYTICS: could not rotate " + file_.string() + ": " + error.message());
    }
    std::filesystem::create_directories(file_.parent_path(), error);
    std::ofstream out(file_, std::ios::app | std::ios::binary);
    out << line << '\n';
    if (!out) LogError("ANALYTICS: could not write " + file_.string());
}

void AnalyticsSink::Update(double now) {
    if (pending_.empty()) return;
    // A batch's age counts from the first Update that finds something waiting, not from the
    // event's own time: seen at 100 s, a lone event is due at 130 s.
    if (batch_started_ < 0) batch_started_ = now;
    if (pending_.size() >= kBatchEvents || now - batch_started_ >= kBatchSeconds) {
        Flush();
        batch_started_ = -1.0;
    }
}

void AnalyticsSink::Flush() {
    FrameLoop* loop = FrameLoop::Active();
    if (pending_.empty() || upload_url_.empty() || loop == nullptr) return;
    std::string body = "{\"events\":[";
    // The entries are serialized already, so joining them with commas gives a valid array without
    // parsing them again.
    for (std::size_t i = 0; i < pending_.size(); ++i)
        body += (i ? "," : "") + pending_[i];
    body += "]}";
    // The queue empties before the reply is known, so a batch that fails is logged and not sent
    // again.
    pending_.clear();
    HttpRequest request;
    request.method = "POST";
    request.url = upload_url_;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = std::move(body);
    request.timeout_seconds = 10.0;
    request.max_reply_bytes = 64u * 1024u;
    // The callback captures nothing, so it does not depend on the sink's state when the reply
    // comes.
    loop->Http().Start(std::move(request), [](HttpReply reply) {
        if (!reply.Ok()) LogWarning("ANALYTICS: a batch of events was not accepted: " + reply.error);
    });
}

void AnalyticsSink::Reset() {
    *this = AnalyticsSink();
}

} // namespace tavimo::engine
