#include "radio/radio_jobs.h"

#include <utility>

#include "radio/station_search.h"
#include "radio/stream_resolve.h"

namespace corvellum {

struct RadioJobs::Request {
    CancelFlag cancel = std::make_shared<std::atomic<bool>>(false);
    bool finished = false;  // UI thread only
};

RadioJobs::RadioJobs(Dispatcher* dispatcher, RadioHosts hosts, FetcherFactory factory)
    : hosts_(std::move(hosts)), factory_(std::move(factory)), tasks_(dispatcher, kRadioSlowNotice) {
    if (!factory_) {
        factory_ = [](const std::atomic<bool>* cancel) {
            return std::make_unique<CurlRadioFetcher>(cancel);
        };
    }
}

RadioJobs::~RadioJobs() {
    shutDown();
}

std::shared_ptr<RadioJobs::Request> RadioJobs::startRequest(std::shared_ptr<Request>& slot) {
    if (slot) slot->cancel->store(true);
    slot = std::make_shared<Request>();
    return slot;
}

std::uint64_t RadioJobs::search(RadioSource source, std::string term, std::string country,
                                std::function<void(std::vector<StationResult>)> done) {
    if (closed_) return 0;
    auto request = startRequest(search_);
    const std::uint64_t generation = ++searchGeneration_;
    tasks_.run(
        [request, source, term = std::move(term), country = std::move(country), hosts = hosts_,
         factory = factory_, done = std::move(done)](const CancelFlag& cancel) {
            const std::unique_ptr<RadioFetcher> fetcher = factory(cancel.get());
            std::vector<StationResult> rows =
                SearchStations(*fetcher, hosts, source, term, country);
            return BackgroundTasks::Result{[request, done, rows = std::move(rows)]() mutable {
                                               // A newer search, or the dialog closing, has taken
                                               // this one's place.
                                               if (request->cancel->load()) return;
                                               request->finished = true;
                                               if (done) done(std::move(rows));
                                           },
                                           {}};
        },
        request->cancel);
    return generation;
}

std::uint64_t RadioJobs::resolve(StationResult station,
                                 std::function<void(std::vector<StreamCandidate>)> done,
                                 std::function<void()> slow) {
    if (closed_) return 0;
    auto request = startRequest(resolve_);
    const std::uint64_t generation = ++resolveGeneration_;
    auto onSlow = [request, slow = std::move(slow)] {
        if (slow && !request->cancel->load()) slow();
    };
    tasks_.run(
        [request, station = std::move(station), hosts = hosts_, factory = factory_,
         done = std::move(done)](const CancelFlag& cancel) {
            const std::unique_ptr<RadioFetcher> fetcher = factory(cancel.get());
            std::vector<StreamCandidate> candidates;
            if (station.source == RadioSource::kRadioBrowser) {
                std::string url = ResolveStreamUrl(*fetcher, hosts, station);
                if (!url.empty()) candidates.push_back({std::move(url), "Stream"});
            } else {
                candidates = StreamCandidates(*fetcher, hosts, station);
            }
            return BackgroundTasks::Result{
                [request, done, candidates = std::move(candidates)]() mutable {
                    if (request->cancel->load()) return;
                    request->finished = true;
                    if (done) done(std::move(candidates));
                },
                {}};
        },
        request->cancel, std::move(onSlow));
    return generation;
}

void RadioJobs::loadCountries(std::function<void(std::vector<std::string>)> done) {
    if (closed_ || loadingCountries()) return;
    auto request = startRequest(countries_);
    tasks_.run(
        [request, hosts = hosts_, factory = factory_,
         done = std::move(done)](const CancelFlag& cancel) {
            const std::unique_ptr<RadioFetcher> fetcher = factory(cancel.get());
            std::vector<std::string> names = LoadCountryList(*fetcher, hosts);
            return BackgroundTasks::Result{[request, done, names = std::move(names)]() mutable {
                                               if (request->cancel->load()) return;
                                               request->finished = true;
                                               if (done) done(std::move(names));
                                           },
                                           {}};
        },
        request->cancel);
}

void RadioJobs::cancelSearch() {
    if (search_) search_->cancel->store(true);
    search_.reset();
}

void RadioJobs::cancelResolve() {
    if (resolve_) resolve_->cancel->store(true);
    resolve_.reset();
}

void RadioJobs::shutDown() {
    cancelSearch();
    cancelResolve();
    if (countries_) countries_->cancel->store(true);
    countries_.reset();
    closed_ = true;
    tasks_.shutDown(std::chrono::seconds(3));
}

bool RadioJobs::searching() const {
    return search_ && !search_->finished;
}

bool RadioJobs::resolving() const {
    return resolve_ && !resolve_->finished;
}

bool RadioJobs::loadingCountries() const {
    return countries_ && !countries_->finished;
}

}  // namespace corvellum
