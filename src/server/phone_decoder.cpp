#include "server/phone_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <stdexcept>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <pocketsphinx.h>
#include <sphinxbase/err.h>
#include <sphinxbase/fsg_model.h>

#include "engine/safe_file.h"
#include "server/transition_matrices.h"

namespace tavimo::server {
namespace {

constexpr const char* kFreeSearch = "free";
// A score log holds 2 bytes per senone per frame: about 16 MB for the longest audio the server takes.
constexpr std::size_t kMaxLogBytes = 64u * 1024u * 1024u;
constexpr const char* kGrammarSearch = "grammar";
// Room noise, in sample units (about -55 dBFS).
constexpr double kRoomNoise = 60.0;

// The audio as the decoder hears it: the speech with room noise under it. Digital silence (exact
// zeros, as synthesised speech has) drags the cepstral mean so far down that quiet speech, a word's
// opening "h" among it, normalises to what the model knows as silence. Real microphones never
// deliver zeros; the noise puts such audio where the model was trained. Seeded the same way every
// time, so a recording always scores the same.
std::vector<std::int16_t> AsHeard(std::span<const std::int16_t> audio) {
    std::vector<std::int16_t> heard(audio.size());
    std::uint32_t state = 0x9e3779b9u;
    auto uniform = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 4294967296.0;
    };
    for (std::size_t i = 0; i < heard.size(); ++i) {
        // Four uniforms: near enough to Gaussian, with unit variance after scaling by sqrt(3).
        const double noise = (uniform() + uniform() + uniform() + uniform() - 2.0) * 1.7320508 * kRoomNoise;
        heard[i] = static_cast<std::int16_t>(std::clamp(std::lround(audio[i] + noise), -32768L, 32767L));
    }
    return heard;
}

// PocketSphinx logs every step to standard error; the server reports what matters itself.
void SilenceSphinxOnce() {
    static std::once_flag once;
    std::call_once(once, [] { err_set_logfp(nullptr); });
}

// The dictionary: each phone is a word of its own. It lives in memory only, so that a killed server
// leaves nothing behind; the decoder opens it by its /proc name while the descriptor is open.
class PhoneDictionary {
public:
    PhoneDictionary() {
        std::string text;
        for (const std::string& phone : ModelPhones())
            text += phone + " " + phone + "\n";
        fd_ = memfd_create("tavimo-phones", MFD_CLOEXEC);
        if (fd_ < 0) throw std::runtime_error("cannot create the phone dictionary");
        if (write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            close(fd_);
            throw std::runtime_error("cannot write the phone dictionary");
        }
    }
    ~PhoneDictionary() { close(fd_); }
    PhoneDictionary(const PhoneDictionary&) = delete;
    PhoneDictionary& operator=(const PhoneDictionary&) = delete;
    std::filesystem::path Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_ = -1;
};

fsg_model_t* BuildFsg(const PhoneGrammar& grammar, const char* name, logmath_t* math) {
    fsg_model_t* fsg = fsg_model_init(name, math, 1.0, grammar.states);
    fsg->start_state = grammar.start;
    fsg->final_state = grammar.final;
    for (const PhoneGrammar::Arc& arc : grammar.arcs) {
        const int32 logp = logmath_log(math, arc.probability);
        if (arc.word.empty()) {
            fsg_model_null_trans_add(fsg, arc.from, arc.to, logp);
        } else {
            fsg_model_trans_add(fsg, arc.from, arc.to, logp, fsg_model_word_add(fsg, arc.word.c_str()));
        }
    }
    return fsg;
}

PhoneGrammar FreeLoop() {
    PhoneGrammar loop;
    loop.states = 2;
    loop.start = 0;
    loop.final = 1;
    const double each = 0.9 / static_cast<double>(ModelPhones().size());
    for (const std::string& phone : ModelPhones()) {
        loop.arcs.push_back({0, 0, phone, each});
        loop.arcs.push_back({0, 1, phone, each / 9});
    }
    loop.arcs.push_back({0, 0, kSilence, 0.05});
    loop.arcs.push_back({0, 1, kSilence, 0.05});
    return loop;
}

} // namespace

const std::vector<std::string>& ModelPhones() {
    static const std::vector<std::string> phones = {
        "AA", "AE", "AH", "AO", "AW", "AY", "B",  "CH", "D", "DH", "EH", "ER", "EY",
        "F",  "G",  "HH", "IH", "IY", "JH", "K",  "L",  "M", "N",  "NG", "OW", "OY",
        "P",  "R",  "S",  "SH", "T",  "TH", "UH", "UW", "V", "W",  "Y",  "Z",  "ZH"};
    return phones;
}

