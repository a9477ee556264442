// Hint lines of the Add Radio Station, Add Podcast and YouTube options dialogs. They are
// string-table keys, so the dialogs must show exactly these texts. kApiKeyHint is a format:
// its %s takes the console address, which is a network setting.
#pragma once

namespace corvellum {

inline constexpr const char* kApiKeyHint = "Get an API key in the Google Cloud console: %s";
inline constexpr const char* kExampleStreamUrlHint =
    "Example: http://radio.example.com:8000/stream.mp3";
inline constexpr const char* kExampleFeedUrlHint = "Example: https://podcast.example.com/feed.xml";

}  // namespace corvellum
