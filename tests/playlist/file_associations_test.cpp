/*
 * Checks the association of audio and video file types with the desktop: the extension table, the
 * desktop entry it writes, and how the default-application lists in a mimeapps file are changed.
 * The fixture points every path into a temporary folder, and defaultFor reads back the list after
 * each call. Associate, RegisterAllFileTypes and UnregisterAllFileTypes are judged through
 * IsAssociated and through the exact values left in the file. Text owned by the user, such as
 * comments, other sections and other programs' entries, must survive both registering and
 * unregistering.
 */
#include "playlist/file_associations.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "playlist/association_types.h"
#include "settings/ini_document.h"
#include "support/temp_dir.h"

namespace corvellum {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

class FileAssociations : public ::testing::Test {
  protected:
    TempDir dir_;  // before paths, which is built from it
    // The program path only ends up in the Exec line, so it need not exist on this machine.
    AssociationPaths paths{.desktopFile = dir_ / "data/applications/corvellum.desktop",
                           .mimeappsList = dir_ / "config/mimeapps.list",
                           .program = "/opt/Corvellum/corvellum"};

    std::string defaultFor(std::string_view type) const {
        IniDocument doc = IniDocument::Parse(ReadFile(paths.mimeappsList));
        const std::string* v = doc.find("Default Applications", type);
        return v ? *v : "<none>";
    }

    // Only the config folder is made, so tests can write the list directly; the applications
    // folder is left for the code under test to create.
    void SetUp() override { std::filesystem::create_directories(paths.mimeappsList.parent_path()); }
};

TEST(AssociationTypes, FortyNineExtensionsEachWithAType) {
    auto exts = AssociatedExtensions();
    ASSERT_EQ(exts.size(), 49u);
    // A set of the same size proves the 49 extensions hold no duplicates.
    EXPECT_EQ(std::set<std::string_view>(exts.begin(), exts.end()).size(), 49u);
    for (std::string_view ext : exts) EXPECT_FALSE(MimeTypesForExtension(ext).empty()) << ext;
    // With no type, ".txt" cannot be associated, which the last check of the next test relies on.
    EXPECT_TRUE(MimeTypesForExtension(".txt").empty());
    EXPECT_EQ(MimeTypesForExtension(".mp3")[0], "audio/mpeg");
}

TEST_F(FileAssociations, AssociateWritesTheDesktopEntryAndTheDefault) {
    EXPECT_FALSE(IsAssociated(".mp3", paths));
    ASSERT_TRUE(Associate(".mp3", paths));
    EXPECT_TRUE(IsAssociated(".mp3", paths));
    // Extensions match without regard to case.
    EXPECT_TRUE(IsAssociated(".MP3", paths));
    EXPECT_FALSE(IsAssociated(".flac", paths));
    // The value keeps the list form with a closing semicolon.
    EXPECT_EQ(defaultFor("audio/mpeg"), "corvellum.desktop;");

    std::string entry = ReadFile(paths.desktopFile);
    EXPECT_NE(entry.find("\nExec=\"/opt/Corvellum/corvellum\" %F\n"), std::string::npos) << entry;
    // The entry lists types of other extensions too, so it declares every type up front even when
    // only one extension was associated.
    EXPECT_NE(entry.find("audio/mpeg;"), std::string::npos);
    EXPECT_NE(entry.find("video/x-matroska;"), std::string::npos);
    EXPECT_FALSE(Associate(".txt", paths));
}

TEST_F(FileAssociations, TakesOverFromAnotherPlayerAndKeepsTheUsersOtherLines) {
    const std::string original =
        "# my settings\n"
        "[Default Applications]\n"
        "audio/mpeg=other-player.desktop;\n"
        "text/plain=editor.desktop\n"
        "\n"
        "[Removed Associations]\n"
        "image/png=viewer.desktop;\n";
    WriteFile(paths.mimeappsList, original);
    EXPECT_FALSE(IsAssociated(".mp3", paths));

    // The default for "audio/mpeg" names another program before this call, which is why the check
    // above is false.
    ASSERT_TRUE(RegisterAllFileTypes(paths));
    for (std::string_view ext : AssociatedExtensions())
        EXPECT_TRUE(IsAssociated(ext, paths)) << ext;
    // Our entry is put first, and the other player is kept behind it rather than dropped.
    EXPECT_EQ(defaultFor("audio/mpeg"), "corvellum.desktop;other-player.desktop;");
    // Types of no extension here are left exactly as written, with no semicolon added.
    EXPECT_EQ(defaultFor("text/plain"), "editor.desktop");
    const std::string after = ReadFile(paths.mimeappsList);
    EXPECT_NE(after.find("# my settings\n"), std::string::npos);
    EXPECT_NE(after.find("[Removed Associations]\nimage/png=viewer.desktop;\n"), std::string::npos);

    ASSERT_TRUE(UnregisterAllFileTypes(paths));
    for (std::string_view ext : AssociatedExtensions())
        EXPECT_FALSE(IsAssociated(ext, paths)) << ext;
    // Only our name goes; a key that held nothing else disappears, as the next line shows.
    EXPECT_EQ(defaultFor("audio/mpeg"), "other-player.desktop;");
    EXPECT_EQ(defaultFor("video/mp4"), "<none>");
    EXPECT_EQ(defaultFor("text/plain"), "editor.desktop");
    EXPECT_TRUE(std::filesystem::exists(paths.desktopFile)) << "the desktop entry stays";
}

TEST_F(FileAssociations, AnotherProgramFirstInTheListMeansNotAssociated) {
    WriteFile(paths.mimeappsList,
              "[Default Applications]\naudio/midi=other.desktop;corvellum.desktop;\n"
              "audio/ogg=corvellum.desktop;\naudio/x-vorbis+ogg=other.desktop;\n");
    EXPECT_FALSE(IsAssociated(".mid", paths));
    // ".ogg" has a second type whose first entry is another program, so even with "audio/ogg" ours
    // the extension is not associated, while ".oga" is.
    EXPECT_FALSE(IsAssociated(".ogg", paths)) << "every type of the extension must be ours";
    EXPECT_TRUE(IsAssociated(".oga", paths));
    // Unregistering touches only what is associated: ".mid" stays as the user set it.
    ASSERT_TRUE(UnregisterAllFileTypes(paths));
    EXPECT_EQ(defaultFor("audio/midi"), "other.desktop;corvellum.desktop;");
    EXPECT_EQ(defaultFor("audio/ogg"), "<none>");
}

TEST_F(FileAssociations, ExecQuotesWhatTheDesktopWouldSplitOrExpand) {
    // The space needs the surrounding quotes, the dollar gets a doubled backslash in the file, and
    // the percent sign is doubled so it is not read as a field code.
    EXPECT_NE(DesktopEntryText("/home/me/My $Apps/50%/corvellum")
                  .find("\nExec=\"/home/me/My \\\\$Apps/50%%/corvellum\" %F\n"),
              std::string::npos)
        << DesktopEntryText("/home/me/My $Apps/50%/corvellum");
}

TEST(UserAssociationPaths, FollowTheXdgFolders) {
    TempDir dir;
    setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    AssociationPaths p = UserAssociationPaths();
    EXPECT_EQ(p.mimeappsList, dir / "cfg/mimeapps.list");
    EXPECT_EQ(p.desktopFile, dir / "data/applications/corvellum.desktop");
    // Called without paths, so it uses the XDG folders set above and writes only into the
    // temporary folder.
    EXPECT_TRUE(Associate(".wav"));
    EXPECT_TRUE(IsAssociated(".wav"));
    // Removed again so later tests do not inherit them.
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace corvellum
