// Surround and mono files reach the mix as stereo by their real speaker layout: each speaker
// lands where a standard downmix puts it, and no file can exceed full scale on the way.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine_test_util.h"

namespace corvellum::engine::test {
namespace {

using corvellum::test::Audio;

// WAVE speaker bits, in the order the channels of a file with them are stored.
constexpr std::uint32_t kFL = 0x1, kFR = 0x2, kFC = 0x4, kLFE = 0x8, kBL = 0x10, kBR = 0x20,
                        kBC = 0x100, kSL = 0x200, kSR = 0x400;
constexpr double k3Db = 0.70710678118654752;

void Put(std::string& s, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(char((v >> (8 * i)) & 0xff));
}

// A float WAV that names its speakers (WAVE_FORMAT_EXTENSIBLE with a channel mask).
bool WriteWavWithSpeakers(const std::filesystem::path& file, const Audio& a, std::uint32_t mask) {
    const auto dataSize = std::uint32_t(a.samples.size() * 4);
    std::string s = "RIFF";
    Put(s, 60 + dataSize, 4);
    s += "WAVEfmt ";
    Put(s, 40, 4);
    Put(s, 0xFFFE, 2);
    Put(s, std::uint32_t(a.channels), 2);
    Put(s, std::uint32_t(a.sampleRate), 4);
    Put(s, std::uint32_t(a.sampleRate * a.channels * 4), 4);
    Put(s, std::uint32_t(a.channels * 4), 2);
    Put(s, 32, 2);
    Put(s, 22, 2);
    Put(s, 32, 2);
    Put(s, mask, 4);
    const unsigned char kFloatGuid[16] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                          0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    s.append(reinterpret_cast<const char*>(kFloatGuid), 16);
    s += "data";
    Put(s, dataSize, 4);
    for (float v : a.samples) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        Put(s, bits, 4);
    }
    std::ofstream out(file, std::ios::binary);
    out.write(s.data(), std::streamsize(s.size()));
    return bool(out);
}

std::vector<std::uint32_t> Speakers(std::uint32_t mask) {
    std::vector<std::uint32_t> bits;
    for (std::uint32_t b = 1; b != 0 && b <= mask; b <<= 1) {
        if (mask & b) bits.push_back(b);
    }
    return bits;
}

// Where a standard stereo downmix puts one speaker, before the layout's normalisation: fronts
// to their side, centre and LFE to both at -3 dB, side and back speakers to their side at -3 dB,
// back centre to both at -6 dB.
void StandardGains(std::uint32_t speaker, double* left, double* right) {
    *left = *right = 0.0;
    switch (speaker) {
        case kFL:
            *left = 1.0;
            break;
        case kFR:
            *right = 1.0;
            break;
        case kFC:
        case kLFE:
            *left = *right = k3Db;
            break;
        case kBL:
        case kSL:
            *left = k3Db;
            break;
        case kBR:
        case kSR:
            *right = k3Db;
            break;
        case kBC:
            *left = *right = k3Db * k3Db;
            break;
        default:
            break;
    }
}

double Rms(const Audio& a, int channel, std::size_t from, std::size_t to) {
    double sum = 0.0;
    for (std::size_t f = from; f < to; ++f) {
        const double v = a.samples[f * a.channels + channel];
        sum += v * v;
    }
    return std::sqrt(sum / double(to - from));
}

class DownmixTest : public EngineTest {
  protected:
    // Plays `file` to the end through the "file:" device and returns what was written.
    Audio Play(const std::filesystem::path& file) {
        StartFileOutput();
        const Handle stream = CreateSourceStream(CreateFileSource(file.string(), 0));
        EXPECT_NE(stream, 0u) << LastError();
        if (stream == 0) return {};
        EXPECT_TRUE(engine::Play(stream));
        EXPECT_TRUE(WaitUntilStopped(stream));
        FreeStream(stream);
        return StopAndReadOutput();
    }
};

TEST_F(DownmixTest, EachSpeakerLandsWhereAStandardDownmixPutsIt) {
    struct Layout {
        const char* name;
        std::uint32_t mask;
    };
    const Layout layouts[] = {
        {"2.1", kFL | kFR | kLFE},
        {"3.0", kFL | kFR | kFC},
        {"4.0", kFL | kFR | kFC | kBC},
        {"quad", kFL | kFR | kBL | kBR},
        {"5.0", kFL | kFR | kFC | kBL | kBR},
        {"5.1", kFL | kFR | kFC | kLFE | kBL | kBR},
        {"5.1 side", kFL | kFR | kFC | kLFE | kSL | kSR},
        {"6.1", kFL | kFR | kFC | kLFE | kBC | kSL | kSR},
        {"7.1", kFL | kFR | kFC | kLFE | kBL | kBR | kSL | kSR},
        {"octagonal", kFL | kFR | kFC | kBL | kBR | kBC | kSL | kSR},
    };
    constexpr std::size_t kSegment = 4410;  // 0.1 s of tone per speaker, in turn
    constexpr std::size_t kEdge = 300;
    constexpr double kAmplitude = 0.5;
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const std::vector<std::uint32_t> speakers = Speakers(layout.mask);
        const int n = int(speakers.size());
        Audio in;
        in.channels = n;
        in.samples.assign(kSegment * n * n, 0.0f);
        for (int c = 0; c < n; ++c) {
            for (std::size_t f = 0; f < kSegment; ++f) {
                in.samples[(c * kSegment + f) * n + c] =
                    float(kAmplitude * std::sin(2.0 * M_PI * 441.0 * double(f) / 44100.0));
            }
        }
        const auto path = dir_ / (std::string("layout") + std::to_string(layout.mask) + ".wav");
        ASSERT_TRUE(WriteWavWithSpeakers(path, in, layout.mask));
        // Normalised so that all speakers at full scale in phase stay within full scale.
        double sumLeft = 0.0, sumRight = 0.0;
        for (std::uint32_t speaker : speakers) {
            double l, r;
            StandardGains(speaker, &l, &r);
            sumLeft += l;
            sumRight += r;
        }
        const double norm = std::max({1.0, sumLeft, sumRight});

        const Audio out = Play(path);
        ASSERT_EQ(out.channels, 2);
        ASSERT_EQ(out.frames(), in.frames());
        const double inRms = kAmplitude / std::sqrt(2.0);
        for (int c = 0; c < n; ++c) {
            double l, r;
            StandardGains(speakers[c], &l, &r);
            const std::size_t from = c * kSegment + kEdge, to = (c + 1) * kSegment - kEdge;
            EXPECT_NEAR(Rms(out, 0, from, to) / inRms, l / norm, 2e-3) << "speaker " << c;
            EXPECT_NEAR(Rms(out, 1, from, to) / inRms, r / norm, 2e-3) << "speaker " << c;
        }
    }
}

