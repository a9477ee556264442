// Encoders, tags and the add-on report, by handle.
#include <dlfcn.h>

#include "engine/encoder.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/registry.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace corvellum::engine {

// Attaches the new encoder to the stream and also registers it under its own handle, so it can be
// stopped through either route. The encoder takes the stream's sample rate and channel count when
// it opens.
Handle StartEncoder(Handle stream, EncoderKind kind, const std::string& options,
                    const std::string& pathUtf8) {
    Entry e;
    if (!FindEntry(stream, &e)) return 0;
    // The handle exists but names a source, font or encoder rather than a playing stream.
    if (!e.stream) return Fail(kErrorHandle), 0;
    std::lock_guard lock(e.stream->mutex);
    // FreeStream marks the stream released under this same mutex, so this check keeps an encoder
    // from being attached to a stream that is already being freed.
    if (e.stream->released()) return Fail(kErrorHandle), 0;
    std::shared_ptr<Encoder> encoder =
        Encoder::Open(kind, options, pathUtf8, e.stream->sampleRate(), e.stream->channels());
    // Encoder::Open has already set LastError.
    if (!encoder) return 0;
    e.stream->addEncoder(encoder);
    Entry entry;
    entry.encoder = std::move(encoder);
    return RegisterEntry(std::move(entry));
}

bool StopEncoder(Handle encoder) {
    Entry e;
    if (!FindEntry(encoder, &e)) return false;
    // The handle exists but is not an encoder.
    if (!e.encoder) return Fail(kErrorHandle);
    // Closing the file makes the stream's remaining reference write nothing from then on;
    // RemoveEntry only drops the handle.
    e.encoder->stop();
    RemoveEntry(encoder, &e);
    return true;
}

bool IsEncoderActive(Handle encoder) {
    Entry e;
    if (!FindEntry(encoder, &e)) return false;
    if (!e.encoder) return Fail(kErrorHandle);
    // Turns false after StopEncoder, or once a failed write has closed the file.
    return e.encoder->active();
}

namespace {

std::shared_ptr<SourceObject> TagSource(Handle handle) {
    Entry e;
    if (!FindEntry(handle, &e)) return nullptr;
    // A stream handle answers with the source it plays, so tags can be read through either handle.
    if (e.stream) return e.stream->source();
    // Only a handle of the wrong kind sets kErrorHandle here; an unknown handle has already been
    // reported by FindEntry.
    if (!e.source) SetLastError(kErrorHandle);
    return e.source;
}

}  // namespace

bool GetTagBytes(Handle handle, TagKind kind, std::string* bytes) {
    if (!bytes) return Fail(kErrorParam);
    auto object = TagSource(handle);
    if (!object) return false;
    // Takes the source's own mutex, the one ReadSource and the stream calls lock, so tag reads do
    // not overlap decoding.
    std::lock_guard lock(object->mutex);
    // A source without this kind of tag reports kErrorNotAvailable rather than returning an empty
    // result.
    return object->source->tagBytes(kind, bytes) || Fail(kErrorNotAvailable);
}

bool GetTagList(Handle handle, TagKind kind, std::vector<std::string>* items) {
    if (!items) return Fail(kErrorParam);
    auto object = TagSource(handle);
    if (!object) return false;
    std::lock_guard lock(object->mutex);
    return object->source->tagList(kind, items) || Fail(kErrorNotAvailable);
}

bool GetChapterList(Handle handle, std::vector<ChapterMark>* chapters) {
    if (!chapters) return Fail(kErrorParam);
    auto object = TagSource(handle);
    if (!object) return false;
    std::lock_guard lock(object->mutex);
    return object->source->chapterList(chapters) || Fail(kErrorNotAvailable);
}

// Probes FFmpeg decoders by name, the HLS demuxer, the FluidSynth library and libsndfile's encoder
// formats. Each label goes to the loaded or the failed list in probe order.
std::string PluginReport() {
    std::vector<std::string> loaded, failed;
    auto file = [&](const std::string& label, bool ok) { (ok ? loaded : failed).push_back(label); };
    // Decoders by the formats the player offers; FFmpeg's build decides which exist.
    const std::pair<const char*, const char*> decoders[] = {
        {"MP3", "mp3float"},
        {"AAC", "aac"},
        {"Vorbis", "vorbis"},
        {"Opus", "opus"},
        {"FLAC", "flac"},
        {"ALAC", "alac"},
        {"WMA", "wmav2"},
        {"APE", "ape"},
        {"WavPack", "wavpack"},
        {"DSD", "dsd_lsbf"},
        {"Tracker modules", "libopenmpt"},
    };
    for (const auto& [label, name] : decoders) {
        // avcodec_find_decoder_by_name gives null when this FFmpeg build lacks the decoder, which
        // puts that format on the failed list.
        file(std::string(label) + " (FFmpeg)", avcodec_find_decoder_by_name(name) != nullptr);
    }
    file("HLS (FFmpeg)", av_find_input_format("hls") != nullptr);
    // Only checks that the library can be loaded; the handle is closed again straight away.
    void* fluid = dlopen("libfluidsynth.so.3", RTLD_LAZY | RTLD_LOCAL);
    file("MIDI (FluidSynth)", fluid != nullptr);
    if (fluid) dlclose(fluid);
    const std::pair<const char*, int> encoders[] = {
        {"WAV encoder", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"MP3 encoder", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
        {"OGG encoder", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {"FLAC encoder", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
    };
    for (const auto& [label, format] : encoders) {
        SF_INFO info{};
        // 44100 Hz stereo serves as a representative setting, since sf_format_check judges a
        // complete SF_INFO and not a format alone.
        info.samplerate = 44100;
        info.channels = 2;
        info.format = format;
        file(label, sf_format_check(&info) != 0);
    }
    auto join = [](const std::vector<std::string>& names) {
        if (names.empty()) return std::string("(none)");
        std::string out;
        // Puts the separator before every name but the first, so {"A", "B"} joins to "A, B".
        for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
        return out;
    };
    // For example "Loaded: MP3 (FFmpeg), WAV encoder\nFailed: (none)".
    return "Loaded: " + join(loaded) + "\nFailed: " + join(failed);
}

}  // namespace corvellum::engine
