// The keyboard map: commands by accelerator and by key position, and the sentences of
// keyboard-help mode, on US and AZERTY layouts.
#include "shell/key_map.h"

#include <gtest/gtest.h>

#include "i18n/translate.h"
#include "shell/command_ids.h"
#include "shell/keyboard_tables.h"

namespace corvellum {
namespace {

namespace ks = keysym;

// Scan codes (set 1) of the keys used below.
constexpr unsigned kScanDigit1 = 0x02;
constexpr unsigned kScanQ = 0x10;  // US Q, AZERTY A
constexpr unsigned kScanW = 0x11;  // US W, AZERTY Z
constexpr unsigned kScanO = 0x18;
constexpr unsigned kScanX = 0x2D;
constexpr unsigned kScanZ = 0x2C;  // US Z, AZERTY W
constexpr unsigned kScanMinus = 0x0C;
constexpr unsigned kScanSpace = 0x39;
constexpr unsigned kScanEscape = 0x01;
constexpr unsigned kScanF4 = 0x3E;

// Keys without a main-block scan code (arrows, F11, F12) carry keycode 0 here on purpose: they
// must be found by symbol alone.
KeyPress Press(unsigned scan, unsigned sym, std::string label, bool ctrl = false,
               bool shift = false, bool alt = false) {
    KeyPress key;
    key.keycode = scan ? KeycodeOfScanCode(scan) : 0;
    key.keysym = sym;
    key.ctrl = ctrl;
    key.shift = shift;
    key.alt = alt;
    key.layoutName = std::move(label);
    return key;
}

class KeyMapTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { BuildStringTable(); }
    void TearDown() override { SetLanguage("en"); }
};

TEST_F(KeyMapTest, PositionKeysFollowThePlaceNotTheLabel) {
    // AZERTY: the key printed W sits where US has Z and is Previous track; the key printed Z
    // sits where US has W, which is no position key.
    EXPECT_EQ(PositionKeyCommand(Press(kScanZ, 'w', "w")), cmd::kPrevious);
    EXPECT_EQ(PositionKeyCommand(Press(kScanW, 'z', "z")), 0);
    // US layout: Z is Previous track.
    EXPECT_EQ(PositionKeyCommand(Press(kScanZ, 'z', "z")), cmd::kPrevious);
    // Only without modifiers.
    EXPECT_EQ(PositionKeyCommand(Press(kScanX, 'x', "x", false, true)), 0);
    EXPECT_EQ(PositionKeyCommand(Press(kScanX, 'x', "x", true)), 0);
    EXPECT_EQ(PositionKeyCommand(Press(kScanX, 'x', "x")), cmd::kPlay);
}

TEST_F(KeyMapTest, ResolvesEveryKindOfKey) {
    struct Case {
        const char* what;
        KeyPress key;
        KeyContext context;
        int command;
    };
    const KeyContext normal{};
    const Case cases[] = {
        {"Space", Press(kScanSpace, ks::kSpace, " "), normal, cmd::kPlayPause},
        {"Shift+Space", Press(kScanSpace, ks::kSpace, " ", false, true), normal, 0},
        {"Ctrl+O", Press(kScanO, 'o', "o", true), normal, cmd::kOpenFiles},
        {"Ctrl+O upper-case symbol", Press(kScanO, 'O', "o", true), normal, cmd::kOpenFiles},
        {"Ctrl+Shift+O", Press(kScanO, 'o', "o", true, true), normal, cmd::kAddFolder},
        {"Ctrl+Alt+O", Press(kScanO, 'o', "o", true, false, true), normal, 0},
        {"Ctrl+Shift+T", Press(0x14, 't', "t", true, true), normal, cmd::kSpeakTotal},
        {"Up", Press(0, ks::kUp, ""), normal, cmd::kIncreaseEffectParameter},
        {"Ctrl+Up", Press(0, ks::kUp, "", true), normal, cmd::kVolumeUp},
        {"Ctrl+End", Press(0, ks::kEnd, "", true), normal, cmd::kEffectParameterMaximum},
        {"Ctrl+minus", Press(kScanMinus, ks::kMinus, "-", true), normal,
         cmd::kToggleConvolutionReverb},
        // AZERTY top row: the "1" key's unshifted symbol is "&"; the digits go by position.
        {"AZERTY 1", Press(kScanDigit1, '&', "&"), normal, cmd::kSpeakTitle},
        {"AZERTY Shift+1", Press(kScanDigit1, '&', "&", false, true), normal, cmd::kShowTitle},
        {"Ctrl+0", Press(kScanDigit1 + 9, '0', "0", true), normal, cmd::kToggleCenterCancel},
        {"AZERTY W", Press(kScanZ, 'w', "w"), normal, cmd::kPrevious},
        {"Shift+X", Press(kScanX, 'x', "x", false, true), normal, 0},
        {"F11", Press(0, ks::kF11, ""), normal, cmd::kFullscreen},
        {"Escape in full screen",
         Press(kScanEscape, ks::kEscape, ""),
         {false, true, true},
         cmd::kFullscreen},
        {"Escape otherwise", Press(kScanEscape, ks::kEscape, ""), normal, 0},
        {"F12 in help mode",
         Press(0, ks::kF12, ""),
         {true, false, false},
         cmd::kToggleKeyboardHelp},
        {"Space in help mode", Press(kScanSpace, ks::kSpace, " "), {true, false, false}, 0},
        {"X in help mode", Press(kScanX, 'x', "x"), {true, false, false}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ResolveKey(c.key, c.context).command, c.command);
    }
}

TEST_F(KeyMapTest, HelpModeSentences) {
    struct Case {
        KeyPress key;
        const char* sentence;
    };
    const Case cases[] = {
        {Press(kScanSpace, ks::kSpace, " "), "Space : Play/Pause"},
        {Press(kScanZ, 'w', "w"), "W : Previous track"},  // AZERTY: label of that layout
        {Press(kScanX, 'x', "x"), "X : Play"},
        {Press(0x10, 'q', "q", true), "Ctrl+Q : no action assigned"},
        {Press(0x14, 't', "t", true, true), "Ctrl+Shift+T : Speak total duration"},
        {Press(kScanX, 'x', "x", false, true), "Shift+X : no action assigned"},
        {Press(kScanF4, 0xffc1, "", false, false, true), "Alt+F4 : no action assigned"},
        {Press(0, ks::kUp, "", true), "Ctrl+Up : Volume up"},
        {Press(kScanDigit1, '&', "&", false, true), "Shift+& : Show title in window"},
        {Press(0x5D, 0, ""), "? : no action assigned"},  // a key without a name
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DescribeKey(c.key), c.sentence);
        EXPECT_EQ(ResolveKey(c.key, {true, false, false}).speak, c.sentence);
    }
}

