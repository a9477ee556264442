// Chapters that only FFmpeg's chapter list holds: Vorbis CHAPTERnn comments in Ogg and FLAC (the
// demuxer moves them out of the tags), MP4/M4B chapter tracks and Matroska chapters; files are
// made by ffmpeg, then opened and walked with the chapter keys.
#include <fstream>

#include "playback/chapters_tags.h"
#include "playback/media_openers.h"
#include "playback/player_chapters.h"
#include "playback/player_position.h"
#include "playback/transport.h"
#include "player_fixture.h"
#include "support/local_http_server.h"

namespace corvellum::test {
namespace {

struct ChapterFile {
    const char* name;
    std::vector<std::string> encode;  // ffmpeg arguments between the inputs and the output
    bool fromMetadataFile;            // chapters from the ffmetadata input, else -metadata keys
};

class ContainerChaptersTest : public PlayerTest,
                              public ::testing::WithParamInterface<ChapterFile> {};

// Written in the order common taggers use: each time before its name.
const std::vector<std::string> kVorbisKeys = {
    "-metadata", "CHAPTER001=00:00:00.000", "-metadata", "CHAPTER001NAME=Opening",
    "-metadata", "CHAPTER002=00:00:10.000", "-metadata", "CHAPTER002NAME=Café",
    "-metadata", "CHAPTER003=00:00:25.500",
};

TEST_P(ContainerChaptersTest, ChaptersAreLoadedAndTheKeysMoveBetweenThem) {
    const ChapterFile& file = GetParam();
    const std::string wav = WriteTone("tone.wav", 40.0);
    const auto meta = dir_ / "chapters.txt";
    std::ofstream(meta) << ";FFMETADATA1\n"
                           "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=10000\ntitle=Opening\n"
                           "[CHAPTER]\nTIMEBASE=1/1000\nSTART=10000\nEND=25500\ntitle=Café\n"
                           "[CHAPTER]\nTIMEBASE=1/1000\nSTART=25500\nEND=40000\n";
    const std::string out = (dir_ / file.name).string();
    std::vector<std::string> args = {"-i", wav};
    if (file.fromMetadataFile) {
        args.insert(args.end(), {"-i", meta.string(), "-map", "0:a", "-map_chapters", "1"});
    } else {
        args.insert(args.end(), kVorbisKeys.begin(), kVorbisKeys.end());
    }
    args.insert(args.end(), file.encode.begin(), file.encode.end());
    args.push_back(out);
    ASSERT_TRUE(RunFfmpeg(args)) << "ffmpeg could not write " << file.name;

    StartOutput();
    SetPlaylist({out});
    ASSERT_TRUE(PlayerOpenEntry(ctx_, 0)) << engine::LastError();
    PlayerPause(ctx_);
    const auto& chapters = ctx_.state.chapters;
    ASSERT_EQ(chapters.size(), 3u);
    EXPECT_NEAR(chapters[0].start, 0.0, 0.01);
    EXPECT_NEAR(chapters[1].start, 10.0, 0.01);
    EXPECT_NEAR(chapters[2].start, 25.5, 0.01);
    EXPECT_EQ(chapters[0].title, "Opening");
    EXPECT_EQ(chapters[1].title, "Café");
    EXPECT_EQ(chapters[2].title, "Chapter 3");

    announcer_.clear();
    PlayerNextChapter(ctx_);
    EXPECT_NEAR(PlayerCurrentPosition(ctx_), 10.0, 0.3);
    PlayerNextChapter(ctx_);
    EXPECT_NEAR(PlayerCurrentPosition(ctx_), 25.5, 0.3);
    PlayerSeekAbsolute(ctx_, 12.0);  // 2 s into chapter 2: back to chapter 1
    PlayerPreviousChapter(ctx_);
    EXPECT_NEAR(PlayerCurrentPosition(ctx_), 0.0, 0.3);
    EXPECT_EQ(announcer_.texts(),
              (std::vector<std::string>{"Chapter 2: Café", "Chapter 3: Chapter 3",
                                        "Chapter 1: Opening"}));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ContainerChaptersTest,
    ::testing::Values(ChapterFile{"book.ogg", {"-c:a", "libvorbis"}, false},
                      ChapterFile{"book.flac", {"-c:a", "flac"}, false},
                      ChapterFile{"book.m4b", {"-c:a", "aac"}, true},
                      ChapterFile{"book.mka", {"-c:a", "flac"}, true},
                      // ID3 CHAP frames: read from the raw tag, the container list agrees.
                      ChapterFile{"book.mp3", {"-c:a", "libmp3lame"}, true}),
    [](const auto& info) {
        std::string name = info.param.name;
        return name.substr(name.find('.') + 1);
    });

// An audiobook or podcast episode streamed over HTTP keeps its chapters.
TEST_F(PlayerTest, ChaptersOfAnM4bOverHttp) {
    const std::string wav = WriteTone("tone.wav", 30.0);
    const auto meta = dir_ / "chapters.txt";
    std::ofstream(meta) << ";FFMETADATA1\n"
                           "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=12000\ntitle=One\n"
                           "[CHAPTER]\nTIMEBASE=1/1000\nSTART=12000\nEND=30000\ntitle=Two\n";
    const auto m4b = dir_ / "book.m4b";
    ASSERT_TRUE(RunFfmpeg({"-i", wav, "-i", meta.string(), "-map", "0:a", "-map_chapters", "1",
                           "-c:a", "aac", "-movflags", "+faststart", m4b.string()}));
    const std::string body = ReadFile(m4b);
    // MP4 keeps chapter titles in a track of their own, read by seeking: ranges are needed.
    LocalHttpServer server([&](const HttpRequest& request, HttpConnection& connection) {
        std::size_t from = 0;
        const std::string range = request.Header("Range");
        if (range.rfind("bytes=", 0) == 0)
            from = std::min(body.size(), std::stoul(range.substr(6)));
        HttpHeaderList headers{{"Content-Type", "audio/mp4"},
                               {"Accept-Ranges", "bytes"},
                               {"Content-Length", std::to_string(body.size() - from)}};
        if (!range.empty()) {
            headers.push_back({"Content-Range", "bytes " + std::to_string(from) + "-" +
                                                    std::to_string(body.size() - 1) + "/" +
                                                    std::to_string(body.size())});
        }
        if (connection.WriteHead(range.empty() ? 200 : 206, headers)) {
            connection.Write(std::string_view(body).substr(from));
        }
    });
    StartOutput();
    ASSERT_TRUE(PlayerOpenUrl(ctx_, server.Url("/book.m4b"), false)) << engine::LastError();
    const auto& chapters = ctx_.state.chapters;
    ASSERT_EQ(chapters.size(), 2u);
    EXPECT_NEAR(chapters[1].start, 12.0, 0.01);
    EXPECT_EQ(chapters[0].title, "One");
    EXPECT_EQ(chapters[1].title, "Two");
    ShutDownAudioOutput(ctx_);
    server.Stop();
}

TEST(ContainerChapterList, SortedUntitledNamedByPlaceOrByALeftoverVorbisName) {
    static const bool built = [] {
        BuildStringTable();
        return true;
    }();
    (void)built;
    SetLanguage("en");
    // FFmpeg leaves a CHAPTERnnNAME written before its time among the tags.
    const auto chapters = ChaptersFromContainer({{30.0, ""}, {0.0, "First"}, {-1.0, ""}},
                                                {"CHAPTER003NAME=Third", "TITLE=x"});
    ASSERT_EQ(chapters.size(), 3u);
    EXPECT_EQ(chapters[0].title, "First");
    EXPECT_EQ(chapters[1].start, 0.0);  // a negative start counts as 0
    EXPECT_EQ(chapters[1].title, "Chapter 2");
    EXPECT_EQ(chapters[2].start, 30.0);
    EXPECT_EQ(chapters[2].title, "Third");

    TagSet tags;
    tags.vorbis = {"CHAPTER002NAME=Two"};  // a leftover name alone gives no tag chapters
    tags.containerChapters = {{0.0, "One"}, {12.25, ""}};
    const auto merged = ChaptersFromTags(tags);
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[1].title, "Two");
    tags.vorbis = {"CHAPTER01=00:00:05", "CHAPTER01NAME=Tag"};  // the tags' own rule wins
    ASSERT_EQ(ChaptersFromTags(tags).size(), 1u);
    EXPECT_EQ(ChaptersFromTags(tags)[0].title, "Tag");
}

}  // namespace
}  // namespace corvellum::test
