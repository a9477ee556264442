#include "ui/wx_dispatcher.h"

#include <wx/app.h>

namespace corvellum {

WxDispatcher::WxDispatcher() : open_(std::make_shared<std::atomic<bool>>(true)) {}

void WxDispatcher::post(std::function<void()> task) {
    if (!*open_ || !wxTheApp) return;
    // CallAfter queues an event, which wx allows from any thread.
    wxTheApp->CallAfter([open = open_, task = std::move(task)] {
        if (*open) task();
    });
}

void WxDispatcher::close() {
    *open_ = false;
}

}  // namespace corvellum
