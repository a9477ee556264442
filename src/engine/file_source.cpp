#include "engine/file_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/file_tags.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace corvellum::engine {

namespace {

// Packets that fail to decode in a row before a damaged file is treated as ended.
constexpr int kMaxDecodeErrorsInRow = 64;

// MP3 frames that announce a variable bitrate carry a "Xing" or "VBRI" header near the start.
bool HasVbrHeader(const std::string& path, std::size_t skip) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(static_cast<std::streamoff>(skip));
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return head.find("Xing") != std::string::npos || head.find("VBRI") != std::string::npos;
}

class FfmpegFileSource final : public Source {
  public:
    ~FfmpegFileSource() override {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        swr_free(&swr_);
        avcodec_free_context(&decoder_);
        avformat_close_input(&format_);
    }

    bool open(const std::string& path) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(std::filesystem::path(path), ec)) {
            return Fail(kErrorFileOpen);
        }
        path_ = path;
        AVDictionary* options = nullptr;
        // Only the local file itself may be opened: a playlist-like container must not reach
        // the network or other protocols on our behalf.
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        const std::string url = "file:" + path;
        int rc = avformat_open_input(&format_, url.c_str(), nullptr, &options);
        av_dict_free(&options);
        if (rc < 0) {
            format_ = nullptr;
            return Fail(ErrorFromFfmpegOpen(rc));
        }
        rc = avformat_find_stream_info(format_, nullptr);
        if (rc < 0) return Fail(rc == AVERROR(ENOMEM) ? kErrorMem : kErrorFileForm);
        const AVCodec* codec = nullptr;
        rc = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (rc == AVERROR_DECODER_NOT_FOUND) return Fail(kErrorCodec);
        if (rc < 0) return Fail(kErrorFileForm);
        streamIndex_ = rc;
        stream_ = format_->streams[streamIndex_];
        for (unsigned i = 0; i < format_->nb_streams; ++i) {
            if (static_cast<int>(i) != streamIndex_) format_->streams[i]->discard = AVDISCARD_ALL;
        }
        if (!codec) return Fail(kErrorCodec);
        decoder_ = avcodec_alloc_context3(codec);
        if (!decoder_) return Fail(kErrorMem);
        if (avcodec_parameters_to_context(decoder_, stream_->codecpar) < 0) {
            return Fail(kErrorCodec);
        }
        decoder_->pkt_timebase = stream_->time_base;
        rc = avcodec_open2(decoder_, codec, nullptr);
        if (rc < 0) return Fail(rc == AVERROR(ENOMEM) ? kErrorMem : kErrorCodec);
        rate_ = decoder_->sample_rate;
        channels_ = decoder_->ch_layout.nb_channels;
        if (rate_ <= 0 || channels_ <= 0 || channels_ > 64) return Fail(kErrorFormat);

        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        if (!packet_ || !frame_) return Fail(kErrorMem);

        startTs_ = stream_->start_time != AV_NOPTS_VALUE ? stream_->start_time : 0;
        if (stream_->duration != AV_NOPTS_VALUE && stream_->duration > 0) {
            // MP3 counts its decoder delay in the duration but starts the timeline after it.
            const std::int64_t span = stream_->duration - std::max<std::int64_t>(startTs_, 0);
            length_ = av_rescale_q(span, stream_->time_base, AVRational{1, rate_});
        } else if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0) {
            length_ = av_rescale_q(format_->duration, AV_TIME_BASE_Q, AVRational{1, rate_});
        }
        std::int64_t bitRate = stream_->codecpar->bit_rate;
        if (bitRate <= 0) bitRate = format_->bit_rate;
        bitrate_ = static_cast<float>(bitRate) / 1000.0f;

        FileTags tags;
        ReadId3Blocks(path, &tags);
        ReadContainerTags(format_, streamIndex_, &tags);
        tags_ = std::move(tags);
        vbr_ = DetectVbr();

        // Decode the first frames now: a file that opens but yields no audio fails here.
        if (!fillPending()) {
            if (lastErrorWasFatal_) return false;
            if (length_ > 0 || decodeErrors_ > 0) return Fail(kErrorFileForm);
        }
        return true;
    }

    int sampleRate() const override { return rate_; }
    int channels() const override { return channels_; }
    std::int64_t position() const override { return position_; }
    std::int64_t lengthFrames() const override { return length_; }
    float bitrateKbps() const override { return bitrate_; }
    bool isVbr() const override { return vbr_; }
    std::string codecName() const override { return decoder_->codec->name; }
    std::string containerName() const override { return format_->iformat->name; }

    int read(float* out, int frames) override {
        if (frames < 0 || (!out && frames > 0)) return Fail(kErrorParam), -1;
        int written = 0;
        while (written < frames) {
            if (pendingAt_ >= pendingFrames_ && !fillPending()) {
                if (lastErrorWasFatal_ && written == 0) return -1;
                break;
            }
            const int n = std::min(frames - written, pendingFrames_ - pendingAt_);
            std::memcpy(out + std::size_t(written) * channels_,
                        pending_.data() + std::size_t(pendingAt_) * channels_,
                        std::size_t(n) * channels_ * sizeof(float));
            pendingAt_ += n;
            written += n;
            position_ += n;
        }
        return written;
    }

    bool seek(std::int64_t frame) override {
        if (frame < 0 || (length_ >= 0 && frame > length_)) return Fail(kErrorPosition);
        const std::int64_t ts =
            startTs_ + av_rescale_q(frame, AVRational{1, rate_}, stream_->time_base);
        int rc = av_seek_frame(format_, streamIndex_, ts, AVSEEK_FLAG_BACKWARD);
        if (rc < 0) rc = av_seek_frame(format_, streamIndex_, ts, AVSEEK_FLAG_ANY);
        if (rc < 0) return Fail(kErrorPosition);
        avcodec_flush_buffers(decoder_);
        if (swr_) swr_free(&swr_);
        pendingAt_ = pendingFrames_ = 0;
        inputEnded_ = decoderDrained_ = false;
        position_ = frame;
        seekTarget_ = frame;
        return true;
    }

    bool tagBytes(TagKind kind, std::string* bytes) const override {
        const std::string* block = kind == TagKind::kId3v1   ? &tags_.id3v1
                                   : kind == TagKind::kId3v2 ? &tags_.id3v2
                                                             : nullptr;
        if (!block || block->empty()) return false;
        *bytes = *block;
        return true;
    }

    bool tagList(TagKind kind, std::vector<std::string>* items) const override {
        if (!tags_.hasList || tags_.listKind != kind) return false;
        *items = tags_.list;
        return true;
    }

  private:
    bool DetectVbr() const {
        const AVCodecID id = stream_->codecpar->codec_id;
        if (id == AV_CODEC_ID_MP3) return HasVbrHeader(path_, tags_.id3v2.size());
        switch (id) {
            case AV_CODEC_ID_FLAC:
            case AV_CODEC_ID_VORBIS:
            case AV_CODEC_ID_OPUS:
            case AV_CODEC_ID_ALAC:
            case AV_CODEC_ID_APE:
            case AV_CODEC_ID_WAVPACK:
            case AV_CODEC_ID_TTA:
                return true;
            default:
                return false;
        }
    }

    // Decodes until at least one frame is pending. False at the end or on a fatal error.
    bool fillPending() {
        lastErrorWasFatal_ = false;
        pendingAt_ = pendingFrames_ = 0;
        while (!decoderDrained_) {
            int rc = avcodec_receive_frame(decoder_, frame_);
            if (rc == 0) {
                const bool got = convertFrame();
                av_frame_unref(frame_);
                if (lastErrorWasFatal_) return false;
                if (got) return true;
                continue;
            }
            if (rc == AVERROR_EOF) {
                decoderDrained_ = true;
                break;
            }
            if (rc != AVERROR(EAGAIN)) {
                // A damaged frame: the decoder resynchronises on the next packet.
                if (++decodeErrors_ > kMaxDecodeErrorsInRow) break;
            }
            if (inputEnded_) {
                // EAGAIN after the flush packet would loop forever.
                if (rc == AVERROR(EAGAIN)) break;
                continue;
            }
            rc = av_read_frame(format_, packet_);
            if (rc < 0) {
                if (rc == AVERROR(ENOMEM)) return fatal(kErrorMem);
                inputEnded_ = true;  // end of file, or a truncated file read up to its end
                avcodec_send_packet(decoder_, nullptr);
                continue;
            }
            if (packet_->stream_index == streamIndex_) {
                rc = avcodec_send_packet(decoder_, packet_);
                if (rc < 0 && rc != AVERROR(EAGAIN)) {
                    if (rc == AVERROR(ENOMEM)) {
                        av_packet_unref(packet_);
                        return fatal(kErrorMem);
                    }
                    if (++decodeErrors_ > kMaxDecodeErrorsInRow) inputEnded_ = true;
                } else {
                    decodeErrors_ = 0;
                }
            }
            av_packet_unref(packet_);
        }
        return false;
    }

    bool fatal(int code) {
        lastErrorWasFatal_ = true;
        return Fail(code);
    }

    // Converts the decoded frame to interleaved float, dropping what lies before a seek target.
    bool convertFrame() {
        if (frame_->nb_samples <= 0) return false;
        if (frame_->sample_rate != rate_ || frame_->ch_layout.nb_channels != channels_) {
            // A mid-stream format change: resample to the stream's opening format.
            if (swr_) swr_free(&swr_);
            swrFormatChanged_ = true;
        }
        if (!swr_) {
            AVChannelLayout outLayout;
            av_channel_layout_default(&outLayout, channels_);
            int rc = swr_alloc_set_opts2(
                &swr_, &outLayout, AV_SAMPLE_FMT_FLT, rate_, &frame_->ch_layout,
                static_cast<AVSampleFormat>(frame_->format), frame_->sample_rate, 0, nullptr);
            av_channel_layout_uninit(&outLayout);
            if (rc < 0 || swr_init(swr_) < 0) return fatal(kErrorFormat);
        }
        const int maxOut = swr_get_out_samples(swr_, frame_->nb_samples);
        if (maxOut <= 0) return false;
        pending_.resize(std::size_t(maxOut) * channels_);
        uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(pending_.data())};
        const int got =
            swr_convert(swr_, outPlanes, maxOut, const_cast<const uint8_t**>(frame_->extended_data),
                        frame_->nb_samples);
        if (got < 0) return fatal(kErrorFormat);
        pendingFrames_ = got;
        pendingAt_ = 0;
        if (seekTarget_ >= 0) {
            std::int64_t ts = frame_->best_effort_timestamp;
            if (ts == AV_NOPTS_VALUE) ts = frame_->pts;
            if (ts != AV_NOPTS_VALUE) {
                const std::int64_t at =
                    av_rescale_q(ts - startTs_, stream_->time_base, AVRational{1, rate_});
                if (at + got <= seekTarget_) {
                    pendingFrames_ = 0;
                    return false;  // still before the target
                }
                if (at < seekTarget_) pendingAt_ = static_cast<int>(seekTarget_ - at);
            }
            seekTarget_ = -1;
        }
        return pendingFrames_ > pendingAt_;
    }

    std::string path_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* decoder_ = nullptr;
    AVStream* stream_ = nullptr;
    SwrContext* swr_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int streamIndex_ = -1;
    int rate_ = 0;
    int channels_ = 0;
    std::int64_t startTs_ = 0;
    std::int64_t length_ = -1;
    std::int64_t position_ = 0;
    std::int64_t seekTarget_ = -1;
    float bitrate_ = 0;
    bool vbr_ = false;
    std::vector<float> pending_;
    int pendingFrames_ = 0;
    int pendingAt_ = 0;
    bool inputEnded_ = false;
    bool decoderDrained_ = false;
    bool lastErrorWasFatal_ = false;
    bool swrFormatChanged_ = false;
    int decodeErrors_ = 0;
    FileTags tags_;
};

}  // namespace

int ErrorFromFfmpegOpen(int averror) {
    if (averror == AVERROR(ENOENT) || averror == AVERROR(EACCES) || averror == AVERROR(EISDIR) ||
        averror == AVERROR(ENOTDIR) || averror == AVERROR(EPERM) || averror == AVERROR(EIO)) {
        return kErrorFileOpen;
    }
    if (averror == AVERROR(ENOMEM)) return kErrorMem;
    if (averror == AVERROR_DECODER_NOT_FOUND) return kErrorCodec;
    return kErrorFileForm;
}

std::unique_ptr<Source> OpenFileSource(const std::string& pathUtf8) {
    av_log_set_level(AV_LOG_QUIET);
    auto source = std::make_unique<FfmpegFileSource>();
    if (!source->open(pathUtf8)) return nullptr;
    return source;
}

}  // namespace corvellum::engine
