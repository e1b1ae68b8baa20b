#include "server/phone_decoder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <sys/file.h>
#include <sys/mman.h>
#include <type_traits>
#include <unistd.h>

#include <pocketsphinx.h>
#include <sphinxbase/err.h>
#include <sphinxbase/fe.h>
#include <sphinxbase/feat.h>
#include <sphinxbase/fsg_model.h>

#include "server/tied_mixture_model.h"
#include "server/transition_matrices.h"

namespace tavimo::server {
namespace {

constexpr const char* kFreeSearch = "free";
constexpr const char* kGrammarSearch = "grammar";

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

// Room noise, in sample units (about -55 dBFS).
constexpr double kRoomNoise = 60.0;

} // namespace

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

    // The best path of the current search through `scores`; empty when none reaches the end.
    std::vector<DecodedSegment> Search(const SenoneScores& scores) {
        if (scores.Frames() == 0) return {};
        // The decoder reads scores through a stream; it only reads, whatever the mode says.
        std::string log = scores.Log();
        FILE* stream = fmemopen(log.data(), log.size(), "rb");
        if (stream == nullptr) throw std::runtime_error("cannot replay the senone scores");
        const int frames = ps_decode_senscr(decoder, stream);
        std::fclose(stream);
        if (frames <= 0) return {};
        return BestPath();
    }
};

