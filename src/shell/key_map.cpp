/*
 * Maps a key press to a command, or to a spoken help sentence. ResolveKey first tries the
 * accelerator table; in keyboard-help mode only F12 gets through. Next, in help mode, it builds a
 * sentence with DescribeKey. Otherwise it handles F11 and Escape for full screen, then Escape
 * while opening, and finally the position keys, which match by scan code so they stay on the same
 * physical key in any layout. Key names come from the layout's label when there is one, else from
 * the symbol.
 */
#include "shell/key_map.h"

#include "i18n/translate.h"
#include "shell/command_ids.h"
#include "shell/keyboard_tables.h"

namespace corvellum {
namespace {

namespace ks = keysym;

const char* NamedKey(unsigned sym) {
    switch (sym) {
        case ks::kSpace:
            return "Space";
        case ks::kBackSpace:
            return "Backspace";
        case ks::kTab:
            return "Tab";
        case ks::kReturn:
            return "Enter";
        case ks::kEscape:
            return "Esc";
        case ks::kHome:
            return "Home";
        case ks::kLeft:
            return "Left";
        case ks::kUp:
            return "Up";
        case ks::kRight:
            return "Right";
        case ks::kDown:
            return "Down";
        case ks::kPageUp:
            return "Page Up";
        case ks::kPageDown:
            return "Page Down";
        case ks::kEnd:
            return "End";
        case ks::kInsert:
            return "Insert";
        case ks::kDelete:
            return "Delete";
        default:
            return nullptr;
    }
}

std::string UpperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

const PositionKeyEntry* FindPositionKey(const KeyPress& key) {
    // Position keys count only without modifiers, so Ctrl plus a position key falls through to the
    // help table or "no action assigned".
    if (key.ctrl || key.shift || key.alt) return nullptr;
    const unsigned scan = ScanCodeOf(key);
    for (const PositionKeyEntry& entry : PositionKeyTable()) {
        if (entry.scanCode == scan) return &entry;
    }
    return nullptr;
}

std::string ModifierPrefix(const KeyPress& key) {
    std::string prefix;
    if (key.ctrl) prefix += Translate("KEY_MOD_CTRL") + "+";
    if (key.shift) prefix += Translate("KEY_MOD_SHIFT") + "+";
    if (key.alt) prefix += Translate("KEY_MOD_ALT") + "+";
    return prefix;
}

}  // namespace

int AcceleratorCommand(const KeyPress& key) {
    for (const AcceleratorEntry& entry : AcceleratorTable()) {
        if (KeyMatches(entry.key, key)) return entry.command;
    }
    return 0;
}

int PositionKeyCommand(const KeyPress& key) {
    const PositionKeyEntry* entry = FindPositionKey(key);
    return entry ? entry->command : 0;
}

std::string KeyNameBySymbol(unsigned sym) {
    if (const char* name = NamedKey(sym)) return Translate(name);
    // F1..F12 are consecutive, so kF1 + 11 gives "F12". F13 and above fall through.
    if (sym >= ks::kF1 && sym < ks::kF1 + 12) return "F" + std::to_string(sym - ks::kF1 + 1);
    sym = NormalizedKeysym(sym);
    // Printable ASCII except space, which is named above: a symbol 'a' or 'A' both end up as "A".
    if (sym > 0x20 && sym < 0x7f) return UpperAscii(std::string(1, static_cast<char>(sym)));
    return {};
}

std::string KeyNameByPosition(const KeyPress& key) {
    // Named keys keep their own name even when the layout labels them with a control character.
    if (NamedKey(key.keysym) == nullptr && !key.layoutName.empty()) {
        return UpperAscii(key.layoutName);
    }
    return KeyNameBySymbol(key.keysym);
}

std::string DescribeKey(const KeyPress& key) {
    const std::string prefix = ModifierPrefix(key);
    if (const PositionKeyEntry* entry = FindPositionKey(key)) {
        // No modifier prefix here, since FindPositionKey matches only when no modifier is held.
        return KeyNameByPosition(key) + " : " + Translate(entry->help);
    }
    for (const HelpEntry& entry : HelpTable()) {
        if (KeyMatches(entry.key, key)) {
            return prefix + KeyNameByPosition(key) + " : " + Translate(entry.help);
        }
    }
    std::string name = KeyNameByPosition(key);
    // A key with neither a layout label nor a known symbol is spoken as "?".
    if (name.empty()) name = "?";
    return prefix + name + " : " + Translate("no action assigned");
}

KeyOutcome ResolveKey(const KeyPress& key, const KeyContext& context) {
    KeyOutcome outcome;
    // NormalizedKeysym only folds A–Z, so F12 passes unchanged. F12 is the one accelerator that
    // still works in help mode, which is what lets the mode be switched off.
    const bool isF12 = NormalizedKeysym(key.keysym) == ks::kF12;
    if (!context.keyboardHelp || isF12) {
        outcome.command = AcceleratorCommand(key);
        if (outcome.command != 0) return outcome;
    }
    if (context.keyboardHelp && !isF12) {
        outcome.speak = DescribeKey(key);
        return outcome;
    }
    const unsigned sym = NormalizedKeysym(key.keysym);
    // Escape has no accelerator entry, so it reaches this point. The full-screen check ignores
    // modifiers and comes before the Stop check, so Escape leaves full screen even while an open
    // is connecting.
    if ((sym == ks::kF11 && context.videoActive) || (sym == ks::kEscape && context.fullscreen)) {
        outcome.command = cmd::kFullscreen;
        return outcome;
    }
    if (sym == ks::kEscape && context.opening && !key.ctrl && !key.shift && !key.alt) {
        outcome.command = cmd::kStop;
        return outcome;
    }
    // Zero from here, with speak empty, means the key is passed on.
    outcome.command = PositionKeyCommand(key);
    return outcome;
}

std::string KeyboardHelpMode::toggle() {
    on_ = !on_;
    return TranslateUtf8(on_ ? "Keyboard help on" : "Keyboard help off");
}

}  // namespace corvellum
