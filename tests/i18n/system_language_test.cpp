// The interface language taken from the locale environment.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "i18n/translate.h"

namespace corvellum {
namespace {

// The order is the precedence the cases check, with LC_ALL over LC_MESSAGES over LANG. SetUp,
// TearDown and SetLocale index this array with 0 to 2, so it must keep exactly three entries.
const char* const kLocaleVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

// Restores the locale variables that each case overwrites.
class SystemLanguageTest : public ::testing::Test {
  protected:
    // Copies each value into a std::string, because the pointer getenv returns may be invalidated
    // by the setenv calls of the cases. An unset variable leaves its slot empty.
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            const char* value = getenv(kLocaleVariables[i]);
            if (value != nullptr) saved[i] = value;
        }
    }
    // An empty slot means the variable was unset before the test, so it is unset again rather than
    // left with the value of the last case.
    void TearDown() override {
        for (int i = 0; i < 3; ++i) {
            if (saved[i]) {
                setenv(kLocaleVariables[i], saved[i]->c_str(), 1);
            } else {
                unsetenv(kLocaleVariables[i]);
            }
        }
    }
    // Null leaves the variable unset.
    static void SetLocale(const char* lcAll, const char* lcMessages, const char* lang) {
        const char* values[] = {lcAll, lcMessages, lang};
        for (int i = 0; i < 3; ++i) {
            if (values[i] != nullptr) {
                setenv(kLocaleVariables[i], values[i], 1);
            } else {
                unsetenv(kLocaleVariables[i]);
            }
        }
    }

    // Indexed in step with kLocaleVariables.
    std::optional<std::string> saved[3];
};

TEST_F(SystemLanguageTest, ReadsTheFirstSetVariableInPosixOrder) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, "fr_FR.UTF-8", "fr"},
        {nullptr, nullptr, "fr_CA", "fr"},
        {nullptr, nullptr, "fr", "fr"},
        {nullptr, nullptr, "fr@euro", "fr"},
        {nullptr, nullptr, "de_DE.UTF-8", "en"},
        {nullptr, nullptr, "en_US.UTF-8", "en"},
        {nullptr, nullptr, "C", "en"},
        {nullptr, nullptr, "fry_DE", "en"},
        {nullptr, nullptr, nullptr, "en"},
        {nullptr, "fr_BE.UTF-8", "en_GB.UTF-8", "fr"},
        {nullptr, "en_GB.UTF-8", "fr_FR.UTF-8", "en"},
        {"fr_CH.UTF-8", "en_US.UTF-8", "en_US.UTF-8", "fr"},
        {"C.UTF-8", "fr_FR.UTF-8", "fr_FR.UTF-8", "en"},
        // An empty variable counts as unset.
        {"", "", "fr_FR.UTF-8", "fr"},
    };
    // Each case writes or unsets all three variables, so nothing carries over from the previous
    // case. For example, "C.UTF-8" in LC_ALL gives "en" although both other variables are French,
    // because the first set variable decides.
    for (const Case& c : cases) {
        SetLocale(c.lcAll, c.lcMessages, c.lang);
        EXPECT_EQ(SystemLanguage(), c.expected)
            << (c.lcAll ? c.lcAll : "-") << " / " << (c.lcMessages ? c.lcMessages : "-") << " / "
            << (c.lang ? c.lang : "-");
    }
}

}  // namespace
}  // namespace corvellum
