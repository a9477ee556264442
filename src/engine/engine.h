// The audio engine: output devices, decoding sources, playing streams, syncs, the effect
// chain, encoders and tags. Every object is reached through a 32-bit handle (0 = none); a
// failed call returns false, 0 or -1 and leaves its reason in LastError() on the calling
// thread. No exception leaves this interface.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvellum::engine {

using Handle = std::uint32_t;

// ---- Errors -------------------------------------------------------------------------------
// The numbers the player's error messages are keyed on.
constexpr int kErrorOk = 0;
constexpr int kErrorMem = 1;
constexpr int kErrorFileOpen = 2;
constexpr int kErrorFormat = 6;
constexpr int kErrorSsl = 10;
constexpr int kErrorNo3D = 21;
constexpr int kErrorNoNet = 32;
constexpr int kErrorTimeout = 40;
constexpr int kErrorFileForm = 41;
constexpr int kErrorCodec = 44;
// Errors of this engine's own (no message table keys them).
constexpr int kErrorHandle = 101;        // unknown, freed or wrong kind of handle
constexpr int kErrorParam = 102;         // an argument out of range
constexpr int kErrorInit = 103;          // the output is not initialised
constexpr int kErrorDevice = 104;        // no such device / device cannot be opened
constexpr int kErrorAlready = 105;       // already initialised
constexpr int kErrorNotAvailable = 106;  // the operation does not apply (e.g. seek on a procedure)
constexpr int kErrorPosition = 107;      // position outside the stream
constexpr int kErrorEncoder = 108;       // an encoder could not be created or written
constexpr int kErrorEnded = 109;         // the stream has played to its end
constexpr int kErrorNotPlaying = 110;    // the stream is not playing (pause of a stopped stream)
constexpr int kErrorCancelled = 111;     // the caller's CancelFlag was set during the call
constexpr int kErrorUnknown = -1;

// Error of the last failed call on this thread.
int LastError();

// ---- Output ---------------------------------------------------------------------------------
struct OutputConfig {
    int sampleRate = 44100;    // the rate the mix runs at; the device converts if it must
    int bufferMs = 500;        // per-stream playback buffer, 100..5000
    int updatePeriodMs = 100;  // how often the update thread refills, 5..500
    bool logVolumeCurve = true;
    // For the "null" and "file:" devices only: consume as fast as the engine produces
    // instead of in real time (tests, rendering).
    bool fastAsPossible = false;
};

struct DeviceInfo {
    int index = 0;     // 1.. as passed to InitOutput
    std::string name;  // as the sound server reports it, or "null" / "file:..."
    bool isDefault = false;
    bool enabled = true;
};

// The sound server's output devices (index 1..n); "null" follows them. Device 0 is never listed.
std::vector<DeviceInfo> ListDevices();
// Name of a device index; empty for 0 or below or an index not listed.
std::string DeviceName(int index);
// Starts the output on a device index (-1 = default: CORVELLUM_AUDIO_DEVICE when set, else the
// sound server's default). Fails with kErrorAlready when already started.
bool InitOutput(int deviceIndex, const OutputConfig& config);
// Same, naming the device: a listed name, "null", or "file:PATH.wav".
bool InitOutputByName(const std::string& deviceName, const OutputConfig& config);
// Moves the running output to another device; streams keep their buffers and positions.
// On failure falls back to the default device when it can (and still returns false).
bool SwitchOutput(int deviceIndex);
bool SwitchOutputByName(const std::string& deviceName);
// Index of the device in use (-1 default, 0 when the output is not started).
int CurrentDevice();
std::string CurrentDeviceName();
void FreeOutput();
bool IsOutputStarted();
// Playback buffer and update period of the running output (ms); 0 when not started.
bool SetOutputTiming(int bufferMs, int updatePeriodMs);

