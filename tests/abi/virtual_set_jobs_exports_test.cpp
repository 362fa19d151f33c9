// The layered set jobs as a host meets them: the library listing, a built-in
// multilayer layout placed in the program scene, its layer edits and presets, and the
// refusals of each job family.

#include "orvex/runtime/core_domain.h"
#include "orvex/runtime/core_edits.h"
#include "orvex/runtime/workspace_jobs.h"
#include "tests/abi/abi_test_support.h"
#include "tests/abi/lifecycle_test_support.h"
#include "tests/abi/workspace_job_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace OrvexLifecycleTest;
using namespace OrvexWorkspaceJobTest;

namespace
{

// Drives the layered set jobs through the C interface and judges them by the code, message, detail
// text, result id and bytes that come back. The fixture starts a runtime with a collection and
// reads the layout and program scene ids that Job puts into each request. Run submits a request,
// copies the outcome out of the snapshot, then disposes the snapshot and releases the job.
// PlaceGrid must come first, since it yields the item id that slot and preset requests carry in
// text48. FillGrid then gives the slots sources, and Children reads the scene back to show what an
// edit really did.
constexpr std::uint32_t kVirtualSetJob = 90;
// "vsp-" and 32 lower-case hex digits, 36 characters in all. The refusal test derives its
// malformed ids from this one, so its length and letter case matter there.
const std::u16string kPreviewId = u"vsp-0123456789abcdef0123456789abcdef";

// Owned copies of the snapshot's fields, so a result can still be read after the snapshot is
// disposed and the job released. The default code 0 also means success, which is why Run records a
// failure of its own when a job doesn't start.
struct JobResult
{
    std::uint32_t state = 0;
    std::uint32_t code = 0;
    std::u16string message;
    std::u16string detail;
    std::u16string resultId;
    std::vector<std::uint8_t> bytes;
};

class VirtualSetJobs : public LifecycleRuntime
{
protected:
    // The base class goes first because it provides the runtime that the job queue and the calls
    // below use. A failed ASSERT here is fatal in SetUp, so GoogleTest skips the test body and no
    // request goes out with an empty id.
    void SetUp() override
    {
        LifecycleRuntime::SetUp();
        jobs = std::make_unique<Jobs>(runtime);
        CreateCollection(runtime);
        OrvexRuntimeOwnedString collection{};
        OrvexRuntimeOwnedString layout{};
        ASSERT_EQ(Code(orvex_runtime_core_get_active_workspace_ids(runtime, &collection, &layout)),
                  ORVEX_RUNTIME_STATUS_SUCCESS);
        // Copied by data and length before the dispose below, as the runtime owns the characters.
        layoutId.assign(layout.data, layout.length);
        orvex_runtime_owned_string_dispose(&collection);
        orvex_runtime_owned_string_dispose(&layout);
        OrvexRuntimeStudioTransitionSnapshot studio{};
        studio.size = sizeof(studio);
        ASSERT_EQ(Code(orvex_runtime_studio_transition_snapshot(runtime, &studio)), ORVEX_RUNTIME_STATUS_SUCCESS);
        sceneId = Read(studio.programSceneId);
        orvex_runtime_studio_transition_snapshot_dispose(&studio);
        ASSERT_FALSE(sceneId.empty());
    }

    // The returned record only points at sceneId and layoutId, so it is valid while the fixture
    // lives and those two strings stay unchanged. The multilayer flag travels in number72 as 1 or
    // 0.
    OrvexRuntimeWorkspaceJobArgs Job(std::uint32_t subKind, bool multilayer = true) const
    {
        OrvexRuntimeWorkspaceJobArgs args = Args(kVirtualSetJob, subKind);
        args.number72 = multilayer ? 1 : 0;
        args.text8 = sceneId.c_str();
        args.text24 = layoutId.c_str();
        return args;
    }

