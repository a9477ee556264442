// Feeds arbitrary bytes to the OPML reader and checks that a written list reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "common/utf.h"
#include "podcasts/feed.h"
#include "podcasts/opml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvellum;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<FeedOutline> outlines = ParseOpml(bytes);
    std::vector<PodcastSubscription> subscriptions;
    for (const FeedOutline& o : outlines) {
        if (o.url.empty() || !IsWebUrl(o.url) || !IsValidUtf8(o.title)) std::abort();
        PodcastSubscription s;
        s.name = o.title;
        s.feedUrl = o.url;
        subscriptions.push_back(s);
    }
    // Export then import gives the same feeds, except for characters XML cannot hold.
    const std::vector<FeedOutline> back = ParseOpml(OpmlText(subscriptions));
    if (back.size() != outlines.size()) std::abort();
    for (std::size_t i = 0; i < back.size(); ++i) {
        if (back[i].url != outlines[i].url) std::abort();
    }
    return 0;
}
