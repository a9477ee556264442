#include "shell/notice_hold.h"

namespace corvellum {

bool NoticeHold::hold(std::string_view text, std::uint64_t nowMs) {
    // Once something waits, later texts wait behind it, so the order is kept.
    if (held_.empty() && nowMs >= shownAtMs_ + kSettleMs) return false;
    if (!held_.empty()) held_ += ", ";
    held_ += text;
    return true;
}

std::string NoticeHold::take() {
    std::string out;
    out.swap(held_);
    return out;
}

}  // namespace corvellum
