// Texts the program shows beyond the original table: file-dialog filters, messages of the
// Linux desktop integration, and a menu item whose mnemonic form had no row.
#include "i18n/string_rows.h"

namespace corvellum {

namespace {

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
    {"just now", nullptr, "à l'instant"},
    {"1 second ago", nullptr, "il y a 1 seconde"},
    {"%d seconds ago", nullptr, "il y a %d secondes"},
    {"1 minute ago", nullptr, "il y a 1 minute"},
    {"%d minutes ago", nullptr, "il y a %d minutes"},
    {"1 hour ago", nullptr, "il y a 1 heure"},
    {"%d hours ago", nullptr, "il y a %d heures"},
    {"%s: %s", nullptr, "%s : %s"},
    {"No messages", nullptr, "Aucun message"},
    {"No older messages", nullptr, "Aucun message plus ancien"},
    {"No newer messages", nullptr, "Aucun message plus récent"},
    {"Message copied to clipboard", nullptr, "Message copié dans le presse-papiers"},
    {"Message History", nullptr, "Historique des messages"},
    {"Messages, newest first (Ctrl+C to copy):", nullptr,
     "Messages, du plus récent au plus ancien (Ctrl+C pour copier) :"},
    {"live", nullptr, "en direct"},
    {"%s of %s", nullptr, "%s sur %s"},
    {"track %d of %d", nullptr, "piste %d sur %d"},
    {"tempo %s%%", nullptr, "tempo %s %%"},
    {"pitch %s semitones", nullptr, "hauteur %s demi-tons"},
    {"rate %s", nullptr, "vitesse %s"},
    {"effects: %s", nullptr, "effets : %s"},
    {"recording", nullptr, "enregistrement"},
    {"sleep timer at end of track", nullptr, "mise en veille en fin de piste"},
    {"sleep timer 1 minute", nullptr, "mise en veille dans 1 minute"},
    {"sleep timer %d minutes", nullptr, "mise en veille dans %d minutes"},
    {"space", nullptr, "espace"},
    {"slash", nullptr, "barre oblique"},
    {"backslash", nullptr, "barre oblique inverse"},
    {"dot", nullptr, "point"},
    {"colon", nullptr, "deux-points"},
    {"dash", nullptr, "tiret"},
    {"underscore", nullptr, "souligné"},
    {"question mark", nullptr, "point d'interrogation"},
    {"ampersand", nullptr, "esperluette"},
    {"equals", nullptr, "égal"},
    {"Sleep in %d minutes", nullptr, "Mise en veille dans %d minutes"},
    {"Sleep at end of track", nullptr, "Mise en veille en fin de piste"},
    {"Sleep timer off", nullptr, "Mise en veille désactivée"},
    {"Sleep timer extended by 15 minutes", nullptr, "Mise en veille prolongée de 15 minutes"},
    {"Where am I (twice: spell the path)", nullptr, "Où suis-je (deux fois : épeler le chemin)"},
    {"Repeat last message", nullptr, "Répéter le dernier message"},
    {"Previous message", nullptr, "Message précédent"},
    {"Next message", nullptr, "Message suivant"},
    {"Copy current message", nullptr, "Copier le message courant"},
    {"Cycle sleep timer", nullptr, "Changer la mise en veille"},
    {"Message history", nullptr, "Historique des messages"},
};

}  // namespace

std::span<const StringRow> AddedStringRows() {
    return kRows;
}

}  // namespace corvellum