struct PhoneDecoder::Native {
    ps_decoder_t* decoder = nullptr;
    ~Native();

    // The best path of the search just finished.
    std::vector<DecodedSegment> BestPath() {
        std::vector<DecodedSegment> segments;
        int32 best = 0;
        if (ps_get_hyp(decoder, &best) == nullptr) return segments;
        for (ps_seg_t* seg = ps_seg_iter(decoder); seg != nullptr; seg = ps_seg_next(seg)) {
            DecodedSegment segment;
            segment.word = ps_seg_word(seg);
            if (segment.word == "(NULL)") continue; // a null transition of the grammar
            ps_seg_frames(seg, &segment.first_frame, &segment.last_frame);
            int32 acoustic = 0, language = 0, backoff = 0;
            ps_seg_prob(seg, &acoustic, &language, &backoff);
            segment.acoustic_score = acoustic;
            segments.push_back(std::move(segment));
        }
        return segments;
    }
};

namespace {

// Throws when the model cannot be loaded.
ps_decoder_t* LoadDecoder(const std::filesystem::path& hmm, const std::filesystem::path& dictionary,
                          const char* beam, const char* word_beam,
                          const std::filesystem::path& log_folder = {}) {
    // The voice-activity detector would drop the frames it takes for silence, and the segments'
    // frame numbers would no longer be times in the audio.
    cmd_ln_t* config =
        cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-dict", dictionary.c_str(), "-beam", beam,
                    "-wbeam", word_beam, "-pbeam", beam, "-lw", "1.0", "-fsgusefiller", "no", "-bestpath",
                    "no", "-topn", "4", "-remove_silence", "no", nullptr);
    // The listener scores every senone (not only those its search keeps alive) and logs the scores, so
    // that each phone can be judged against every competitor over the same frames.
    if (config != nullptr && !log_folder.empty()) {
        cmd_ln_set_boolean_r(config, "-compallsen", TRUE);
        cmd_ln_set_str_r(config, "-senlogdir", log_folder.c_str());
    }
    ps_decoder_t* decoder = config == nullptr ? nullptr : ps_init(config);
    if (config != nullptr) cmd_ln_free_r(config);
    if (decoder == nullptr) throw std::runtime_error("PocketSphinx cannot load " + hmm.string());
    return decoder;
}

constexpr const char* kLogFolderPrefix = "tavimo-scores-";
constexpr std::chrono::seconds kScratchGrace{30};

} // namespace

void RemoveStaleDecoderScratch() {
    const auto now = std::filesystem::file_time_type::clock::now();
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), error)) {
        const std::string name = entry.path().filename().string();
        std::error_code ignored;
        if (name.rfind("tavimo-phones-", 0) == 0 && entry.is_regular_file(ignored)) {
            std::filesystem::remove(entry.path(), ignored);
            continue;
        }
        if (name.rfind(kLogFolderPrefix, 0) != 0 || !entry.is_directory(ignored)) continue;
        // A folder made a moment ago may not be locked by its maker yet.
        const auto changed = std::filesystem::last_write_time(entry.path(), ignored);
        if (ignored || now - changed < kScratchGrace) continue;
        const int fd = open(entry.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) std::filesystem::remove_all(entry.path(), ignored);
        close(fd);
    }
}

namespace {

// A private folder for one listener's score logs, so that workers never read each other's, locked
// for the decoder's life. Returns the lock's descriptor in `lock`.
std::filesystem::path MakeLogFolder(int& lock) {
    static std::once_flag swept;
    std::call_once(swept, RemoveStaleDecoderScratch);
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(kLogFolderPrefix) + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a folder for score logs");
    lock = open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0) {
        if (lock >= 0) close(lock);
        std::error_code ignored;
        std::filesystem::remove_all(pattern, ignored);
        throw std::runtime_error("cannot lock the folder for score logs");
    }
    return pattern;
}

} // namespace

