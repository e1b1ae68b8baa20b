/*
 * Turns encoded audio into the app's mono format and writes such samples back as WAV.
 * ReadAudioFile and DecodeAudio differ in where the bytes come from, but both check the WAV layout
 * first, open libsndfile and hand the handle to ReadOpened, which decodes in blocks and passes the
 * result through ToAppFormat and, if the rate differs, Resample. WriteWavFile encodes the whole
 * file in memory before replacing the target. Failures to read, decode, resample or write are
 * thrown as exceptions.
 */
#include "engine/audio_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <fcntl.h>
#include <samplerate.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/safe_file.h"
#include "engine/wav_layout.h"

namespace tavimo::engine {
namespace {

// libsndfile's virtual I/O over a byte span.
struct MemoryReader {
    std::span<const unsigned char> bytes;
    sf_count_t position = 0;
};

sf_count_t MemoryLength(void* user) {
    return static_cast<sf_count_t>(static_cast<MemoryReader*>(user)->bytes.size());
}

sf_count_t MemorySeek(sf_count_t offset, int whence, void* user) {
    auto* reader = static_cast<MemoryReader*>(user);
    const auto size = static_cast<sf_count_t>(reader->bytes.size());
    sf_count_t target = offset;
    if (whence == SEEK_CUR) target = reader->position + offset;
    if (whence == SEEK_END) target = size + offset;
    // Keeping the position within 0..size lets MemoryRead subtract it from the size without going
    // negative. With 100 bytes, an offset of -10 from the end lands on 90, and one of -200 on 0.
    reader->position = std::clamp<sf_count_t>(target, 0, size);
    return reader->position;
}

sf_count_t MemoryRead(void* destination, sf_count_t count, void* user) {
    auto* reader = static_cast<MemoryReader*>(user);
    const auto size = static_cast<sf_count_t>(reader->bytes.size());
    // A request past the end is cut to what is left: 50 bytes asked for at 90 of 100 gives 10, and
    // the next request gives 0.
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, size - reader->position);
    if (n == 0) return 0; // an empty input has no buffer to copy from
    std::memcpy(destination, reader->bytes.data() + reader->position, static_cast<std::size_t>(n));
    reader->position += n;
    return n;
}

sf_count_t MemoryWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t MemoryTell(void* user) {
    return static_cast<MemoryReader*>(user)->position;
}

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

// Closes a file descriptor when it goes; the decoder reading from it is closed first.
struct OpenFile {
    int fd;
    ~OpenFile() { ::close(fd); }
};

const char* FileKind(mode_t mode) {
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "something else";
}

AudioSamples ReadOpened(SNDFILE* raw, const SF_INFO& info, const std::string& name, double max_seconds) {
    // Takes ownership at once, so each throw below still closes the handle.
    std::unique_ptr<SNDFILE, SndfileCloser> file(raw);
    if (info.channels <= 0 || info.channels > 64 || info.samplerate < 1000 || info.samplerate > 768000) {
        throw std::runtime_error(name + ": unsupported audio layout (" + std::to_string(info.channels) +
                                 " channels at " + std::to_string(info.samplerate) + " Hz)");
    }
    // Some formats report no length; read in blocks and stop at the limit either way.
    const auto max_frames = static_cast<sf_count_t>(max_seconds * info.samplerate);
    // The declared length is tested before any decoding; the running count below catches a file
    // that declares none or too little.
    if (info.frames > max_frames) {
        throw std::runtime_error(name + ": longer than " + std::to_string(static_cast<int>(max_seconds)) +
                                 " seconds");
    }
    std::vector<float> interleaved;
    std::vector<float> block(static_cast<std::size_t>(4096 * info.channels));
    sf_count_t frames_read = 0;
    for (;;) {
        const sf_count_t n = sf_readf_float(file.get(), block.data(), 4096);
        // Zero can mean the end or a failure; the error check after the loop tells them apart, so
        // a broken file is not returned as a short one.
        if (n <= 0) break;
        frames_read += n;
        if (frames_read > max_frames) {
            throw std::runtime_error(name + ": longer than " + std::to_string(static_cast<int>(max_seconds)) +
                                     " seconds");
        }
        interleaved.insert(interleaved.end(), block.begin(), block.begin() + n * info.channels);
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR) {
        throw std::runtime_error(name + ": " + sf_strerror(file.get()));
    }
    return ToAppFormat(interleaved, info.channels, info.samplerate);
}

} // namespace

// Averages the channels of each frame, then resamples if needed. An incomplete last frame is
// dropped: 7 stereo values give 3 frames.
AudioSamples ToAppFormat(std::span<const float> interleaved, int channels, int rate) {
    if (channels <= 0 || rate <= 0) throw std::invalid_argument("bad audio layout");
    const std::size_t frames = interleaved.size() / static_cast<std::size_t>(channels);
    std::vector<float> mono(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c)
            sum += interleaved[i * static_cast<std::size_t>(channels) + c];
        const float value = sum / static_cast<float>(channels);
        // One NaN or infinity would spread through the resampling filter to its neighbours, so
        // such a frame becomes silence.
        mono[i] = std::isfinite(value) ? value : 0.0f;
    }
    if (rate == kSampleRate || mono.empty()) return {std::move(mono)};
    return {Resample(mono, static_cast<double>(kSampleRate) / rate)};
}

