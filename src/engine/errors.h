// The per-thread error of the last failed engine call.
#pragma once

namespace corvellum::engine {

void SetLastError(int code);

// Sets the error and returns the failure value, so a failing path reads `return Fail(...)`.
inline bool Fail(int code) {
    SetLastError(code);
    return false;
}

}  // namespace corvellum::engine
