/*
 * Pins how VisualFrameDiagnostics accumulates records and sums them up. Record adds to the counter
 * chosen by boundary kind, path kind, owner, area and operation; Snapshot returns the counters in
 * sorted order together with totals by boundary kind, some of which sum frames while others count
 * records. Most tests use an instance of their own so that counting starts from nothing. The last
 * one uses the process-wide instance and must allow for records made elsewhere.
 */
#include "runtime/av/VisualFrameDiagnostics.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime::Diagnostics;

// Lets the tests write path kinds as plain numbers.
constexpr VisualFramePathKind Path(std::uint32_t value)
{
    return static_cast<VisualFramePathKind>(value);
}

// Returns the first match, so a test should look up an owner that occurs once. The pointer refers
// into the snapshot, which the caller must therefore keep alive while using it.
const VisualFrameDiagnosticCounterSnapshot* Find(const VisualFrameDiagnosticsSnapshot& snapshot,
                                                 std::wstring_view owner)
{
    for (const auto& counter : snapshot.counters)
    {
        if (counter.owner == owner)
        {
            return &counter;
        }
    }
    return nullptr;
}

TEST(VisualFrameDiagnostics, MakeKeyPutsTheAreaBeforeTheOwnerAndEscapesNothing)
{
    // The arguments run owner, area, operation, but the key puts the area first. It starts with
    // the numeric values of the boundary kind and the path kind.
    EXPECT_EQ(VisualFrameDiagnostics::MakeKey(VisualFrameBoundaryKind::SharedTextureCapture, Path(1), L"output-1",
                                              L"output", L"shared output texture"),
              L"19|1|output|output-1|shared output texture");
    // The empty area leaves two bars side by side, and the bar inside the owner is copied as it
    // stands, so a key cannot be split back into its parts reliably.
    EXPECT_EQ(VisualFrameDiagnostics::MakeKey(VisualFrameBoundaryKind::Upload, Path(0), L"a|b", L"", L""),
              L"3|0||a|b|");
}

TEST(VisualFrameDiagnostics, RecordsAccumulateOnTheCounterOfTheirKey)
{
    VisualFrameDiagnostics diagnostics;
    // After the three texts come frames, bytes, a value for the peak, the failure flag and the
    // detail.
    diagnostics.Record(VisualFrameBoundaryKind::Upload, Path(2), L"src", L"source", L"upload", 1, 100, 7, false,
                       L"first");
    diagnostics.Record(VisualFrameBoundaryKind::Upload, Path(2), L"src", L"source", L"upload", 2, 50, 3, true, L"");
    diagnostics.Record(VisualFrameBoundaryKind::Upload, Path(2), L"src", L"source", L"upload", 0, 0, 9, true, L"last");
    diagnostics.Record(VisualFrameBoundaryKind::Upload, Path(2), L"src", L"source", L"upload", 0, 0, 0, false, L"");

    const VisualFrameDiagnosticsSnapshot snapshot = diagnostics.Snapshot();
    // Must stop the test on a mismatch, because the next line indexes the first counter.
    ASSERT_EQ(snapshot.counters.size(), 1u);
    const VisualFrameDiagnosticCounterSnapshot& counter = snapshot.counters[0];
    EXPECT_EQ(counter.boundaryKind, VisualFrameBoundaryKind::Upload);
    EXPECT_EQ(counter.pathKind, Path(2));
    EXPECT_EQ(counter.owner, L"src");
    EXPECT_EQ(counter.area, L"source");
    EXPECT_EQ(counter.operation, L"upload");
    // Frames add up as 1 + 2 + 0 + 0 = 3 and bytes as 100 + 50 = 150, while the peak is the
    // largest of 7, 3, 9 and 0. Two of the four calls set the failure flag.
    EXPECT_EQ(counter.records, 4u);
    EXPECT_EQ(counter.frames, 3u);
    EXPECT_EQ(counter.bytes, 150u);
    EXPECT_EQ(counter.peak, 9u);
    EXPECT_EQ(counter.failures, 2u);
    // An empty detail does not replace the stored one: the fourth call passes none and "last"
    // stays.
    EXPECT_EQ(counter.detail, L"last");
}

