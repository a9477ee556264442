/*
 * Holds the three constant key tables and the matching rule that key_map.cpp uses. Accelerator and
 * help entries are KeySpecs: modifier flags plus either a keysym or, for the digit row, a scan
 * code. Digit bindings therefore follow the physical key even where the layout puts a symbol on it
 * unshifted, such as "&". Position keys are bare scan codes with a help text. The tables are
 * reached only through the span accessors. The order of kAccelerators matters, because
 * AcceleratorCommand returns the first entry that matches.
 */
#include "shell/keyboard_tables.h"

#include "shell/command_ids.h"

namespace corvellum {
namespace {

namespace ks = keysym;

// DigitScan turns a digit into its scan code: 1 gives 0x02, 9 gives 0x0A, and 0 gives 0x02 + 9 =
// 0x0B.
constexpr unsigned kScanDigit1 = 0x02;  // "1".."9" are 0x02..0x0A, "0" is 0x0B

// These helpers leave scanCode at 0, which makes KeyMatches compare keysyms. None of them sets
// Alt, so no table entry here matches a press with Alt held.
constexpr KeySpec Key(unsigned sym) {
    return {sym, 0, false, false, false};
}
constexpr KeySpec Ctrl(unsigned sym) {
    return {sym, 0, true, false, false};
}
constexpr KeySpec Shift(unsigned sym) {
    return {sym, 0, false, true, false};
}
constexpr KeySpec CtrlShift(unsigned sym) {
    return {sym, 0, true, true, false};
}
constexpr unsigned DigitScan(int digit) {
    return digit == 0 ? kScanDigit1 + 9 : kScanDigit1 + static_cast<unsigned>(digit) - 1;
}
// The scan code is non-zero for every digit, so KeyMatches decides digit entries by scan code and
// the keysym plays no part in matching.
constexpr KeySpec Digit(int digit, bool ctrl, bool shift) {
    return {static_cast<unsigned>('0' + digit), DigitScan(digit), ctrl, shift, false};
}
// Letters in the tables must be lower case. NormalizedKeysym lowers only the pressed key's symbol,
// never the spec's, so an entry built from L('O') would never match.
constexpr unsigned L(char c) {
    return ks::Letter(c);
}

// Modifiers must match exactly, so Ctrl+O, Ctrl+Shift+O, 1, Ctrl+1 and Shift+1 are all distinct
// entries. With duplicates, the earlier entry wins.
constexpr AcceleratorEntry kAccelerators[] = {
    {Ctrl(L('o')), cmd::kOpenFiles},
    {CtrlShift(L('o')), cmd::kAddFolder},
    {Ctrl(L('p')), cmd::kPlaylistManager},
    {Ctrl(L('u')), cmd::kOpenUrl},
    {Ctrl(L('y')), cmd::kYouTube},
    {Ctrl(L('r')), cmd::kRadio},
    {Ctrl(L('d')), cmd::kAddStreamToFavorites},
    {CtrlShift(L('p')), cmd::kPodcasts},
    {Ctrl(L('s')), cmd::kSchedule},
    {Ctrl(L('h')), cmd::kHideToTray},
    {CtrlShift(L('h')), cmd::kSongHistory},
    {Ctrl(ks::kComma), cmd::kOptions},
    {Key(ks::kSpace), cmd::kPlayPause},
    {Key(ks::kLeft), cmd::kSeekBackward},
    {Key(ks::kRight), cmd::kSeekForward},
    {Key(ks::kUp), cmd::kIncreaseEffectParameter},
    {Key(ks::kDown), cmd::kDecreaseEffectParameter},
    {Ctrl(ks::kUp), cmd::kVolumeUp},
    {Ctrl(ks::kDown), cmd::kVolumeDown},
    {CtrlShift(L('e')), cmd::kSpeakElapsed},
    {CtrlShift(L('r')), cmd::kSpeakRemaining},
    {CtrlShift(L('t')), cmd::kSpeakTotal},
    {Key(ks::kHome), cmd::kBeginning},
    {Ctrl(L('m')), cmd::kBookmarksManager},
    {Key(ks::kBackSpace), cmd::kResetEffectParameter},
    {Ctrl(ks::kHome), cmd::kEffectParameterMinimum},
    {Ctrl(ks::kEnd), cmd::kEffectParameterMaximum},
    {Key(ks::kF1), cmd::kManual},
    {Key(ks::kF12), cmd::kToggleKeyboardHelp},
    {Ctrl(L('v')), cmd::kPasteFromClipboard},
    {Key(ks::kF11), cmd::kFullscreen},
    {CtrlShift(L('a')), cmd::kCycleAudioTrack},
    {CtrlShift(L('s')), cmd::kScreenshot},
    {Digit(1, true, false), cmd::kToggleCycleVolume},
    {Digit(2, true, false), cmd::kToggleCyclePitch},
    {Digit(3, true, false), cmd::kToggleCycleTempo},
    {Digit(4, true, false), cmd::kToggleCycleRate},
    {Digit(5, true, false), cmd::kCycleReverb},
    {Digit(6, true, false), cmd::kToggleEcho},
    {Digit(7, true, false), cmd::kToggleEqualizer},
    {Digit(8, true, false), cmd::kToggleCompressor},
    {Digit(9, true, false), cmd::kToggleStereoWidth},
    {Digit(0, true, false), cmd::kToggleCenterCancel},
    {Ctrl(ks::kMinus), cmd::kToggleConvolutionReverb},
    {Ctrl(ks::kEqual), cmd::kToggle3dAudio},
    {Digit(1, false, false), cmd::kSpeakTitle},
    {Digit(2, false, false), cmd::kSpeakArtist},
    {Digit(3, false, false), cmd::kSpeakAlbum},
    {Digit(4, false, false), cmd::kSpeakYear},
    {Digit(5, false, false), cmd::kSpeakTrackNumber},
    {Digit(6, false, false), cmd::kSpeakGenre},
    {Digit(7, false, false), cmd::kSpeakComment},
    {Digit(8, false, false), cmd::kSpeakBitrate},
    {Digit(9, false, false), cmd::kSpeakDuration},
    {Digit(0, false, false), cmd::kSpeakFilename},
    {Digit(1, false, true), cmd::kShowTitle},
    {Digit(2, false, true), cmd::kShowArtist},
    {Digit(3, false, true), cmd::kShowAlbum},
    {Digit(4, false, true), cmd::kShowYear},
    {Digit(5, false, true), cmd::kShowTrackNumber},
    {Digit(6, false, true), cmd::kShowGenre},
    {Digit(7, false, true), cmd::kShowComment},
    {Digit(8, false, true), cmd::kShowBitrate},
    {Digit(9, false, true), cmd::kShowDuration},
    {Digit(0, false, true), cmd::kShowFilename},
    {Key(ks::kF2), cmd::kRepeatLastMessage},
    {Key(ks::kF3), cmd::kPreviousMessage},
    {Key(ks::kF4), cmd::kNextMessage},
    {Ctrl(ks::kF2), cmd::kCopyMessage},
    {Shift(ks::kF2), cmd::kMessageHistory},
};

// Main-block scan codes, compared with ScanCodeOf(key) only when no modifier is held. The help
// texts go through Translate when DescribeKey speaks them.
constexpr PositionKeyEntry kPositionKeys[] = {
    {0x12, cmd::kRepeat, "Cycle repeat mode"},
    {0x13, cmd::kToggleRecording, "Toggle recording"},
    {0x16, cmd::kMute, "Toggle mute"},
    {0x19, cmd::kEffectPresetsMenu, "Effect presets menu"},
    {0x1A, cmd::kPreviousEffectParameter, "Previous effect parameter"},
    {0x1B, cmd::kNextEffectParameter, "Next effect parameter"},
    {0x1E, cmd::kAudioDeviceMenu, "Audio device menu"},
    {0x23, cmd::kShuffle, "Toggle shuffle"},
    {0x24, cmd::kJumpToTime, "Jump to time"},
    {0x2C, cmd::kPrevious, "Previous track"},
    {0x2D, cmd::kPlay, "Play"},
    {0x2E, cmd::kPause, "Pause"},
    {0x2F, cmd::kStop, "Stop"},
    {0x30, cmd::kNext, "Next track"},
    {0x32, cmd::kAddBookmark, "Add bookmark"},
    {0x33, cmd::kPreviousSeekUnit, "Decrease seek unit"},
    {0x34, cmd::kNextSeekUnit, "Increase seek unit"},
    {0x17, cmd::kWhereAmI, "Where am I (twice: spell the path)"},
    {0x1F, cmd::kSleepTimer, "Cycle sleep timer"},
};

// Kept separately from kAccelerators. An accelerator added without a matching entry here is
// described in help mode as "no action assigned", even though it still works outside help mode.
constexpr HelpEntry kHelp[] = {
    {Ctrl(L('o')), "Open file"},
    {CtrlShift(L('o')), "Add folder"},
    {Ctrl(L('p')), "Playlist"},
    {Ctrl(L('u')), "Open URL"},
    {Ctrl(L('y')), "YouTube"},
    {Ctrl(L('r')), "Radio"},
    {Ctrl(L('d')), "Add stream to favorites"},
    {CtrlShift(L('p')), "Podcasts"},
    {Ctrl(L('s')), "Schedule"},
    {Ctrl(L('h')), "Hide to tray"},
    {CtrlShift(L('h')), "Song history"},
    {Ctrl(L('v')), "Paste from clipboard"},
    {Ctrl(ks::kComma), "Options"},
    {Ctrl(L('m')), "Bookmarks manager"},
    {Key(ks::kSpace), "Play/Pause"},
    {Key(ks::kHome), "Beginning of track"},
    {Key(ks::kLeft), "Seek backward"},
    {Key(ks::kRight), "Seek forward"},
    {Key(ks::kUp), "Increase current parameter"},
    {Key(ks::kDown), "Decrease current parameter"},
    {Ctrl(ks::kUp), "Volume up"},
    {Ctrl(ks::kDown), "Volume down"},
    {Key(ks::kBackSpace), "Reset effect to default"},
    {Ctrl(ks::kHome), "Set effect to minimum"},
    {Ctrl(ks::kEnd), "Set effect to maximum"},
    {CtrlShift(L('e')), "Speak elapsed time"},
    {CtrlShift(L('r')), "Speak remaining time"},
    {CtrlShift(L('t')), "Speak total duration"},
    {Digit(1, true, false), "Toggle Volume"},
    {Digit(2, true, false), "Toggle Pitch"},
    {Digit(3, true, false), "Toggle Tempo"},
    {Digit(4, true, false), "Toggle Rate"},
    {Digit(5, true, false), "Cycle Reverb algorithm"},
    {Digit(6, true, false), "Toggle Echo"},
    {Digit(7, true, false), "Toggle Equalizer"},
    {Digit(8, true, false), "Toggle Compressor"},
    {Digit(9, true, false), "Toggle Stereo Width"},
    {Digit(0, true, false), "Toggle Center Cancel"},
    {Ctrl(ks::kMinus), "Toggle Convolution Reverb"},
    {Ctrl(ks::kEqual), "Toggle 3D Audio"},
    {Digit(1, false, false), "Speak title tag"},
    {Digit(2, false, false), "Speak artist tag"},
    {Digit(3, false, false), "Speak album tag"},
    {Digit(4, false, false), "Speak year tag"},
    {Digit(5, false, false), "Speak track number tag"},
    {Digit(6, false, false), "Speak genre tag"},
    {Digit(7, false, false), "Speak comment tag"},
    {Digit(8, false, false), "Speak bitrate tag"},
    {Digit(9, false, false), "Speak duration tag"},
    {Digit(0, false, false), "Speak filename"},
    {Digit(1, false, true), "Show title in window"},
    {Digit(2, false, true), "Show artist in window"},
    {Digit(3, false, true), "Show album in window"},
    {Digit(4, false, true), "Show year in window"},
    {Digit(5, false, true), "Show track number in window"},
    {Digit(6, false, true), "Show genre in window"},
    {Digit(7, false, true), "Show comment in window"},
    {Digit(8, false, true), "Show bitrate in window"},
    {Digit(9, false, true), "Show duration in window"},
    {Digit(0, false, true), "Show filename in window"},
    {Key(ks::kF11), "Toggle fullscreen"},
    {CtrlShift(L('a')), "Cycle audio track"},
    {CtrlShift(L('s')), "Take screenshot"},
    {Key(ks::kF1), "Open manual"},
    {Key(ks::kF12), "Toggle keyboard help"},
    {Key(ks::kF2), "Repeat last message"},
    {Key(ks::kF3), "Previous message"},
    {Key(ks::kF4), "Next message"},
    {Ctrl(ks::kF2), "Copy current message"},
    {Shift(ks::kF2), "Message history"},
};

}  // namespace

// Each span views a constexpr array with static storage, so it stays valid for the whole run.
std::span<const AcceleratorEntry> AcceleratorTable() {
    return kAccelerators;
}
std::span<const PositionKeyEntry> PositionKeyTable() {
    return kPositionKeys;
}
std::span<const HelpEntry> HelpTable() {
    return kHelp;
}

// Only ASCII A–Z are folded: 'Q' (0x51) becomes 'q' (0x71). Function keys and other symbols pass
// through unchanged.
unsigned NormalizedKeysym(unsigned sym) {
    if (sym >= 'A' && sym <= 'Z') return sym - 'A' + 'a';
    return sym;
}

// Ctrl, Shift and Alt must all agree. A non-zero spec scan code decides on its own, and the keysym
// is not consulted. ScanCodeOf gives 0 for keycodes below 8, so such presses never match a digit
// entry.
bool KeyMatches(const KeySpec& spec, const KeyPress& key) {
    if (spec.ctrl != key.ctrl || spec.shift != key.shift || spec.alt != key.alt) return false;
    if (spec.scanCode != 0) return spec.scanCode == ScanCodeOf(key);
    return spec.keysym == NormalizedKeysym(key.keysym);
}

}  // namespace corvellum
