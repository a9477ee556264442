// The spoken texts of the effect parameters and switches. They are not translated.
#pragma once

#include <string>

namespace corvellum {

// "Volume 85%", "Pitch +2 semitones", "Rate 1.25x", "3D Mode: Binaural", "Tempo 50%"...
// Empty for ids outside the table.
std::string EffectParameterText(int id, float value);

// "Pitch enabled", "EQ disabled"; empty for an index outside the list.
std::string StreamEffectToggleText(int index, bool on);
std::string DspEffectToggleText(int index, bool on);
// "Reverb: Off", "Reverb: Freeverb", "Reverb: DX8 Reverb", "Reverb: I3DL2 Reverb".
std::string ReverbAlgorithmText(int algorithm);

}  // namespace corvellum
