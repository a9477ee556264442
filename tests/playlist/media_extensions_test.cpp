/*
 * Checks the extension helpers. LowerExtension takes the text from the last dot of the final path
 * component and lower-cases it. The audio, pastable-video and playlist checks each classify a path
 * by that extension, and no sampled path falls into more than one set.
 */
#include "playlist/media_extensions.h"

#include <gtest/gtest.h>

#include "playlist/playlist_file.h"

namespace corvellum {
namespace {

TEST(MediaExtensions, ExtensionIsTheFileNamesLastDotLowerCased) {
    EXPECT_EQ(LowerExtension("/music/Album.v2/Track.FLAC"), ".flac");
    // The dot in the folder name "Album.v2" is not used, so a file name with no dot of its own
    // gives an empty extension.
    EXPECT_EQ(LowerExtension("/music/Album.v2/README"), "");
    EXPECT_EQ(LowerExtension("song.tar.MP3"), ".mp3");
}

TEST(MediaExtensions, AudioVideoAndPlaylistSetsAreDistinct) {
    struct Case {
        const char* path;
        bool audio;
        bool video;
        bool playlist;
    };
    // .mka counts as audio while .mkv counts as video, and .mp2 is in no set. A folder named like
    // an extension, or a bare "mp3" with no dot, matches nothing.
    const Case cases[] = {
        {"/a/b.MP3", true, false, false},       {"/a/b.midi", true, false, false},
        {"/a/b.dsf", true, false, false},       {"/a/b.mp4", false, true, false},
        {"/a/b.MKA", true, false, false},       {"/a/b.mkv", false, true, false},
        {"/a/b.RMVB", false, true, false},      {"/a/b.m3u8", false, false, true},
        {"/a/b.Pls", false, false, true},       {"/a/b.mp2", false, false, false},
        {"/a.mp3/readme", false, false, false}, {"/a/mp3", false, false, false},
    };
    for (const Case& c : cases) {
        // Labels any failing expectation with the path of the case being checked.
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsSupportedAudioExtension(c.path), c.audio);
        EXPECT_EQ(IsPastableVideoExtension(c.path), c.video);
        EXPECT_EQ(IsPlaylistFile(c.path), c.playlist);
    }
}

}  // namespace
}  // namespace corvellum
