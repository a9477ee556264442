// Every tag block a playing channel exposes, as plain data: the player fills it from the audio
// engine, and the readers in this folder work on it without touching the engine.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "playback/chapter.h"

namespace corvellum {

struct TagSet {
    // The raw 128-byte ID3v1 block, when the file has one.
    std::optional<std::string> id3v1;
    // The raw ID3v2 tag, header included.
    std::optional<std::string> id3v2;
    // "key=value" strings, in the order the container stores them.
    std::vector<std::string> vorbis;
    std::vector<std::string> ape;
    std::vector<std::string> mp4;
    std::vector<std::string> wma;
    std::vector<std::string> riffInfo;
    // Header lines ("name: value", the status line included) of an HTTP or ICY stream.
    std::vector<std::string> http;
    std::vector<std::string> icy;
    // The latest in-stream metadata block ("StreamTitle='...';StreamUrl='...';").
    std::string meta;
    // The container's own chapter list (FFmpeg turns Vorbis CHAPTERnn comments, MP4 and
    // Matroska chapters and ID3 CHAP frames into it); titles may be empty.
    std::vector<Chapter> containerChapters;
};

}  // namespace corvellum
