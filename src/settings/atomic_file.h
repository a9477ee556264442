// Replacing a file so that readers see either the old or the new content, never a mix.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace corvellum {

// Writes a temporary file in the same folder, flushes it to disk, then renames it over the
// target. On any failure the previous file is left untouched, the temporary file removed, and
// false returned. A symbolic link is followed, so the file it points to is the one replaced.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// Why the last write on this thread failed (the system's text, e.g. "Permission denied"); empty
// after a success. Writers that fail before WriteFileAtomically record theirs with
// NoteWriteFailure.
std::string LastWriteFailure();
void NoteWriteFailure(std::string reason);

// A write killed between its temporary file and the rename leaves ".NAME.XXXXXX" beside the
// file. Removes those older than minimumAge (a younger one may be another process's save in
// progress); returns how many were removed.
int RemoveStaleTemporaryFiles(const std::filesystem::path& file,
                              std::chrono::seconds minimumAge = std::chrono::minutes(1));

}  // namespace corvellum