PhoneDecoder::PhoneDecoder(const std::filesystem::path& model_folder)
    : aligner_(std::make_unique<Native>()), listener_(std::make_unique<Native>()) {
    SilenceSphinxOnce();
    const std::filesystem::path hmm = model_folder / "en-us";
    if (!std::filesystem::is_regular_file(hmm / "mdef")) {
        throw std::runtime_error("no acoustic model in " + hmm.string());
    }
    model_ = AcousticModel::Load(hmm / "mdef");
    const TransitionMatrices matrices = TransitionMatrices::Load(hmm / "transition_matrices");
    if (matrices.Count() != model_.TransitionMatrixCount())
        throw std::runtime_error("the transition matrices of " + hmm.string() + " belong to another model");
    for (int phone = 0; phone < model_.PhoneCount(); ++phone)
        expected_frames_.push_back(matrices.ExpectedFrames(model_.TransitionMatrix(phone)));
    log_folder_ = MakeLogFolder(log_lock_);
    try {
        const PhoneDictionary dictionary;
        // Forced alignment needs wide beams: with narrow ones the only path through the transcript is
        // often pruned before the end. The free loop has paths everywhere and stays fast with narrow ones.
        aligner_->decoder = LoadDecoder(hmm, dictionary.Path(), "1e-80", "1e-60");
        listener_->decoder = LoadDecoder(hmm, dictionary.Path(), "1e-20", "1e-10", log_folder_);
    } catch (...) {
        ForgetLogFolder();
        throw;
    }
    fsg_model_t* loop = BuildFsg(FreeLoop(), kFreeSearch, ps_get_logmath(listener_->decoder));
    const bool set = ps_set_fsg(listener_->decoder, kFreeSearch, loop) >= 0;
    fsg_model_free(loop); // the search holds its own reference
    if (!set || ps_set_search(listener_->decoder, kFreeSearch) < 0) {
        ForgetLogFolder();
        throw std::runtime_error("PocketSphinx refused the phone loop");
    }
}

PhoneDecoder::~PhoneDecoder() {
    aligner_.reset();
    listener_.reset();
    ForgetLogFolder();
}

void PhoneDecoder::ForgetLogFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(log_folder_, ignored);
    if (log_lock_ >= 0) close(log_lock_);
    log_lock_ = -1;
}

PhoneDecoder::Native::~Native() {
    if (decoder != nullptr) ps_free(decoder);
}

Hearing PhoneDecoder::Listen(std::span<const std::int16_t> audio) {
    Hearing hearing;
    if (audio.empty()) return hearing;
    // A new stream for each utterance: the decoder would otherwise carry its noise estimate from one
    // learner's recording into the next, and the same audio would score differently over time.
    if (ps_start_stream(listener_->decoder) < 0 || ps_start_utt(listener_->decoder) < 0)
        throw std::runtime_error("the decoder cannot start an utterance");
    const std::vector<std::int16_t> heard = AsHeard(audio);
    ps_process_raw(listener_->decoder, heard.data(), heard.size(), FALSE, TRUE);
    ps_end_utt(listener_->decoder);
    hearing.free = listener_->BestPath();
    // The decoder names each log after its utterance; the folder holds only this one.
    for (const auto& entry : std::filesystem::directory_iterator(log_folder_)) {
        std::string error;
        auto log = engine::ReadWholeFile(entry.path(), kMaxLogBytes, &error);
        std::error_code ignored;
        std::filesystem::remove(entry.path(), ignored);
        if (!log) throw std::runtime_error("cannot read the score log: " + error);
        hearing.log = std::move(*log);
    }
    if (hearing.log.empty()) throw std::runtime_error("the decoder wrote no score log");
    hearing.scores = SenoneScores::Parse(hearing.log, model_.SenoneCount());
    return hearing;
}

std::vector<DecodedSegment> PhoneDecoder::Align(const Hearing& hearing, const PhoneGrammar& grammar) {
    if (hearing.log.empty()) return {};
    fsg_model_t* fsg = BuildFsg(grammar, kGrammarSearch, ps_get_logmath(aligner_->decoder));
    // The search keeps a reference of its own (and drops the previous grammar's search); ours goes
    // at once, or every alignment would leave its grammar behind.
    const bool set = ps_set_fsg(aligner_->decoder, kGrammarSearch, fsg) >= 0;
    fsg_model_free(fsg);
    if (!set || ps_set_search(aligner_->decoder, kGrammarSearch) < 0) {
        throw std::runtime_error("PocketSphinx refused the phone grammar");
    }
    // The decoder reads the log through a stream; it only reads, whatever the mode says.
    std::string replay = hearing.log;
    FILE* stream = fmemopen(replay.data(), replay.size(), "rb");
    if (stream == nullptr) throw std::runtime_error("cannot replay the score log");
    const int frames = ps_decode_senscr(aligner_->decoder, stream);
    std::fclose(stream);
    if (frames <= 0) return {};
    return aligner_->BestPath();
}

} // namespace tavimo::server