TEST(VisualFrameDiagnostics, KindsAndTextsEachMakeTheirOwnCounter)
{
    VisualFrameDiagnostics diagnostics;
    // This is the baseline. The next five calls each change one part of the key, and the seventh
    // has empty texts and no frames yet still gets a counter, which makes 7.
    diagnostics.Record(VisualFrameBoundaryKind::Readback, Path(1), L"o", L"a", L"op", 1, 0, 0, false, L"");
    diagnostics.Record(VisualFrameBoundaryKind::Upload, Path(1), L"o", L"a", L"op", 1, 0, 0, false, L"");
    diagnostics.Record(VisualFrameBoundaryKind::Readback, Path(2), L"o", L"a", L"op", 1, 0, 0, false, L"");
    diagnostics.Record(VisualFrameBoundaryKind::Readback, Path(1), L"o2", L"a", L"op", 1, 0, 0, false, L"");
    diagnostics.Record(VisualFrameBoundaryKind::Readback, Path(1), L"o", L"a2", L"op", 1, 0, 0, false, L"");
    diagnostics.Record(VisualFrameBoundaryKind::Readback, Path(1), L"o", L"a", L"op2", 1, 0, 0, false, L"");
    diagnostics.Record(VisualFrameBoundaryKind::Readback, Path(1), L"", L"", L"", 0, 0, 0, false, L"");
    EXPECT_EQ(diagnostics.Snapshot().counters.size(), 7u);
}

TEST(VisualFrameDiagnostics, SnapshotSortsByAreaOwnerOperationThenBoundary)
{
    VisualFrameDiagnostics diagnostics;
    const auto record =
        [&](VisualFrameBoundaryKind kind, const wchar_t* owner, const wchar_t* area, const wchar_t* operation)
    { diagnostics.Record(kind, Path(0), owner, area, operation, 1, 0, 0, false, L""); };
    record(VisualFrameBoundaryKind::Upload, L"b", L"source", L"x");
    record(VisualFrameBoundaryKind::Upload, L"a", L"source", L"y");
    record(VisualFrameBoundaryKind::CpuSubmission, L"a", L"source", L"x");
    record(VisualFrameBoundaryKind::Upload, L"a", L"source", L"x");
    record(VisualFrameBoundaryKind::Upload, L"z", L"graphics", L"x");
    // "sourc" is a prefix of "source" and must sort before it. Comparing joined texts such as
    // "sourc|" and "source|" would reverse them, because the bar sorts after "e".
    record(VisualFrameBoundaryKind::Upload, L"a", L"sourc", L"x");

    const VisualFrameDiagnosticsSnapshot snapshot = diagnostics.Snapshot();
    std::vector<std::wstring> order;
    for (const auto& counter : snapshot.counters)
    {
        order.push_back(counter.area + L"/" + counter.owner + L"/" + counter.operation + L"/" +
                        std::to_wstring(static_cast<std::uint32_t>(counter.boundaryKind)));
    }
    // The two source/a/x entries have equal texts, so the boundary number decides: 1 comes before
    // 3.
    EXPECT_EQ(order, (std::vector<std::wstring>{L"graphics/z/x/3", L"sourc/a/x/3", L"source/a/x/1", L"source/a/x/3",
                                                L"source/a/y/3", L"source/b/x/3"}));
}

