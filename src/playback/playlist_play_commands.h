// The commands that fill the playlist and start it: Open, Add Folder, Paste, replace-and-play,
// and the shuffle switch. Given a scan job, the commands that read folders or playlist files do
// that on its worker and finish on the UI thread when the result comes; without one they finish
// before returning.
#pragma once

#include <string>
#include <vector>

#include "playback/playlist_play.h"
#include "playlist/folder_scan_job.h"

namespace corvellum {

// The common tail of most commands: the playlist becomes the entries, nothing is current, and
// entry startIndex plays.
void PlaylistReplaceAndPlay(PlaylistPlayer& player, std::vector<std::string> entries,
                            int startIndex = 0);

// Ctrl+O: the Open dialog; a cancelled dialog changes nothing.
void PlaylistOpenFiles(PlaylistPlayer& player, FolderScanJob* scans = nullptr);

// Ctrl+Shift+O: the audio files under a chosen folder, sorted, replace the playlist. While a
// scan runs it opens no second picker but says how many files the scan has found.
void PlaylistAddFolder(PlaylistPlayer& player, FolderScanJob* scans = nullptr);

// Ctrl+V: copied files (a file list), else lines of text (URLs, folders, audio files). Text of
// URLs alone needs no disk and is taken at once.
void PlaylistPaste(PlaylistPlayer& player, FolderScanJob* scans = nullptr);

// Runs work on the job's worker (here when there is no job) and done with its result on the UI
// thread; a scan that runs long says "Scanning folder..." once.
void PlaylistRunScan(PlaylistPlayer& player, FolderScanJob* scans, FolderScanJob::Work work,
                     FolderScanJob::Done done);

// Flips Shuffle, says so and saves the settings.
void PlaylistToggleShuffle(PlaylistPlayer& player);

}  // namespace corvellum
