// Ed25519 key pairs made at run time and minisign signature files made with them.
#pragma once

#include <openssl/evp.h>

#include <memory>
#include <string>
#include <vector>

namespace corvellum::test {

using Bytes = std::vector<unsigned char>;

// EVP_EncodeBlock writes four characters for every three input bytes, rounding up, and then a
// terminating NUL, so the buffer gets one extra byte; the resize then keeps only the n characters
// it reports. For example, 42 bytes give a 57-byte buffer and n = 56.
inline std::string Base64(const Bytes& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// An Ed25519 key pair made at run time, with a minisign key id.
class KeyPair {
  public:
    // The key id is eight copies of idByte, so pairs made with different bytes carry different
    // ids. A fresh Ed25519 key is generated through a context that is freed when the constructor
    // ends, and key_ takes ownership of the generated key.
    explicit KeyPair(unsigned char idByte) : id_(8, idByte) {
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
            EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), &EVP_PKEY_CTX_free);
        EVP_PKEY* key = nullptr;
        EVP_PKEY_keygen_init(ctx.get());
        EVP_PKEY_keygen(ctx.get(), &key);
        key_.reset(key);
    }
    // The public key line is "Ed", then the 8-byte id, then the 32 raw key bytes: 42 bytes, or 56
    // Base64 characters.
    std::string PublicKey() const {
        Bytes raw(32);
        std::size_t size = raw.size();
        EVP_PKEY_get_raw_public_key(key_.get(), raw.data(), &size);
        Bytes line = {'E', 'd'};
        line.insert(line.end(), id_.begin(), id_.end());
        line.insert(line.end(), raw.begin(), raw.end());
        return Base64(line);
    }
    // Ed25519 signs the whole message in one call, so no digest is named at init, and the
    // signature is always 64 bytes.
    Bytes Sign(const Bytes& message) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get());
        Bytes signature(64);
        std::size_t size = signature.size();
        EVP_DigestSign(ctx.get(), signature.data(), &size, message.data(), message.size());
        return signature;
    }
    // The signature file of `data`; "ED" signs its BLAKE2b-512 digest, "Ed" the data itself.
    std::string SignatureFile(const std::string& data, bool prehashed,
                              const std::string& trusted = "timestamp:1700000000") const {
        // With prehashed set, the 64-byte BLAKE2b-512 digest is signed in place of the data.
        Bytes message(data.begin(), data.end());
        if (prehashed) {
            Bytes digest(64);
            unsigned int length = 0;
            EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_blake2b512(), nullptr);
            message = digest;
        }
        const Bytes signature = Sign(message);
        // The signature line is "E", then "D" or "d", then the id and the 64-byte signature: 74
        // bytes in all.
        Bytes line = {'E', static_cast<unsigned char>(prehashed ? 'D' : 'd')};
        line.insert(line.end(), id_.begin(), id_.end());
        line.insert(line.end(), signature.begin(), signature.end());
        // The global signature covers the first signature's bytes followed by the trusted comment
        // text, so changing either one breaks it.
        Bytes global = signature;
        global.insert(global.end(), trusted.begin(), trusted.end());
        return "untrusted comment: test key\n" + Base64(line) + "\ntrusted comment: " + trusted +
               "\n" + Base64(Sign(global)) + "\n";
    }

  private:
    Bytes id_;
    // Freed with EVP_PKEY_free; it stays null until the constructor stores the generated key.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_{nullptr, &EVP_PKEY_free};
};

}  // namespace corvellum::test
