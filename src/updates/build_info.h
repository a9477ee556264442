// Which build this is: compared with releases and shown in Help > About.
#pragma once

namespace corvellum {

// Dotted decimal numbers ("0.1.0").
const char* BuildVersion();
// The short id of the source commit (7 hexadecimal characters); "unknown" outside a checkout.
const char* BuildCommit();
// The public keys that must sign a release (set when the program is built); may be empty.
const char* BuildSigningKeys();

}  // namespace corvellum
