// The FFmpeg pieces a decoding source holds: the container, its audio stream's decoder and the
// resampler to interleaved float stereo at the stream's opening rate, which also folds the real
// channel layout down to stereo. Shared by the file and URL sources, which differ in how they
// fetch packets and where the samples go.
#pragma once

#include <cstdint>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

namespace corvellum::engine {

struct FfmpegDecoder {
    FfmpegDecoder() = default;
    FfmpegDecoder(const FfmpegDecoder&) = delete;
    FfmpegDecoder& operator=(const FfmpegDecoder&) = delete;
    ~FfmpegDecoder() { close(); }

    // Frees everything; the owner calls it where the order against its own teardown matters.
    void close();

    // Over an opened container: picks the best audio stream, discards the others, opens its
    // decoder and allocates the packet and frame. 0, or the engine error to report.
    // codecMemoryError: whether running out of memory while opening the codec reports kErrorMem
    // (otherwise kErrorCodec).
    int openAudio(bool codecMemoryError);

    // Seeks the container to a source frame (backwards to a key frame when it can) and resets
    // the decoder and resampler. The FFmpeg result: negative on failure.
    int seekToFrame(std::int64_t target);

    // Builds the resampler from the decoded frame's format; false when FFmpeg refuses it.
    bool makeResampler();
    // Whether the decoded frame has the format the resampler was built for.
    bool resamplerFits() const;
    // Output frames the resampler may give for the decoded frame; 0 or less for none.
    int maxOutput() const;
    // Converts the decoded frame into out (resized for maxOut frames): frames written, or a
    // negative FFmpeg error.
    int resample(std::vector<float>& out, int maxOut);
    // After a seek, the converted frames to drop so that playback starts at the target; -1 when
    // the whole frame lies before it. Clears the target once reached.
    int framesBeforeTarget(std::int64_t& seekTarget, int got) const;
    // Where the decoded frame starts, in source frames from the start of the stream;
    // AV_NOPTS_VALUE when it carries no time.
    std::int64_t frameStart() const;

    AVFormatContext* format = nullptr;
    AVCodecContext* decoder = nullptr;
    AVStream* stream = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int streamIndex = -1;
    int rate = 0;
    int channels = 0;       // of the converted output: always stereo
    int codedChannels = 0;  // of the stream as coded, before the downmix
    std::int64_t startTs = 0;

  private:
    AVChannelLayout swrInLayout_{};
    int swrInRate_ = 0;
    int swrInFormat_ = -1;
};

}  // namespace corvellum::engine
