/*
 * Turns a save outcome into the text to announce. Only the first failure is logged and returned.
 */
#include "settings/save_failure_notice.h"

#include "common/log.h"
#include "i18n/translate.h"

namespace corvellum {

std::string SaveFailureNotice::afterSave(bool saved, const std::string& reason) {
    if (saved || said_) return {};
    said_ = true;
    LogWriteF("SETTINGS", "Settings cannot be saved: %s", reason.c_str());
    std::string text = Translate("Settings cannot be saved");
    // An empty reason gives the bare message, with no trailing colon.
    if (!reason.empty()) text += ": " + reason;
    return text;
}

}  // namespace corvellum
