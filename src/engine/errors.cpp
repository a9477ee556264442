/*
 * Holds one error code per thread: SetLastError overwrites it and LastError reads it.
 */
#include "engine/errors.h"

#include "engine/engine.h"

namespace corvellum::engine {

namespace {
thread_local int tLastError = kErrorOk;
}

void SetLastError(int code) {
    tLastError = code;
}

int LastError() {
    return tLastError;
}

}  // namespace corvellum::engine