    // Doesn't judge the result code, because many callers expect a refusal. It only records
    // failures of the job plumbing: a job that didn't start, a failed read or a failed release.
    JobResult Run(const OrvexRuntimeWorkspaceJobArgs& args)
    {
        const std::uint64_t id = jobs->Run(args);
        JobResult result;
        // Id 0 means no job exists, so there is nothing to read or release.
        if (id == 0)
        {
            ADD_FAILURE() << "job " << args.subKind << " was not started";
            return result;
        }
        OrvexRuntimeWorkspaceJobSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        EXPECT_EQ(Code(orvex_runtime_workspace_job_read(runtime, id, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        result.state = snapshot.state;
        result.code = snapshot.resultCode;
        result.message = Read(snapshot.message);
        result.detail = Read(snapshot.detailText);
        result.resultId = Read(snapshot.resultId);
        // Jobs without a byte result leave this pointer null, and then bytes stays empty. The
        // thumbnail test relies on the copy being complete.
        if (snapshot.resultBytes != nullptr)
        {
            result.bytes.assign(snapshot.resultBytes, snapshot.resultBytes + snapshot.resultByteCount);
        }
        // Every field has been copied by now. Disposing any earlier would leave the copies above
        // reading freed memory.
        orvex_runtime_workspace_job_snapshot_dispose(&snapshot);
        EXPECT_EQ(Code(orvex_runtime_workspace_job_release(runtime, id, 0)), ORVEX_RUNTIME_STATUS_SUCCESS);
        return result;
    }

    // Places the built-in 2 x 2 grid; the layered item id.
    std::u16string PlaceGrid(const std::u16string& name = u"Layered 1")
    {
        OrvexRuntimeWorkspaceJobArgs args = Job(24);
        // Held in a local because text16 keeps only the pointer, which must last until Run
        // returns.
        const std::u16string set = u"builtin-multilayer-grid";
        args.text16 = set.c_str();
        args.text32 = name.c_str();
        const JobResult placed = Run(args);
        // An ASSERT can't be used in a function that returns a value, so a failure here is only
        // recorded. The tests therefore assert that the returned id is not empty before they go
        // on.
        EXPECT_EQ(placed.code, 0u) << std::string(placed.message.begin(), placed.message.end());
        return placed.resultId;
    }

    // Four solid colour sources shown by the grid's four slots.
    void FillGrid(const std::u16string& item)
    {
        // Slots count from 1. Slot 3 gets the source "Input 3", since '0' + 3 is the character
        // '3'; this way of building the name works for single digits only.
        for (int slot = 1; slot <= 4; ++slot)
        {
            const std::u16string name = u"Input " + std::u16string(1, static_cast<char16_t>(u'0' + slot));
            OrvexRuntimeCoreSourceCreateArgs create{};
            create.size = sizeof(create);
            create.typeName = u"Solid";
            create.name = name.c_str();
            ASSERT_EQ(Code(orvex_runtime_core_create_source(runtime, &create)), ORVEX_RUNTIME_STATUS_SUCCESS);
            // The create call returns just a status, so the new source is looked up by its name.
            // That is why each slot uses a different one.
            const std::u16string source = SourceIdNamed(runtime, name);
            OrvexRuntimeWorkspaceJobArgs input = Job(25);
            input.text48 = item.c_str();
            input.text16 = source.c_str();
            input.number64 = slot;
            const JobResult result = Run(input);
            // A fatal failure ends this helper but not the test that called it, so the first test
            // also counts the children afterwards.
            ASSERT_EQ(result.code, 0u) << std::string(result.message.begin(), result.message.end());
        }
    }

    // The scene items whose parent is `parent`.
    std::vector<std::u16string> Children(const std::u16string& parent)
    {
        std::vector<std::u16string> ids;
        OrvexRuntimeCoreDomainSnapshot domain{};
        domain.size = sizeof(domain);
        EXPECT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &domain)), ORVEX_RUNTIME_STATUS_SUCCESS);
        // Collects ids in the snapshot's order. Only direct children match, because the comparison
        // is with the immediate parent id.
        for (std::uint64_t index = 0; index < domain.sceneItemCount; ++index)
        {
            if (Read(domain.sceneItems[index].parentGroupId) == parent)
            {
                ids.push_back(Read(domain.sceneItems[index].id));
            }
        }
        orvex_runtime_core_domain_snapshot_dispose(&domain);
        return ids;
    }

