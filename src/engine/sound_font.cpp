#include "engine/sound_font.h"

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "engine/engine.h"
#include "engine/errors.h"

namespace corvellum::engine {

namespace {

struct FontCache {
    // Loads run one at a time under `loading`, without `mutex`, so that a thread that only sets
    // or reads the default never waits for a large font to be read.
    std::mutex loading;
    std::mutex mutex;  // guards what follows
    std::condition_variable settled;
    int expected = 0;  // default fonts being loaded elsewhere (ExpectDefaultSoundFont)
    std::map<std::string, std::weak_ptr<SoundFont>> byPath;
    std::shared_ptr<SoundFont> chosenDefault;
    std::shared_ptr<SoundFont> systemDefault;
    bool systemTried = false;
};

FontCache& Cache() {
    static FontCache cache;
    return cache;
}

// A view's data: keeps the shared font alive as long as a synthesiser holds the view.
struct View {
    std::shared_ptr<const SoundFont> font;
    fluid_sfont_t* inner;
};

const char* ViewName(fluid_sfont_t* sfont) {
    auto* view = static_cast<View*>(fluid_sfont_get_data(sfont));
    return fluid_sfont_get_name(view->inner);
}

fluid_preset_t* ViewPreset(fluid_sfont_t* sfont, int bank, int program) {
    auto* view = static_cast<View*>(fluid_sfont_get_data(sfont));
    return fluid_sfont_get_preset(view->inner, bank, program);
}

int ViewFree(fluid_sfont_t* sfont) {
    delete static_cast<View*>(fluid_sfont_get_data(sfont));
    delete_fluid_sfont(sfont);
    return 0;
}

bool IsRiffSfbk(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[12] = {};
    in.read(head, sizeof head);
    return in.gcount() == 12 && std::string(head, 4) == "RIFF" &&
           std::string(head + 8, 4) == "sfbk";
}

}  // namespace

void FreeSoundFontView(fluid_sfont_t* view) {
    if (view) ViewFree(view);
}

SoundFont::~SoundFont() {
    if (holder_) delete_fluid_synth(holder_);
    if (settings_) delete_fluid_settings(settings_);
}

bool SoundFont::attachTo(fluid_synth_t* synth) const {
    auto self = self_.lock();
    if (!self) return false;
    fluid_sfont_t* view = new_fluid_sfont(ViewName, ViewPreset, nullptr, nullptr, ViewFree);
    if (!view) return false;
    fluid_sfont_set_data(view, new View{self, font_});
    if (fluid_synth_add_sfont(synth, view) == FLUID_FAILED) {
        ViewFree(view);
        return false;
    }
    return true;
}

std::shared_ptr<SoundFont> LoadSharedSoundFont(const std::string& path) {
    FontCache& cache = Cache();
    std::lock_guard loading(cache.loading);
    {
        std::lock_guard lock(cache.mutex);
        auto it = cache.byPath.find(path);
        if (it != cache.byPath.end()) {
            if (auto existing = it->second.lock()) return existing;
        }
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return Fail(kErrorFileOpen), nullptr;
    // FluidSynth would log and guess at anything else; only RIFF "sfbk" files are fonts.
    if (!IsRiffSfbk(path)) return Fail(kErrorFileForm), nullptr;
    fluid_set_log_function(FLUID_PANIC, nullptr, nullptr);
    fluid_set_log_function(FLUID_ERR, nullptr, nullptr);
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    auto font = std::shared_ptr<SoundFont>(new SoundFont());
    font->path_ = path;
    font->settings_ = new_fluid_settings();
    if (!font->settings_) return Fail(kErrorMem), nullptr;
    font->holder_ = new_fluid_synth(font->settings_);
    if (!font->holder_) return Fail(kErrorMem), nullptr;
    const int id = fluid_synth_sfload(font->holder_, path.c_str(), 0);
    if (id == FLUID_FAILED) return Fail(kErrorFileForm), nullptr;
    font->font_ = fluid_synth_get_sfont_by_id(font->holder_, id);
    if (!font->font_) return Fail(kErrorFileForm), nullptr;
    font->self_ = font;
    std::lock_guard lock(cache.mutex);
    cache.byPath[path] = font;
    return font;
}

std::shared_ptr<SoundFont> DefaultSoundFont() {
    {
        FontCache& cache = Cache();
        std::unique_lock lock(cache.mutex);
        // The chosen font is still being read: wait for it rather than load the system one.
        cache.settled.wait(lock, [&] { return cache.expected == 0; });
        if (cache.chosenDefault) return cache.chosenDefault;
        if (cache.systemTried) return cache.systemDefault;
    }
    auto font = LoadSharedSoundFont(kSystemSoundFontPath);
    FontCache& cache = Cache();
    std::lock_guard lock(cache.mutex);
    cache.systemTried = true;
    // Kept for the run: loading the General MIDI font takes a moment and much memory.
    if (!cache.systemDefault) cache.systemDefault = font;
    return cache.chosenDefault ? cache.chosenDefault : cache.systemDefault;
}

void ExpectDefaultSoundFont() {
    FontCache& cache = Cache();
    std::lock_guard lock(cache.mutex);
    ++cache.expected;
}

void SettleDefaultSoundFont() {
    FontCache& cache = Cache();
    {
        std::lock_guard lock(cache.mutex);
        if (cache.expected > 0) --cache.expected;
    }
    cache.settled.notify_all();
}

void SetDefaultSoundFontObject(std::shared_ptr<SoundFont> font) {
    FontCache& cache = Cache();
    std::lock_guard lock(cache.mutex);
    cache.chosenDefault = std::move(font);
}

}  // namespace corvellum::engine
