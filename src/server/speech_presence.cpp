#include "server/speech_presence.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace tavimo::server {
namespace {

constexpr std::size_t kFrame = 400; // 25 ms
constexpr std::size_t kHop = 160;   // 10 ms
constexpr std::size_t kFft = 512;
constexpr int kBands = 24;
constexpr int kChangeLag = 5; // frames: 50 ms
// Below this a frame is room noise whatever the recording (about -55 dBFS).
constexpr double kQuietestDb = -55.0;
// A loud frame is within this of the recording's loudest.
constexpr double kBelowPeakDb = 30.0;
// Voice repeats itself every pitch period (60 to 400 Hz); noise does not.
constexpr std::size_t kShortestPeriod = 16000 / 400;
constexpr std::size_t kLongestPeriod = 16000 / 60;
constexpr double kLeastPeriodicity = 0.5;
constexpr double kPitchGlide = 0.08; // the most a period changes in 10 ms
// How far below a frame's strongest band its spectrum's shape is followed.
constexpr double kShapeRangeDb = 30.0;
constexpr std::size_t kShortestVoicing = 5; // frames
constexpr int kLeastVoicedFrames = 10;
constexpr double kLeastChangeDb = 1.25;

void Fft(std::vector<std::complex<double>>& x) {
    const std::size_t n = x.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const double angle = -2.0 * std::numbers::pi / static_cast<double>(length);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += length) {
            std::complex<double> w(1.0);
            for (std::size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> u = x[i + k], v = x[i + k + length / 2] * w;
                x[i + k] = u + v;
                x[i + k + length / 2] = u - v;
                w *= step;
            }
        }
    }
}

struct Frame {
    double db = 0.0;
    double periodicity = 0.0;           // the best normalised autocorrelation over the pitch periods
    std::size_t period = 0;             // where it is, in samples
    std::array<double, kBands> shape{}; // band log powers (dB) less their mean
};

// The normalised autocorrelation of `x` at each lag of [first, last), into `r` (indexed by lag). Each
// sum runs over the samples in order, as one lag at a time would add them, but a block of lags shares
// the pass over the frame: their sums are lanes of the same vector operations.
__attribute__((target_clones("avx2", "default"))) void
Correlations(const std::array<double, kFrame>& x, const std::array<double, kFrame + 1>& energy_before,
             std::size_t first, std::size_t last, double* r) {
    constexpr std::size_t kLags = 8;
    for (std::size_t lag = first; lag < last; lag += kLags) {
        const std::size_t lags = std::min(kLags, last - lag);
        std::array<double, kLags> product{}, tail{};
        // Where every lag of the block still has its partner sample; each lag then runs on alone.
        const std::size_t shared = kFrame - (lag + kLags - 1);
        for (std::size_t i = 0; i < shared; ++i) {
            const double head = x[i];
            for (std::size_t l = 0; l < kLags; ++l) {
                const double partner = x[i + lag + l];
                product[l] += head * partner;
                tail[l] += partner * partner;
            }
        }
        for (std::size_t l = 0; l < lags; ++l) {
            for (std::size_t i = shared; i + lag + l < kFrame; ++i) {
                product[l] += x[i] * x[i + lag + l];
                tail[l] += x[i + lag + l] * x[i + lag + l];
            }
            const double head = energy_before[kFrame - lag - l];
            r[lag + l] = head > 0.0 && tail[l] > 0.0 ? product[l] / std::sqrt(head * tail[l]) : 0.0;
        }
    }
}

// The highest normalised autocorrelation at a pitch period, past the lags where it first turns
// negative: the first lags of any sound dominated by low frequencies (rumble, brown noise) correlate
// without anything repeating.
// Also gives the period found, in samples.
double Periodicity(std::span<const std::int16_t> samples, std::size_t& period) {
    std::array<double, kFrame> x{};
    double mean = 0.0;
    for (std::size_t i = 0; i < kFrame; ++i)
        mean += samples[i] / static_cast<double>(kFrame);
    for (std::size_t i = 0; i < kFrame; ++i)
        x[i] = samples[i] - mean;
    // The energy of the first n samples, summed in order.
    std::array<double, kFrame + 1> energy_before{};
    for (std::size_t i = 0; i < kFrame; ++i)
        energy_before[i + 1] = energy_before[i] + x[i] * x[i];
    // Every lag at once, in blocks: the first lags that correlate are usually a good many.
    std::array<double, kLongestPeriod + 1> r{};
    Correlations(x, energy_before, 1, kLongestPeriod + 1, r.data());
    std::size_t lag = 1;
    while (lag < kLongestPeriod && r[lag] > 0.0)
        ++lag;
    lag = std::max(lag, kShortestPeriod);
    double best = 0.0;
    period = 0;
    for (; lag <= kLongestPeriod; ++lag) {
        if (r[lag] > best) {
            best = r[lag];
            period = lag;
        }
    }
    return best;
}

