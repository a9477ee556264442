/*
 * Checks how the API key moves between the settings file and a secret store. LoadSettings takes
 * the key from the store or from a plain ApiKey entry in the file, and SaveSettings writes it only
 * to the store, never to the file. Each test builds a file in a TempDir and passes a
 * MemorySecretStore whose availability can be switched off, so both the path with a store and the
 * path without one are covered. The last test drives the real LibsecretStore with no usable
 * session bus and checks that it fails quickly.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "settings/api_key_storage.h"
#include "settings/ini_file.h"
#include "settings/libsecret_store.h"
#include "settings/settings_file.h"
#include "support/temp_dir.h"

namespace corvellum {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(ApiKeyTest, PlainKeyInTheFileMovesToTheSecretStoreAtTheNextSave) {
    TempDir dir;
    auto file = dir / "Corvellum.ini";
    WriteFile(file, "[YouTube]\nApiKey=AIza-plain\nVideoMode=1\n");
    MemorySecretStore secrets;
    Settings s = LoadSettings(file, secrets);
    EXPECT_EQ(s.youTube.apiKey, "AIza-plain");

    // This save, with a store present, is what moves the key: afterwards the file holds no trace
    // of it, neither as text nor as a parsed entry, yet a fresh load still returns it from the
    // store.
    ASSERT_TRUE(SaveSettings(file, s, {}, {}, secrets));
    EXPECT_EQ(secrets.lookup(kApiKeySecretName), "AIza-plain");
    EXPECT_EQ(ReadFile(file).find("AIza-plain"), std::string::npos);
    EXPECT_EQ(LoadIniFile(file).find("YouTube", "ApiKey"), nullptr);
    EXPECT_EQ(LoadSettings(file, secrets).youTube.apiKey, "AIza-plain");
}

TEST(ApiKeyTest, WithoutASecretStoreTheKeyIsKeptForTheRunOnly) {
    TempDir dir;
    auto file = dir / "Corvellum.ini";
    MemorySecretStore secrets;
    secrets.setAvailable(false);
    Settings s = LoadSettings(file, secrets);
    s.youTube.apiKey = "typed-in-options";
    ASSERT_TRUE(SaveSettings(file, s, {}, {}, secrets));
    EXPECT_EQ(ReadFile(file).find("typed-in-options"), std::string::npos);
    // With the store unavailable, the key set during the run is neither stored nor written, so a
    // fresh load finds nothing.
    EXPECT_EQ(LoadSettings(file, secrets).youTube.apiKey, "");
}

TEST(ApiKeyTest, UnmovablePlainKeyStaysUntilAStoreCanTakeIt) {
    TempDir dir;
    auto file = dir / "Corvellum.ini";
    WriteFile(file, "[YouTube]\nApiKey=old-plain\n");
    MemorySecretStore secrets;
    secrets.setAvailable(false);
    Settings s = LoadSettings(file, secrets);
    // The load returned the plain key and the save could not move it, so the file keeps the old
    // entry rather than dropping its only copy.
    ASSERT_TRUE(SaveSettings(file, s, {}, {}, secrets));
    EXPECT_EQ(*LoadIniFile(file).find("YouTube", "ApiKey"), "old-plain");  // not lost

    // A replaced key is not written, and the superseded plain one goes.
    s.youTube.apiKey = "new-key";
    // Once the key differs from the file's plain one, the save removes the old entry and still
    // writes nothing for the new one.
    ASSERT_TRUE(SaveSettings(file, s, {}, {}, secrets));
    EXPECT_EQ(LoadIniFile(file).find("YouTube", "ApiKey"), nullptr);
    EXPECT_EQ(ReadFile(file).find("new-key"), std::string::npos);
}

TEST(ApiKeyTest, ClearingTheKeyRemovesItFromTheStore) {
    TempDir dir;
    auto file = dir / "Corvellum.ini";
    MemorySecretStore secrets;
    ASSERT_TRUE(secrets.store(kApiKeySecretName, "stored"));
    Settings s = LoadSettings(file, secrets);
    EXPECT_EQ(s.youTube.apiKey, "stored");
    s.youTube.apiKey.clear();
    // An empty key on save deletes the store's entry rather than storing an empty string.
    ASSERT_TRUE(SaveSettings(file, s, {}, {}, secrets));
    EXPECT_FALSE(secrets.lookup(kApiKeySecretName).has_value());
}

// Restores one environment variable when the test ends.
class EnvGuard {
  public:
    // Records the value at construction, or nothing if the variable is unset, so the destructor
    // knows whether to restore the variable or remove it.
    explicit EnvGuard(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) value_ = v;
    }
    ~EnvGuard() {
        if (value_) {
            setenv(name_, value_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> value_;
};

TEST(LibsecretStoreTest, NoSessionBusMeansUnavailableAtOnce) {
    EnvGuard bus("DBUS_SESSION_BUS_ADDRESS"), runtime("XDG_RUNTIME_DIR");
    TempDir dir;
    struct Case {
        const char* address;
    };
    // Three ways to have no bus: the variable unset, a socket path that does not exist, and an
    // autolaunch address; each must fail within three seconds.
    const Case cases[] = {{nullptr}, {"unix:path=/nonexistent/corvellum-bus"}, {"autolaunch:"}};
    for (const Case& c : cases) {
        if (c.address) {
            setenv("DBUS_SESSION_BUS_ADDRESS", c.address, 1);
        } else {
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        }
        // XDG_RUNTIME_DIR points at the empty temporary folder in every case, so no bus socket can
        // be found there either.
        setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
        LibsecretStore store;
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(store.available());
        EXPECT_FALSE(store.store(kApiKeySecretName, "x"));
        EXPECT_FALSE(store.lookup(kApiKeySecretName).has_value());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3))
            << (c.address ? c.address : "unset");
    }
}

}  // namespace
}  // namespace corvellum
