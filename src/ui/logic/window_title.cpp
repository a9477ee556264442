#include "ui/logic/window_title.h"

#include "i18n/translate.h"

namespace corvellum {

std::string_view FileNameOf(std::string_view path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string WindowTitleText(const TitleInputs& in) {
    std::string title = "Corvellum";
    if (!in.showTitleInWindow) return title;
    std::string shown;
    if (in.video) {
        shown = in.videoTitle;
        if (shown.empty() && in.hasCurrentEntry) shown = FileNameOf(in.currentEntry);
    } else if (in.hasCurrentEntry && in.mediaOpen) {
        // The tag text's placeholders say nothing useful in a title; the file name does. They
        // come in the language of the interface.
        const bool placeholder = in.titleText.empty() || in.titleText == "No title" ||
                                 in.titleText == "Nothing playing" ||
                                 in.titleText == TranslateUtf8("No title") ||
                                 in.titleText == TranslateUtf8("Nothing playing");
        shown = placeholder ? std::string(FileNameOf(in.currentEntry)) : in.titleText;
    }
    if (!shown.empty()) title += " - " + shown;
    return title;
}

}  // namespace corvellum