Frame Analyse(std::span<const std::int16_t> samples) {
    static const std::vector<double> window = [] {
        std::vector<double> w(kFrame);
        for (std::size_t i = 0; i < kFrame; ++i)
            w[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / (kFrame - 1));
        return w;
    }();
    Frame frame;
    double energy = 0.0;
    std::vector<std::complex<double>> x(kFft);
    for (std::size_t i = 0; i < kFrame; ++i) {
        const double s = samples[i] / 32768.0;
        energy += s * s;
        x[i] = s * window[i];
    }
    frame.db = 10.0 * std::log10(energy / kFrame + 1e-12);
    frame.periodicity = Periodicity(samples, frame.period);
    Fft(x);
    // 100 Hz to 4 kHz: where voiced speech has its harmonics and formants.
    const std::size_t low = 100 * kFft / 16000, high = 4000 * kFft / 16000;
    std::array<double, kBands> bands{};
    for (std::size_t k = low; k < high; ++k)
        bands[(k - low) * kBands / (high - low)] += std::norm(x[k]);
    // Bands far below the strongest hold only noise, whose level wanders at random: they count at
    // one level, so that only the shape of what is heard can change.
    double strongest = -300.0;
    for (int b = 0; b < kBands; ++b) {
        frame.shape[b] = 10.0 * std::log10(bands[b] + 1e-12);
        strongest = std::max(strongest, frame.shape[b]);
    }
    double mean = 0.0;
    for (double& band : frame.shape) {
        band = std::max(band, strongest - kShapeRangeDb);
        mean += band / kBands;
    }
    for (double& band : frame.shape)
        band -= mean;
    return frame;
}

} // namespace

SpeechEvidence ExamineSpeech(std::span<const std::int16_t> audio) {
    SpeechEvidence evidence;
    std::vector<Frame> frames;
    for (std::size_t at = 0; at + kFrame <= audio.size(); at += kHop)
        frames.push_back(Analyse(audio.subspan(at, kFrame)));
    evidence.frames = static_cast<int>(frames.size());
    if (frames.empty()) return evidence;
    double peak = kQuietestDb;
    for (const Frame& frame : frames)
        peak = std::max(peak, frame.db);
    std::vector<bool> voiced(frames.size());
    for (std::size_t t = 0; t < frames.size(); ++t) {
        const bool loud = frames[t].db > kQuietestDb && frames[t].db > peak - kBelowPeakDb;
        evidence.loud_frames += loud;
        // A voice's pitch glides: the period of one frame is close to that of the one before or after.
        auto steady = [&](std::size_t other) {
            const double a = static_cast<double>(frames[t].period),
                         b = static_cast<double>(frames[other].period);
            return frames[other].periodicity >= kLeastPeriodicity && std::abs(a - b) <= kPitchGlide * a;
        };
        voiced[t] = loud && frames[t].periodicity >= kLeastPeriodicity &&
                    ((t > 0 && steady(t - 1)) || (t + 1 < frames.size() && steady(t + 1)));
    }
    // A syllable's voice lasts tens of milliseconds; chance correlations in noise come and go.
    for (std::size_t t = 0; t < frames.size();) {
        std::size_t end = t;
        while (end < frames.size() && voiced[end])
            ++end;
        if (end - t < kShortestVoicing)
            std::fill(voiced.begin() + static_cast<std::ptrdiff_t>(t),
                      voiced.begin() + static_cast<std::ptrdiff_t>(end), false);
        evidence.voiced_frames += static_cast<int>(end - t >= kShortestVoicing ? end - t : 0);
        t = end + 1;
    }
    std::vector<double> changes;
    for (std::size_t t = kChangeLag; t < frames.size(); ++t) {
        if (!voiced[t] || !voiced[t - kChangeLag]) continue;
        double distance = 0.0;
        for (int b = 0; b < kBands; ++b)
            distance += std::abs(frames[t].shape[b] - frames[t - kChangeLag].shape[b]) / kBands;
        changes.push_back(distance);
    }
    // A high share, not the mean: a steady hum under the voice takes many frames without any change.
    if (!changes.empty()) {
        const auto at = changes.begin() + static_cast<std::ptrdiff_t>(changes.size() * 9 / 10);
        std::nth_element(changes.begin(), at, changes.end());
        evidence.spectral_change = *at;
    }
    return evidence;
}

bool HoldsSpeech(const SpeechEvidence& evidence) {
    return evidence.voiced_frames >= kLeastVoicedFrames && evidence.spectral_change >= kLeastChangeDb;
}

} // namespace tavimo::server
