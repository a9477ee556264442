#include "engine/file_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "engine/ffmpeg_decoder.h"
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

// FFmpeg's name for the demuxer of MOV, MP4 and M4A files.
bool IsMp4Family(const char* demuxer) {
    return demuxer && std::string_view(demuxer).find("mp4") != std::string_view::npos;
}

class FfmpegFileSource final : public Source {
  public:
    explicit FfmpegFileSource(CancelFlag cancel) : cancel_(std::move(cancel)) {}
    ~FfmpegFileSource() override { ff_.close(); }

    bool open(const std::string& path) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(std::filesystem::path(path), ec)) {
            return Fail(kErrorFileOpen);
        }
        path_ = path;
        ff_.format = avformat_alloc_context();
        if (!ff_.format) return Fail(kErrorMem);
        // A slow disk or a huge file must not hold an open the caller has given up on.
        ff_.format->interrupt_callback.callback = &FfmpegFileSource::Interrupted;
        ff_.format->interrupt_callback.opaque = this;
        AVDictionary* options = nullptr;
        // Only the local file itself may be opened: a playlist-like container must not reach
        // the network or other protocols on our behalf.
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        const std::string url = "file:" + path;
        int rc = avformat_open_input(&ff_.format, url.c_str(), nullptr, &options);
        av_dict_free(&options);
        if (rc < 0) {
            ff_.format = nullptr;  // freed by avformat_open_input
            return Fail(cancelled() ? kErrorCancelled : ErrorFromFfmpegOpen(rc));
        }
        rc = avformat_find_stream_info(ff_.format, nullptr);
        if (rc < 0 && cancelled()) return Fail(kErrorCancelled);
        if (rc < 0) return Fail(rc == AVERROR(ENOMEM) ? kErrorMem : kErrorFileForm);
        rc = ff_.openAudio(/*codecMemoryError=*/true);
        if (rc != 0) return Fail(rc);

        if (ff_.stream->duration != AV_NOPTS_VALUE && ff_.stream->duration > 0) {
            // MP3 counts its decoder delay in the duration but starts the timeline after it.
            const std::int64_t span = ff_.stream->duration - std::max<std::int64_t>(ff_.startTs, 0);
            length_ = av_rescale_q(span, ff_.stream->time_base, AVRational{1, ff_.rate});
        } else if (ff_.format->duration != AV_NOPTS_VALUE && ff_.format->duration > 0) {
            length_ = av_rescale_q(ff_.format->duration, AV_TIME_BASE_Q, AVRational{1, ff_.rate});
        }
        std::int64_t bitRate = ff_.stream->codecpar->bit_rate;
        if (bitRate <= 0) bitRate = ff_.format->bit_rate;
        bitrate_ = static_cast<float>(bitRate) / 1000.0f;
        // An MP4 track's sample table and edit list give its length to the sample, without the
        // encoder's priming and the padding of its last block; elsewhere a duration may be an
        // estimate and must not cut real audio.
        trimToLength_ = length_ > 0 && IsMp4Family(ff_.format->iformat->name);

        FileTags tags;
        ReadId3Blocks(path, &tags);
        ReadContainerTags(ff_.format, ff_.streamIndex, &tags);
        ReadContainerChapters(ff_.format, &tags);
        tags_ = std::move(tags);
        vbr_ = DetectVbr();

        // Decode the first frames now: a file that opens but yields no audio fails here.
        if (!fillPending()) {
            if (cancelled()) return Fail(kErrorCancelled);
            if (lastErrorWasFatal_) return false;
            if (length_ > 0 || decodeErrors_ > 0) return Fail(kErrorFileForm);
        }
        return true;
    }

    int sampleRate() const override { return ff_.rate; }
    int channels() const override { return ff_.channels; }
    int codedChannels() const override { return ff_.codedChannels; }
    std::int64_t position() const override { return position_; }
    std::int64_t lengthFrames() const override { return length_; }
    float bitrateKbps() const override { return bitrate_; }
    bool isVbr() const override { return vbr_; }
    std::string codecName() const override { return ff_.decoder->codec->name; }
    std::string containerName() const override { return ff_.format->iformat->name; }

    int read(float* out, int frames) override {
        if (frames < 0 || (!out && frames > 0)) return Fail(kErrorParam), -1;
        int written = 0;
        while (written < frames) {
            if (pendingAt_ >= pendingFrames_ && !fillPending()) {
                if (lastErrorWasFatal_ && written == 0) return -1;
                break;
            }
            const int n = std::min(frames - written, pendingFrames_ - pendingAt_);
            std::memcpy(out + std::size_t(written) * ff_.channels,
                        pending_.data() + std::size_t(pendingAt_) * ff_.channels,
                        std::size_t(n) * ff_.channels * sizeof(float));
            pendingAt_ += n;
            written += n;
            position_ += n;
        }
        return written;
    }

    bool seek(std::int64_t frame) override {
        if (frame < 0 || (length_ >= 0 && frame > length_)) return Fail(kErrorPosition);
        if (ff_.seekToFrame(frame) < 0) return Fail(kErrorPosition);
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
    bool chapterList(std::vector<ChapterMark>* chapters) const override {
        if (tags_.chapters.empty()) return false;
        *chapters = tags_.chapters;
        return true;
    }

  private:
    static int Interrupted(void* opaque) {
        return static_cast<FfmpegFileSource*>(opaque)->cancelled() ? 1 : 0;
    }
    bool cancelled() const { return cancel_ && cancel_->load(); }

    bool DetectVbr() const {
        const AVCodecID id = ff_.stream->codecpar->codec_id;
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
            int rc = avcodec_receive_frame(ff_.decoder, ff_.frame);
            if (rc == 0) {
                const bool got = convertFrame();
                av_frame_unref(ff_.frame);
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
            rc = av_read_frame(ff_.format, ff_.packet);
            if (rc < 0) {
                if (rc == AVERROR(ENOMEM)) return fatal(kErrorMem);
                inputEnded_ = true;  // end of file, or a truncated file read up to its end
                avcodec_send_packet(ff_.decoder, nullptr);
                continue;
            }
            if (ff_.packet->stream_index == ff_.streamIndex) {
                rc = avcodec_send_packet(ff_.decoder, ff_.packet);
                if (rc < 0 && rc != AVERROR(EAGAIN)) {
                    if (rc == AVERROR(ENOMEM)) {
                        av_packet_unref(ff_.packet);
                        return fatal(kErrorMem);
                    }
                    if (++decodeErrors_ > kMaxDecodeErrorsInRow) inputEnded_ = true;
                } else {
                    decodeErrors_ = 0;
                }
            }
            av_packet_unref(ff_.packet);
        }
        return false;
    }

    bool fatal(int code) {
        lastErrorWasFatal_ = true;
        return Fail(code);
    }

    // Converts the decoded frame to interleaved float, dropping what lies before a seek target.
    bool convertFrame() {
        if (ff_.frame->nb_samples <= 0) return false;
        if (ff_.swr && !ff_.resamplerFits()) {
            // A mid-stream format change: resample to the stream's opening format.
            if (ff_.swr) swr_free(&ff_.swr);
            swrFormatChanged_ = true;
        }
        if (!ff_.swr && !ff_.makeResampler()) return fatal(kErrorFormat);
        const int maxOut = ff_.maxOutput();
        if (maxOut <= 0) return false;
        const int got = ff_.resample(pending_, maxOut);
        if (got < 0) return fatal(kErrorFormat);
        pendingFrames_ = got;
        if (trimToLength_) {
            // The last block decodes whole; what lies past the track's length is padding.
            const std::int64_t at = ff_.frameStart();
            if (at != AV_NOPTS_VALUE) {
                pendingFrames_ =
                    static_cast<int>(std::clamp<std::int64_t>(length_ - at, 0, std::int64_t(got)));
            }
        }
        const int skip = ff_.framesBeforeTarget(seekTarget_, got);
        if (skip < 0) {
            pendingFrames_ = 0;
            pendingAt_ = 0;
            return false;
        }
        pendingAt_ = skip;
        return pendingFrames_ > pendingAt_;
    }

    CancelFlag cancel_;
    std::string path_;
    FfmpegDecoder ff_;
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
    bool trimToLength_ = false;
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

std::unique_ptr<Source> OpenFileSource(const std::string& pathUtf8, const CancelFlag& cancel) {
    av_log_set_level(AV_LOG_QUIET);
    if (cancel && cancel->load()) return Fail(kErrorCancelled), nullptr;
    auto source = std::make_unique<FfmpegFileSource>(cancel);
    if (!source->open(pathUtf8)) return nullptr;
    return source;
}

}  // namespace corvellum::engine
