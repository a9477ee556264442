/*
 * Checks that ParseCommandLine keeps the speech-log option and its value out of the file paths in
 * both the two-word form and the --option=value form, and that the later option wins. It also
 * checks that SpeechLogPath uses the CORVELLUM_SPEECH_LOG environment variable only when no option
 * value was given.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace corvellum {
namespace {

TEST(CommandLine, SpeechLogOptionIsNotAPathInEitherForm) {
    const char* argv[] = {"corvellum",     "a.mp3",   "--speech-log",
                          "/tmp/said.txt", "b c.mp3", "--speech-log=/tmp/other.txt"};
    const CommandLine line = ParseCommandLine(6, argv);
    EXPECT_EQ(line.paths, (std::vector<std::string>{"a.mp3", "b c.mp3"}));
    EXPECT_EQ(line.speechLogPath, "/tmp/other.txt");
}

TEST(CommandLine, SpeechLogFallsBackToTheEnvironment) {
    const char* argv[] = {"corvellum", "--speech-log"};  // option without its file
    const CommandLine line = ParseCommandLine(2, argv);
    EXPECT_TRUE(line.paths.empty());
    ::setenv("CORVELLUM_SPEECH_LOG", "/tmp/env.txt", 1);
    // The option gave no value, so the environment variable decides the path.
    EXPECT_EQ(SpeechLogPath(line), "/tmp/env.txt");
    const char* withOption[] = {"corvellum", "--speech-log", "/tmp/opt.txt"};
    // A value given with the option wins over the environment variable.
    EXPECT_EQ(SpeechLogPath(ParseCommandLine(3, withOption)), "/tmp/opt.txt");
    ::unsetenv("CORVELLUM_SPEECH_LOG");
    // With neither source, the path is empty.
    EXPECT_EQ(SpeechLogPath(line), "");
}

}  // namespace
}  // namespace corvellum
