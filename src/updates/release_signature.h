// Ed25519 signatures of a release's checksum list, in minisign's format: a public key is
// base64("Ed" + 8-byte key id + 32-byte key); a signature file holds an untrusted comment, the
// signature line base64(algorithm + key id + 64-byte signature), a trusted comment and the
// global signature over the signature and the trusted comment. Algorithm "Ed" signs the file
// itself, "ED" its BLAKE2b-512 digest.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvellum {

struct SigningKey {
    std::array<std::uint8_t, 8> id{};
    std::array<std::uint8_t, 32> key{};
};

// One key: the base64 line alone, or a public key file (a comment line, then the key).
std::optional<SigningKey> ParseSigningKey(std::string_view text);

// A list of keys separated by spaces, commas or semicolons. Entries that are not keys are
// reported in `rejected` (when given) and left out.
std::vector<SigningKey> ParseSigningKeys(std::string_view list,
                                         std::vector<std::string>* rejected = nullptr);

// True when `signatureFile` is a signature of `data` by one of `keys`, its global signature
// included. `why` (when given) receives an English reason on failure, for the log.
bool VerifyReleaseSignature(std::string_view data, std::string_view signatureFile,
                            const std::vector<SigningKey>& keys, std::string* why = nullptr);

}  // namespace corvellum
