// What the player says about folder scans: the count of files loaded at the end, and how many
// a running scan has found when the user asks.
#pragma once

#include <cstddef>
#include <string>

namespace corvellum {

// The count with its thousands grouped as the interface language writes them: "2,431" in
// English, "2 431" in French.
std::string GroupedCount(std::size_t count);

// "2,431 files loaded", "1 file loaded" (French "2 431 fichiers chargés", "1 fichier chargé").
std::string FilesLoadedText(std::size_t count);

// "Scanning: 2,431 files found" (French "Analyse : 2 431 fichiers trouvés").
std::string ScanProgressText(std::size_t count);

}  // namespace corvellum