std::vector<float> Resample(std::span<const float> mono, double ratio) {
    if (mono.empty()) return {};
    // Room for the expected length plus a margin: 8000 samples at ratio 2 get 16016 slots. The
    // real count is known only after the call and trims the buffer below.
    std::vector<float> out(static_cast<std::size_t>(std::ceil(static_cast<double>(mono.size()) * ratio)) +
                           16);
    SRC_DATA data{};
    data.data_in = mono.data();
    data.input_frames = static_cast<long>(mono.size());
    data.data_out = out.data();
    data.output_frames = static_cast<long>(out.size());
    data.src_ratio = ratio;
    const int status = src_simple(&data, SRC_SINC_FASTEST, 1);
    if (status != 0) throw std::runtime_error(std::string("resampling failed: ") + src_strerror(status));
    out.resize(static_cast<std::size_t>(data.output_frames_gen));
    return out;
}

std::vector<float> ChangeSpeed(std::span<const float> mono, double speed) {
    // Written as a negation so that NaN is refused too.
    if (!(speed > 0.0)) throw std::invalid_argument("speed must be above 0");
    // Twice the speed means half the samples: 16000 at speed 2 become about 8000 at an unchanged
    // rate.
    return Resample(mono, 1.0 / speed);
}

AudioSamples ReadAudioFile(const std::filesystem::path& path, double max_seconds) {
    const std::string name = path.string();
    // Opened without waiting, so a pipe with no writer cannot hold the caller; refused below.
    const OpenFile opened{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    const int fd = opened.fd;
    if (fd < 0) throw std::runtime_error(name + ": cannot read audio: " + std::strerror(errno));
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        throw std::runtime_error(name + ": cannot read audio: " + std::strerror(errno));
    if (!S_ISREG(status.st_mode)) {
        throw std::runtime_error(name + ": not a regular file but " + FileKind(status.st_mode) +
                                 "; only a recording stored in a file can be read");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // pread leaves the descriptor's offset alone, so libsndfile still starts at byte 0. A short
    // read counts as failure.
    const ByteReader read = [fd](std::uint64_t offset, std::span<unsigned char> into) {
        return ::pread(fd, into.data(), into.size(), static_cast<off_t>(offset)) ==
               static_cast<ssize_t>(into.size());
    };
    if (auto problem = WavLayoutProblem(read, static_cast<std::uint64_t>(status.st_size))) {
        throw std::runtime_error(name + ": not a sound WAV file: " + *problem);
    }
    SF_INFO info{};
    // SF_FALSE leaves the descriptor to OpenFile; otherwise it would be closed twice.
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
    if (file == nullptr) {
        throw std::runtime_error(name + ": cannot read audio: " + sf_strerror(nullptr));
    }
    return ReadOpened(file, info, name, max_seconds);
}

AudioSamples DecodeAudio(std::span<const unsigned char> bytes, const std::string& name, double max_seconds) {
    const ByteReader read = [bytes](std::uint64_t offset, std::span<unsigned char> into) {
        // The subtraction comes after the offset test, so it cannot wrap, and no sum is formed
        // that could overflow.
        if (offset > bytes.size() || into.size() > bytes.size() - offset) return false;
        std::memcpy(into.data(), bytes.data() + offset, into.size());
        return true;
    };
    if (auto problem = WavLayoutProblem(read, bytes.size())) {
        throw std::runtime_error(name + ": not a sound WAV file: " + *problem);
    }
    // libsndfile keeps a pointer to this local, which holds because ReadOpened closes the handle
    // before it returns or throws.
    MemoryReader reader{bytes};
    SF_VIRTUAL_IO io{MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &reader);
    if (file == nullptr) throw std::runtime_error(name + ": cannot read audio: " + sf_strerror(nullptr));
    return ReadOpened(file, info, name, max_seconds);
}

// Builds a 44-byte header followed by little-endian samples. One second, 16000 samples, gives
// 32000 data bytes, a RIFF size of 32036 and a string of 32044 bytes.
std::string EncodeWav(std::span<const float> samples) {
    const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out;
    out.reserve(44 + data_bytes);
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto put16 = [&](std::uint16_t v) {
        out.push_back(static_cast<char>(v & 0xff));
        out.push_back(static_cast<char>(v >> 8));
    };
    out += "RIFF";
    // The RIFF size leaves out the first 8 bytes of the file, hence 36 and not 44.
    put32(36 + data_bytes);
    out += "WAVEfmt ";
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(kSampleRate);
    put32(kSampleRate * 2);
    put16(2);
    put16(16);
    out += "data";
    put32(data_bytes);
    for (float s : samples) {
        // std::clamp passes NaN through, and rounding that to an integer has no dependable result,
        // so it is replaced by silence first.
        const float clipped = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
        // Scaling by 32767 keeps both ends in range: 1.0 gives 32767 and -1.0 gives -32767.
        put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lrint(clipped * 32767.0f))));
    }
    return out;
}

void WriteWavFile(const std::filesystem::path& path, std::span<const float> samples) {
    std::string error;
    if (!WriteFileAtomically(path, EncodeWav(samples), &error)) {
        throw std::runtime_error(path.string() + ": cannot write audio: " + error);
    }
}

} // namespace tavimo::engine
