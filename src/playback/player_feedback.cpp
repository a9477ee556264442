/*
 * Routes player feedback to the context's announcer, UI port and window hooks, doing nothing for
 * any that is missing.
 */
#include "playback/player_feedback.h"

#include "i18n/translate.h"

namespace corvellum {

void PlayerAnnounce(PlayerContext& ctx, std::string_view text) {
    // The true argument asks for an interrupting announcement.
    if (ctx.announcer) ctx.announcer->announce(text, true);
}

void PlayerShowMessage(PlayerContext& ctx, const std::string& text, MessageIcon icon) {
    if (ctx.ui) ctx.ui->showMessage(text, Translate("Corvellum"), icon, MessageButtons::kOk);
}

void PlayerShowOpenFailure(PlayerContext& ctx, const std::string& text, MessageIcon icon) {
    // A true return means the window already said the text, so no box follows.
    if (ctx.hooks.sayOpenFailure && ctx.hooks.sayOpenFailure(text)) return;
    PlayerShowMessage(ctx, text, icon);
}

void PlayerRefresh(PlayerContext& ctx) {
    if (ctx.hooks.refreshTitle) ctx.hooks.refreshTitle();
    PlayerRefreshStatusBar(ctx);
}

void PlayerRefreshStatusBar(PlayerContext& ctx) {
    if (ctx.hooks.refreshStatusBar) ctx.hooks.refreshStatusBar();
}

}  // namespace corvellum