TEST_F(KeyMapTest, HelpSentencesFollowTheInterfaceLanguage) {
    SetLanguage("fr");
    EXPECT_EQ(DescribeKey(Press(kScanQ, 'a', "a", true, true)),
              "Ctrl+Maj+A : Changer de piste audio");
    EXPECT_EQ(DescribeKey(Press(kScanQ, 'a', "a", false, false, true)),
              "Alt+A : aucune action attribuée");
    EXPECT_EQ(DescribeKey(Press(kScanZ, 'w', "w")), "W : Piste précédente");
}

TEST_F(KeyMapTest, EveryHelpTextHasAFrenchTranslation) {
    // A help text that is not a key of the string table would be spoken in English in French.
    const StringTable& table = GlobalStringTable();
    for (const HelpEntry& entry : HelpTable()) {
        EXPECT_NE(table.find(UiLanguage::French, entry.help), nullptr) << entry.help;
    }
    for (const PositionKeyEntry& entry : PositionKeyTable()) {
        EXPECT_NE(table.find(UiLanguage::French, entry.help), nullptr) << entry.help;
    }
}

TEST_F(KeyMapTest, MessageHistoryWhereAmIAndSleepTimerKeys) {
    constexpr unsigned kScanI = 0x17, kScanS = 0x1F, kScanF2 = 0x3C;
    const struct {
        KeyPress key;
        int command;
        const char* help;
    } cases[] = {
        {Press(kScanI, 'i', "i"), cmd::kWhereAmI, "I : Where am I (twice: spell the path)"},
        {Press(kScanS, 's', "s"), cmd::kSleepTimer, "S : Cycle sleep timer"},
        {Press(kScanF2, ks::kF2, ""), cmd::kRepeatLastMessage, "F2 : Repeat last message"},
        {Press(0, ks::kF3, ""), cmd::kPreviousMessage, "F3 : Previous message"},
        {Press(0, ks::kF4, ""), cmd::kNextMessage, "F4 : Next message"},
        {Press(kScanF2, ks::kF2, "", true), cmd::kCopyMessage, "Ctrl+F2 : Copy current message"},
        {Press(kScanF2, ks::kF2, "", false, true), cmd::kMessageHistory,
         "Shift+F2 : Message history"},
        // Modifiers the tables do not name leave the keys alone.
        {Press(kScanS, 's', "s", false, true), 0, "Shift+S : no action assigned"},
        {Press(kScanF4, ks::kF4, "", false, false, true), 0, "Alt+F4 : no action assigned"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.help);
        EXPECT_EQ(ResolveKey(c.key, {}).command, c.command);
        EXPECT_EQ(DescribeKey(c.key), c.help);
    }
    SetLanguage("fr");
    EXPECT_EQ(DescribeKey(Press(kScanF2, ks::kF2, "")), "F2 : Répéter le dernier message");
}

TEST_F(KeyMapTest, KeyboardHelpToggleAnnouncesTheNewState) {
    KeyboardHelpMode mode;
    EXPECT_EQ(mode.toggle(), "Keyboard help on");
    EXPECT_TRUE(mode.on());
    EXPECT_EQ(mode.toggle(), "Keyboard help off");
    EXPECT_FALSE(mode.on());
}

}  // namespace
}  // namespace corvellum
