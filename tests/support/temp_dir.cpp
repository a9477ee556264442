/*
 * Creates a uniquely named scratch folder under the system temporary folder and deletes it, with
 * everything inside, when the object is destroyed. Removal errors are ignored. Also provides
 * whole-file binary write and read helpers.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace corvellum::test {

TempDir::TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "corvellum-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so the string's own buffer must be writable.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace corvellum::test
