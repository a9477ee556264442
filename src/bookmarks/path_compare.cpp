/*
 * Compares two UTF-8 paths by converting both to UTF-16 and lower-casing each unit. ASCII is
 * lowered directly, and other units through towlower_l in a C.UTF-8 locale that is created once.
 */
#include "bookmarks/path_compare.h"

#include <locale.h>
#include <wctype.h>

#include <string>

#include "common/utf.h"

namespace corvellum {
namespace {

// The "C" locale lower-cases ASCII only; C.UTF-8 knows every letter.
locale_t CaseLocale() {
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return locale;
}

char16_t Lower(char16_t unit) {
    // Example: 'A' (0x41) becomes 'a' (0x61).
    if (unit < 0x80) return unit >= u'A' && unit <= u'Z' ? unit + 32 : unit;
    // Surrogate halves are left unchanged, so characters outside the BMP must match exactly.
    if (unit >= 0xD800 && unit <= 0xDFFF) return unit;
    const locale_t locale = CaseLocale();
    if (locale == static_cast<locale_t>(0)) return unit;
    const wint_t lower = towlower_l(static_cast<wint_t>(unit), locale);
    // A lower-case result that does not fit one unit leaves the unit as it was.
    return lower <= 0xFFFF ? static_cast<char16_t>(lower) : unit;
}

}  // namespace

bool SamePathIgnoringCase(std::string_view a, std::string_view b) {
    const std::u16string wa = Utf8ToUtf16(a);
    const std::u16string wb = Utf8ToUtf16(b);
    // Lowering maps one unit to one unit, so paths whose UTF-16 lengths differ never match.
    if (wa.size() != wb.size()) return false;
    for (std::size_t i = 0; i < wa.size(); ++i) {
        if (Lower(wa[i]) != Lower(wb[i])) return false;
    }
    return true;
}

}  // namespace corvellum