TEST_F(DownmixTest, NoChannelCountExceedsFullScaleAndMonoIsCentredAtFullLevel) {
    // Plain WAV files name no speakers: the usual layout for the count applies, or none at all.
    constexpr double kAmplitude = 0.8;  // below the limiter, which must not be what saves us
    for (int channels : {1, 3, 5, 6, 7, 8, 10}) {
        SCOPED_TRACE(channels);
        const Audio in = corvellum::test::MakeTone(441, 0.2, 44100, channels, kAmplitude);
        const auto path = writeWav("plain" + std::to_string(channels) + ".wav", in);

        Handle source = CreateFileSource(path.string(), 0);
        ASSERT_NE(source, 0u) << LastError();
        ChannelInfo info;
        ASSERT_TRUE(GetChannelInfo(source, &info));
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(info.codedChannels, channels);
        FreeStream(source);

        const Audio out = Play(path);
        ASSERT_EQ(out.frames(), in.frames());
        float peakLeft = 0.0f, peakRight = 0.0f;
        for (std::size_t f = 0; f < out.frames(); ++f) {
            peakLeft = std::max(peakLeft, std::fabs(out.samples[2 * f]));
            peakRight = std::max(peakRight, std::fabs(out.samples[2 * f + 1]));
        }
        // The louder side is brought exactly to the input's peak, never above it.
        EXPECT_LE(std::max(peakLeft, peakRight), kAmplitude + 1e-4);
        EXPECT_GE(std::max(peakLeft, peakRight), kAmplitude - 2e-3);
        if (channels == 1) {
            for (std::size_t f = 0; f < out.frames(); ++f) {
                ASSERT_EQ(out.samples[2 * f], in.samples[f]) << f;
                ASSERT_EQ(out.samples[2 * f + 1], in.samples[f]) << f;
            }
        }
    }
}

