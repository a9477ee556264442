#include "podcasts/opml_import.h"

#include "podcasts/feed.h"
#include "podcasts/podcast_rows.h"
#include "storage/database_podcasts.h"

namespace corvellum {

OpmlImportOutcome ImportFeedOutlines(
    const std::filesystem::path& databaseFile, std::vector<FeedOutline> outlines,
    FeedCredentials& logins, std::string_view untitledName, const HttpLimits& limits,
    const std::function<void(std::size_t done, std::size_t total)>& progress) {
    OpmlImportOutcome outcome;
    std::vector<NewPodcast> podcasts;
    std::vector<FeedLogin> feedLogins;
    podcasts.reserve(outlines.size());
    feedLogins.reserve(outlines.size());
    for (FeedOutline& outline : outlines) {
        FeedAddress address = SplitFeedCredentials(outline.url);
        if (outline.title.empty() && !(limits.cancel && limits.cancel->load())) {
            std::vector<Episode> scratch;
            FetchFeed(address.url, outline.title, scratch, address.userName, address.password,
                      nullptr, limits);
        }
        if (outline.title.empty()) outline.title = std::string(untitledName);
        podcasts.push_back({std::move(outline.title), std::move(address.url)});
        feedLogins.push_back({std::move(address.userName), std::move(address.password)});
    }

    Database db;
    std::vector<std::int32_t> ids;
    // No file means no open database: SQLite would take an empty name as a temporary one.
    if (!databaseFile.empty() && db.open(databaseFile)) {
        const std::size_t total = podcasts.size();
        ids = AddPodcasts(db, podcasts, [&](std::size_t done) {
            if (progress) progress(done, total);
        });
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] < 1) continue;
        ++outcome.imported;
        const FeedLogin& login = feedLogins[i];
        if (!login.userName.empty() || !login.password.empty()) {
            logins.remember(podcasts[i].feedUrl, login);
        }
    }
    outcome.skipped = static_cast<int>(podcasts.size()) - outcome.imported;
    return outcome;
}

}  // namespace corvellum
