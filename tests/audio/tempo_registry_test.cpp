/*
 * Tests the tempo registry's free functions, which keep a selected kind and one current processor
 * and open streams through a replaceable factory. UseFakes installs a factory that logs each
 * requested kind and returns a FakeProcessor. The fake records the tempo and pitch it saw at
 * create() and returns 100 plus its kind, or 0 for kinds marked as failing. TearDown discards the
 * processor, clears the factory with an empty function and selects kind 0, so no test inherits
 * another's state.
 */
#include "audio/tempo_registry.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvellum {
namespace {

// Stands in for a processor whose create() may fail, and records what it was given.
class FakeProcessor : public TempoProcessor {
  public:
    FakeProcessor(int kind, bool fails) : kind_(kind), fails_(fails) {}
    std::uint32_t create(std::uint32_t source, float) override {
        // Tempo and pitch are recorded before anything else, so a test can check they were set
        // before create().
        createdWithTempo = tempo_;
        createdWithPitch = pitch_;
        if (fails_) return 0;
        source_ = source;
        // 100 + kind lets a test tell from the handle alone which kind made the stream; kind 0
        // gives 100.
        return 100 + kind_;
    }
    void release() override { source_ = 0; }
    void setTempo(float v) override { tempo_ = v; }
    void setPitch(float v) override { pitch_ = v; }
    void setRate(float v) override { rate_ = v; }
    float tempo() const override { return tempo_; }
    float pitch() const override { return pitch_; }
    float rate() const override { return rate_; }
    // Active only between a successful create() and release().
    bool isActive() const override { return source_ != 0; }
    int kind() const override { return kind_; }
    double lengthSeconds() const override { return 0; }
    double positionSeconds() const override { return 0; }
    void seek(double) override {}
    std::uint32_t sourceHandle() const override { return source_; }

    float createdWithTempo = -1, createdWithPitch = -1;

  private:
    int kind_;
    bool fails_;
    float tempo_ = 0, pitch_ = 0, rate_ = 1;
    std::uint32_t source_ = 0;
};

class TempoRegistryTest : public ::testing::Test {
  protected:
    void TearDown() override {
        DiscardTempoProcessor();
        SetTempoProcessorFactory({});
        SelectTempoKind(0);
    }
    // Processors of the kinds in failing fail to create; every construction is recorded.
    void UseFakes(std::vector<int> failing) {
        // The lambda captures `this` and appends to the fixture's requested list, so it must not
        // outlive the test; TearDown clears it.
        SetTempoProcessorFactory([this, failing](int kind) -> std::unique_ptr<TempoProcessor> {
            requested.push_back(kind);
            const bool fails = std::find(failing.begin(), failing.end(), kind) != failing.end();
            return std::make_unique<FakeProcessor>(kind, fails);
        });
    }
    std::vector<int> requested;
};

TEST_F(TempoRegistryTest, SelectKeepsValidKindsAndTurnsOthersIntoSoundTouch) {
    // Kinds 0 to 2 are kept as given; 3, -1 and 5 are all stored as 0.
    const struct { int given, stored; } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}, {5, 0}};
    for (const auto& c : cases) {
        SelectTempoKind(c.given);
        EXPECT_EQ(SelectedTempoKind(), c.stored) << "kind " << c.given;
        // Discarding first makes CurrentTempoProcessor build a new processor of the stored kind.
        DiscardTempoProcessor();
        TempoProcessor* processor = CurrentTempoProcessor();
        ASSERT_NE(processor, nullptr);
        EXPECT_EQ(processor->kind(), c.stored) << "kind " << c.given;
    }
}

TEST_F(TempoRegistryTest, CurrentKeepsItsProcessorUntilDiscarded) {
    SelectTempoKind(0);
    TempoProcessor* first = CurrentTempoProcessor();
    SelectTempoKind(2);
    // Selecting a kind does not replace a processor that already exists. Only after the discard
    // does the next call build kind 2.
    EXPECT_EQ(CurrentTempoProcessor(), first);
    EXPECT_EQ(CurrentTempoProcessor()->kind(), 0);
    DiscardTempoProcessor();
    EXPECT_EQ(CurrentTempoProcessor()->kind(), 2);
}

TEST_F(TempoRegistryTest, FailedKindFallsBackToSoundTouchAndIsTriedAgainNextTime) {
    UseFakes({2});
    const TempoStream first = OpenTempoStream(7, 44100.0f, 2, 50.0f, 3.0f);
    EXPECT_EQ(first.stream, 100u);
    EXPECT_EQ(first.kind, 0);
    // Kind 2 is tried first and fails, then kind 0 is built. Stream 100 comes from kind 0, and the
    // tempo 50 and pitch 3 were set on it before create().
    EXPECT_EQ(requested, (std::vector<int>{2, 0}));
    auto* used = static_cast<FakeProcessor*>(CurrentTempoProcessor());
    EXPECT_EQ(used->kind(), 0);
    EXPECT_FLOAT_EQ(used->createdWithTempo, 50.0f);
    EXPECT_FLOAT_EQ(used->createdWithPitch, 3.0f);

    // The caller's setting still says 2: the next file tries kind 2 first again.
    requested.clear();
    const TempoStream second = OpenTempoStream(8, 44100.0f, 2, 0.0f, 0.0f);
    EXPECT_EQ(second.kind, 0);
    EXPECT_EQ(requested, (std::vector<int>{2, 0}));
}

TEST_F(TempoRegistryTest, WorkingKindIsUsedAndSoundTouchFailureIsNotRetried) {
    UseFakes({0});
    EXPECT_EQ(OpenTempoStream(7, 44100.0f, 1, 0.0f, 0.0f).kind, 1);
    requested.clear();
    const TempoStream failed = OpenTempoStream(7, 44100.0f, 0, 0.0f, 0.0f);
    EXPECT_EQ(failed.stream, 0u);
    // A failing kind 0 gives stream 0 and is not tried a second time.
    EXPECT_EQ(requested, (std::vector<int>{0}));
}

}  // namespace
}  // namespace corvellum
