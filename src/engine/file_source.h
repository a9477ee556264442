// Decoding source over FFmpeg for local files of any format FFmpeg reads.
#pragma once

#include <memory>
#include <string>

#include "engine/source.h"

namespace corvellum::engine {

// Opens and primes the file (its first frames are decoded, so a file that cannot produce audio
// fails here). Setting `cancel` abandons the open (kErrorCancelled) and ends later reads. Null
// with LastError set on failure.
std::unique_ptr<Source> OpenFileSource(const std::string& pathUtf8, const CancelFlag& cancel = {});

// Maps an FFmpeg error code met while opening to the engine's error numbers.
int ErrorFromFfmpegOpen(int averror);

}  // namespace corvellum::engine
