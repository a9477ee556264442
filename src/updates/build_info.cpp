/*
 * Returns the version, commit and signing-key text that the build supplies as compile-time macros.
 */
#include "updates/build_info.h"

namespace corvellum {

const char* BuildVersion() {
    return CORVELLUM_BUILD_VERSION;
}

const char* BuildCommit() {
    return CORVELLUM_BUILD_COMMIT;
}

const char* BuildSigningKeys() {
    return CORVELLUM_UPDATE_SIGNING_KEYS;
}

}  // namespace corvellum
