// Runs the radio fetches (searches, stream resolution, the country list) on workers so that the
// window answers every key while a directory is slow. One request of each kind counts at a time:
// a newer search supersedes the running one, whose result is dropped, and so does a newer
// resolution. Closing (shutDown or the destructor) cancels every fetch through libcurl's
// progress callback and joins the workers; no result reaches a closed dialog.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/background_tasks.h"
#include "radio/radio_fetcher.h"
#include "radio/radio_types.h"

namespace corvellum {

// A search or resolution that runs this long says so, once.
inline constexpr std::chrono::milliseconds kRadioSlowNotice{1500};

class RadioJobs {
  public:
    // Makes the fetcher a worker uses; it must give up once the flag is set.
    using FetcherFactory =
        std::function<std::unique_ptr<RadioFetcher>(const std::atomic<bool>* cancel)>;

    // Without a dispatcher every request runs at once on the caller's thread (tests). The
    // dispatcher must outlive this object. A null factory fetches with libcurl.
    RadioJobs(Dispatcher* dispatcher, RadioHosts hosts, FetcherFactory factory = {});
    ~RadioJobs();
    RadioJobs(const RadioJobs&) = delete;
    RadioJobs& operator=(const RadioJobs&) = delete;

    // UI thread. `done` runs later on the UI thread with the rows (empty on any failure) unless a
    // newer search, cancelSearch or shutDown comes first. Returns the request's generation, or 0
    // after shutDown.
    std::uint64_t search(RadioSource source, std::string term, std::string country,
                         std::function<void(std::vector<StationResult>)> done);
    // UI thread. The stream choices of a row (StreamCandidates for TuneIn and iHeartRadio, the
    // one ResolveStreamUrl answer labelled "Stream" for Radio Browser).
    std::uint64_t resolve(StationResult station,
                          std::function<void(std::vector<StreamCandidate>)> done,
                          std::function<void()> slow = {});
    // UI thread. Fetches the country list unless a load is already running.
    void loadCountries(std::function<void(std::vector<std::string>)> done);

    void cancelSearch();
    void cancelResolve();
    // Cancels everything, refuses further requests and waits for the workers. Safe to repeat.
    void shutDown();

    bool searching() const;
    bool resolving() const;
    bool loadingCountries() const;
    std::uint64_t searchGeneration() const { return searchGeneration_; }

  private:
    struct Request;

    std::shared_ptr<Request> startRequest(std::shared_ptr<Request>& slot);

    RadioHosts hosts_;
    FetcherFactory factory_;
    BackgroundTasks tasks_;
    bool closed_ = false;
    std::shared_ptr<Request> search_;
    std::shared_ptr<Request> resolve_;
    std::shared_ptr<Request> countries_;
    std::uint64_t searchGeneration_ = 0;
    std::uint64_t resolveGeneration_ = 0;
};

}  // namespace corvellum