    // Held by pointer because the queue needs the runtime handle, which exists only once the base
    // SetUp has run.
    std::unique_ptr<Jobs> jobs;
    std::u16string layoutId;
    std::u16string sceneId;
};

TEST_F(VirtualSetJobs, TheLibraryListsTheThirtyBuiltInLayoutsAndPlacesTheGrid)
{
    const JobResult listed = Run(Job(1));
    EXPECT_EQ(listed.code, 0u);
    std::size_t count = 0;
    // Each entry is recognised by its opening Id key. Searching again from at + 1 steps past the
    // match just counted, so the loop ends after the last one and no entry counts twice.
    for (std::size_t at = listed.detail.find(u"{\"Id\":"); at != std::u16string::npos;
         at = listed.detail.find(u"{\"Id\":", at + 1))
    {
        ++count;
    }
    EXPECT_EQ(count, 30u);
    EXPECT_NE(listed.detail.find(u"\"builtin-multilayer-grid\""), std::u16string::npos);

    const std::u16string item = PlaceGrid();
    ASSERT_FALSE(item.empty());
    // A slot without a source has no scene item. The grid therefore starts with no children and
    // reaches four once FillGrid has run.
    EXPECT_TRUE(Children(item).empty()) << "empty slots show nothing";
    FillGrid(item);
    EXPECT_EQ(Children(item).size(), 4u);
    // An input that is not a source of the workspace.
    OrvexRuntimeWorkspaceJobArgs missing = Job(25);
    missing.text48 = item.c_str();
    missing.text16 = u"src_missing";
    missing.number64 = 1;
    EXPECT_EQ(Run(missing).message,
              u"A slot uses a source that is unavailable in this collection. Select another source.");
    // Still four: the refused input left slot 1 with the source it had.
    EXPECT_EQ(Children(item).size(), 4u);
    // The same name again is taken.
    OrvexRuntimeWorkspaceJobArgs again = Job(24);
    again.text16 = u"builtin-multilayer-grid";
    // Differs from "Layered 1" only in the case of its first letter, so the refusal shows that
    // names are compared without regard to case.
    again.text32 = u"layered 1";
    EXPECT_NE(Run(again).code, 0u);
}

TEST_F(VirtualSetJobs, EditorPreviewsAndThumbnailsAreDrawnFromTheSetsOwnLayers)
{
    // A layers-only preview of the grid is installed and ended by its id.
    OrvexRuntimeWorkspaceJobArgs preview = Job(7);
    preview.text16 = u"builtin-multilayer-grid";
    preview.text32 = kPreviewId.c_str();
    preview.number64 = 1;
    const JobResult shown = Run(preview);
    EXPECT_EQ(shown.code, 0u) << std::string(shown.message.begin(), shown.message.end());
    OrvexRuntimeWorkspaceJobArgs end = Job(8);
    end.text32 = kPreviewId.c_str();
    EXPECT_EQ(Run(end).code, 0u);

    // The thumbnail is a 640 x 360 PNG of the same preview.
    OrvexRuntimeWorkspaceJobArgs thumbnail = preview;
    // The copy shares the preview's layout, id and options. The preview was ended just above, so
    // this also shows that a thumbnail doesn't need an installed one.
    thumbnail.subKind = 29;
    const JobResult captured = Run(thumbnail);
    ASSERT_EQ(captured.code, 0u) << std::string(captured.message.begin(), captured.message.end());
    // A PNG starts with an 8-byte signature, a 4-byte length and the 4 letters IHDR, so the width
    // sits at byte 16 and the height at 20. The reads below reach byte 23, which this check keeps
    // in range.
    ASSERT_GT(captured.bytes.size(), 24u);
    // Reads a big-endian number, the byte order of PNG. The bytes 0, 0, 2, 128 give 2 * 256 + 128
    // = 640. Widening to 32 bits before the shift keeps the top byte from overflowing a signed
    // int.
    const auto be32 = [&](std::size_t at) {
        return (std::uint32_t{captured.bytes[at]} << 24) | (std::uint32_t{captured.bytes[at + 1]} << 16) |
               (std::uint32_t{captured.bytes[at + 2]} << 8) | std::uint32_t{captured.bytes[at + 3]};
    };
    EXPECT_EQ(captured.bytes[1], 'P');
    EXPECT_EQ(be32(16), 640u);
    EXPECT_EQ(be32(20), 360u);
}

TEST_F(VirtualSetJobs, LayerEditsChangeOneSlotAtATime)
{
    const std::u16string item = PlaceGrid();
    ASSERT_FALSE(item.empty());
    FillGrid(item);
    // All layer edits share one request shape: the item in text48, the property in text16, the
    // layer in number64 and the value in value224. Layer 0 is the base and slots start at 1. The
    // pointers stay valid because Run returns before the caller's strings go away.
    const auto edit = [&](std::uint32_t sub, std::int64_t layer, const std::u16string& property, double value) {
        OrvexRuntimeWorkspaceJobArgs args = Job(sub);
        args.text48 = item.c_str();
        args.text16 = property.c_str();
        args.number64 = layer;
        args.value224 = value;
        return Run(args);
    };
    // Adding and removing slots, then the limits of each edit.
    EXPECT_EQ(edit(27, 0, u"", 0).code, 0u);
    EXPECT_EQ(Children(item).size(), 4u) << "an empty slot shows nothing";
    // Takes out slot 1 together with its source, so the children drop from four to three. With the
    // empty slot added before, the set is back at four slots.
    EXPECT_EQ(edit(28, 1, u"", 0).code, 0u);
    EXPECT_EQ(Children(item).size(), 3u);
    EXPECT_EQ(edit(21, 1, u"", 0).code, 0u);
    // The highest rotation tried that passes; 3600.5 is refused in the table below.
    EXPECT_EQ(edit(20, 0, u"rotation", 3600.0).code, 0u);
    // A scale may be tiny but not zero, as the first refusal shows.
    EXPECT_EQ(edit(20, 1, u"scaleX", 0.000001).code, 0u);

    struct Refusal
    {
        const char* what;
        std::uint32_t sub;
        std::int64_t layer;
        std::u16string property;
        double value;
    };
    const std::vector<Refusal> refusals = {
        {"scale 0", 20, 1, u"scaleX", 0.0},
        {"rotation 3600.5", 20, 1, u"rotation", 3600.5},
        {"an unknown property", 20, 1, u"depth", 1.0},
        {"visibility of the base", 21, 0, u"", 1.0},
        {"visibility 2", 21, 1, u"", 2.0},
        {"a layer past the last slot", 20, 99, u"x", 0.0},
        {"moving sideways", 26, 1, u"left", 0.0},
        {"adding with a layer", 27, 1, u"", 0.0},
    };
    // All of these share one code and one message, so the row's label is the only thing that tells
    // which edit went wrong.
    for (const Refusal& refusal : refusals)
    {
        const JobResult result = edit(refusal.sub, refusal.layer, refusal.property, refusal.value);
        EXPECT_EQ(result.code, 1u) << refusal.what;
        EXPECT_EQ(result.message, u"Choose an available layer and a valid property value.") << refusal.what;
    }
}

TEST_F(VirtualSetJobs, SlotCountsHaveTheirLimits)
{
    const std::u16string item = PlaceGrid();
    ASSERT_FALSE(item.empty());
    OrvexRuntimeWorkspaceJobArgs remove = Job(28);
    remove.text48 = item.c_str();
    remove.number64 = 1;
    // The same request removes slot 1 three times, which works because the remaining slots move
    // down. Four slots become one, and the fourth request must fail.
    for (int removed = 0; removed < 3; ++removed)
    {
        ASSERT_EQ(Run(remove).code, 0u);
    }
    EXPECT_EQ(Run(remove).code, 1u) << "the last slot stays";

    OrvexRuntimeWorkspaceJobArgs add = Job(27);
    add.text48 = item.c_str();
    // Starts from the single slot left above: 255 additions bring the set to 256 slots, and the
    // next one is refused.
    for (int slots = 1; slots < 256; ++slots)
    {
        ASSERT_EQ(Run(add).code, 0u) << slots;
    }
    EXPECT_EQ(Run(add).code, 1u) << "256 slots at most";
}

TEST_F(VirtualSetJobs, RefusedRequestsNameTheirCause)
{
    const std::u16string item = PlaceGrid();
    ASSERT_FALSE(item.empty());
    const std::u16string format = u"Choose a valid virtual set with a config.xml file.";
    const std::u16string draft = u"Check the layer positions and scales before applying the set.";
    const std::u16string name = u"Choose a unique name for the Virtual Set source.";
    const std::u16string geometry = u"One or more layer transforms are outside the supported canvas range.";
    const std::u16string duration = u"Enter a duration from 0 to 60,000 ms.";
    struct Case
    {
        const char* what;
        OrvexRuntimeWorkspaceJobArgs args;
        std::u16string message;
    };
    std::vector<Case> cases;
    // These four are turned away by their sub-kind alone, before any item or name is given.
    cases.push_back({"sub-kind 0", Job(0), format});
    cases.push_back({"sub-kind 22", Job(22), format});
    cases.push_back({"saving a virtual set", Job(9, false), format});
    cases.push_back({"sub-kind 33", Job(33), format});
    // One character short of the 36 a preview id has. This string and the next must outlive the
    // loop over the cases, because the requests hold only pointers to them.
    const std::u16string shortId = kPreviewId.substr(0, 35);
    std::u16string upper = kPreviewId;
    upper[10] = u'A';
    for (const std::u16string* id : std::vector<const std::u16string*>{&shortId, &upper})
    {
        Case c{"a malformed preview id", Job(8), draft};
        c.args.text32 = id->c_str();
        cases.push_back(c);
    }
    const std::u16string longName(241, u'n');
    {
        Case c{"a name of 241 characters", Job(24), name};
        c.args.text16 = u"builtin-multilayer-grid";
        c.args.text32 = longName.c_str();
        cases.push_back(c);
    }
    // Refused although the item, the preset and the preview id are all well formed, so the cause
    // is the sub-kind applied to a multilayer set.
    for (const std::uint32_t sub : {30u, 31u})
    {
        Case c{"re-framing a multilayer preset", Job(sub), geometry};
        c.args.text48 = item.c_str();
        c.args.text16 = u"original";
        c.args.text40 = u"{}";
        c.args.text32 = kPreviewId.c_str();
        cases.push_back(c);
    }
    {
        Case c{"a duration of 60001 ms", Job(13), duration};
        c.args.text48 = item.c_str();
        c.args.text16 = u"original";
        c.args.number64 = 60001;
        cases.push_back(c);
    }
    for (const Case& entry : cases)
    {
        const JobResult result = Run(entry.args);
        EXPECT_EQ(result.code, 1u) << entry.what;
        EXPECT_EQ(result.message, entry.message) << entry.what;
    }

    // The edges that pass: 240 characters, 60000 ms, a well-formed preview id nobody
    // installed.
    const std::u16string longest(240, u'n');
    OrvexRuntimeWorkspaceJobArgs place = Job(24);
    place.text16 = u"builtin-multilayer-grid";
    place.text32 = longest.c_str();
    EXPECT_EQ(Run(place).code, 0u);
    // The same request as the refused duration case, one millisecond shorter.
    OrvexRuntimeWorkspaceJobArgs select = Job(13);
    select.text48 = item.c_str();
    select.text16 = u"original";
    select.number64 = 60000;
    EXPECT_EQ(Run(select).code, 0u);
    OrvexRuntimeWorkspaceJobArgs end = Job(8);
    // Ending a preview that isn't installed succeeds, so a host may end one without knowing
    // whether it is still there.
    end.text32 = kPreviewId.c_str();
    EXPECT_EQ(Run(end).code, 0u);
}

TEST_F(VirtualSetJobs, PresetsAreDuplicatedSelectedAndDeletedByIdAndName)
{
    const std::u16string item = PlaceGrid();
    ASSERT_FALSE(item.empty());
    // Duplicates the preset named in text16 and returns the new preset's id, which the steps below
    // look for.
    OrvexRuntimeWorkspaceJobArgs duplicate = Job(12);
    duplicate.text48 = item.c_str();
    duplicate.text16 = u"original";
    const JobResult first = Run(duplicate);
    ASSERT_EQ(first.code, 0u);
    ASSERT_FALSE(first.resultId.empty());

    OrvexRuntimeWorkspaceJobArgs describe = Job(11);
    describe.text48 = item.c_str();
    const JobResult described = Run(describe);
    EXPECT_EQ(described.code, 0u);
    EXPECT_NE(described.detail.find(first.resultId), std::u16string::npos);

    // A preset's own item is not a preset holder.
    OrvexRuntimeWorkspaceJobArgs onPreset = Job(11);
    onPreset.text48 = first.resultId.c_str();
    EXPECT_EQ(Run(onPreset).code, 1u);

    // This sub-kind takes the preset's display name, while duplicating, selecting by sub-kind 13
    // and deleting take its id: "Original" here, "original" there. "Preset 1" is the name the
    // duplicate got without asking for one.
    OrvexRuntimeWorkspaceJobArgs byName = Job(17);
    byName.text48 = item.c_str();
    byName.text16 = u"Preset 1";
    byName.number64 = 500;
    EXPECT_EQ(Run(byName).code, 0u);
    byName.text16 = u"Original";
    EXPECT_EQ(Run(byName).code, 0u);
    // Only one duplicate was made, so no preset has this name.
    byName.text16 = u"Preset 9";
    EXPECT_EQ(Run(byName).message, u"This preset is no longer available.");

    OrvexRuntimeWorkspaceJobArgs remove = Job(14);
    remove.text48 = item.c_str();
    remove.text16 = u"original";
    EXPECT_EQ(Run(remove).message, u"The Original preset cannot be deleted.");
}

} // namespace
