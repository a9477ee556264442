/*
 * Supplies the network and file steps both updaters share: a scheme rule per URL, a bounded API
 * fetch, a streamed SHA-256, a private folder, and DownloadVerified, which joins them.
 * DownloadVerified fetches the checksum list first, checks its signature when required and finds
 * the asset's expected hash before the asset itself is streamed into the folder and compared. The
 * https decision is made separately for the checksum list, the signature and the asset, each from
 * its own URL.
 */
#include "updates/verified_download.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <stdlib.h>

#include <fstream>
#include <memory>
#include <system_error>

#include "common/log.h"
#include "settings/network_hosts.h"
#include "storage/http_download.h"
#include "storage/http_transfer.h"

namespace corvellum {

bool HttpsRequiredFor(std::string_view url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
    // A URL libcurl cannot parse, or one without a host, is treated as needing https, so doubt
    // falls to the stricter rule.
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, std::string(url).c_str(), 0) != 0) {
        return true;
    }
    char* host = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_HOST, &host, 0) != 0 || host == nullptr) return true;
    // Only a loopback host, as IsLoopbackHost judges it, lifts the https rule.
    const bool loopback = IsLoopbackHost(host);
    // curl_url_get allocates the host string, so it is released with curl_free.
    curl_free(host);
    return !loopback;
}

std::string FetchReleaseDocument(std::string_view url, const std::atomic<bool>* cancel) {
    HttpTransferRequest request;
    request.url = std::string(url);
    request.httpsOnly = HttpsRequiredFor(url);
    // The default Accept is switched off and the API's own Accept header is set instead.
    request.sendAccept = false;
    request.headers = {"Accept: application/vnd.github.v3+json"};
    // 8 << 20 = 8,388,608 bytes caps the answer; the timeouts are 30 s to connect and 2 minutes in
    // all.
    request.limits.maxBodyBytes = std::size_t{8} << 20;
    request.limits.maxRedirects = 5;
    request.limits.connectTimeout = std::chrono::milliseconds(30'000);
    request.limits.totalTimeout = std::chrono::milliseconds(120'000);
    request.limits.cancel = cancel;
    HttpTransferResult result = PerformHttpGet(request);
    // All failures collapse to an empty string, and callers treat empty as failed, so an empty 200
    // body counts as failure too.
    if (result.errorCode != 0 || result.status != 200 || result.cancelled) return {};
    return std::move(result.body);
}

std::string Sha256OfFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return {};
    // Reads in 64 KiB blocks so the file's size does not bound memory.
    char buffer[65536];
    while (in) {
        in.read(buffer, sizeof buffer);
        if (in.gcount() > 0 &&
            EVP_DigestUpdate(context.get(), buffer, static_cast<std::size_t>(in.gcount())) != 1) {
            return {};
        }
    }
    // The final read stops at end of file with a partial gcount that is still hashed; eof and fail
    // are expected there, so only bad() marks a read error.
    if (in.bad()) return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return {};
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    // Each byte becomes two lower-case hex digits, high nibble first: 0xA7 gives "a7", so
    // SHA-256's 32 bytes give 64 characters.
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

std::filesystem::path MakePrivateFolder(const std::filesystem::path& parent,
                                        std::string_view prefix) {
    std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
    // mkdtemp replaces the six trailing X's in place and creates the folder with mode 0700, so the
    // edited buffer is the path returned.
    if (mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

VerifiedDownload DownloadVerified(const ReleaseAsset& asset, const ReleaseAsset& checksumAsset,
                                  const std::filesystem::path& folder,
                                  const std::atomic<bool>* cancel,
                                  std::function<void(std::uint64_t, std::uint64_t)> progress,
                                  const SignatureCheck& signature) {
    VerifiedDownload out;
    // A name from the answer must not lead out of the folder.
    const std::filesystem::path name(asset.name);
    // Refuses empty, ".", ".." and any name with a separator, so folder / name cannot lead outside
    // folder.
    if (asset.name.empty() || name.has_parent_path() || name == "." || name == "..") {
        out.error = std::string(kDownloadFailedText);
        return out;
    }
    // The checksum list comes before the asset, so a missing or unsigned list fails without
    // downloading the large file.
    const std::string sums = FetchReleaseDocument(checksumAsset.url, cancel);
    if (signature.required) {
        std::string why = "the release publishes no signature of " + checksumAsset.name;
        // Short-circuits: with an empty list or no signature asset the signature is never fetched
        // and why keeps its default text.
        const bool good =
            !sums.empty() && signature.signature &&
            VerifyReleaseSignature(sums, FetchReleaseDocument(signature.signature->url, cancel),
                                   signature.keys, &why);
        if (!good) {
            // Read from the flag because an empty fetch cannot tell a cancel from a failure.
            out.cancelled = cancel != nullptr && cancel->load();
            out.error = std::string(kSignatureRefusedText);
            LogWrite("UPDATE", "signature refused: " + why);
            return out;
        }
    } else if (!sums.empty()) {
        LogWrite("UPDATE", "releases are not signed for this build: only the checksum is checked");
    }
    const std::string expected = FindChecksum(sums, asset.name);
    // An empty expected hash refuses the download before the asset is fetched.
    if (expected.empty()) {
        out.cancelled = cancel != nullptr && cancel->load();
        out.error = std::string(kChecksumMissingText);
        LogWrite("UPDATE", "no checksum for " + asset.name);
        return out;
    }
    HttpDownloadRequest request;
    request.url = asset.url;
    request.target = folder / name;
    request.cancel = cancel;
    request.maxRedirects = 5;
    request.httpsOnly = HttpsRequiredFor(asset.url);
    // A release file is a program, not a film; and its download has an end.
    request.maxBytes = std::uint64_t{512} << 20;
    request.totalTimeout = std::chrono::hours(1);
    request.progress = std::move(progress);
    const HttpDownloadResult result = HttpDownload(request);
    std::error_code ignored;
    // Both the target and its partial file are removed, so a failed transfer leaves nothing in the
    // folder whatever stage it reached.
    if (!result.ok || result.status != 200) {
        std::filesystem::remove(request.target, ignored);
        std::filesystem::remove(PartialPath(request.target), ignored);
        out.cancelled = result.failure == DownloadFailure::Cancelled;
        out.error = std::string(kDownloadFailedText);
        LogWrite("UPDATE", "download of " + asset.name +
                               " failed: " + DownloadFailureName(result.failure) + ", status " +
                               std::to_string(result.status));
        return out;
    }
    // A file that cannot be read hashes to empty, which never equals the non-empty expected value,
    // so it is deleted as a mismatch.
    if (Sha256OfFile(request.target) != expected) {
        std::filesystem::remove(request.target, ignored);
        out.error = std::string(kChecksumMismatchText);
        LogWrite("UPDATE", "checksum mismatch for " + asset.name);
        return out;
    }
    out.ok = true;
    out.file = request.target;
    return out;
}

}  // namespace corvellum
