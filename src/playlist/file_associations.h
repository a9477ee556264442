// Per-user file associations: a desktop entry for the player and the user's default
// applications (mimeapps.list) pointing the associated types at it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace corvellum {

// The desktop-file id the defaults name.
inline constexpr std::string_view kDesktopFileId = "corvellum.desktop";

struct AssociationPaths {
    std::filesystem::path desktopFile;   // <applications folder>/corvellum.desktop
    std::filesystem::path mimeappsList;  // the user's mimeapps.list
    std::filesystem::path program;       // the executable the desktop entry starts
};

// XdgDataHome()/applications/corvellum.desktop, XdgConfigHome()/mimeapps.list and the
// "corvellum" executable in ProgramFolder().
AssociationPaths UserAssociationPaths();

// The desktop entry: the program quoted for the Exec key, followed by %F so that several
// chosen files arrive as several arguments, and the MIME types of all associated extensions.
std::string DesktopEntryText(const std::filesystem::path& program);

// True when every MIME type of the extension has the player as its user default.
bool IsAssociated(std::string_view extension, const AssociationPaths& paths);
bool IsAssociated(std::string_view extension);

// Makes the player the default for the extension's types, ahead of whatever was chosen
// before (which stays behind it, so removing the player brings it back). Writes the desktop
// entry when missing or stale. False when a file cannot be written.
bool Associate(std::string_view extension, const AssociationPaths& paths);
bool Associate(std::string_view extension);

// Associates every extension that is not associated yet.
bool RegisterAllFileTypes(const AssociationPaths& paths);
bool RegisterAllFileTypes();

// Removes the player from the defaults of every associated extension; the desktop entry
// stays. Other programs' entries are kept.
bool UnregisterAllFileTypes(const AssociationPaths& paths);
bool UnregisterAllFileTypes();

}  // namespace corvellum
