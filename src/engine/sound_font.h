// SoundFonts for the MIDI synthesiser. A font is loaded once per path and shared: each MIDI
// source's synthesiser gets a light view of it (its presets point into the one loaded copy).
#pragma once

#include <fluidsynth.h>

#include <memory>
#include <string>

namespace corvellum::engine {

class SoundFont {
  public:
    ~SoundFont();
    const std::string& path() const { return path_; }
    // Adds a view of this font to a synthesiser; false when the synthesiser refused it.
    bool attachTo(fluid_synth_t* synth) const;

  private:
    friend std::shared_ptr<SoundFont> LoadSharedSoundFont(const std::string& path);
    std::string path_;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* holder_ = nullptr;  // owns the loaded font
    fluid_sfont_t* font_ = nullptr;
    std::weak_ptr<const SoundFont> self_;
};

// Frees a view after fluid_synth_remove_sfont (the synthesiser frees the views it still holds).
void FreeSoundFontView(fluid_sfont_t* view);

// The shared font of a path, loading it when no one holds it. Null with LastError set
// (kErrorFileOpen unreadable, kErrorFileForm not a SoundFont).
std::shared_ptr<SoundFont> LoadSharedSoundFont(const std::string& path);

// The font new MIDI sources use: the one set, else the system's General MIDI font (null when
// neither loads).
std::shared_ptr<SoundFont> DefaultSoundFont();
void SetDefaultSoundFontObject(std::shared_ptr<SoundFont> font);

}  // namespace corvellum::engine
