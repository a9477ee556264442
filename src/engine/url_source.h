// Decoding source over FFmpeg for http(s) streams: live radio (ICY metadata), finite files and
// HLS. A reader thread fetches and decodes ahead into a buffer, carries out seeks and reconnects
// live streams; read(), seek() and position() never wait on the network.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/source.h"

namespace corvellum::engine {

// Connects, identifies the format and decodes the first frames before returning, bounded by
// config.timeoutMs, or until `cancel` is set (kErrorCancelled). Null with LastError set on
// failure.
std::unique_ptr<Source> OpenUrlSource(const std::string& url, std::uint32_t flags,
                                      const NetConfig& config, const CancelFlag& cancel = {});

// Maps an FFmpeg error met while connecting or probing to the engine's error numbers.
int ErrorFromFfmpegNet(int averror);

}  // namespace corvellum::engine
