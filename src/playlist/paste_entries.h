// Playlist entries from pasted clipboard content: a file list or lines of text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "playlist/folder_scan.h"

namespace corvellum {

// A "text/uri-list" (or a file manager's copied-files list): every existing local file
// ("file://" URI) with an audio or video extension, and the audio files under every existing
// folder (unsorted). Other URIs and lines are skipped.
std::vector<std::string> PasteEntriesFromUriList(std::string_view uriList,
                                                 const ScanControl& control = {});

// Lines of text: "http://", "https://", "mms://" and "rtsp://" lines are taken as they stand,
// an existing folder gives its audio files (unsorted), an existing audio file itself.
std::vector<std::string> PasteEntriesFromText(std::string_view text,
                                              const ScanControl& control = {});

// Whether turning the text into entries looks at the disk: false when every line is blank or
// a URL that is taken as it stands, so such a paste needs no worker.
bool PasteTextNeedsDisk(std::string_view text);

// The file list first; the text only when the file list gave nothing.
std::vector<std::string> PasteEntries(std::string_view uriList, std::string_view text,
                                      const ScanControl& control = {});

// The local path of a "file://" URI (empty host or "localhost"), percent-decoded; empty when
// the URI is not a local file or decodes to a NUL.
std::string LocalPathFromFileUri(std::string_view uri);

}  // namespace corvellum