// ---- Sources ----------------------------------------------------------------------------------
// Flags for CreateFileSource (reserved for later kinds; 0 is the normal decoding source).
constexpr std::uint32_t kSourceDefault = 0;
// URL sources: keep the response headers for GetTagList (they are always kept; the flag names
// the first pair of opening attempts).
constexpr std::uint32_t kSourceStatus = 1u << 0;
// URL sources: read the stream as it arrives, without range requests (no seeking); for servers
// that refuse ranges or misreport their length.
constexpr std::uint32_t kSourceBlock = 1u << 1;
// URL sources: accept the stream only when it is AAC in ADTS frames.
constexpr std::uint32_t kSourceAac = 1u << 2;
// MIDI sources: 7th-order (sinc-like) interpolation instead of the default 4th order.
constexpr std::uint32_t kSourceMidiSinc = 1u << 3;

struct ChannelInfo {
    int sampleRate = 0;
    int channels = 0;       // of the samples read and played
    int codedChannels = 0;  // of the stream as coded (a 5.1 file plays as stereo)
    int bitsPerSample = 32;  // samples are always float
    bool isFloat = true;
    bool isSource = false;  // a decoding source (no output)
    std::string codec;      // e.g. "mp3", "flac"; empty for procedure streams
    std::string container;  // e.g. "mp3", "ogg", "mov,mp4,m4a,3gp,3g2,mj2"
};

// Set from any thread to abandon an open (or a read of the source it opened) in progress: the
// call returns promptly with kErrorCancelled instead of waiting on the disk or the network.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;
CancelFlag MakeCancelFlag();

// A decoding source of interleaved float samples from a local file.
Handle CreateFileSource(const std::string& pathUtf8, std::uint32_t flags,
                        const CancelFlag& cancel = {});
// Frames written (up to `frames`), 0 at the end, -1 on error. A network source also returns 0
// while it is buffering; IsSourceWaiting tells the two apart.
int ReadSource(Handle source, float* interleaved, int frames);
bool IsSourceWaiting(Handle source);

// ---- Network sources
// ------------------------------------------------------------------------------
struct NetConfig {
    std::string userAgent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36";
    int timeoutMs = 30000;      // connecting, and the longest wait for data before giving up
    int bufferMs = 10000;       // audio kept ahead of playback
    int prebufferPercent = 50;  // of bufferMs, filled before playback starts or resumes
    // A live stream that loses its connection (an error, or nothing for a few seconds) is
    // reopened until audio flows again or this long has passed; then its input ends.
    int reconnectWindowMs = 60000;
};
// Applies to sources opened afterwards. Values are clamped to sane ranges.
void SetNetConfig(const NetConfig& config);
NetConfig GetNetConfig();

// A decoding source over http:// or https:// (MP3, AAC/ADTS, Ogg, HLS and whatever else FFmpeg
// demuxes). Blocks while connecting (at most the time-out, or until `cancel` is set). Errors:
// kErrorFileOpen (cannot connect, HTTP error, redirect loop), kErrorSsl, kErrorNoNet,
// kErrorTimeout, kErrorFileForm, kErrorCodec, kErrorCancelled. Seeking a finite file returns at
// once: while the range request runs the source reads nothing (IsSourceWaiting is true) and its
// position is the target; a refused or stalled request fires SyncKind::kSeekFailed and playback
// goes on from where it was. A live stream reconnects after a loss (kReconnecting, kReconnected)
// for up to NetConfig::reconnectWindowMs (then kReconnectFailed); a live stream has no end of
// its own, so a server closing the connection is a loss too.
// A live stream has an unknown length (-1). Header lists: TagKind::kHttp and kIcy give
// "name: value" lines; TagKind::kMeta gives the latest ICY block ("StreamTitle='...';").
// SyncKind::kMeta fires when that block changes; kDownload once when a finite file has been
// fetched to its end.
Handle CreateUrlSource(const std::string& url, std::uint32_t flags, const CancelFlag& cancel = {});
// The player's opener: one connection with kSourceStatus, any format FFmpeg recognises in the
// first bytes (AAC/ADTS included). A server that does not honour ranges, or gives no length,
// gives a source that cannot seek (as kSourceBlock would) instead of a second attempt.
Handle CreateUrlSourceAnyFormat(const std::string& url, const CancelFlag& cancel = {});

