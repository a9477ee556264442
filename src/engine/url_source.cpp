#include "engine/url_source.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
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

// Protocols a network stream (and any playlist it names, as HLS does) may use: never file:.
constexpr const char* kProtocolWhitelist = "http,https,tcp,tls,crypto,hls";
// Enough to identify MP3, ADTS, Ogg and HLS without waiting seconds on a slow live stream.
constexpr int kProbeBytes = 64 * 1024;
constexpr int kAnalyzeMicroseconds = 2'000'000;
// Packets that fail to decode in a row before the stream is treated as garbage.
constexpr int kMaxDecodeErrorsInRow = 64;
// A live stream that sends nothing for this long (or the time-out, when shorter) has stalled:
// the reader reconnects while the buffer still plays.
constexpr int kLiveStallMs = 5000;
// Pause between reconnection attempts, so a refusing server is not hammered.
constexpr int kReconnectPauseMs = 500;

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    if (text.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

bool ProtocolAvailable(const char* name) {
    void* opaque = nullptr;
    while (const char* p = avio_enum_protocols(&opaque, 0)) {
        if (std::strcmp(p, name) == 0) return true;
    }
    return false;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// After open, the FFmpeg contexts belong to the reader thread alone: seeks and reconnections
// are requests it carries out, so no caller ever waits on the network. What callers read (the
// decoded audio, the position, a pending seek) sits under fifoMutex_, which is never held across
// I/O.
class UrlSource final : public Source {
  public:
    explicit UrlSource(CancelFlag cancel) : cancel_(std::move(cancel)) {}

    ~UrlSource() override {
        {
            // Under the mutex: the reader either sees quit before it waits or gets the notify.
            std::lock_guard lock(fifoMutex_);
            quit_.store(true);
        }
        space_.notify_all();
        if (reader_.joinable()) reader_.join();
        ff_.close();
    }

    bool open(const std::string& url, std::uint32_t flags, const NetConfig& config) {
        config_ = config;
        url_ = url;
        flags_ = flags;
        const bool https = StartsWithNoCase(url, "https://");
        if (!https && !StartsWithNoCase(url, "http://")) return Fail(kErrorFileOpen);
        if (https && !ProtocolAvailable("https")) return Fail(kErrorSsl);

        armDeadline(config_.timeoutMs);
        if (const int error = openInput(ff_); error != 0) return Fail(error);
        rate_ = ff_.rate;
        channels_ = ff_.channels;
        codedChannels_ = ff_.codedChannels;
        codecId_ = ff_.decoder->codec_id;

        // A live stream has neither a duration nor a known size; a finite file has both.
        const bool seekable = ff_.format->pb && (ff_.format->pb->seekable & AVIO_SEEKABLE_NORMAL);
        if (ff_.format->duration != AV_NOPTS_VALUE && ff_.format->duration > 0 &&
            (seekable || std::strcmp(ff_.format->iformat->name, "hls") == 0)) {
            length_ = av_rescale_q(ff_.format->duration, AV_TIME_BASE_Q, AVRational{1, rate_});
        }
        seekable_ = (flags & kSourceBlock) == 0 && length_ > 0;
        std::int64_t bitRate = ff_.stream->codecpar->bit_rate;
        if (bitRate <= 0) bitRate = ff_.format->bit_rate;
        bitrate_.store(static_cast<float>(std::max<std::int64_t>(bitRate, 0)) / 1000.0f);
        codecName_ = ff_.decoder->codec->name;
        containerName_ = ff_.format->iformat->name;
        readHeaders();
        pollMetadata();
        // Read once here, before the reader thread exists; never changed afterwards.
        FileTags container;
        ReadContainerChapters(ff_.format, &container);
        chapters_ = std::move(container.chapters);

        capacityFrames_ =
            std::max<std::int64_t>(std::int64_t(config_.bufferMs) * rate_ / 1000, 4096);
        prebufferFrames_ = capacityFrames_ * config_.prebufferPercent / 100;

        // Decode the first frames now: a page that is not audio fails here, not in playback.
        Step state = Step::kMore;
        while (fifoFrames() == 0 && state == Step::kMore) {
            armDeadline(config_.timeoutMs);
            state = step();
        }
        if (fifoFrames() == 0) {
            if (cancelled()) return Fail(kErrorCancelled);
            if (timedOut()) return Fail(kErrorTimeout);
            return Fail(kErrorFileForm);
        }
        // A live stream lost this early is reconnected by the reader like any later loss.
        if (state == Step::kEnded || (state == Step::kLost && !live())) {
            std::lock_guard lock(fifoMutex_);
            inputEnded_ = true;
        }
        if (state == Step::kEnded && downloadFinished_) pendingDownload_ = true;
        reader_ = std::thread([this] { readLoop(); });
        return true;
    }

    int sampleRate() const override { return rate_; }
    int channels() const override { return channels_; }
    int codedChannels() const override { return codedChannels_; }
    std::int64_t position() const override {
        std::lock_guard lock(fifoMutex_);
        // A seek on its way reports its target, so that relative seeks add up.
        return seekPending_ ? seekFrame_ : position_;
    }
    std::int64_t lengthFrames() const override { return length_; }
    float bitrateKbps() const override { return bitrate_.load(); }
    bool isVbr() const override {
        switch (codecId_) {
            case AV_CODEC_ID_VORBIS:
            case AV_CODEC_ID_OPUS:
            case AV_CODEC_ID_FLAC:
                return true;
            default:
                return false;
        }
    }
    std::string codecName() const override { return codecName_; }
    std::string containerName() const override { return containerName_; }

    int read(float* out, int frames) override {
        if (frames < 0 || (!out && frames > 0)) return Fail(kErrorParam), -1;
        std::unique_lock lock(fifoMutex_);
        if (seekPending_) return 0;
        const std::int64_t available = std::int64_t(fifo_.size() / channels_) - fifoAt_;
        if (buffering_) {
            // Playback starts (and resumes after running dry) once enough is buffered.
            if (available < prebufferFrames_ && !inputEnded_ && !full()) return 0;
            buffering_ = false;
        }
        const int n = int(std::min<std::int64_t>(frames, available));
        if (n <= 0) {
            if (!inputEnded_) buffering_ = true;
            return 0;
        }
        std::memcpy(out, fifo_.data() + std::size_t(fifoAt_) * channels_,
                    std::size_t(n) * channels_ * sizeof(float));
        fifoAt_ += n;
        if (fifoAt_ * 2 >= std::int64_t(fifo_.size() / channels_)) {
            fifo_.erase(fifo_.begin(), fifo_.begin() + std::ptrdiff_t(fifoAt_) * channels_);
            fifoAt_ = 0;
        }
        position_ += n;
        lock.unlock();
        space_.notify_all();
        return n;
    }

    bool waiting() const override {
        std::lock_guard lock(fifoMutex_);
        return seekPending_ || !inputEnded_ || std::int64_t(fifo_.size() / channels_) > fifoAt_;
    }

    // Hands the seek to the reader and returns at once; the range request happens there.
    bool seek(std::int64_t frame) override {
        if (!seekable_) return Fail(kErrorNotAvailable);
        if (frame < 0 || frame > length_) return Fail(kErrorPosition);
        {
            std::lock_guard lock(fifoMutex_);
            seekPending_ = true;
            seekFrame_ = frame;
            ++seekGeneration_;
        }
        space_.notify_all();
        return true;
    }

    bool tagBytes(TagKind kind, std::string* bytes) const override {
        if (kind != TagKind::kMeta) return false;
        std::lock_guard lock(tagMutex_);
        if (meta_.empty()) return false;
        *bytes = meta_;
        return true;
    }

    bool chapterList(std::vector<ChapterMark>* chapters) const override {
        if (chapters_.empty()) return false;
        *chapters = chapters_;
        return true;
    }

    bool tagList(TagKind kind, std::vector<std::string>* items) const override {
        std::lock_guard lock(tagMutex_);
        const auto& list = kind == TagKind::kHttp  ? httpHeaders_
                           : kind == TagKind::kIcy ? icyHeaders_
                                                   : empty_;
        if (list.empty()) return false;
        *items = list;
        return true;
    }

    void setNotifier(std::function<void(SyncKind)> notify) override {
        bool download = false;
        {
            std::lock_guard lock(notifyMutex_);
            notify_ = std::move(notify);
            download = std::exchange(pendingDownload_, false);
        }
        if (download) emit(SyncKind::kDownload);
    }

  private:
    enum class Step { kMore, kEnded, kLost };

    static int Interrupted(void* opaque) {
        auto* self = static_cast<UrlSource*>(opaque);
        if (self->quit_.load() || self->cancelled()) return 1;
        return NowMs() > self->deadline_.load() ? 1 : 0;
    }

    bool cancelled() const { return cancel_ && cancel_->load(); }
    bool live() const { return length_ < 0; }
    void armDeadline(std::int64_t ms) { deadline_.store(NowMs() + ms); }
    bool timedOut() const { return !quit_.load() && NowMs() > deadline_.load(); }

    int netError(int averror) const {
        if (cancelled()) return kErrorCancelled;
        if (averror == AVERROR_EXIT && timedOut()) return kErrorTimeout;
        return ErrorFromFfmpegNet(averror);
    }

    // Connects to url_, identifies the format and opens the audio decoder into `ff`. 0 or the
    // engine error.
    int openInput(FfmpegDecoder& ff) {
        ff.format = avformat_alloc_context();
        if (!ff.format) return kErrorMem;
        ff.format->interrupt_callback.callback = &UrlSource::Interrupted;
        ff.format->interrupt_callback.opaque = this;
        ff.format->probesize = kProbeBytes;
        ff.format->max_analyze_duration = kAnalyzeMicroseconds;
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", kProtocolWhitelist, 0);
        av_dict_set(&options, "user_agent", config_.userAgent.c_str(), 0);
        av_dict_set(&options, "icy", "1", 0);  // sends "Icy-MetaData: 1"
        // Each socket read or write gives up after the time-out even without our deadline.
        av_dict_set_int(&options, "rw_timeout", std::int64_t(config_.timeoutMs) * 1000, 0);
        if (flags_ & kSourceBlock) av_dict_set(&options, "seekable", "0", 0);
        int rc = avformat_open_input(&ff.format, url_.c_str(), nullptr, &options);
        av_dict_free(&options);
        if (rc < 0) {
            ff.format = nullptr;  // freed by avformat_open_input
            return netError(rc);
        }
        if ((flags_ & kSourceAac) && std::strcmp(ff.format->iformat->name, "aac") != 0) {
            return kErrorFileForm;
        }
        rc = avformat_find_stream_info(ff.format, nullptr);
        if (rc < 0) return netError(rc);
        return ff.openAudio(/*codecMemoryError=*/false);
    }

    void emit(SyncKind kind) {
        std::function<void(SyncKind)> notify;
        {
            std::lock_guard lock(notifyMutex_);
            notify = notify_;
            if (!notify && kind == SyncKind::kDownload) pendingDownload_ = true;
        }
        if (notify) notify(kind);
    }

    std::string ioOption(const char* name) const {
        if (!ff_.format || !ff_.format->pb) return {};
        std::uint8_t* value = nullptr;
        if (av_opt_get(ff_.format->pb, name, AV_OPT_SEARCH_CHILDREN, &value) < 0 || !value)
            return {};
        std::string text(reinterpret_cast<char*>(value));
        av_free(value);
        return text;
    }

    void readHeaders() {
        std::vector<std::string> icy = SplitLines(ioOption("icy_metadata_headers"));
        std::vector<std::string> http;
        const std::string mime = ioOption("mime_type");
        if (!mime.empty()) http.push_back("Content-Type: " + mime);
        http.insert(http.end(), icy.begin(), icy.end());
        if (bitrate_.load() <= 0) {
            for (const auto& line : icy) {
                if (StartsWithNoCase(line, "icy-br:"))
                    bitrate_.store(float(std::atoi(line.c_str() + 7)));
            }
        }
        std::lock_guard lock(tagMutex_);
        icyHeaders_ = std::move(icy);
        httpHeaders_ = std::move(http);
    }

    // True when the block changed.
    bool pollMetadata() {
        std::string packet = ioOption("icy_metadata_packet");
        // A block is padded with NULs to a multiple of 16; what follows the first is padding.
        packet.resize(std::strlen(packet.c_str()));
        if (packet.empty()) return false;
        std::lock_guard lock(tagMutex_);
        if (packet == meta_) return false;
        meta_ = std::move(packet);
        return true;
    }

    std::int64_t fifoFrames() const {
        std::lock_guard lock(fifoMutex_);
        return std::int64_t(fifo_.size() / channels_) - fifoAt_;
    }
    bool full() const {
        return std::int64_t(fifo_.size() / channels_) - fifoAt_ >= capacityFrames_;
    }

    // Reads and decodes one packet: more to come, the end (or garbage), or a lost connection.
    Step step() {
        int rc = av_read_frame(ff_.format, ff_.packet);
        if (rc < 0) {
            // Only a clean end of a file with a known size is a finished download.
            downloadFinished_ = rc == AVERROR_EOF && length_ > 0;
            avcodec_send_packet(ff_.decoder, nullptr);
            drainDecoder();
            // The server closing in order ends a file (FFmpeg calls a close before an announced
            // end "premature", EIO); a reset, a stall or a time-out is a loss. A live stream has
            // no end: a server that closes it (a restart, a playout switch) lost its listener,
            // unless it is HLS, whose list says where it ends.
            const bool closed = rc == AVERROR_EOF || rc == AVERROR(EIO);
            if (closed && live() && containerName_ != "hls") return Step::kLost;
            return closed ? Step::kEnded : Step::kLost;
        }
        if (ff_.packet->stream_index == ff_.streamIndex) {
            rc = avcodec_send_packet(ff_.decoder, ff_.packet);
            if (rc < 0 && rc != AVERROR(EAGAIN)) {
                ++decodeErrors_;
            }
            drainDecoder();
        }
        av_packet_unref(ff_.packet);
        if (decodeErrors_ > kMaxDecodeErrorsInRow) return Step::kEnded;
        return Step::kMore;
    }

    void drainDecoder() {
        while (true) {
            const int rc = avcodec_receive_frame(ff_.decoder, ff_.frame);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
            if (rc < 0) {
                ++decodeErrors_;
                return;
            }
            decodeErrors_ = 0;
            convertFrame();
            av_frame_unref(ff_.frame);
        }
    }

    void convertFrame() {
        if (ff_.frame->nb_samples <= 0) return;
        if (ff_.frame->sample_rate != swrInRate_ ||
            ff_.frame->ch_layout.nb_channels != swrInChannels_ ||
            ff_.frame->format != swrInFormat_) {
            // First frame, or a format change mid-stream: convert to the opening format.
            swr_free(&ff_.swr);
        }
        if (!ff_.swr) {
            if (!ff_.makeResampler()) return;
            swrInRate_ = ff_.frame->sample_rate;
            swrInChannels_ = ff_.frame->ch_layout.nb_channels;
            swrInFormat_ = ff_.frame->format;
        }
        const int maxOut = ff_.maxOutput();
        if (maxOut <= 0) return;
        const int got = ff_.resample(converted_, maxOut);
        if (got <= 0) return;
        const int skip = ff_.framesBeforeTarget(seekTarget_, got);
        if (skip < 0) return;
        std::lock_guard lock(fifoMutex_);
        fifo_.insert(fifo_.end(), converted_.begin() + std::ptrdiff_t(skip) * channels_,
                     converted_.begin() + std::ptrdiff_t(got) * channels_);
        audioFlowed_ = true;
    }

    // Carries out a seek the caller handed over. On failure the audio decoded before the request
    // stays and playback goes on from it.
    void performSeek(std::int64_t frame, std::uint64_t generation) {
        armDeadline(config_.timeoutMs);
        const bool ok = ff_.seekToFrame(frame) >= 0;
        bool current = false;
        {
            std::lock_guard lock(fifoMutex_);
            if (quit_.load()) return;
            current = seekGeneration_ == generation;
            if (ok) {
                fifo_.clear();
                fifoAt_ = 0;
                inputEnded_ = false;
                buffering_ = true;
                position_ = frame;
            }
            // A newer request stays pending; the loop takes it next.
            if (current) seekPending_ = false;
        }
        if (ok) {
            seekTarget_ = frame;
            decodeErrors_ = 0;
        } else if (current && !cancelled()) {
            emit(SyncKind::kSeekFailed);
        }
    }

    // Waits up to `ms` unless the source is freed or a seek comes in. False when freed.
    bool pause(int ms) {
        std::unique_lock lock(fifoMutex_);
        space_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return quit_.load(); });
        return !quit_.load();
    }

    // A live stream lost its connection: reopens the URL until it answers or `giveUpAt` passes.
    // False when the stream should end.
    bool reconnect(std::int64_t giveUpAt) {
        while (!quit_.load() && !cancelled()) {
            const std::int64_t left = giveUpAt - NowMs();
            if (left <= 0) return false;
            FfmpegDecoder next;
            armDeadline(std::min<std::int64_t>(config_.timeoutMs, left));
            if (openInput(next) == 0) {
                // ff_ keeps its output rate and channels: whatever the station sends now is
                // converted to the format playback started in.
                std::swap(ff_.format, next.format);
                std::swap(ff_.decoder, next.decoder);
                std::swap(ff_.stream, next.stream);
                std::swap(ff_.swr, next.swr);
                std::swap(ff_.packet, next.packet);
                std::swap(ff_.frame, next.frame);
                std::swap(ff_.streamIndex, next.streamIndex);
                std::swap(ff_.startTs, next.startTs);
                swrInRate_ = swrInChannels_ = 0;
                swrInFormat_ = -1;
                decodeErrors_ = 0;
                readHeaders();
                return true;
            }
            if (!pause(int(std::clamp<std::int64_t>(left, 1, kReconnectPauseMs)))) return false;
        }
        return false;
    }

    void endInput() {
        {
            std::lock_guard lock(fifoMutex_);
            inputEnded_ = true;
        }
        if (downloadFinished_ && !quit_.load()) emit(SyncKind::kDownload);
    }

    void readLoop() {
        // While a loss lasts: when the reconnection attempts give up. 0 when audio flows.
        std::int64_t lossGiveUpAt = 0;
        // HLS waits for its next segment inside the read, so only the time-out is a stall there.
        const bool hls = containerName_ == "hls";
        const int readLimitMs =
            live() && !hls ? std::min(config_.timeoutMs, kLiveStallMs) : config_.timeoutMs;
        while (true) {
            std::int64_t seekFrame = -1;
            std::uint64_t seekGeneration = 0;
            {
                std::unique_lock lock(fifoMutex_);
                space_.wait(lock, [&] {
                    return quit_.load() || seekPending_ || (!full() && !inputEnded_);
                });
                if (quit_.load()) return;
                if (seekPending_) {
                    seekFrame = seekFrame_;
                    seekGeneration = seekGeneration_;
                }
                audioFlowed_ = false;
            }
            if (seekFrame >= 0) {
                performSeek(seekFrame, seekGeneration);
                continue;
            }
            armDeadline(readLimitMs);
            const Step state = step();
            if (pollMetadata()) emit(SyncKind::kMeta);
            bool flowed = false;
            {
                std::lock_guard lock(fifoMutex_);
                flowed = audioFlowed_;
            }
            if (lossGiveUpAt != 0 && flowed) {
                lossGiveUpAt = 0;
                emit(SyncKind::kReconnected);
            }
            if (state == Step::kMore) continue;
            if (state == Step::kLost && live() && !quit_.load() && !cancelled()) {
                // A reconnection that drops again before audio comes is the same loss.
                if (lossGiveUpAt == 0) {
                    lossGiveUpAt = NowMs() + config_.reconnectWindowMs;
                    emit(SyncKind::kReconnecting);
                }
                if (reconnect(lossGiveUpAt)) continue;
                if (!quit_.load() && !cancelled()) emit(SyncKind::kReconnectFailed);
            }
            endInput();
        }
    }

    CancelFlag cancel_;
    NetConfig config_;
    std::string url_;
    std::uint32_t flags_ = 0;
    FfmpegDecoder ff_;
    int rate_ = 0, channels_ = 0, codedChannels_ = 0;
    AVCodecID codecId_ = AV_CODEC_ID_NONE;
    int swrInRate_ = 0, swrInChannels_ = 0, swrInFormat_ = -1;
    std::int64_t length_ = -1;
    bool seekable_ = false;
    std::atomic<float> bitrate_{0};
    std::string codecName_, containerName_;
    std::vector<ChapterMark> chapters_;
    int decodeErrors_ = 0;
    bool downloadFinished_ = false;
    std::int64_t seekTarget_ = -1;
    std::vector<float> converted_;

    std::atomic<bool> quit_{false};
    std::atomic<std::int64_t> deadline_{0};

    mutable std::mutex fifoMutex_;  // the decoded audio and the flags next to it
    std::condition_variable space_;
    std::vector<float> fifo_;
    std::int64_t fifoAt_ = 0;
    std::int64_t capacityFrames_ = 0;
    std::int64_t prebufferFrames_ = 0;
    bool buffering_ = true;
    bool inputEnded_ = false;
    bool audioFlowed_ = false;
    std::int64_t position_ = 0;
    bool seekPending_ = false;
    std::int64_t seekFrame_ = 0;
    std::uint64_t seekGeneration_ = 0;

    mutable std::mutex tagMutex_;
    std::string meta_;
    std::vector<std::string> httpHeaders_, icyHeaders_;
    const std::vector<std::string> empty_{};

    std::mutex notifyMutex_;
    std::function<void(SyncKind)> notify_;
    bool pendingDownload_ = false;

    std::thread reader_;
};

}  // namespace

int ErrorFromFfmpegNet(int averror) {
    if (averror == AVERROR(ENOMEM)) return kErrorMem;
    if (averror == AVERROR(ETIMEDOUT)) return kErrorTimeout;
    if (averror == AVERROR(ENETUNREACH) || averror == AVERROR(ENETDOWN)) return kErrorNoNet;
    if (averror == AVERROR_DECODER_NOT_FOUND) return kErrorCodec;
    if (averror == AVERROR_INVALIDDATA || averror == AVERROR_EOF ||
        averror == AVERROR_DEMUXER_NOT_FOUND || averror == AVERROR_STREAM_NOT_FOUND) {
        return kErrorFileForm;
    }
    // Refused, unknown host, HTTP errors (404, 5xx), a reset connection.
    return kErrorFileOpen;
}

std::unique_ptr<Source> OpenUrlSource(const std::string& url, std::uint32_t flags,
                                      const NetConfig& config, const CancelFlag& cancel) {
    av_log_set_level(AV_LOG_QUIET);
    if (cancel && cancel->load()) return Fail(kErrorCancelled), nullptr;
    auto source = std::make_unique<UrlSource>(cancel);
    if (!source->open(url, flags, config)) return nullptr;
    return source;
}

}  // namespace corvellum::engine
