// Release signatures in minisign's format, with key pairs made here: a good signature of either
// form is accepted; another key, a changed list, a changed trusted comment or a damaged file
// is refused.
#include "updates/release_signature.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "signing_keys.h"

namespace corvellum {
namespace {

using test::KeyPair;

// The signed list; every case signs or checks exactly these bytes.
const std::string kSums = "0123456789abcdef  corvellum-2.1-linux-x86_64.tar.gz\n";

TEST(ReleaseSignatureTest, GoodSignaturesOfBothFormsAreAccepted) {
    const KeyPair key(1);
    // The single public key parses to one trusted key.
    const std::vector<SigningKey> keys = ParseSigningKeys(key.PublicKey());
    ASSERT_EQ(keys.size(), 1u);
    std::string why;
    // why holds the reason for a refusal and is printed if the check fails.
    EXPECT_TRUE(VerifyReleaseSignature(kSums, key.SignatureFile(kSums, true), keys, &why)) << why;
    // false asks for the other form, the one the forgery cases call legacy.
    EXPECT_TRUE(VerifyReleaseSignature(kSums, key.SignatureFile(kSums, false), keys, &why)) << why;
    // A second trusted key beside it changes nothing; Windows line ends neither.
    const KeyPair other(2);
    // Keys in a list may be separated by a comma and a blank.
    const std::vector<SigningKey> both =
        ParseSigningKeys(other.PublicKey() + ", " + key.PublicKey());
    ASSERT_EQ(both.size(), 2u);
    std::string crlf = key.SignatureFile(kSums, true);
    // Puts \r before every \n; searching from at + 2 steps over the inserted \r and its \n, so
    // "a\nb\n" becomes "a\r\nb\n" and the next search starts at 3.
    for (std::size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2)) {
        crlf.insert(at, "\r");
    }
    EXPECT_TRUE(VerifyReleaseSignature(kSums, crlf, both, &why)) << why;
}

TEST(ReleaseSignatureTest, EveryForgeryIsRefused) {
    const KeyPair key(1);
    const KeyPair stranger(2);
    // Built with the same id argument as key; its signature must still be refused.
    const KeyPair sameIdOtherKey(1);
    const std::vector<SigningKey> trusted = ParseSigningKeys(key.PublicKey());
    const std::string good = key.SignatureFile(kSums, true);
    std::string changedComment = good;
    // 20 is the length of the replaced text; the trusted comment is covered by the signature, so
    // changing only it must fail.
    changedComment.replace(changedComment.find("timestamp:1700000000"), 20, "timestamp:1900000000");
    struct Case {
        const char* what;
        std::string data;
        std::string signature;
    };
    const Case cases[] = {
        {"a key that is not trusted", kSums, stranger.SignatureFile(kSums, true)},
        {"another key under a trusted id", kSums, sameIdOtherKey.SignatureFile(kSums, true)},
        {"changed list", kSums + "ffff  evil.tar.gz\n", good},
        {"changed list, legacy form", kSums + "x", key.SignatureFile(kSums, false)},
        {"changed trusted comment", kSums, changedComment},
        {"no signature", kSums, ""},
        {"signature line only", kSums, good.substr(0, good.find("trusted comment"))},
        {"not base64", kSums, "untrusted comment: x\n!!!!\ntrusted comment: x\nAAAA\n"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(VerifyReleaseSignature(c.data, c.signature, trusted, &why)) << c.what;
        // Every refusal also gives a reason.
        EXPECT_FALSE(why.empty()) << c.what;
    }
    // With no trusted key nothing verifies; the reason argument may be left out.
    EXPECT_FALSE(VerifyReleaseSignature(kSums, good, {}));  // nothing trusted
}

TEST(SigningKeyTest, ListsAndKeyFiles) {
    const KeyPair key(7);
    std::vector<std::string> rejected;
    // Semicolons and tabs also separate entries, blanks around an entry are trimmed, and entries
    // that do not parse go to rejected in order.
    const std::vector<SigningKey> keys =
        ParseSigningKeys(" nonsense;" + key.PublicKey() + "\tRWQ=", &rejected);
    ASSERT_EQ(keys.size(), 1u);
    // The first byte of the id is the number given to KeyPair.
    EXPECT_EQ(keys[0].id[0], 7);
    EXPECT_EQ(rejected, (std::vector<std::string>{"nonsense", "RWQ="}));
    // A key file with its untrusted comment line is read, but a file with two key lines is
    // refused.
    EXPECT_TRUE(
        ParseSigningKey("untrusted comment: minisign public key\n" + key.PublicKey() + "\n"));
    EXPECT_FALSE(ParseSigningKey(key.PublicKey() + "\n" + key.PublicKey()));
}

}  // namespace
}  // namespace corvellum
