// Resolves a station against a fetcher whose answers come from the input: the bytes are cut at
// NUL bytes into one answer per fetch, so chains of playlists, loops and iHeartRadio answers
// are all reachable.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "radio/stream_resolve.h"

namespace {

class InputFetcher : public corvellum::RadioFetcher {
  public:
    explicit InputFetcher(std::string_view input) {
        std::size_t pos = 0;
        while (pos <= input.size()) {
            std::size_t end = input.find('\0', pos);
            if (end == std::string_view::npos) end = input.size();
            answers_.emplace_back(input.substr(pos, end - pos));
            pos = end + 1;
        }
    }
    corvellum::RadioFetchResponse fetch(std::string_view, std::string_view,
                                        corvellum::RadioFetchKind) override {
        corvellum::RadioFetchResponse response;
        if (next_ >= answers_.size()) return response;
        std::string_view answer = answers_[next_++];
        response.ok = true;
        // A leading 'A' stands for an audio answer.
        if (!answer.empty() && answer[0] == 'A') {
            response.contentType = "audio/mpeg";
        } else {
            response.body = std::string(answer);
        }
        return response;
    }

  private:
    std::vector<std::string_view> answers_;
    std::size_t next_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const corvellum::RadioHosts hosts{"http://rb", "http://tunein", "http://iheart"};
    for (const corvellum::RadioSource source :
         {corvellum::RadioSource::kRadioBrowser, corvellum::RadioSource::kTuneIn,
          corvellum::RadioSource::kIHeart}) {
        const corvellum::StationResult station{"S", "http://h/a.pls", "123", "", "", 0, source};
        InputFetcher one(input);
        corvellum::ResolveStreamUrl(one, hosts, station);
        InputFetcher all(input);
        corvellum::StreamCandidates(all, hosts, station);
    }
    return 0;
}
