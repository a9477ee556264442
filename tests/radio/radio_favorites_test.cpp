#include "radio/radio_favorites.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "radio/radio_fixtures.h"
#include "storage/database.h"
#include "support/temp_dir.h"

namespace corvellum {
namespace {

using test::TempDir;
using List = std::vector<ImportedStation>;

std::filesystem::path Fixture(const std::string& name) {
    return std::filesystem::path(CORVELLUM_FIXTURES_DIR) / "playlists" / name;
}

TEST(RadioImport, PlsFixtures) {
    const List bassDrive = ReadStationsToImport(Fixture("totem_BassDrive_radio.pls"));
    ASSERT_EQ(bassDrive.size(), 12u);
    EXPECT_EQ(bassDrive[0],
              (ImportedStation{"(#1) Bassdrive - Worldwide Drum and Bass Radio",
                               "http://shouthostdirect16.streams.bassdrive.com:8200"}));
    // Keys without case; a missing title names the station by its url; a local path is skipped
    // without ending the list.
    const List polish = ReadStationsToImport(Fixture("playlistsnet_polish_missing_keys.pls"));
    EXPECT_EQ(
        polish,
        (List{{"http://stream3.polskieradio.pl:8902/", "http://stream3.polskieradio.pl:8902/"},
              {"Server1-> >>> P O L S K A S T A C J A <<<- Ballady Rockowe",
               "http://stream.polskastacja.pl/ps43_mp3?player_group=PS_EXT_MP3"}}));
    // 19 entries, numbered with a gap after file11: all of them are read.
    EXPECT_EQ(ReadStationsToImport(Fixture("totem_absoluteradio_lowercase_keys.pls")).size(), 19u);
    EXPECT_TRUE(ReadStationsToImport(Fixture("totem_empty.pls")).empty());
    // Numbering with gaps keeps every entry, in number order.
    EXPECT_EQ(ReadPlsStations("[playlist]\nFile5=http://e\nFile1=http://a\nFile3=http://c\n"
                              "Title3=Third\n"),
              (List{{"http://a", "http://a"}, {"Third", "http://c"}, {"http://e", "http://e"}}));
    EXPECT_EQ(ReadPlsStations("[playlist]\nFile2=http://b\n"), (List{{"http://b", "http://b"}}));
    EXPECT_TRUE(ReadStationsToImport("/nonexistent/radio.pls").empty());
}

TEST(RadioImport, M3uLines) {
    EXPECT_EQ(
        ReadStationsToImport(Fixture("totem_radioclasica_no_final_newline.m3u")),
        (List{
            {"Flumotion Stream",
             "http://195.10.10.207/rtve/radioclasica.mp3?GKID=8b5081ecad8d11e2973900163e914f68"}}));
    const List crlf = ReadStationsToImport(Fixture("totem_extinf_crlf_tabs.m3u"));
    ASSERT_EQ(crlf.size(), 1u);
    EXPECT_EQ(crlf[0].name, "O G Money - Girl Gotta girlfriend Feat. O G Money, Snoop Dogg");
    // A relative path between a title and a url clears the title; an EXTINF without a comma
    // leaves the pending title alone.
    EXPECT_EQ(ReadM3uStations("\xEF\xBB\xBF#EXTM3U\n#EXTINF:-1,Title\n  HTTPS://a  \r\n"
                              "#EXTINF:-1,Lost\nrelative.mp3\nhttp://b\n"
                              "#EXTINF:-1,Kept\n#EXTINF:no comma\nhttp://c\n"),
              (List{{"Title", "HTTPS://a"}, {"http://b", "http://b"}, {"Kept", "http://c"}}));
    // Windows-1252 bytes; a line over 4095 bytes is skipped whole, not split.
    const std::string longUrl = "http://long/" + std::string(4100, 'x');
    EXPECT_EQ(ReadM3uStations("#EXTINF:-1,Caf\xE9 \x93Jazz\x94\n" + longUrl + "\nhttp://ok\n"),
              (List{{"Café “Jazz”", "http://ok"}}));
}

TEST(RadioImport, QuotedAttributesAndUtf16) {
    // A comma inside a quoted attribute is not the one before the title.
    EXPECT_EQ(ReadM3uStations("#EXTM3U\n#EXTINF:-1 tvg-id=\"x\" group-title=\"News, World\","
                              "Radio Caf\xC3\xA9\nhttp://news\n"),
              (List{{"Radio Café", "http://news"}}));
    // UTF-16 with its byte order mark, little- and big-endian, as Windows editors save it.
    const std::u16string text = u"#EXTM3U\r\n#EXTINF:-1,Radio Café\r\nhttp://a\r\n";
    TempDir dir;
    for (const bool little : {true, false}) {
        std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
        for (const char16_t unit : text) {
            const char low = static_cast<char>(unit & 0xFF);
            const char high = static_cast<char>(unit >> 8);
            bytes += little ? std::string{low, high} : std::string{high, low};
        }
        const std::filesystem::path file = dir / (little ? "le.m3u" : "be.m3u");
        test::WriteFile(file, bytes);
        EXPECT_EQ(ReadStationsToImport(file), (List{{"Radio Café", "http://a"}})) << little;
    }
}

TEST(RadioExport, FileAndRoundTrip) {
    TempDir dir;
    const std::vector<RadioFavorite> favorites = {
        {1, "Jazz FM", "http://jazz/stream", 0, 0},
        {2, "Evil\r\n#EXTINF:-1,Injected\r\nhttp://evil", "http://b/\nsecond", 0, 0},
    };
    const std::filesystem::path file = dir / "radio_favorites.m3u";
    ASSERT_TRUE(ExportFavorites(file, favorites));
    EXPECT_EQ(test::ReadFile(file),
              "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:-1,Jazz FM\r\nhttp://jazz/stream\r\n"
              "#EXTINF:-1,Evil  #EXTINF:-1,Injected  http://evil\r\nhttp://b/ second\r\n");
    const List back = ReadStationsToImport(file);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], (ImportedStation{"Jazz FM", "http://jazz/stream"}));
    EXPECT_EQ(back[1].name, "Evil  #EXTINF:-1,Injected  http://evil");
    // A folder that does not exist: reported, nothing written.
    EXPECT_FALSE(ExportFavorites(dir / "missing" / "x.m3u", favorites));
}

