// What the rest of the program calls to say something to the user. Any thread may announce;
// the implementation decides when and on which thread the text reaches the speech kit.
#pragma once

#include <string>
#include <string_view>

#include "common/utf.h"

namespace corvellum {

class Announcer {
  public:
    virtual ~Announcer() = default;

    // UTF-8 text. Every announcement in the program passes interrupt = true.
    virtual void announce(std::string_view text, bool interrupt) = 0;

    // Texts built from UTF-16 data (file names, dialog contents) arrive here.
    void announce(std::u16string_view text, bool interrupt) {
        announce(std::string_view(Utf16ToUtf8(text)), interrupt);
    }
    void announce(const std::string& text, bool interrupt) {
        announce(std::string_view(text), interrupt);
    }
    void announce(const char* text, bool interrupt) {
        announce(std::string_view(text ? text : ""), interrupt);
    }
};

}  // namespace corvellum