// ---- MIDI
// ------------------------------------------------------------------------------------------- The
// General MIDI font used when none is set.
constexpr const char* kSystemSoundFontPath = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
// Loads a SoundFont (loaded once per path and shared). kErrorFileOpen when it cannot be read,
// kErrorFileForm when it is not a SoundFont.
Handle LoadSoundFont(const std::string& pathUtf8);
bool FreeSoundFont(Handle font);
// The font of MIDI sources opened from now on; 0 = back to kSystemSoundFontPath.
bool SetDefaultSoundFont(Handle font);
// A default font is being loaded on another thread: MIDI sources opened from now on wait for
// it (instead of taking the system font) until the matching SettleDefaultSoundFont, called once
// SetDefaultSoundFont has run or the load has failed. Opening sources happens off the UI thread,
// so only that worker waits.
void ExpectDefaultSoundFont();
void SettleDefaultSoundFont();
// Replaces the font of one MIDI source (or of the source of a playing stream).
bool SetSourceSoundFont(Handle sourceOrStream, Handle font);
// Voice limit for MIDI sources opened from now on (clamped to 1..1000; default 128).
void SetMidiVoices(int voices);
int MidiVoices();
// A decoding source rendering a Standard MIDI File (.mid, .midi, .kar, RIFF .rmi) at 44100 Hz
// stereo. CreateFileSource opens MIDI files this way too (without kSourceMidiSinc).
Handle CreateMidiSource(const std::string& pathUtf8, std::uint32_t flags);

bool GetChannelInfo(Handle handle, ChannelInfo* info);
std::int64_t GetLengthFrames(Handle handle);  // -1 when unknown (live)
double GetLengthSeconds(Handle handle);       // -1 when unknown
std::int64_t GetLengthBytes(Handle handle);   // float bytes: frames x channels x 4; -1 unknown
std::int64_t GetPositionFrames(Handle handle);
// A stream's frames (at its own rate) produced but not yet heard: its buffer plus what the
// output device holds. 0 for anything else.
std::int64_t GetUnheardFrames(Handle stream);
double GetPositionSeconds(Handle handle);
// Exact: what was decoded or buffered ahead is dropped.
bool SetPositionFrames(Handle handle, std::int64_t frame);
bool SetPositionSeconds(Handle handle, double seconds);
double FramesToSeconds(Handle handle, std::int64_t frames);
std::int64_t SecondsToFrames(Handle handle, double seconds);

// ---- Playing streams ---------------------------------------------------------------------------
constexpr int kProcEnd = static_cast<int>(0x80000000u);
// Fills `out` with up to `frames` interleaved frames; returns the frames written, OR kProcEnd to
// end the stream after them. Runs on the engine's update thread.
using StreamProc = std::function<int(float* out, int frames)>;

Handle CreateProcStream(int sampleRate, int channels, StreamProc proc);
// A playing stream that reads the source; freeing the stream frees the source too.
Handle CreateSourceStream(Handle source);

enum class ActiveState { kStopped = 0, kPlaying = 1, kStalled = 2, kPaused = 3 };

bool Play(Handle stream);  // resumes; never restarts
bool Pause(Handle stream);
bool Stop(Handle stream);  // stops and drops the buffer; Play continues from the position
ActiveState IsActive(Handle stream);
bool FlushStream(Handle stream);

// Gapless continuation of a procedure stream: when its procedure ends, `next` (at its own rate
// and channel count) takes over from the following frame instead of the stream ending. The
// stream keeps its effects, encoders, volume and playback-rate factor; its position restarts at
// 0 once the first frame of `next` is heard (SyncKind::kNextStarted). Replaces an earlier queued
// procedure. kErrorNotAvailable on a source stream, kErrorEnded once the stream has ended.
bool QueueNextProc(Handle stream, int sampleRate, int channels, StreamProc next);
// Drops the queued procedure; the stream then ends as usual. kErrorNotAvailable when there was
// none: nothing was queued, or the procedure already took over (it is in use from then on).
bool ClearQueuedProc(Handle stream);
bool HasQueuedProc(Handle stream);

