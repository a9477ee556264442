/*
 * Edits the user's mimeapps.list so that the player's desktop entry heads, or leaves, the
 * application lists of the associated MIME types, and writes that desktop entry. The file is read
 * into an IniDocument, each type's semicolon-separated id list is split, reordered or pruned, and
 * the text is written back atomically only if it changed. An extension counts as associated only
 * when every one of its types lists the player first under Default Applications. The overloads
 * without arguments use the per-user paths built from the XDG folders.
 */
#include "playlist/file_associations.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "common/paths.h"
#include "common/xdg.h"
#include "playlist/association_types.h"
#include "playlist/regular_file.h"
#include "settings/atomic_file.h"
#include "settings/ini_document.h"

namespace corvellum {
namespace {

constexpr std::string_view kDefaultsGroup = "Default Applications";
constexpr std::string_view kAddedGroup = "Added Associations";

// Splits on ';', trims spaces and tabs and drops empty pieces. The loop runs one step past the
// last ';', so "a.desktop;b.desktop;" gives two ids and an empty value gives none.
std::vector<std::string> SplitIds(std::string_view list) {
    std::vector<std::string> ids;
    std::size_t pos = 0;
    while (pos <= list.size()) {
        std::size_t end = list.find(';', pos);
        if (end == std::string_view::npos) end = list.size();
        std::string_view id = list.substr(pos, end - pos);
        while (!id.empty() && (id.front() == ' ' || id.front() == '\t')) id.remove_prefix(1);
        while (!id.empty() && (id.back() == ' ' || id.back() == '\t')) id.remove_suffix(1);
        if (!id.empty()) ids.emplace_back(id);
        pos = end + 1;
    }
    return ids;
}

std::string JoinIds(const std::vector<std::string>& ids) {
    std::string out;
    // Every id gets a trailing ';'; an empty vector gives an empty string.
    for (const std::string& id : ids) out.append(id).push_back(';');
    return out;
}

// The desktop takes the first installed application of the list as the default.
bool IsDefaultFor(const IniDocument& doc, std::string_view type) {
    // Only Default Applications counts; a listing under Added Associations alone does not make the
    // player the default here.
    const std::string* value = doc.find(kDefaultsGroup, type);
    if (!value) return false;
    std::vector<std::string> ids = SplitIds(*value);
    return !ids.empty() && ids.front() == kDesktopFileId;
}

void PutFirst(IniDocument& doc, std::string_view group, std::string_view type) {
    const std::string* value = doc.find(group, type);
    std::vector<std::string> ids = value ? SplitIds(*value) : std::vector<std::string>{};
    // Any earlier copy is removed before inserting at the front, so the id appears once and the
    // other ids keep their order behind it.
    std::erase(ids, std::string(kDesktopFileId));
    ids.insert(ids.begin(), std::string(kDesktopFileId));
    doc.set(group, type, JoinIds(ids));
}

void Remove(IniDocument& doc, std::string_view group, std::string_view type) {
    const std::string* value = doc.find(group, type);
    if (!value) return;
    std::vector<std::string> ids = SplitIds(*value);
    // A list without the player is left as it is, so its text is not rewritten.
    if (std::erase(ids, std::string(kDesktopFileId)) == 0) return;
    // An emptied key is erased rather than left with an empty value.
    if (ids.empty()) {
        doc.erase(group, type);
    } else {
        doc.set(group, type, JoinIds(ids));
    }
}

bool IsAssociatedIn(const IniDocument& doc, std::string_view extension) {
    // An extension outside the table is never associated, even though all_of over an empty range
    // would be true.
    auto types = MimeTypesForExtension(extension);
    return !types.empty() && std::all_of(types.begin(), types.end(),
                                         [&](std::string_view t) { return IsDefaultFor(doc, t); });
}

IniDocument ReadMimeApps(const std::filesystem::path& file) {
    std::string bytes;
    ReadRegularFile(file, bytes);  // a missing file is an empty list
    return IniDocument::Parse(bytes);
}

// A fresh account may have neither ~/.config nor ~/.local/share/applications yet.
bool WriteCreatingFolder(const std::filesystem::path& file, std::string_view bytes) {
    std::error_code ec;
    // Errors from creating the folders are ignored here; a real failure shows up when the atomic
    // write fails.
    std::filesystem::create_directories(file.parent_path(), ec);
    return WriteFileAtomically(file, bytes);
}

bool WriteIfChanged(const std::filesystem::path& file, const std::string& before,
                    const std::string& after) {
    // When nothing changed the file is left untouched, and that counts as success.
    return before == after || WriteCreatingFolder(file, after);
}

bool EnsureDesktopEntry(const AssociationPaths& paths) {
    std::string wanted = DesktopEntryText(paths.program);
    std::string current;
    // A desktop entry that already matches is not rewritten; an unreadable or stale one is
    // replaced.
    if (ReadRegularFile(paths.desktopFile, current) && current == wanted) return true;
    return WriteCreatingFolder(paths.desktopFile, wanted);
}

// Associates the listed extensions with one read and one write of mimeapps.list.
bool AssociateAll(const std::vector<std::string_view>& extensions, const AssociationPaths& paths) {
    // With nothing to associate, neither file is touched.
    if (extensions.empty()) return true;
    // The desktop entry is written before mimeapps.list so the id the defaults name exists; if
    // that write fails, mimeapps.list is neither read nor changed.
    if (!EnsureDesktopEntry(paths)) return false;
    std::string before;
    ReadRegularFile(paths.mimeappsList, before);
    IniDocument doc = IniDocument::Parse(before);
    for (std::string_view ext : extensions) {
        for (std::string_view type : MimeTypesForExtension(ext)) {
            // Each type gets the player first in both groups.
            PutFirst(doc, kDefaultsGroup, type);
            PutFirst(doc, kAddedGroup, type);
        }
    }
    return WriteIfChanged(paths.mimeappsList, before, doc.serialize());
}

std::string LowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        // Only ASCII letters change; the bytes of multibyte UTF-8 characters lie outside 'A'..'Z'
        // and pass through unchanged.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return out;
}

// One argument of an Exec key: quoted, with the characters the quoting reserves escaped,
// then escaped again as a desktop-file string value.
std::string QuoteExecArgument(const std::string& arg) {
    std::string quoted = "\"";
    for (char c : arg) {
        // First layer: backslash-escape the four characters reserved inside a quoted Exec
        // argument, and double '%' so it is not read as a field code. /opt/a$b becomes "/opt/a\$b"
        // in quotes.
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted.push_back('\\');
        if (c == '%') quoted.push_back('%');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    std::string value;
    // Second layer: the desktop-file string escapes, so each backslash from the first layer
    // doubles. "/opt/a\$b" ends up as "/opt/a\\$b".
    for (char c : quoted) {
        switch (c) {
            case '\\':
                value += "\\\\";
                break;
            case '\n':
                value += "\\n";
                break;
            case '\r':
                value += "\\r";
                break;
            case '\t':
                value += "\\t";
                break;
            default:
                value.push_back(c);
        }
    }
    return value;
}

}  // namespace

AssociationPaths UserAssociationPaths() {
    return AssociationPaths{
        .desktopFile = XdgDataHome() / "applications" / std::string(kDesktopFileId),
        .mimeappsList = XdgConfigHome() / "mimeapps.list",
        .program = ProgramFolder() / "corvellum",
    };
}

std::string DesktopEntryText(const std::filesystem::path& program) {
    std::string text =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Corvellum\n"
        "Comment=Media player for screen reader users\n"
        "Exec=";
    // Only the program path is quoted; the space before %F keeps the field code a separate,
    // unquoted argument.
    text += QuoteExecArgument(program.string());
    text +=
        " %F\n"
        "Terminal=false\n"
        "Categories=AudioVideo;Audio;Player;\n"
        "MimeType=";
    // Each associated type appears once, followed by ';', the last one included.
    for (std::string_view type : AllAssociatedMimeTypes()) text.append(type).push_back(';');
    text += "\n";
    return text;
}

bool IsAssociated(std::string_view extension, const AssociationPaths& paths) {
    // The extension is lowercased first, so ".MP3" is checked as ".mp3"; a missing mimeapps.list
    // reads as empty and gives false.
    return IsAssociatedIn(ReadMimeApps(paths.mimeappsList), LowerAscii(extension));
}

bool Associate(std::string_view extension, const AssociationPaths& paths) {
    std::string ext = LowerAscii(extension);
    // An unknown extension fails before any file is touched.
    if (MimeTypesForExtension(ext).empty()) return false;
    return AssociateAll({ext}, paths);
}

bool RegisterAllFileTypes(const AssociationPaths& paths) {
    IniDocument doc = ReadMimeApps(paths.mimeappsList);
    std::vector<std::string_view> missing;
    // Only extensions not yet fully associated are collected. If none is missing, AssociateAll
    // returns true without touching the desktop entry.
    for (std::string_view ext : AssociatedExtensions()) {
        if (!IsAssociatedIn(doc, ext)) missing.push_back(ext);
    }
    return AssociateAll(missing, paths);
}

bool UnregisterAllFileTypes(const AssociationPaths& paths) {
    std::string before;
    ReadRegularFile(paths.mimeappsList, before);
    IniDocument doc = IniDocument::Parse(before);
    // Decide first: removing one extension's type would make a sharer look unassociated.
    std::vector<std::string_view> associated;
    for (std::string_view ext : AssociatedExtensions()) {
        if (IsAssociatedIn(doc, ext)) associated.push_back(ext);
    }
    // Types shared between extensions, such as "audio/mpeg" for ".mp3" and ".mp1", may be visited
    // twice; the second Remove finds no player id and changes nothing.
    for (std::string_view ext : associated) {
        for (std::string_view type : MimeTypesForExtension(ext)) {
            Remove(doc, kDefaultsGroup, type);
            Remove(doc, kAddedGroup, type);
        }
    }
    return WriteIfChanged(paths.mimeappsList, before, doc.serialize());
}

bool IsAssociated(std::string_view extension) {
    return IsAssociated(extension, UserAssociationPaths());
}
bool Associate(std::string_view extension) {
    return Associate(extension, UserAssociationPaths());
}
bool RegisterAllFileTypes() {
    return RegisterAllFileTypes(UserAssociationPaths());
}
bool UnregisterAllFileTypes() {
    return UnregisterAllFileTypes(UserAssociationPaths());
}

}  // namespace corvellum
