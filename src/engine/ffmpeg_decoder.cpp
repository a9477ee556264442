/*
 * Turns one audio stream of an opened container into interleaved float stereo at the stream's
 * opening rate. openAudio must run first, because it sets the rate and start timestamp that
 * seekToFrame and frameStart use to convert between stream time and source frames. The resampler
 * is built from a decoded frame and is dropped on each seek.
 */
#include "engine/ffmpeg_decoder.h"

#include <cerrno>

#include "engine/engine.h"
#include "engine/stereo_downmix.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace corvellum::engine {

// Each free call resets its pointer, so close can run twice: once from the owner and again from
// the destructor.
void FfmpegDecoder::close() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&swr);
    av_channel_layout_uninit(&swrInLayout_);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
}

int FfmpegDecoder::openAudio(bool codecMemoryError) {
    const AVCodec* codec = nullptr;
    // Gives the chosen stream's index or a negative error, and fills codec with that stream's
    // decoder when one exists.
    int rc = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (rc == AVERROR_DECODER_NOT_FOUND) return kErrorCodec;
    if (rc < 0) return kErrorFileForm;
    streamIndex = rc;
    stream = format->streams[streamIndex];
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        // Discarding the other streams keeps the demuxer from delivering their packets.
        if (static_cast<int>(i) != streamIndex) format->streams[i]->discard = AVDISCARD_ALL;
    }
    if (!codec) return kErrorCodec;
    decoder = avcodec_alloc_context3(codec);
    if (!decoder) return kErrorMem;
    if (avcodec_parameters_to_context(decoder, stream->codecpar) < 0) return kErrorCodec;
    // Frames are then stamped in the stream's time base, which frameStart relies on.
    decoder->pkt_timebase = stream->time_base;
    rc = avcodec_open2(decoder, codec, nullptr);
    if (rc < 0) return (codecMemoryError && rc == AVERROR(ENOMEM)) ? kErrorMem : kErrorCodec;
    // This opening rate stays the output rate, so later frames at other rates are resampled to it.
    rate = decoder->sample_rate;
    codedChannels = decoder->ch_layout.nb_channels;
    if (rate <= 0 || codedChannels <= 0 || codedChannels > 64) return kErrorFormat;
    // Effects, the tempo stage and the mix all work in stereo; the layout is known only here.
    channels = 2;
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (!packet || !frame) return kErrorMem;
    startTs = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    return 0;
}

int FfmpegDecoder::seekToFrame(std::int64_t target) {
    // For example, at rate 44100 with time base 1/90000, frame 44100 maps to 90000 ticks past
    // startTs.
    const std::int64_t ts = startTs + av_rescale_q(target, AVRational{1, rate}, stream->time_base);
    int rc = av_seek_frame(format, streamIndex, ts, AVSEEK_FLAG_BACKWARD);
    // Falls back to a seek that may land on any frame, key frame or not.
    if (rc < 0) rc = av_seek_frame(format, streamIndex, ts, AVSEEK_FLAG_ANY);
    if (rc < 0) return rc;
    avcodec_flush_buffers(decoder);
    // Freeing the resampler drops the samples it still buffers, and the next decoded frame builds
    // a new one.
    swr_free(&swr);
    return rc;
}

bool FfmpegDecoder::makeResampler() {
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    int rc = swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_FLT, rate, &frame->ch_layout,
                                 static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                                 nullptr);
    if (rc >= 0) {
        // An empty matrix fails the build, while an identity matrix keeps swresample's default
        // mixing.
        const std::vector<double> matrix = StereoDownmixMatrix(frame->ch_layout, frame);
        if (matrix.empty()) {
            rc = -1;
        } else if (!IsStereoIdentity(matrix)) {
            rc = swr_set_matrix(swr, matrix.data(), frame->ch_layout.nb_channels);
        }
    }
    if (rc < 0 || swr_init(swr) < 0) {
        swr_free(&swr);
        return false;
    }
    // Records the input format the resampler was built for, which resamplerFits compares against.
    av_channel_layout_uninit(&swrInLayout_);
    av_channel_layout_copy(&swrInLayout_, &frame->ch_layout);
    swrInRate_ = frame->sample_rate;
    swrInFormat_ = frame->format;
    return true;
}

bool FfmpegDecoder::resamplerFits() const {
    return swr && frame->sample_rate == swrInRate_ && frame->format == swrInFormat_ &&
           av_channel_layout_compare(&frame->ch_layout, &swrInLayout_) == 0;
}

int FfmpegDecoder::maxOutput() const {
    // The count includes samples buffered inside the resampler, so it can exceed the frame's own
    // count.
    return swr_get_out_samples(swr, frame->nb_samples);
}

int FfmpegDecoder::resample(std::vector<float>& out, int maxOut) {
    out.resize(std::size_t(maxOut) * channels);
    uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(out.data())};
    return swr_convert(swr, planes, maxOut, const_cast<const uint8_t**>(frame->extended_data),
                       frame->nb_samples);
}

int FfmpegDecoder::framesBeforeTarget(std::int64_t& seekTarget, int got) const {
    if (seekTarget < 0) return 0;
    int skip = 0;
    const std::int64_t at = frameStart();
    if (at != AV_NOPTS_VALUE) {
        // Target 1000 with a frame at 600 of 300 frames: 900 <= 1000, so the whole frame is
        // dropped. A frame at 900 of 300 frames gives skip 100.
        if (at + got <= seekTarget) return -1;  // still before the target
        if (at < seekTarget) skip = static_cast<int>(seekTarget - at);
    }
    // A frame without a timestamp ends the search with nothing dropped.
    seekTarget = -1;
    return skip;
}

std::int64_t FfmpegDecoder::frameStart() const {
    std::int64_t ts = frame->best_effort_timestamp;
    // Falls back to pts when the decoder gave no best-effort timestamp.
    if (ts == AV_NOPTS_VALUE) ts = frame->pts;
    if (ts == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
    return av_rescale_q(ts - startTs, stream->time_base, AVRational{1, rate});
}

}  // namespace corvellum::engine
