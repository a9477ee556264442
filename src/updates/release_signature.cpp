/*
 * Parses minisign public keys and checks minisign signatures with OpenSSL's Ed25519 and
 * BLAKE2b-512. VerifyReleaseSignature finds the key whose 8-byte id matches the signature line. It
 * then checks that signature over the data, or over the data's digest for the prehashed form. Last
 * it checks the global signature over the signature plus the trusted comment. Each failure returns
 * false and, when asked, a fixed English reason set through Fail.
 */
#include "updates/release_signature.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

namespace corvellum {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A trailing \r is stripped as well, so CRLF files read the same as LF files.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// A final newline adds no empty entry, but a blank line inside the text does. A blank line
// therefore shifts the fixed line positions that VerifyReleaseSignature expects.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(Trim(text.substr(start, end - start)));
        start = end + 1;
    }
    return lines;
}

// Strict base64 (padding required, no spaces); nullopt when malformed.
std::optional<Bytes> DecodeBase64(std::string_view text) {
    // The output gets 3 bytes per 4 characters, the most EVP_DecodeBlock can write. Oversized or
    // misaligned input is refused before decoding.
    if (text.empty() || text.size() % 4 != 0 || text.size() > 4096) return std::nullopt;
    Bytes out(text.size() / 4 * 3);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    std::size_t size = static_cast<std::size_t>(n);
    // EVP_DecodeBlock keeps the zero bytes that padding stands for.
    if (text.back() == '=') --size;
    // Example: "QQ==" decodes to 3 bytes; the two '=' characters remove 2, leaving 1.
    if (text[text.size() - 2] == '=') --size;
    out.resize(size);
    return out;
}

// signature must point at 64 bytes. Ed25519 in OpenSSL is one-shot, so no digest is named and
// EVP_DigestVerify receives the whole message at once.
bool Ed25519Verify(const std::array<std::uint8_t, 32>& key, const std::uint8_t* signature,
                   const std::uint8_t* message, std::size_t length) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()),
        &EVP_PKEY_free);
    if (!pkey) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) {
        return false;
    }
    return EVP_DigestVerify(ctx.get(), signature, 64, message, length) == 1;
}

std::optional<Bytes> Blake2b512(std::string_view data) {
    Bytes digest(64);
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_blake2b512(), nullptr) !=
            1 ||
        length != 64) {
        return std::nullopt;
    }
    return digest;
}

bool Fail(std::string* why, const char* reason) {
    if (why) *why = reason;
    return false;
}

}  // namespace

// Blank lines and untrusted comments are skipped, and a second remaining line rejects the text. An
// empty result fails in DecodeBase64. The 42 bytes are "Ed", then 8 id bytes, then 32 key bytes.
std::optional<SigningKey> ParseSigningKey(std::string_view text) {
    std::string_view line;
    for (std::string_view candidate : Lines(text)) {
        if (candidate.empty() || candidate.starts_with("untrusted comment:")) continue;
        if (!line.empty()) return std::nullopt;
        line = candidate;
    }
    const std::optional<Bytes> raw = DecodeBase64(line);
    if (!raw || raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd') return std::nullopt;
    SigningKey key;
    std::copy(raw->begin() + 2, raw->begin() + 10, key.id.begin());
    std::copy(raw->begin() + 10, raw->end(), key.key.begin());
    return key;
}

std::vector<SigningKey> ParseSigningKeys(std::string_view list,
                                         std::vector<std::string>* rejected) {
    std::vector<SigningKey> keys;
    std::size_t start = 0;
    while (start < list.size()) {
        // Empty words from repeated separators are skipped below, so "k1,,k2" yields two entries.
        std::size_t end = list.find_first_of(" \t\r\n,;", start);
        if (end == std::string_view::npos) end = list.size();
        const std::string_view word = list.substr(start, end - start);
        if (!word.empty()) {
            if (std::optional<SigningKey> key = ParseSigningKey(word)) {
                keys.push_back(*key);
            } else if (rejected) {
                rejected->emplace_back(word);
            }
        }
        start = end + 1;
    }
    return keys;
}

bool VerifyReleaseSignature(std::string_view data, std::string_view signatureFile,
                            const std::vector<SigningKey>& keys, std::string* why) {
    if (keys.empty()) return Fail(why, "no trusted key");
    if (signatureFile.size() > 16384) return Fail(why, "the signature file is too large");
    const std::vector<std::string_view> lines = Lines(signatureFile);
    if (lines.size() < 4 || !lines[0].starts_with("untrusted comment:") ||
        !lines[2].starts_with("trusted comment: ")) {
        return Fail(why, "the signature file is malformed");
    }
    const std::optional<Bytes> signature = DecodeBase64(lines[1]);
    // 74 bytes are 2 algorithm bytes, 8 key-id bytes and 64 signature bytes.
    if (!signature || signature->size() != 74 || (*signature)[0] != 'E') {
        return Fail(why, "the signature line is malformed");
    }
    const bool prehashed = (*signature)[1] == 'D';
    if (!prehashed && (*signature)[1] != 'd') return Fail(why, "unknown signature algorithm");
    // The first key whose id equals signature bytes 2 to 9 is used.
    const auto keyIt = std::find_if(keys.begin(), keys.end(), [&](const SigningKey& key) {
        return std::equal(key.id.begin(), key.id.end(), signature->begin() + 2);
    });
    if (keyIt == keys.end()) return Fail(why, "signed by a key that is not trusted");
    // Points into `signature`, which lives to the end of the function, so it serves both checks.
    const std::uint8_t* sig = signature->data() + 10;

    bool good = false;
    if (prehashed) {
        const std::optional<Bytes> digest = Blake2b512(data);
        good = digest && Ed25519Verify(keyIt->key, sig, digest->data(), digest->size());
    } else {
        good = Ed25519Verify(keyIt->key, sig, reinterpret_cast<const std::uint8_t*>(data.data()),
                             data.size());
    }
    if (!good) return Fail(why, "the signature does not match");

    // The global signature covers the signature and the trusted comment, so that the comment
    // cannot be changed either.
    const std::string_view trusted = lines[2].substr(std::string_view("trusted comment: ").size());
    const std::optional<Bytes> global = DecodeBase64(lines[3]);
    if (!global || global->size() != 64) return Fail(why, "the global signature is malformed");
    Bytes covered(sig, sig + 64);
    covered.insert(covered.end(), trusted.begin(), trusted.end());
    if (!Ed25519Verify(keyIt->key, global->data(), covered.data(), covered.size())) {
        return Fail(why, "the global signature does not match");
    }
    return true;
}

}  // namespace corvellum
