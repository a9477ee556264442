// Texts the program shows beyond the original table: file-dialog filters, messages of the
// Linux desktop integration, and a menu item whose mnemonic form had no row.
#include "i18n/string_rows.h"

namespace corvellum {

namespace {

// Every row has a null english field, so BuildStringTable stores the key itself as the English
// text. Keys with %s or %d are printf formats, and each French text keeps the same conversions in
// the same order, so one set of arguments fits either language. "1 file loaded" is a key of its
// own, separate from the "%s files loaded" format. The text in parentheses in the filter rows is a
// file pattern and is kept unchanged in French.
const StringRow kRows[] = {
    {"&Test YouTube playback", nullptr, "&Tester la lecture YouTube"},
    {"(Technical detail: ", nullptr, "(Détail technique : "},
    {"Chapter %d", nullptr, "Chapitre %d"},
    {"All Supported", nullptr, "Tous les formats pris en charge"},
    {"All Files (*.*)", nullptr, "Tous les fichiers (*.*)"},
    {"M3U Playlist (*.m3u)", nullptr, "Liste de lecture M3U (*.m3u)"},
    {"M3U8 Playlist (*.m3u8)", nullptr, "Liste de lecture M3U8 (*.m3u8)"},
    {"No system tray, window not hidden", nullptr,
     "Pas de zone de notification, fenêtre non masquée"},
    {"Connecting...", nullptr, "Connexion..."},
    {"Cannot seek in this stream", nullptr, "Impossible de se déplacer dans ce flux"},
    {"Reconnecting...", nullptr, "Reconnexion..."},
    {"Impulse response loaded", nullptr, "Réponse impulsionnelle chargée"},
    {"Failed to load impulse response", nullptr,
     "Impossible de charger la réponse impulsionnelle"},
    {"Scanning folder...", nullptr, "Analyse du dossier..."},
    {"%s files loaded", nullptr, "%s fichiers chargés"},
    {"1 file loaded", nullptr, "1 fichier chargé"},
    {"Scanning: %s files found", nullptr, "Analyse : %s fichiers trouvés"},
    {"Download complete", nullptr, "Téléchargement terminé"},
    {"%d complete, %d failed", nullptr, "%d terminés, %d en échec"},
    {"%d downloads complete", nullptr, "%d téléchargements terminés"},
    {"Downloads stopped: the disk is full", nullptr,
     "Téléchargements arrêtés : le disque est plein"},
    {"Loading episodes...", nullptr, "Chargement des épisodes..."},
    {"(played)", nullptr, "(écouté)"},
    {"(started)", nullptr, "(commencé)"},
    {"(%s left)", nullptr, "(reste %s)"},
    {"Failed to unsubscribe", nullptr, "Impossible de se désabonner"},
    {"Description", nullptr, "Description"},
    {"Results", nullptr, "Résultats"},
    {"Details", nullptr, "Détails"},
    {"No downloads running", nullptr, "Aucun téléchargement en cours"},
    {"%d waiting", nullptr, "%d en attente"},
    {"OPML Files (*.opml)", nullptr, "Fichiers OPML (*.opml)"},
    {"OPML Files (*.opml;*.xml)", nullptr, "Fichiers OPML (*.opml;*.xml)"},
};

}  // namespace

// The span covers the whole static array, which lives for the whole run, so the returned rows
// never dangle.
std::span<const StringRow> AddedStringRows() {
    return kRows;
}

}  // namespace corvellum