TEST(VisualFrameDiagnostics, SnapshotTotalsEachBoundaryKindByItsRule)
{
    VisualFrameDiagnostics diagnostics;
    // Area, operation and path are fixed, so within one kind the owner alone separates the
    // counters.
    const auto record =
        [&](VisualFrameBoundaryKind kind, const wchar_t* owner, std::uint64_t frames, std::uint64_t bytes)
    { diagnostics.Record(kind, Path(0), owner, L"area", L"op", frames, bytes, 0, false, L""); };
    using Kind = VisualFrameBoundaryKind;
    record(Kind::CpuSubmission, L"cpu", 3, 0);
    record(Kind::CpuSubmission, L"cpu", 0, 0);
    record(Kind::GpuSubmission, L"gpu", 5, 0);
    // An upload counter with frames counts them; one without counts its records.
    record(Kind::Upload, L"up-frames", 4, 1000);
    record(Kind::Upload, L"up-records", 0, 24);
    record(Kind::Upload, L"up-records", 0, 0);
    record(Kind::Readback, L"read", 0, 64);
    // The 9 frames here and below expose a wrong rule: a kind totalled by records must yield 1,
    // where summing frames would give 9.
    record(Kind::Staging, L"staging", 9, 0);
    record(Kind::Map, L"map", 9, 0);
    record(Kind::Unmap, L"unmap", 9, 0);
    record(Kind::BitBlt, L"bitblt", 9, 0);
    record(Kind::GdiDib, L"gdidib", 9, 0);
    record(Kind::SoftwareDecode, L"sw", 9, 0);
    record(Kind::SoftwareDecode, L"sw", 9, 0);
    record(Kind::HardwareDecode, L"hw", 9, 0);
    record(Kind::QueueDrop, L"drop", 6, 0);
    record(Kind::QueueDrop, L"drop-records", 0, 0);
    record(Kind::TextureAllocation, L"alloc", 9, 0);
    record(Kind::TextureReuse, L"reuse", 9, 0);
    record(Kind::DeviceEvent, L"device", 9, 0);
    record(Kind::Synchronization, L"sync", 9, 0);
    record(Kind::SharedTextureCapture, L"capture", 2, 0);
    record(Kind::ExternalCpu, L"external", 9, 0);
    record(Kind::TransparentClear, L"clear", 0, 0);
    // These kinds must not leak into any total; their 9 frames and 9 bytes would show up if they
    // did.
    record(static_cast<Kind>(12), L"twelve", 9, 9);
    record(static_cast<Kind>(14), L"fourteen", 9, 9);
    record(static_cast<Kind>(40), L"unknown", 9, 9);

    const VisualFrameDiagnosticsSnapshot s = diagnostics.Snapshot();
    EXPECT_EQ(s.cpuSubmissions, 3u);
    EXPECT_EQ(s.gpuSubmissions, 5u);
    // "up-frames" contributes its 4 frames and "up-records" its 2 records, so 6; the bytes are
    // 1000 + 24.
    EXPECT_EQ(s.uploads, 6u);
    EXPECT_EQ(s.uploadBytes, 1024u);
    EXPECT_EQ(s.readbacks, 1u);
    EXPECT_EQ(s.readbackBytes, 64u);
    EXPECT_EQ(s.staging, 1u);
    EXPECT_EQ(s.maps, 1u);
    EXPECT_EQ(s.unmaps, 1u);
    EXPECT_EQ(s.bitBlts, 1u);
    EXPECT_EQ(s.gdiDibs, 1u);
    // Two records of 9 frames each count as 2, not 18.
    EXPECT_EQ(s.softwareDecodes, 2u);
    EXPECT_EQ(s.hardwareDecodes, 1u);
    // Drops fall back to records as uploads do: 6 frames, plus 1 for the counter whose record had
    // no frames.
    EXPECT_EQ(s.queueDrops, 7u);
    EXPECT_EQ(s.textureAllocations, 1u);
    EXPECT_EQ(s.textureReuses, 1u);
    EXPECT_EQ(s.deviceEvents, 1u);
    EXPECT_EQ(s.synchronizations, 1u);
    // This total follows frames: a single record with 2 frames gives 2.
    EXPECT_EQ(s.sharedTextureCaptures, 2u);
    EXPECT_EQ(s.externalCpuFrames, 1u);
    EXPECT_EQ(s.transparentClears, 1u);
    // Kinds without a total are still listed.
    EXPECT_NE(Find(s, L"twelve"), nullptr);
    EXPECT_NE(Find(s, L"unknown"), nullptr);
}

TEST(VisualFrameDiagnostics, RecordsFromManyThreadsAreAllCounted)
{
    VisualFrameDiagnostics diagnostics;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread)
    {
        threads.emplace_back(
            [&diagnostics]
            {
                for (int i = 0; i < 1000; ++i)
                {
                    // All threads use the same key, so they compete for one counter and a lost
                    // update would lower the total.
                    diagnostics.Record(VisualFrameBoundaryKind::GpuSubmission, Path(0), L"o", L"a", L"op", 1, 0, 0,
                                       false, L"");
                }
            });
    }
    // The joins must come before the snapshot, so that all 4 * 1000 records are in, and before
    // diagnostics goes out of scope, since the threads hold a reference to it.
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(diagnostics.Snapshot().gpuSubmissions, 4000u);
}

TEST(VisualFrameDiagnostics, TheBoundaryHelperRecordsOnTheProcessInstance)
{
    // The process instance is shared, so an owner name used only here picks out this test's
    // counter.
    const std::wstring owner = L"visual-frame-diagnostics-test-owner";
    ASSERT_EQ(&VisualFrameDiagnostics::Instance(), &VisualFrameDiagnostics::Instance());
    RecordVisualFrameBoundary(VisualFrameBoundaryKind::SoftwareDecode, Path(2), owner, L"media-decode", L"open", 1, 0,
                              0, false, L"opened");
    const VisualFrameDiagnosticsSnapshot snapshot = VisualFrameDiagnostics::Instance().Snapshot();
    const VisualFrameDiagnosticCounterSnapshot* counter = Find(snapshot, owner);
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->records, 1u);
    EXPECT_EQ(counter->detail, L"opened");
    // At least 1 rather than exactly 1, because the total also includes software decodes recorded
    // by other code in the process.
    EXPECT_GE(snapshot.softwareDecodes, 1u);
}

} // namespace