class RadioMoves : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(db.open(dir / "Corvellum.db"));
        for (const char* name : {"Alpha", "Bravo", "Charlie"}) {
            ASSERT_GT(AddRadioFavorite(db, name, std::string("http://") + name), 0);
        }
        list = ListRadioFavorites(db);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const RadioFavorite& f : list) names.push_back(f.name);
        return names;
    }
    TempDir dir;
    Database db;
    std::vector<RadioFavorite> list;
};

TEST_F(RadioMoves, MovesAndTheirTexts) {
    RadioMove move = MoveRadioFavorite(db, list, 0, +1);
    EXPECT_TRUE(move.moved);
    EXPECT_EQ(move.index, 1);
    EXPECT_EQ(move.announcement, "Alpha moved below Bravo");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bravo", "Alpha", "Charlie"}));
    move = MoveRadioFavorite(db, list, 2, -1);
    EXPECT_EQ(move.announcement, "Charlie moved below Bravo");
    move = MoveRadioFavorite(db, list, 1, -1);
    EXPECT_EQ(move.index, 0);
    EXPECT_EQ(move.announcement, "Charlie moved to top");
    // The order is stored: a new favorite goes last.
    ASSERT_GT(AddRadioFavorite(db, "Aardvark", "http://aa"), 0);
    list = ListRadioFavorites(db);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Charlie", "Bravo", "Alpha", "Aardvark"}));
    // At either end nothing happens and nothing is said.
    for (const auto& [index, delta] : std::vector<std::pair<int, int>>{{0, -1}, {3, +1}, {7, -1}}) {
        move = MoveRadioFavorite(db, list, index, delta);
        EXPECT_FALSE(move.moved);
        EXPECT_EQ(move.announcement, "");
    }
}

TEST_F(RadioMoves, ImportCountsTheStoredStations) {
    const List stations = ReadStationsToImport(Fixture("totem_BassDrive_radio.pls"));
    EXPECT_EQ(ImportStations(db, stations), 12);
    list = ListRadioFavorites(db);
    ASSERT_EQ(list.size(), 15u);
    EXPECT_EQ(ImportStations(db, {}), 0);
    // The import's transaction is closed again.
    EXPECT_EQ(sqlite3_get_autocommit(db.handle()), 1);
}

TEST(RadioChecks, StationInputIsTrimmedAndNeverCut) {
    std::string fourByteNotes;
    for (int i = 0; i < 256; ++i) fourByteNotes += "\xF0\x9F\x8E\xB5";  // 512 UTF-16 units
    const std::string url4095 = "http://h/" + std::string(4095 - 9, 'u');
    struct Case {
        std::string name, url;
        StationInputProblem problem;
        std::string trimmedName, trimmedUrl;
    };
    const std::vector<Case> cases = {
        {" \tName ", "\thttp://x ", StationInputProblem::kNone, "Name", "http://x"},
        {"   ", "http://x", StationInputProblem::kEmptyName, "", "http://x"},
        {"Name", " \t", StationInputProblem::kEmptyUrl, "Name", ""},
        {"Name", " " + url4095, StationInputProblem::kNone, "Name", url4095},
        {"Name", url4095 + "u", StationInputProblem::kUrlTooLong, "Name", url4095 + "u"},
        {std::string(511, 'n'), "http://x", StationInputProblem::kNone, std::string(511, 'n'),
         "http://x"},
        {fourByteNotes, "http://x", StationInputProblem::kNameTooLong, fourByteNotes, "http://x"},
    };
    for (const Case& c : cases) {
        std::string name = c.name;
        std::string url = c.url;
        EXPECT_EQ(CheckStationInput(name, url), c.problem) << c.name.substr(0, 12);
        EXPECT_EQ(name, c.trimmedName);
        EXPECT_EQ(url, c.trimmedUrl);
    }
    EXPECT_STREQ(StationInputMessage(StationInputProblem::kEmptyName),
                 "Please enter a station name.");
    EXPECT_STREQ(StationInputMessage(StationInputProblem::kEmptyUrl), "Please enter a stream URL.");
    EXPECT_EQ(StationInputMessage(StationInputProblem::kNone), nullptr);
}

TEST(RadioChecks, PlayingStreamRefusals) {
    const std::vector<RadioFavorite> favorites = {{1, "Jazz", "http://Radio.example/Jazz", 0, 0}};
    struct Case {
        std::optional<std::string> item;
        PlayingStreamCheck check;
    };
    const std::vector<Case> cases = {
        {std::nullopt, PlayingStreamCheck::kNoStream},
        {"/music/song.mp3", PlayingStreamCheck::kNotAStream},
        {"HTTP://radio.EXAMPLE/jazz", PlayingStreamCheck::kAlreadyFavorite},
        {"http://radio.example/jazz2", PlayingStreamCheck::kAddable},
        {"FTP://files/x.mp3", PlayingStreamCheck::kAddable},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckPlayingStream(c.item, favorites), c.check);
    EXPECT_STREQ(PlayingStreamRefusal(PlayingStreamCheck::kAlreadyFavorite),
                 "Stream already in favorites");
}

}  // namespace
}  // namespace corvellum
