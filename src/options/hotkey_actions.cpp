/*
 * Tables and formatting for global hotkeys. kActions maps a stored action number, which is its
 * index, to the window command it posts and to its name. KeyName turns a virtual-key code into
 * text. HotkeyText and HotkeyLine build the strings shown in Options from these, and HotkeyRefusal
 * checks a combination before it is accepted.
 */
#include "options/hotkey_actions.h"

#include <array>
#include <cstdio>

namespace corvellum {

namespace {

// The array order is the stored action number, so reordering would change what saved hotkeys do.
// Commands are not in order: index 1 is Play (212), while index 3 is Stop (202).
constexpr std::array<HotkeyAction, 39> kActions{{
    {201, "Play/Pause"},
    {212, "Play"},
    {213, "Pause"},
    {202, "Stop"},
    {203, "Previous Track"},
    {204, "Next Track"},
    {205, "Seek Backward"},
    {206, "Seek Forward"},
    {220, "Previous Seek Unit"},
    {221, "Next Seek Unit"},
    {250, "Speak Seek Unit"},
    {207, "Volume Up"},
    {208, "Volume Down"},
    {209, "Speak Elapsed"},
    {210, "Speak Remaining"},
    {211, "Speak Total"},
    {214, "Speak Now Playing"},
    {230, "Previous Effect"},
    {231, "Next Effect"},
    {232, "Increase Effect"},
    {233, "Decrease Effect"},
    {240, "Toggle Volume"},
    {241, "Toggle Pitch"},
    {242, "Toggle Tempo"},
    {243, "Toggle Rate"},
    {244, "Toggle Reverb"},
    {245, "Toggle Echo"},
    {246, "Toggle EQ"},
    {247, "Toggle Compressor"},
    {248, "Toggle Stereo Width"},
    {249, "Toggle Center Cancel"},
    {252, "Toggle Convolution Reverb"},
    {251, "Toggle 3D Audio"},
    {702, "Toggle Window"},
    {105, "YouTube Search"},
    {820, "Toggle Recording"},
    {215, "Toggle Shuffle"},
    {237, "Audio Device Menu"},
    {218, "Toggle Mute"},
}};

struct NamedKey {
    unsigned key;
    const char* name;
};

// Names as a PC keyboard's key caps give them, for the keys a combination is likely to use.
constexpr NamedKey kKeyNames[] = {
    {0x08, "Backspace"},   {0x09, "Tab"},
    {0x0D, "Enter"},       {0x13, "Pause"},
    {0x14, "Caps Lock"},   {0x1B, "Esc"},
    {0x20, "Space"},       {0x21, "Page Up"},
    {0x22, "Page Down"},   {0x23, "End"},
    {0x24, "Home"},        {0x25, "Left"},
    {0x26, "Up"},          {0x27, "Right"},
    {0x28, "Down"},        {0x2C, "Print Screen"},
    {0x2D, "Insert"},      {0x2E, "Delete"},
    {0x6A, "Num *"},       {0x6B, "Num +"},
    {0x6D, "Num -"},       {0x6E, "Num Del"},
    {0x6F, "Num /"},       {0x90, "Num Lock"},
    {0x91, "Scroll Lock"}, {0xAD, "Mute"},
    {0xAE, "Volume Down"}, {0xAF, "Volume Up"},
    {0xB0, "Next Track"},  {0xB1, "Previous Track"},
    {0xB2, "Stop"},        {0xB3, "Play/Pause"},
    {0xBA, ";"},           {0xBB, "="},
    {0xBC, ","},           {0xBD, "-"},
    {0xBE, "."},           {0xBF, "/"},
    {0xC0, "`"},           {0xDB, "["},
    {0xDC, "\\"},          {0xDD, "]"},
    {0xDE, "'"},
};

}  // namespace

const HotkeyAction* HotkeyActions() {
    return kActions.data();
}
int HotkeyActionCount() {
    return static_cast<int>(kActions.size());
}

std::string HotkeyActionName(int action) {
    if (action < 0 || action >= HotkeyActionCount()) return {};
    return kActions[static_cast<std::size_t>(action)].name;
}

std::string KeyName(unsigned key) {
    // Digits and capital letters are their own virtual-key codes, so 0x41 gives "A".
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return std::string(1, char(key));
    // Numpad digits: 0x65 gives "Num 5".
    if (key >= 0x60 && key <= 0x69) return "Num " + std::to_string(key - 0x60);
    // Function keys F1 to F24: 0x74 gives "F5".
    if (key >= 0x70 && key <= 0x87) return "F" + std::to_string(key - 0x70 + 1);
    for (const NamedKey& named : kKeyNames) {
        if (named.key == key) return named.name;
    }
    // A code with no name is written in hex. The 16-byte buffer holds any unsigned value, since
    // 0xFFFFFFFF needs only 11 bytes.
    char code[16];
    std::snprintf(code, sizeof code, "0x%02X", key);
    return code;
}

std::string HotkeyText(unsigned modifiers, unsigned key) {
    std::string text;
    // Modifiers are written in the fixed order Ctrl, Alt, Shift, Win, whatever their bit values.
    // For example, modifiers 6 with key 0x70 give "Ctrl+Shift+F1".
    if (modifiers & kModControl) text += "Ctrl+";
    if (modifiers & kModAlt) text += "Alt+";
    if (modifiers & kModShift) text += "Shift+";
    if (modifiers & kModSuper) text += "Win+";
    return text + KeyName(key);
}

std::string HotkeyLine(unsigned modifiers, unsigned key, int action) {
    return HotkeyText(modifiers, key) + " - " + HotkeyActionName(action);
}

std::string HotkeyRefusal(unsigned modifiers, unsigned key) {
    // Key 0 means no key was entered. It is checked before the modifiers.
    if (key == 0) return "Please enter a hotkey.";
    // kModSuper alone does not count, so a Win-only combination gets the modifier message.
    if ((modifiers & (kModControl | kModAlt | kModShift)) == 0) {
        return "Global hotkeys require at least one modifier key (Ctrl, Alt, or Shift).";
    }
    return {};
}

}  // namespace corvellum