enum class Attribute {
    kFrequency,  // playback rate in Hz (the source rate = normal speed)
    kVolume,     // 0..10: up to 1 on OutputConfig::logVolumeCurve, linear above, at most 4
    kBuffer,     // seconds of buffer for this stream (default BufferSize, at most 5)
    kBitrate,    // kbit/s of the source (read only)
    kVbr,        // 1 when the source's bitrate varies (read only)
    kGain,       // linear factor 0..4 on top of kVolume (the player's volume and mute)
};
bool SetAttribute(Handle stream, Attribute attribute, float value);
bool GetAttribute(Handle handle, Attribute attribute, float* value);

// Frees a source or a playing stream (and its syncs, effects and encoders).
bool FreeStream(Handle handle);

// ---- Syncs
// ----------------------------------------------------------------------------------------
// kSeekFailed: a network source could not carry out a seek it had accepted (the server refused
// or stalled the range request); playback went on from where it was.
// kReconnecting: a live network source lost its connection and is reconnecting (once per loss);
// kReconnected: it plays again after that. kReconnectFailed: the reconnect window ran out; the
// input ends.
// kNextStarted: the procedure queued with QueueNextProc took over and its first frame reached the
// output.
enum class SyncKind {
    kEnd,
    kMeta,
    kDownload,
    kSeekFailed,
    kReconnecting,
    kReconnected,
    kReconnectFailed,
    kNextStarted
};
// The callback runs on an engine thread; it must only post to the UI thread. kEnd needs a
// playing stream; kMeta and kDownload may be set on a source or on the stream that plays it.
// A kDownload sync set after the download finished runs at once, on the calling thread.
std::uint32_t SetSync(Handle stream, SyncKind kind, std::function<void()> callback, bool oneTime);
bool RemoveSync(Handle stream, std::uint32_t sync);

// ---- Effect chain
// --------------------------------------------------------------------------------
using DspProc = std::function<void(float* interleaved, int frames, int channels, int sampleRate)>;
// Higher priority runs first; equal priorities run in the order they were added.
std::uint32_t AddDsp(Handle stream, int priority, DspProc proc);
bool RemoveDsp(Handle stream, std::uint32_t dsp);

// ---- Encoders ---------------------------------------------------------------------------------
enum class EncoderKind {
    kWav,   // 16-bit PCM
    kMp3,   // options "--preset cbr N" (kbit/s)
    kOgg,   // options "--bitrate N" (kbit/s)
    kFlac,  // 16-bit
};
// Taps the playing stream after its effect chain. The encoder ends by itself when the stream is
// freed. Returns an encoder handle.
Handle StartEncoder(Handle stream, EncoderKind kind, const std::string& options,
                    const std::string& pathUtf8);
bool StopEncoder(Handle encoder);
bool IsEncoderActive(Handle encoder);

// ---- Tags
// -----------------------------------------------------------------------------------------
enum class TagKind {
    kId3v1,   // raw 128-byte block
    kId3v2,   // raw tag from "ID3" through its footer
    kVorbis,  // "key=value" items
    kApe,
    kMp4,
    kWma,
    kRiffInfo,
    kHttp,  // response headers of a network source, "name: value"
    kIcy,   // its "icy-" headers
    kMeta,  // its latest ICY metadata block
};
// Raw bytes of a binary tag (ID3v1, ID3v2, META).
bool GetTagBytes(Handle handle, TagKind kind, std::string* bytes);
// "key=value" items of a list tag, in the container's order.
bool GetTagList(Handle handle, TagKind kind, std::vector<std::string>* items);
// A chapter of the container's own chapter list (Matroska, MP4 chapter tracks, and the Vorbis
// comments and ID3 CHAP frames FFmpeg turns into chapters).
struct ChapterMark {
    double start = 0;   // seconds from the start of the media
    std::string title;  // UTF-8, may be empty
};
// The container's chapters in its order; false when it has none.
bool GetChapterList(Handle handle, std::vector<ChapterMark>* chapters);

// ---- Add-ons ------------------------------------------------------------------------------------
// "Loaded: a, b\nFailed: c" over the decoders and add-ons this build can use.
std::string PluginReport();

}  // namespace corvellum::engine
