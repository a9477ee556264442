// What OK in the Options dialog does: the form's values go into Settings in a fixed order, and
// the running player follows each change as it is stored. Typed numbers outside their ranges are
// ignored (the old value stays).
#pragma once

#include <string>

#include "options/options_form.h"
#include "options/options_host.h"
#include "settings/settings.h"

namespace corvellum {

// Runs OK's steps in order and saves. currentLanguage is the code in force before OK.
void ApplyOptionsForm(const OptionsForm& form, Settings& settings, OptionsHost& host,
                      const std::string& currentLanguage);

}  // namespace corvellum
