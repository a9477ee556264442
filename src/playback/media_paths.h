// How the openers tell paths apart: URLs, MIDI and video files, YouTube links.
#pragma once

#include <string>
#include <string_view>

namespace corvellum {

// "http://", "https://" or "ftp://", in any case.
bool IsUrlPath(std::string_view path);
// "http://" or "https://", in any case: the only URLs the stream opener accepts.
bool IsHttpUrl(std::string_view url);
// ".mid", ".midi", ".kar", ".rmi" in any case.
bool IsMidiPath(std::string_view path);
// The 15 extensions handed to the video engine (".mp4" and ".wmv" play as audio).
bool IsVideoPath(std::string_view path);
// A YouTube watch page, short link or playlist page (case-sensitive), or a watch page of
// `webBase`, the configured YouTube web host ("http://127.0.0.1:8080" in tests).
bool IsYouTubeLink(std::string_view url, std::string_view webBase = {});
// The text after the last "/" or "\".
std::string MediaFileName(std::string_view path);

}  // namespace corvellum
