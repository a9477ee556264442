// The text parsers under LoadM3u and LoadPls give the entries as written, decoded, with no
// path resolved and no folder scanned: what the fuzz target and a URL-fetched playlist use.
#include <gtest/gtest.h>

#include "playlist/m3u_file.h"
#include "playlist/playlist_entry.h"
#include "playlist/pls_file.h"

namespace corvellum {
namespace {

using Entries = std::vector<std::string>;

TEST(RawPlaylistEntries, ComeOutAsWrittenWithoutTouchingTheFileSystem) {
    // "/" and "." would each become the audio files of a folder if they were resolved.
    EXPECT_EQ(ReadM3uEntries("\xEF\xBB\xBF#EXTM3U\r\n/\r\n  .  \n#EXTINF:1,x\nsub\\a.mp3\n"
                             "caf\xE9.mp3\nhttp://h/s\n\n"),
              (Entries{"/", ".", "sub\\a.mp3", "caf\xC3\xA9.mp3", "http://h/s"}));
    const std::string withNul("a.mp3\nbad\0line\nb.mp3", 20);
    EXPECT_EQ(ReadM3uEntries(withNul), (Entries{"a.mp3", "b.mp3"}));
    EXPECT_EQ(ReadM3uEntries(std::string(kMaxPlaylistLineBytes + 1, 'x') + "\nok"),
              (Entries{"ok"}));

    EXPECT_EQ(ReadPlsEntries("[playlist]\nFile1=/\nfile2=caf\xE9.mp3\nFile3=http://h/s\n"
                             "File5=never\n"),
              (Entries{"/", "caf\xC3\xA9.mp3", "http://h/s"}));
    EXPECT_TRUE(ReadPlsEntries("File1=/no/section").empty());
    EXPECT_TRUE(ReadM3uEntries("").empty());
}

}  // namespace
}  // namespace corvellum
