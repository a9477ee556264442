// What the user hears when the settings cannot be written: said once per session, so a
// read-only or full disk does not repeat it after every change.
#pragma once

#include <string>

namespace corvellum {

class SaveFailureNotice {
  public:
    // The text to say after a save: empty when it worked or when a failure was said already.
    // The reason is LastWriteFailure() of the failed save.
    std::string afterSave(bool saved, const std::string& reason);

  private:
    bool said_ = false;
};

}  // namespace corvellum
