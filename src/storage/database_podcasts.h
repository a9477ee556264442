// Podcast subscriptions, one per feed URL, listed by hand-made order, then by name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/database.h"

namespace corvellum {

struct PodcastSubscription {
    std::int32_t id = 0;
    std::string name{};
    std::string feedUrl{};
    std::string imageUrl{};  // may be empty
    std::int64_t lastUpdated = 0;
    std::int32_t sortOrder = 0;  // 0 = never placed by hand
};

// The new id, or -1; -1 also when feedUrl (compared as exact text) is subscribed already.
std::int32_t AddPodcast(Database& db, std::string_view name, std::string_view feedUrl,
                        std::string_view imageUrl);

struct NewPodcast {
    std::string name;
    std::string feedUrl;
};
// Adds many subscriptions in one transaction, placed as AddPodcast places each one. The id of
// each, in order; -1 for a feed already subscribed (or earlier in the list). progress, when
// set, is told how many were handled now and then. Empty when the transaction failed (nothing
// was added).
std::vector<std::int32_t> AddPodcasts(Database& db, const std::vector<NewPodcast>& podcasts,
                                      const std::function<void(std::size_t done)>& progress = {});

bool DeletePodcast(Database& db, std::int32_t id);
// The feed moved for good: the subscription takes its new address. False (nothing changed) when
// that address is subscribed already or the id is unknown.
bool MovePodcastFeed(Database& db, std::int32_t id, std::string_view feedUrl);
// Sets last_updated to now.
bool TouchPodcast(Database& db, std::int32_t id);
// Ordered by sort order, then by name without regard to ASCII case.
std::vector<PodcastSubscription> ListPodcasts(Database& db);
// Stores the list as shown: the entry at position i gets sort order i + 1.
bool SavePodcastOrder(Database& db, const std::vector<PodcastSubscription>& podcasts);
// Back to alphabetical order.
bool ResetPodcastOrder(Database& db);

}  // namespace corvellum
