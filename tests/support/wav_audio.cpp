/*
 * Builds test audio in memory and converts it to and from WAV bytes by hand. The Put helpers
 * append little-endian values and the Get helpers read them back. WriteWav emits a fixed 44-byte
 * header (a RIFF header, a 16-byte fmt chunk and a data chunk header), followed by the samples as
 * 32-bit float or clamped 16-bit PCM. ReadWav walks the chunks until the first data chunk,
 * decoding it with the format and bit depth of the last fmt chunk seen before it.
 * EstimateFrequency reads only channel 0.
 */
#include "support/wav_audio.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace corvellum::test {

namespace {

void Put16(std::string& s, std::uint16_t v) {
    s.push_back(char(v & 0xff));
    s.push_back(char(v >> 8));
}
void Put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xff));
}
std::uint32_t Get32(const unsigned char* p) {
    // p[3] is widened to 32 bits before the 24-bit shift, so a top byte of 0x80 or more does not
    // shift into an int's sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t Get16(const unsigned char* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}

}  // namespace

Audio MakeTone(double hz, double seconds, int sampleRate, int channels, double amplitude) {
    Audio a;
    a.sampleRate = sampleRate;
    a.channels = channels;
    // Rounds to whole frames, so 0.5 s at 44100 Hz gives 22050 frames; each frame holds `channels`
    // interleaved samples.
    const auto frames = std::size_t(std::llround(seconds * sampleRate));
    a.samples.resize(frames * channels);
    for (std::size_t f = 0; f < frames; ++f) {
        // The phase is computed from the frame index each time rather than accumulated, so no
        // rounding drift builds up over long tones.
        const float v = float(amplitude * std::sin(2.0 * M_PI * hz * double(f) / sampleRate));
        for (int c = 0; c < channels; ++c) a.samples[f * channels + c] = v;
    }
    return a;
}

Audio MakeRamp(std::size_t frames, int sampleRate, int channels) {
    Audio a;
    a.sampleRate = sampleRate;
    a.channels = channels;
    a.samples.resize(frames * channels);
    for (std::size_t f = 0; f < frames; ++f) {
        // Values run from 0 up to (frames-1)/frames and never reach 1.0; with zero frames the
        // buffer stays empty.
        for (int c = 0; c < channels; ++c) a.samples[f * channels + c] = float(f) / float(frames);
    }
    return a;
}

bool WriteWav(const std::filesystem::path& file, const Audio& audio, bool float32) {
    const int bytes = float32 ? 4 : 2;
    const std::uint32_t dataSize = std::uint32_t(audio.samples.size() * bytes);
    std::string s = "RIFF";
    // The RIFF size counts everything after its first 8 bytes: 4 for WAVE, 24 for the fmt chunk
    // and 8 for the data header make 36, plus the data.
    Put32(s, 36 + dataSize);
    s += "WAVEfmt ";
    Put32(s, 16);
    // Format tag 3 is IEEE float and 1 is integer PCM; ReadWav accepts only these two tags, with
    // 32 and 16 bits respectively.
    Put16(s, float32 ? 3 : 1);
    Put16(s, std::uint16_t(audio.channels));
    Put32(s, std::uint32_t(audio.sampleRate));
    // Byte rate, e.g. 44100 Hz stereo at 16 bits gives 44100*2*2 = 176400; the next field is bytes
    // per frame.
    Put32(s, std::uint32_t(audio.sampleRate * audio.channels * bytes));
    Put16(s, std::uint16_t(audio.channels * bytes));
    Put16(s, std::uint16_t(bytes * 8));
    s += "data";
    Put32(s, dataSize);
    for (float v : audio.samples) {
        if (float32) {
            std::uint32_t bits;
            std::memcpy(&bits, &v, 4);
            Put32(s, bits);
        } else {
            // Clamps to [-1, 1] and scales by 32767, so 1.0 becomes 32767, -1.0 becomes -32767 and
            // 0.5 becomes lround(16383.5) = 16384.
            const long q = std::lround(std::fmax(-1.0, std::fmin(1.0, v)) * 32767.0);
            Put16(s, std::uint16_t(std::int16_t(q)));
        }
    }
    std::ofstream out(file, std::ios::binary);
    out.write(s.data(), std::streamsize(s.size()));
    return bool(out);
}

bool ReadWav(const std::filesystem::path& file, Audio* audio) {
    std::ifstream in(file, std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    // A valid file needs at least the 12-byte RIFF/size/WAVE header; an unreadable file gives an
    // empty string and fails here.
    if (s.size() < 12 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "WAVE") != 0) return false;
    int format = 0, bits = 0;
    std::size_t at = 12;
    while (at + 8 <= s.size()) {
        const std::string id = s.substr(at, 4);
        std::size_t size = Get32(p + at + 4);
        // The fields read below need 16 bytes after the 8-byte chunk header, hence at + 24.
        if (id == "fmt " && at + 24 <= s.size()) {
            format = Get16(p + at + 8);
            // For the extensible tag 0xfffe, the real format code is in the first two bytes of the
            // subformat, 24 bytes into the chunk's data (at + 32).
            if (format == 0xfffe && at + 34 <= s.size()) format = Get16(p + at + 32);
            audio->channels = Get16(p + at + 10);
            audio->sampleRate = int(Get32(p + at + 12));
            bits = Get16(p + at + 22);
        } else if (id == "data") {
            // A truncated file declares more data than it holds, so the size is cut to the bytes
            // actually present.
            size = std::min(size, s.size() - at - 8);
            audio->samples.clear();
            const unsigned char* d = p + at + 8;
            if (format == 3 && bits == 32) {
                for (std::size_t i = 0; i + 4 <= size; i += 4) {
                    const std::uint32_t v = Get32(d + i);
                    float f;
                    std::memcpy(&f, &v, 4);
                    audio->samples.push_back(f);
                }
            } else if (format == 1 && bits == 16) {
                for (std::size_t i = 0; i + 2 <= size; i += 2) {
                    // Dividing by 32768 maps -32768 to exactly -1.0, but a written 32767 reads
                    // back as about 0.99997, so 16-bit round trips are not exact.
                    audio->samples.push_back(float(std::int16_t(Get16(d + i))) / 32768.0f);
                }
            } else {
                return false;
            }
            // Stops at the first data chunk; anything after it, including a later fmt chunk, is
            // never read.
            return audio->channels > 0;
        }
        // Chunks are padded to an even length, so an odd size skips one extra byte.
        at += 8 + size + (size & 1);
    }
    return false;
}

double EstimateFrequency(const Audio& audio) {
    const std::size_t frames = audio.frames();
    // Needs at least one pair of neighbouring frames to compare.
    if (frames < 2) return 0;
    int crossings = 0;
    for (std::size_t f = 1; f < frames; ++f) {
        const float a = audio.samples[(f - 1) * audio.channels];
        const float b = audio.samples[f * audio.channels];
        if (a < 0 && b >= 0) ++crossings;
    }
    // Crossings divided by the duration: a 440 Hz tone of 44100 frames at 44100 Hz has about 440
    // rising crossings, giving about 440.
    return crossings * double(audio.sampleRate) / double(frames);
}

}  // namespace corvellum::test
