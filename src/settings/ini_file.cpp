/*
 * Connects IniDocument to the disk. LoadIniFile reads and parses the file, telling a missing file
 * apart from one that exists but cannot be read. SaveIniFile writes the serialized text through
 * WriteFileAtomically. UpdateIniFile runs load, edit and save under one mutex and refuses to write
 * over an unreadable file; the key and section writers are lambdas passed to it. ReadIniInt and
 * ReadIniString load the whole file on each call and take no lock.
 */
#include "settings/ini_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "common/log.h"
#include "settings/atomic_file.h"
#include "settings/profile_values.h"

namespace corvellum {

namespace {

// A function-local static created on first use. It serialises UpdateIniFile calls within this
// process only; SaveIniFile called directly does not take it.
std::mutex& FileLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

IniDocument LoadIniFile(const std::filesystem::path& file, IniLoadResult* result) {
    IniLoadResult status = IniLoadResult::Loaded;
    std::string bytes;
    std::error_code typeError;
    // A failing status call yields file_type::none, which the next test treats as unreadable.
    auto type = std::filesystem::status(file, typeError).type();
    std::ifstream in;
    if (type != std::filesystem::file_type::not_found &&
        type != std::filesystem::file_type::regular) {
        // A folder or device where the file should be: nothing to read, nothing to replace.
        status = IniLoadResult::Unreadable;
        LogWriteF("SETTINGS", "%s is not a regular file", file.c_str());
    } else if (in.open(file, std::ios::binary); !in) {
        std::error_code ec;
        bool exists = std::filesystem::exists(file, ec);
        // The file counts as missing only when exists reports false without an error. For example,
        // an error while checking a folder the process may not enter gives Unreadable.
        status = (!exists && !ec) ? IniLoadResult::Missing : IniLoadResult::Unreadable;
        if (status == IniLoadResult::Unreadable) {
            LogWriteF("SETTINGS", "Cannot read %s: %s", file.c_str(), std::strerror(errno));
        }
    } else {
        std::ostringstream s;
        s << in.rdbuf();
        // A read error sets Unreadable instead of parsing a partial file.
        if (in.bad()) {
            status = IniLoadResult::Unreadable;
        } else {
            bytes = std::move(s).str();
        }
    }
    if (result) *result = status;
    // Missing and Unreadable both give an empty document; only result tells them apart.
    return status == IniLoadResult::Loaded ? IniDocument::Parse(bytes) : IniDocument{};
}

bool SaveIniFile(const std::filesystem::path& file, const IniDocument& doc) {
    return WriteFileAtomically(file, doc.serialize());
}

bool UpdateIniFile(const std::filesystem::path& file,
                   const std::function<void(IniDocument&)>& edit) {
    std::lock_guard<std::mutex> guard(FileLock());
    IniLoadResult status;
    IniDocument doc = LoadIniFile(file, &status);
    // A missing file goes on with an empty document, so the update creates the file.
    if (status == IniLoadResult::Unreadable) {
        // Writing would replace what could not be read.
        NoteWriteFailure("the file cannot be read");
        return false;
    }
    // The edit runs while the lock is held, so it must not call UpdateIniFile itself; the mutex is
    // not recursive.
    edit(doc);
    return SaveIniFile(file, doc);
}

std::int32_t ReadIniInt(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::int32_t defaultValue) {
    return ReadProfileInt(LoadIniFile(file), section, key, defaultValue);
}

std::string ReadIniString(const std::filesystem::path& file, std::string_view section,
                          std::string_view key, std::string_view defaultValue,
                          std::size_t bufferSize) {
    return ReadProfileString(LoadIniFile(file), section, key, defaultValue, bufferSize);
}

bool WriteIniString(const std::filesystem::path& file, std::string_view section,
                    std::string_view key, std::string_view value) {
    return UpdateIniFile(file, [&](IniDocument& doc) { doc.set(section, key, value); });
}

bool DeleteIniKey(const std::filesystem::path& file, std::string_view section,
                  std::string_view key) {
    return UpdateIniFile(file, [&](IniDocument& doc) { doc.erase(section, key); });
}

bool WriteIniSection(const std::filesystem::path& file, std::string_view section,
                     const IniEntries& entries) {
    return UpdateIniFile(file, [&](IniDocument& doc) { doc.replaceSection(section, entries); });
}

bool DeleteIniSection(const std::filesystem::path& file, std::string_view section) {
    return UpdateIniFile(file, [&](IniDocument& doc) { doc.eraseSection(section); });
}

}  // namespace corvellum
