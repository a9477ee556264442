// Corvellum.ini on disk: loading, atomic saving, and key-by-key updates for the
// owners that write their own sections (hotkeys, presets, yt-dlp version).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "settings/ini_document.h"

namespace corvellum {

enum class IniLoadResult { Loaded, Missing, Unreadable };

// A missing file gives an empty document. When the file exists but cannot be read, the
// document is empty and the result says so, so that nobody overwrites it with defaults.
IniDocument LoadIniFile(const std::filesystem::path& file, IniLoadResult* result = nullptr);
bool SaveIniFile(const std::filesystem::path& file, const IniDocument& doc);

// Reads the file, lets edit change it, and replaces the file atomically, all under one
// process-wide lock so concurrent updates cannot drop each other's keys. Returns false, and
// writes nothing, when the existing file cannot be read or the write fails.
bool UpdateIniFile(const std::filesystem::path& file,
                   const std::function<void(IniDocument&)>& edit);

// Single-key conveniences over LoadIniFile and UpdateIniFile.
std::int32_t ReadIniInt(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::int32_t defaultValue);
std::string ReadIniString(const std::filesystem::path& file, std::string_view section,
                          std::string_view key, std::string_view defaultValue,
                          std::size_t bufferSize);
bool WriteIniString(const std::filesystem::path& file, std::string_view section,
                    std::string_view key, std::string_view value);
bool DeleteIniKey(const std::filesystem::path& file, std::string_view section,
                  std::string_view key);
// Like WritePrivateProfileSection: the section holds exactly these keys afterwards.
bool WriteIniSection(const std::filesystem::path& file, std::string_view section,
                     const IniEntries& entries);
bool DeleteIniSection(const std::filesystem::path& file, std::string_view section);

}  // namespace corvellum