namespace {

// Throws when the model cannot be loaded.
ps_decoder_t* LoadDecoder(const std::filesystem::path& hmm, const std::filesystem::path& dictionary,
                          const char* beam, const char* word_beam) {
    // The voice-activity detector would drop the frames it takes for silence, and the segments'
    // frame numbers would no longer be times in the audio.
    cmd_ln_t* config = cmd_ln_init(
        nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-dict", dictionary.c_str(), "-beam", beam, "-wbeam",
        word_beam, "-pbeam", beam, "-lw", "1.0", "-fsgusefiller", "no", "-bestpath", "no", "-topn",
        std::to_string(TiedMixtureScorer::kBestGaussians).c_str(), "-remove_silence", "no", nullptr);
    ps_decoder_t* decoder = config == nullptr ? nullptr : ps_init(config);
    if (config != nullptr) cmd_ln_free_r(config);
    if (decoder == nullptr) throw std::runtime_error("PocketSphinx cannot load " + hmm.string());
    return decoder;
}

constexpr const char* kLogFolderPrefix = "tavimo-scores-";
constexpr std::chrono::seconds kScratchGrace{30};

static_assert(std::is_same_v<mfcc_t, float>, "the front end must make float features");

// The feature vectors of a whole utterance, `frames` of them one after another, as the decoder's
// front end makes them when handed the utterance at once: its cepstral mean is that of the whole
// utterance, and the first and last frames are repeated for the deltas at the edges.
std::vector<float> UtteranceFeatures(ps_decoder_t* decoder, const std::vector<std::int16_t>& audio,
                                     int frame_length, int& frames) {
    fe_t* front_end = ps_get_fe(decoder);
    feat_t* dynamics = ps_get_feat(decoder);
    // A new stream for each utterance: the front end would otherwise carry its noise estimate from
    // one learner's recording into the next, and the same audio would score differently over time.
    fe_start_stream(front_end);
    const std::int16_t* samples = audio.data();
    std::size_t left = audio.size();
    int32 cepstra = 0;
    if (fe_process_frames(front_end, nullptr, &left, nullptr, &cepstra, nullptr) < 0)
        throw std::runtime_error("the front end cannot size the utterance");
    const std::size_t cepstrum_length = static_cast<std::size_t>(fe_get_output_size(front_end));
    std::vector<float> cepstrum_values((static_cast<std::size_t>(cepstra) + 1) * cepstrum_length);
    std::vector<mfcc_t*> rows(static_cast<std::size_t>(cepstra) + 1);
    for (std::size_t row = 0; row < rows.size(); ++row)
        rows[row] = &cepstrum_values[row * cepstrum_length];
    left = audio.size();
    fe_start_utt(front_end);
    if (fe_process_frames(front_end, &samples, &left, rows.data(), &cepstra, nullptr) < 0)
        throw std::runtime_error("the front end cannot read the utterance");
    int32 tail = 0;
    fe_end_utt(front_end, rows[static_cast<std::size_t>(cepstra)], &tail);
    cepstra += tail;
    frames = 0;
    if (cepstra <= 0) return {};

    const std::unique_ptr<mfcc_t**, decltype(&feat_array_free)> block(
        feat_array_alloc(dynamics, cepstra + feat_window_size(dynamics)), &feat_array_free);
    mfcc_t*** vectors = block.get();
    int32 consumed = cepstra;
    frames = feat_s2mfc2feat_live(dynamics, rows.data(), &consumed, TRUE, TRUE, vectors);
    std::vector<float> features;
    features.reserve(static_cast<std::size_t>(std::max(frames, 0)) * static_cast<std::size_t>(frame_length));
    for (int frame = 0; frame < frames; ++frame) {
        for (int stream = 0; stream < feat_dimension1(dynamics); ++stream) {
            const mfcc_t* values = vectors[frame][stream];
            features.insert(features.end(), values, values + feat_dimension2(dynamics, stream));
        }
    }
    return features;
}

// The scorer of the model in `hmm`, one per process however many decoders use it: it is immutable,
// and its Gaussians and weights would cost every worker a few megabytes more. The registry is never
// destroyed: a server still loading its decoders while the process exits would otherwise reach it
// after the exit handlers had torn it down.
std::shared_ptr<const TiedMixtureScorer> SharedScorer(const std::filesystem::path& hmm,
                                                      const AcousticModel& model, double log_base) {
    struct Registry {
        std::mutex guard;
        std::map<std::filesystem::path, std::weak_ptr<const TiedMixtureScorer>> scorers;
    };
    static Registry* const registry = new Registry;
    const std::lock_guard lock(registry->guard);
    std::weak_ptr<const TiedMixtureScorer>& known = registry->scorers[std::filesystem::weakly_canonical(hmm)];
    std::shared_ptr<const TiedMixtureScorer> scorer = known.lock();
    if (!scorer) {
        scorer = std::make_shared<const TiedMixtureScorer>(TiedMixtureModel::Load(hmm), model, log_base);
        known = scorer;
    }
    return scorer;
}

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

PhoneDecoder::PhoneDecoder(const std::filesystem::path& model_folder)
    : aligner_(std::make_unique<Native>()), listener_(std::make_unique<Native>()) {
    SilenceSphinxOnce();
    static std::once_flag swept;
    std::call_once(swept, RemoveStaleDecoderScratch);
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
    {
        const PhoneDictionary dictionary;
        // Forced alignment needs wide beams: with narrow ones the only path through the transcript is
        // often pruned before the end. The free loop has paths everywhere and stays fast with narrow ones.
        aligner_->decoder = LoadDecoder(hmm, dictionary.Path(), "1e-80", "1e-60");
        listener_->decoder = LoadDecoder(hmm, dictionary.Path(), "1e-20", "1e-10");
    }
    scorer_ = SharedScorer(hmm, model_, logmath_get_base(ps_get_logmath(listener_->decoder)));
    feat_t* dynamics = ps_get_feat(listener_->decoder);
    bool same_streams = static_cast<int>(feat_dimension1(dynamics)) == scorer_->Streams();
    for (int stream = 0; same_streams && stream < scorer_->Streams(); ++stream)
        same_streams = static_cast<int>(feat_dimension2(dynamics, stream)) == scorer_->StreamLength(stream);
    if (!same_streams)
        throw std::runtime_error("the acoustic model of " + hmm.string() + " scores other features");
    fsg_model_t* loop = BuildFsg(FreeLoop(), kFreeSearch, ps_get_logmath(listener_->decoder));
    const bool set = ps_set_fsg(listener_->decoder, kFreeSearch, loop) >= 0;
    fsg_model_free(loop); // the search holds its own reference
    if (!set || ps_set_search(listener_->decoder, kFreeSearch) < 0)
        throw std::runtime_error("PocketSphinx refused the phone loop");
}

PhoneDecoder::~PhoneDecoder() = default;

PhoneDecoder::Native::~Native() {
    if (decoder != nullptr) ps_free(decoder);
}

Hearing PhoneDecoder::Listen(std::span<const std::int16_t> audio, const SpeakerAdaptation& adaptation) {
    Hearing hearing;
    if (audio.empty()) return hearing;
    int frames = 0;
    std::vector<float> features =
        UtteranceFeatures(listener_->decoder, AsHeard(audio), scorer_->FrameLength(), frames);
    if (adaptation.Enabled() && frames > 0) Adapt(adaptation, features, frames);
    hearing.scores = scorer_->Score(features, frames);
    hearing.free = listener_->Search(hearing.scores);
    hearing.features = std::move(features);
    return hearing;
}

void PhoneDecoder::Adapt(const SpeakerAdaptation& adaptation, std::vector<float>& features, int frames) {
    // A first hearing of every few frames is enough to say which sounds the speaker made where, and
    // costs a fraction of the full one.
    const int stride = std::max(adaptation.stride, 1);
    const auto length = static_cast<std::size_t>(scorer_->FrameLength());
    std::vector<float> sampled;
    for (int frame = 0; frame < frames; frame += stride) {
        const auto at =
            features.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(frame) * length);
        sampled.insert(sampled.end(), at, at + static_cast<std::ptrdiff_t>(length));
    }
    const SenoneScores first = scorer_->Score(sampled, static_cast<int>(sampled.size() / length));
    const std::vector<int> senones = PathSenones(listener_->Search(first), first, stride, frames, model_);
    if (std::count_if(senones.begin(), senones.end(), [](int senone) { return senone >= 0; }) <
        adaptation.least_frames)
        return;
    EstimateTransform(*scorer_, features, frames, senones, adaptation).Apply(features);
}

std::vector<DecodedSegment> PhoneDecoder::Align(const Hearing& hearing, const PhoneGrammar& grammar) {
    if (hearing.scores.Frames() == 0) return {};
    fsg_model_t* fsg = BuildFsg(grammar, kGrammarSearch, ps_get_logmath(aligner_->decoder));
    // The search keeps a reference of its own (and drops the previous grammar's search); ours goes
    // at once, or every alignment would leave its grammar behind.
    const bool set = ps_set_fsg(aligner_->decoder, kGrammarSearch, fsg) >= 0;
    fsg_model_free(fsg);
    if (!set || ps_set_search(aligner_->decoder, kGrammarSearch) < 0) {
        throw std::runtime_error("PocketSphinx refused the phone grammar");
    }
    return aligner_->Search(hearing.scores);
}

} // namespace tavimo::server
