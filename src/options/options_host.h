// The running player as the Options dialog reaches it. The program wires the real one; tests
// record the calls.
#pragma once

#include <string>

namespace corvellum {

class OptionsHost {
  public:
    virtual ~OptionsHost() = default;

    // What OK changes.
    virtual int currentDevice() const = 0;  // -1 while the default device is in use
    virtual void switchOutput(int deviceIndex) = 0;
    virtual void refreshTitle() = 0;
    virtual float volume() const = 0;
    // Through the volume operation, which speaks it when Speech/Volume is on.
    virtual void setVolume(float volume) = 0;
    // Adds (true) or removes (false) the file associations.
    virtual void registerFileTypes(bool on) = 0;
    virtual void setReverbAlgorithm(int algorithm) = 0;
    virtual void setDspEffectEnabled(int index, bool on) = 0;
    virtual void applyBufferConfig(int bufferMs, int updatePeriodMs) = 0;
    // Only while a stream plays: moves the volume between the stream attribute and the DSP.
    virtual void legacyVolumeChanged(bool on) = 0;
    // Sets the string table's language and translates the main menu again.
    virtual void applyLanguage(const std::string& code) = 0;
    virtual void showInformation(const std::string& text, const std::string& caption) = 0;
    virtual void saveSettings() = 0;

    // What the dialog shows and what its buttons do at once.
    virtual bool dspEffectEnabled(int index) const = 0;
    virtual std::string convolutionIR() const = 0;
    // Stores the path in the effect state and loads the impulse response; the outcome is not
    // reported to the user.
    virtual void useImpulseResponse(const std::string& path) = 0;
    virtual void saveHotkeys() = 0;
    // Radio favorites and podcast subscriptions back to alphabetical order.
    virtual void resetSortOrders() = 0;
    virtual double youTubeCacheMegabytes() = 0;
    // The number of files removed.
    virtual int clearYouTubeCache() = 0;
    virtual void speak(const std::string& text) = 0;
};

}  // namespace corvellum
