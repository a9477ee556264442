// An old MP3-era ID3v1 tag in Latin-1 at the end of a real file: the player shows and speaks
// the accented letters, not question marks.
#include <fstream>

#include "playback/media_openers.h"
#include "playback/tag_channel.h"
#include "player_fixture.h"

namespace corvellum::test {
namespace {

std::string Id3v1Latin1(std::string title, std::string artist) {
    std::string block = "TAG";
    title.resize(30, '\0');
    artist.resize(30, '\0');
    block += title + artist + std::string(30, '\0') + "2001" + std::string(30, '\0');
    block += '\xff';  // no genre
    return block;
}

TEST_F(PlayerTest, ALatin1Id3v1TagIsShownAsWindows1252) {
    StartOutput();
    const std::string path = WriteTone("old.wav", 2.0);
    std::ofstream(path, std::ios::binary | std::ios::app)
        << Id3v1Latin1("D\xE9j\xE0 vu \x96 live", "Beyonc\xE9");
    SetPlaylist({path});
    ASSERT_TRUE(PlayerOpenEntry(ctx_, 0)) << engine::LastError();
    EXPECT_EQ(PlayerTitleText(ctx_), "Beyonc\xC3\xA9 - D\xC3\xA9j\xC3\xA0 vu \xE2\x80\x93 live");
    EXPECT_EQ(ShownPlayerTagField(ctx_, TagField::Artist), "Beyonc\xC3\xA9");
}

}  // namespace
}  // namespace corvellum::test