TEST_F(DownmixTest, TheStreamsOwnDownmixLevelsAreHonoured) {
    // AC-3 carries the centre and surround levels its producer chose for a stereo downmix.
    struct Case {
        double centre, surround;
    };
    constexpr std::size_t kSegment = 12000;  // 0.25 s at 48 kHz
    constexpr int kChannels = 6;
    for (const Case& c : {Case{0.5, 0.5}, Case{0.595, 0.0}}) {
        SCOPED_TRACE(std::to_string(c.centre) + " / " + std::to_string(c.surround));
        // A tone in the front left, then the centre, then the back left.
        const int speakerAt[] = {0, 2, 4};
        Audio in;
        in.sampleRate = 48000;
        in.channels = kChannels;
        in.samples.assign(kSegment * 3 * kChannels, 0.0f);
        for (int s = 0; s < 3; ++s) {
            for (std::size_t f = 0; f < kSegment; ++f) {
                in.samples[(s * kSegment + f) * kChannels + speakerAt[s]] =
                    float(0.5 * std::sin(2.0 * M_PI * 480.0 * double(f) / 48000.0));
            }
        }
        const auto wav = dir_ / "surround.wav";
        ASSERT_TRUE(WriteWavWithSpeakers(wav, in, kFL | kFR | kFC | kLFE | kBL | kBR));
        const auto ac3 = dir_ / ("levels" + std::to_string(int(c.centre * 1000)) + ".ac3");
        ASSERT_TRUE(corvellum::test::RunFfmpeg({"-i", wav.string(), "-c:a", "ac3", "-b:a", "448k",
                                                "-center_mixlev", std::to_string(c.centre),
                                                "-surround_mixlev", std::to_string(c.surround),
                                                ac3.string()}));
        const Audio out = Play(ac3);
        ASSERT_GT(out.frames(), 3 * kSegment * 44100 / 48000 - 2000);
        // Levels in the middle of each segment (the codec's delay shifts them a little).
        const std::size_t segment = kSegment * 44100 / 48000, edge = 2500;
        double level[3];
        for (int s = 0; s < 3; ++s) level[s] = Rms(out, 0, s * segment + edge, (s + 1) * segment);
        ASSERT_GT(level[0], 0.05);
        EXPECT_NEAR(level[1] / level[0], c.centre, 0.02);
        EXPECT_NEAR(level[2] / level[0], c.surround, 0.02);
    }
}

TEST_F(DownmixTest, EffectsWorkOnTheStereoDownmixOfMonoAndSurroundFiles) {
    // An effect that turns the right side upside down is heard on mono and 5.1 files too.
    for (int channels : {1, 6}) {
        SCOPED_TRACE(channels);
        const Audio in = corvellum::test::MakeTone(441, 0.2, 44100, channels, 0.5);
        const auto path = writeWav("effect" + std::to_string(channels) + ".wav", in);
        StartFileOutput();
        const Handle stream = CreateSourceStream(CreateFileSource(path.string(), 0));
        ASSERT_NE(stream, 0u) << LastError();
        int seen = 0;
        ASSERT_NE(AddDsp(stream, 0,
                         [&seen](float* block, int frames, int blockChannels, int) {
                             seen = blockChannels;
                             if (blockChannels != 2) return;
                             for (int f = 0; f < frames; ++f) block[2 * f + 1] = -block[2 * f + 1];
                         }),
                  0u);
        ASSERT_TRUE(engine::Play(stream));
        ASSERT_TRUE(WaitUntilStopped(stream));
        FreeStream(stream);
        const Audio out = StopAndReadOutput();
        EXPECT_EQ(seen, 2);
        ASSERT_EQ(out.frames(), in.frames());
        float peak = 0.0f;
        for (std::size_t f = 0; f < out.frames(); ++f) {
            ASSERT_EQ(out.samples[2 * f + 1], -out.samples[2 * f]) << f;
            peak = std::max(peak, std::fabs(out.samples[2 * f]));
        }
        EXPECT_GT(peak, 0.1f);
    }
}

}  // namespace
}  // namespace corvellum::engine::test
