/*
 * Adapts engine handles to the tempo types. EngineTempoSource turns a source handle into a
 * TempoSource whose callbacks call the engine, and the other functions forward to the engine,
 * treating handle 0 as no stream.
 */
#include "audio/tempo_engine_link.h"

#include "engine/engine.h"

namespace corvellum {

// The engine's end flag and the tempo end flag must be the same bit, because render results are
// handed to the engine unchanged.
static_assert(kTempoRenderEnd == engine::kProcEnd);

TempoSource EngineTempoSource(std::uint32_t source) {
    TempoSource result;
    engine::ChannelInfo info;
    // Handle 0, missing channel info, or a bad format gives a default TempoSource with no
    // callbacks.
    if (source == 0 || !engine::GetChannelInfo(source, &info)) return result;
    if (info.sampleRate <= 0 || info.channels <= 0) return result;
    result.sampleRate = info.sampleRate;
    result.channels = info.channels;
    // Each callback captures only the handle. The handle is freed separately, through
    // FreeEngineSource.
    result.read = [source](float* out, int frames) {
        return engine::ReadSource(source, out, frames);
    };
    result.seek = [source](std::int64_t frame) { return engine::SetPositionFrames(source, frame); };
    result.position = [source] { return engine::GetPositionFrames(source); };
    result.length = [source] { return engine::GetLengthFrames(source); };
    result.waiting = [source] { return engine::IsSourceWaiting(source); };
    return result;
}

std::uint32_t CreateTempoOutputStream(int sampleRate, int channels,
                                      std::function<int(float* out, int frames)> render) {
    return engine::CreateProcStream(sampleRate, channels, std::move(render));
}

bool QueueTempoContinuation(std::uint32_t playing, int sampleRate, int channels,
                            std::function<int(float* out, int frames)> render) {
    return engine::QueueNextProc(playing, sampleRate, channels, std::move(render));
}

void FreeTempoOutputStream(std::uint32_t stream) {
    if (stream != 0) engine::FreeStream(stream);
}

// Handle 0 has nothing unheard, so it reports 0.
std::int64_t UnheardOutputFrames(std::uint32_t stream) {
    return stream != 0 ? engine::GetUnheardFrames(stream) : 0;
}

void FreeEngineSource(std::uint32_t source) {
    if (source != 0) engine::FreeStream(source);
}

}  // namespace corvellum
