/*
 * Writes a stream's float samples to a WAV, FLAC, MP3 or Ogg Vorbis file through libsndfile. Open
 * maps the kind to a libsndfile format, turns a kbit/s value parsed from the option string into
 * libsndfile's 0..1 compression level, checks the format, opens the file, then sets bit-rate mode,
 * level and clipping before handing the file to a new Encoder. write, stop and active share the
 * open SNDFILE under one mutex, so they may be called from different threads. A null file pointer
 * marks the encoder finished, whether through stop or a failed write, and later writes do nothing.
 */
#include "engine/encoder.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "engine/errors.h"

namespace corvellum::engine {

namespace {

// libsndfile sets MP3 bit rates through a 0..1 "compression level" spread over 320..32 kbit/s.
double Mp3Level(int kbps) {
    // Maps 320 kbit/s to 0 and 32 to 1; for example 128 gives (320 - 128) / 288 = 0.667, and 400
    // clamps to 0.
    return std::clamp((320.0 - kbps) / (320.0 - 32.0), 0.0, 1.0);
}

// Vorbis has no bit-rate setting in libsndfile, only quality: nominal rates of the libvorbis
// quality steps (44.1 kHz stereo) choose the nearest quality.
double VorbisLevel(int kbps) {
    static const double kRates[] = {64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 500};
    // Picks the entry nearest to kbps; the strict comparison keeps the lower quality on a tie. For
    // example 150 is 10 from 160 (q = 5) but 22 from 128, so the level is 0.5; anything above 500
    // ends at q = 10, level 0.
    int best = 0;
    for (int q = 0; q <= 10; ++q) {
        if (std::abs(kRates[q] - kbps) < std::abs(kRates[best] - kbps)) best = q;
    }
    return 1.0 - best / 10.0;  // level 0 = best quality
}

}  // namespace

// Splits the options on whitespace and returns the first matching option it finds, even when that
// option's value is malformed.
int EncoderBitrateOption(EncoderKind kind, const std::string& options) {
    std::istringstream in(options);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    auto number = [](const std::string& text) {
        // Only 1 to 4 plain digits are accepted, so std::stoi cannot throw or overflow; "-5",
        // "12k" and "10000" all give 0.
        if (text.empty() || text.size() > 4) return 0;
        for (char c : text) {
            if (c < '0' || c > '9') return 0;
        }
        return std::stoi(text);
    };
    for (std::size_t i = 0; i < words.size(); ++i) {
        // MP3 needs the exact sequence "--preset cbr N"; "--preset cbr 192" gives 192, while
        // "--preset 192" gives nothing.
        if (kind == EncoderKind::kMp3 && words[i] == "--preset" && i + 2 < words.size() &&
            words[i + 1] == "cbr") {
            return number(words[i + 2]);
        }
        if (kind == EncoderKind::kOgg && words[i] == "--bitrate" && i + 1 < words.size()) {
            return number(words[i + 1]);
        }
    }
    return 0;
}

std::unique_ptr<Encoder> Encoder::Open(EncoderKind kind, const std::string& options,
                                       const std::string& pathUtf8, int sampleRate, int channels) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    // Stays -1 for WAV and FLAC, which skips the compression-level command further down.
    double level = -1;
    switch (kind) {
        case EncoderKind::kWav:
            info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
            break;
        case EncoderKind::kFlac:
            info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
            break;
        case EncoderKind::kMp3: {
            info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
            const int kbps = EncoderBitrateOption(kind, options);
            // Without a usable option both lossy kinds fall back to 128 kbit/s: level 0.667 for
            // MP3, and 0.6 (quality step 4) for Vorbis.
            level = Mp3Level(kbps > 0 ? kbps : 128);
            break;
        }
        case EncoderKind::kOgg: {
            info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
            const int kbps = EncoderBitrateOption(kind, options);
            level = VorbisLevel(kbps > 0 ? kbps : 128);
            break;
        }
        default:
            SetLastError(kErrorParam);
            return nullptr;
    }
    // Rejects an unsupported rate, channel count or format combination before sf_open, so no file
    // is created for it.
    if (!sf_format_check(&info)) {
        SetLastError(kErrorFormat);
        return nullptr;
    }
    SNDFILE* file = sf_open(pathUtf8.c_str(), SFM_WRITE, &info);
    if (!file) {
        SetLastError(kErrorFileOpen);
        return nullptr;
    }
    if (kind == EncoderKind::kMp3) {
        // Only MP3 is switched to constant bit rate; Vorbis keeps its quality-based variable rate.
        int mode = SF_BITRATE_MODE_CONSTANT;
        sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof(mode));
    }
    if (level >= 0) sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof(level));
    // Floats above full scale clip instead of wrapping around in the integer formats.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    auto encoder = std::make_unique<Encoder>();
    encoder->file_ = file;
    return encoder;
}

// The mutex lets stop or active run on another thread while a write is in progress.
void Encoder::write(const float* interleaved, int frames) {
    std::lock_guard lock(mutex_);
    if (!file_ || frames <= 0) return;
    // A short write closes the file and nulls file_, so active then reports false and later writes
    // return at once.
    if (sf_writef_float(file_, interleaved, frames) != frames) {
        // A full disk or a removed drive: stop rather than write a torn file forever.
        sf_close(file_);
        file_ = nullptr;
    }
}

// Safe to call twice (including from the destructor after StopEncoder), since file_ is cleared
// after closing.
void Encoder::stop() {
    std::lock_guard lock(mutex_);
    if (file_) sf_close(file_);
    file_ = nullptr;
}

bool Encoder::active() {
    std::lock_guard lock(mutex_);
    return file_ != nullptr;
}

}  // namespace corvellum::engine
