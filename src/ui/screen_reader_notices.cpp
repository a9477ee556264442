#include "ui/screen_reader_notices.h"

#include <gtk/gtk.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include <string>

namespace corvellum {

namespace {

// Enough for a screen reader that falls behind a fast run of announcements (a held volume key)
// to still find each one it was told about.
constexpr std::size_t kKeptNotices = 8;

}  // namespace

ScreenReaderNotices::ScreenReaderNotices(wxTopLevelWindow* window, wxWindow* statusBar)
    : window_(window), statusBar_(statusBar) {
    g_signal_connect(statusBar_->GetHandle(), "map", G_CALLBACK(OnStatusBarMapped), this);
}

ScreenReaderNotices::~ScreenReaderNotices() {
    // The status bar outlives this object by a moment (the window's children go last).
    g_signal_handlers_disconnect_by_data(statusBar_->GetHandle(), this);
}

void ScreenReaderNotices::OnStatusBarMapped(void*, void* self) {
    auto* notices = static_cast<ScreenReaderNotices*>(self);
    notices->hold_.windowShown(notices->clock_.nowMs());
}

bool ScreenReaderNotices::onScreen() const {
    // A hidden or minimised window maps nothing, and an object that never shows is never read;
    // neither does one shown before the window reaches the screen.
    return window_->IsShownOnScreen() && !window_->IsIconized() &&
           gtk_widget_get_mapped(statusBar_->GetHandle());
}

bool ScreenReaderNotices::present(std::string_view text) {
    if (!onScreen()) return false;
    const std::uint64_t now = clock_.nowMs();
    if (hold_.hold(text, now)) {
        const std::uint64_t at = hold_.releaseAtMs();
        releaseTimer_.start(at > now ? static_cast<int>(at - now) : 0);
        return true;
    }
    show(text);
    return true;
}

void ScreenReaderNotices::release() {
    const std::string text = hold_.take();
    if (!text.empty() && onScreen()) show(text);
}

void ScreenReaderNotices::show(std::string_view text) {
    // Made hidden, so the only showing change is the one below: the screen reader presents the
    // object once.
    auto* notice = new wxPanel();
    notice->Hide();
    notice->Create(statusBar_, wxID_ANY, wxPoint(0, 0), wxSize(1, 1), wxBORDER_NONE);
    AtkObject* accessible = gtk_widget_get_accessible(notice->GetHandle());
    if (!accessible) {
        notice->Destroy();
        return;
    }
    atk_object_set_role(accessible, ATK_ROLE_NOTIFICATION);
    // The text is a label inside, not the object's name: the screen reader brailles and lists
    // the labels of a notification, and speaks its name as well when it has one.
    new wxStaticText(notice, wxID_ANY, wxString::FromUTF8(std::string(text)), wxPoint(0, 0),
                     wxSize(1, 1));
    notice->Show();
    // Shown for the moment the event needs: a notice left showing would be read again with
    // the status bar.
    notice->Hide();
    notices_.push_back(notice);
    while (notices_.size() > kKeptNotices) {
        notices_.front()->Destroy();
        notices_.pop_front();
    }
}

}  // namespace corvellum
