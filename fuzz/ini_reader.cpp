// Feeds arbitrary bytes to the Corvellum.ini reader, reads keys the way the
// program does, and checks that a rewrite parses back to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/hotkey_store.h"
#include "settings/ini_document.h"
#include "settings/playlist_state.h"
#include "settings/preset_store.h"
#include "settings/profile_values.h"
#include "settings/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvellum;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    IniDocument doc = IniDocument::Parse(bytes);

    Settings settings = ReadSettings(doc);
    ReadPlaylistState(doc);
    ReadHotkeys(doc);
    ReadPresetNames(doc);
    ReadPresetSection(doc, "A");
    ReadProfileString(doc, "Playback", "DeviceName", "", 256);

    // Serialising without changes gives back the input (minus a BOM's absence being kept).
    IniDocument reread = IniDocument::Parse(doc.serialize());
    if (!(ReadSettings(reread) == settings)) std::abort();

    // Writing a key must not disturb what the file said elsewhere.
    doc.set("Playback", "Volume", std::string_view(bytes).substr(0, 40));
    IniDocument edited = IniDocument::Parse(doc.serialize());
    Settings after = ReadSettings(edited);
    after.playback.volume = settings.playback.volume;
    if (!(after == settings)) std::abort();
    return 0;
}
