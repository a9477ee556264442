// Shared bits of the HTTP tests: bounds that keep a broken case from hanging the run.
#pragma once

#include <chrono>

#include "storage/http.h"

namespace corvellum::test {

inline HttpLimits ShortLimits(std::chrono::milliseconds receive = std::chrono::seconds(5)) {
    HttpLimits limits;
    limits.connectTimeout = std::chrono::seconds(5);
    limits.receiveTimeout = receive;
    return limits;
}

}  // namespace corvellum::test
