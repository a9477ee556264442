// Where credentials live instead of Corvellum.ini.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace corvellum {

class SecretStore {
  public:
    virtual ~SecretStore() = default;
    // False when no store is reachable; the caller then keeps secrets for the run only.
    virtual bool available() = 0;
    // The stored secret; nullopt when absent or unreadable.
    virtual std::optional<std::string> lookup(std::string_view name) = 0;
    virtual bool store(std::string_view name, std::string_view secret) = 0;
    // True when the secret is gone afterwards (also when there was none).
    virtual bool remove(std::string_view name) = 0;
};

// Secrets in memory; for tests, which can also make it unavailable.
class MemorySecretStore : public SecretStore {
  public:
    bool available() override { return available_; }
    std::optional<std::string> lookup(std::string_view name) override;
    bool store(std::string_view name, std::string_view secret) override;
    bool remove(std::string_view name) override;

    void setAvailable(bool available) { available_ = available; }

  private:
    bool available_ = true;
    std::map<std::string, std::string, std::less<>> secrets_;
};

// The desktop's Secret Service (libsecret), shared by the whole program.
SecretStore& DefaultSecretStore();

}  // namespace corvellum
