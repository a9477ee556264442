// The three JSON libraries Debian offers, each reading what the program reads from three kinds
// of answer: a Radio Browser search (100 stations, 120 KB), a YouTube Data API page and a
// chapters file. Each run parses the text and takes the fields the program uses; "heap_KB" is
// what the parsed document holds on the heap while it is read.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <rapidjson/document.h>
#include <simdjson.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

namespace {

// Reads the whole file as bytes from the directory that CORVELLUM_FIXTURES_DIR names at compile
// time.
std::string ReadFixture(const std::string& relative) {
    std::ifstream in(std::string(CORVELLUM_FIXTURES_DIR) + "/" + relative, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const std::string& Text(int kind) {
    // The stations fixture wraps the answer and keeps its body as a JSON string, so the body is
    // unwrapped once here. The statics mean each fixture is read only on the first call.
    static const std::string stations = nlohmann::json::parse(
        ReadFixture("api/radio-browser/wiremock_stations_search_hamburg.json"))["response"]["body"];
    static const std::string youtube =
        ReadFixture("api/youtube/youtube_search_keywords_page1.json");
    static const std::string chapters = ReadFixture("chapters/cdspill_Outrun_chapters.json");
    // Any kind other than 0 or 1 gives the chapters text.
    return kind == 0 ? stations : kind == 1 ? youtube : chapters;
}

std::size_t HeapInUse() {
    // Bytes that glibc's malloc reports as allocated and in use. The difference between two
    // readings is what was allocated in between and is still held.
    return mallinfo2().uordblks;
}

void Report(benchmark::State& state, std::size_t heap, std::size_t fields) {
    state.counters["heap_KB"] = static_cast<double>(heap) / 1024.0;
    state.counters["fields"] = static_cast<double>(fields);
    // Bytes processed is iterations × text length, so the report shows parse throughput.
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(Text(state.range(0)).size()));
}

std::size_t ReadNlohmann(const std::string& text, int kind, std::size_t& heap) {
    const std::size_t before = HeapInUse();
    // No callback and exceptions off, so bad input yields a discarded value instead of throwing.
    // The heap is read right after parsing, while doc is still alive.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    heap = HeapInUse() - before;
    std::size_t fields = 0;
    // Adds the string's length, not a count, so fields works as a checksum of what was read. A
    // five-character name adds 5; a missing or non-string field adds nothing.
    auto str = [&](const nlohmann::json& o, const char* key) {
        const auto it = o.find(key);
        if (it != o.end() && it->is_string()) fields += it->get_ref<const std::string&>().size();
    };
    if (kind == 0) {
        for (const auto& s : doc) {
            for (const char* k : {"name", "url_resolved", "url", "country", "codec"}) str(s, k);
            // A station without a bitrate adds 0.
            fields += s.value("bitrate", 0);
        }
    } else if (kind == 1) {
        str(doc, "nextPageToken");
        for (const auto& item : doc["items"]) {
            str(item["id"], "videoId");
            str(item["snippet"], "title");
            str(item["snippet"], "channelTitle");
        }
    } else {
        for (const auto& c : doc["chapters"]) {
            str(c, "title");
            // Start times are truncated to whole seconds, so 125.7 adds 125.
            fields += static_cast<std::size_t>(c.value("startTime", 0.0));
        }
    }
    return fields;
}

std::size_t ReadRapid(const std::string& text, int kind, std::size_t& heap) {
    const std::size_t before = HeapInUse();
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    heap = HeapInUse() - before;
    std::size_t fields = 0;
    auto str = [&](const rapidjson::Value& o, const char* key) {
        // FindMember needs an object, so any other value adds nothing.
        if (!o.IsObject()) return;
        const auto it = o.FindMember(key);
        if (it != o.MemberEnd() && it->value.IsString()) fields += it->value.GetStringLength();
    };
    if (kind == 0) {
        for (const auto& s : doc.GetArray()) {
            for (const char* k : {"name", "url_resolved", "url", "country", "codec"}) str(s, k);
            const auto b = s.FindMember("bitrate");
            // Only integer bitrates count here; a bitrate of any other type adds nothing.
            if (b != s.MemberEnd() && b->value.IsInt()) fields += b->value.GetInt();
        }
    } else if (kind == 1) {
        str(doc, "nextPageToken");
        for (const auto& item : doc["items"].GetArray()) {
            str(item["id"], "videoId");
            str(item["snippet"], "title");
            str(item["snippet"], "channelTitle");
        }
    } else {
        for (const auto& c : doc["chapters"].GetArray()) {
            str(c, "title");
            const auto t = c.FindMember("startTime");
            if (t != c.MemberEnd() && t->value.IsNumber())
                fields += static_cast<std::size_t>(t->value.GetDouble());
        }
    }
    return fields;
}

std::size_t ReadSimd(const std::string& text, int kind, std::size_t& heap) {
    const std::size_t before = HeapInUse();
    simdjson::dom::parser parser;
    // simdjson needs padding after the text, so the text is copied into a padded buffer. That copy
    // and the parser's buffers both fall inside the heap figure.
    const simdjson::padded_string padded(text);
    simdjson::dom::element doc;
    // A parse error returns 0 before heap is set, and BM_Json then reports the run as an error.
    if (parser.parse(padded).get(doc)) return 0;
    heap = HeapInUse() - before;
    std::size_t fields = 0;
    auto str = [&](simdjson::dom::element o, const char* key) {
        std::string_view v;
        // A missing key, a non-object or a non-string gives an error code and adds nothing.
        if (!o[key].get(v)) fields += v.size();
    };
    if (kind == 0) {
        for (simdjson::dom::element s : doc.get_array()) {
            for (const char* k : {"name", "url_resolved", "url", "country", "codec"}) str(s, k);
            int64_t b = 0;
            if (!s["bitrate"].get(b)) fields += b;
        }
    } else if (kind == 1) {
        str(doc, "nextPageToken");
        for (simdjson::dom::element item : doc["items"].get_array()) {
            // value_unsafe takes the lookup's value without checking its error.
            str(item["id"].value_unsafe(), "videoId");
            str(item["snippet"].value_unsafe(), "title");
            str(item["snippet"].value_unsafe(), "channelTitle");
        }
    } else {
        for (simdjson::dom::element c : doc["chapters"].get_array()) {
            str(c, "title");
            double t = 0;
            if (!c["startTime"].get(t)) fields += static_cast<std::size_t>(t);
        }
    }
    return fields;
}

template <std::size_t (*Read)(const std::string&, int, std::size_t&)>
void BM_Json(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const std::string& text = Text(kind);
    std::size_t heap = 0, fields = 0;
    for (auto _ : state) {
        // heap and fields keep the last iteration's values for Report.
        fields = Read(text, kind, heap);
        benchmark::DoNotOptimize(fields);
    }
    // A reader that found no fields, as after a failed parse, marks the case as an error; the
    // counters are still reported.
    if (fields == 0) state.SkipWithError("nothing read");
    Report(state, heap, fields);
}

// Arguments: 0 Radio Browser search, 1 YouTube page, 2 chapters file.
BENCHMARK_TEMPLATE(BM_Json, ReadNlohmann)
    ->Name("nlohmann")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Json, ReadRapid)
    ->Name("rapidjson")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Json, ReadSimd)
    ->Name("simdjson")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
