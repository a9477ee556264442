// Decoding source over FFmpeg for http(s) streams: live radio (ICY metadata), finite files and
// HLS. A reader thread fetches and decodes ahead into a buffer; read() never waits on the network.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/source.h"

namespace corvellum::engine {

// Connects, identifies the format and decodes the first frames before returning, bounded by
// config.timeoutMs. Null with LastError set on failure.
std::unique_ptr<Source> OpenUrlSource(const std::string& url, std::uint32_t flags,
                                      const NetConfig& config);

// Maps an FFmpeg error met while connecting or probing to the engine's error numbers.
int ErrorFromFfmpegNet(int averror);

}  // namespace corvellum::engine
