// The layout exports as a host meets them: record contracts, the default layout a
// name makes, configured layouts, renames, activation and deletion, the output
// destinations, and a layout package carried into another workspace.

#include "orvex/runtime/core_domain.h"
#include "orvex/runtime/core_edits.h"
#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/lifecycle.h"
#include "tests/abi/abi_test_support.h"
#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace OrvexLifecycleTest;
using OrvexAbiTest::Text;

namespace
{

// Copies by length, so the text outlives the snapshot it came from; null data is read as an empty
// string.
std::u16string ViewText(const OrvexRuntimeTextView& view)
{
    return view.data == nullptr ? std::u16string() : std::u16string(view.data, view.length);
}

// Holds copies of the layout fields the tests compare. A view is valid until its snapshot is
// disposed, while these values can be kept across later calls.
struct LayoutFacts
{
    std::u16string id;
    std::u16string collectionId;
    std::u16string name;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frameRateNum = 0;
    std::uint32_t frameRateDen = 0;
    std::uint32_t layoutType = 0;
    bool active = false;
    std::vector<std::u16string> destinations;
};

// Takes a new domain snapshot at every call, so the result shows the state after the latest
// change. A test that wants to compare before and after has to keep the earlier result.
std::vector<LayoutFacts> Layouts(OrvexRuntimeHandle runtime)
{
    OrvexRuntimeCoreDomainSnapshot domain{};
    domain.size = sizeof(domain);
    EXPECT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &domain)), 0u);
    std::vector<LayoutFacts> layouts;
    for (std::uint64_t index = 0; index < domain.layoutCount; ++index)
    {
        const OrvexRuntimeCoreLayoutView& view = domain.layouts[index];
        LayoutFacts facts;
        facts.id = ViewText(view.id);
        facts.collectionId = ViewText(view.collectionId);
        facts.name = ViewText(view.name);
        facts.width = view.width;
        facts.height = view.height;
        facts.frameRateNum = view.frameRateNum;
        facts.frameRateDen = view.frameRateDen;
        facts.layoutType = view.layoutType;
        facts.active = view.active != 0;
        for (std::uint64_t at = 0; at < view.destinationProfileIdCount; ++at)
        {
            facts.destinations.push_back(ViewText(view.destinationProfileIds[at]));
        }
        layouts.push_back(std::move(facts));
    }
    // Comes after the loops, because the views and the destination lists read there belong to the
    // snapshot.
    orvex_runtime_core_domain_snapshot_dispose(&domain);
    return layouts;
}

// Gives the first layout with this name, or nothing. The empty answer is itself checked, for
// instance to show that a deleted layout is gone.
std::optional<LayoutFacts> Named(OrvexRuntimeHandle runtime, const std::u16string& name)
{
    for (const LayoutFacts& layout : Layouts(runtime))
    {
        if (layout.name == name)
        {
            return layout;
        }
    }
    return std::nullopt;
}

// A recording profile record with every required text given.
struct ProfileRecord
{
    std::u16string name = u"Archive";
    std::u16string collectionId;
    // Empty means a null id and so a new profile. The normalization test fills it with the id it
    // received, to write the same profile a second time.
    std::u16string id;
    std::vector<OrvexRuntimeCoreOutputAudioTrackArg> tracks;
    OrvexRuntimeCoreOutputProfileMutationArgs args{};

    // Resets the record and fills it with values that the upsert accepts as a recording of kind 2.
    // It returns a reference to the member, so a test can alter one field before the call; the
    // next Record call undoes that change.
    OrvexRuntimeCoreOutputProfileMutationArgs& Record(std::uint32_t kind)
    {
        args = {};
        args.size = sizeof(args);
        args.id = id.empty() ? nullptr : id.c_str();
        args.collectionId = collectionId.c_str();
        args.name = name.c_str();
        args.kind = kind;
        args.renderProfileId = u"render-default-active-layout";
        args.videoPresetId = u"video-layout-hd30";
        args.audioPresetId = u"audio-default-aac-48khz-stereo-160k";
        args.codecProfileId = u"codec-h264-aac-live";
        args.videoColorProfileId = u"video-color-sdr-rec709-limited";
        args.resizePolicyId = u"resize-policy-stretch";
        args.recordingFormat = u"mkv";
        args.outputFolder = u"/tmp";
        args.recordVideo = 1;
        args.recordAudio = 1;
        args.isoOutputMode = u"SeparateFiles";
        args.customMuxerSettings = u"";
        args.fileNameTemplate = u"%CCYY-%MM-%DD_%hh-%mm-%ss";
        args.chunkDurationMinutes = 5;
        args.includeAudio = 1;
        args.audioOutputDeviceId = u"default";
        args.alphaChannelMode = u"None";
        args.ndiGroups = u"";
        args.networkBindIpAddress = u"";
        args.ristHost = u"";
        args.networkHost = u"";
        // Points into the vector, so tracks must not grow between this call and the export. A
        // track added later needs a new Record call, which also brings the count up to date.
        args.audioTracks = tracks.empty() ? nullptr : tracks.data();
        args.audioTrackCount = tracks.size();
        return args;
    }
};

// The texts are literals, which live as long as the program, so a track can be copied into vectors
// without losing what it points at. Tracks made here differ in their number but share one
// assignment, the master.
OrvexRuntimeCoreOutputAudioTrackArg Track(std::uint32_t number)
{
    OrvexRuntimeCoreOutputAudioTrackArg track{};
    track.size = sizeof(track);
    track.trackNumber = number;
    track.name = u"Track";
    track.assignmentKind = 1;
    track.assignmentId = u"master";
    track.assignmentDisplayName = u"Master";
    return track;
}

struct ProfileFacts
{
    std::u16string id;
    std::uint32_t kind = 0;
    std::uint32_t segmentationMode = 0;
    std::uint64_t tracks = 0;
};

// Like Layouts, this copies out of a fresh snapshot and then releases it, so results from before
// and after a call can be compared.
std::vector<ProfileFacts> Profiles(OrvexRuntimeHandle runtime)
{
    OrvexRuntimeCoreDomainSnapshot domain{};
    domain.size = sizeof(domain);
    EXPECT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &domain)), 0u);
    std::vector<ProfileFacts> profiles;
    for (std::uint64_t index = 0; index < domain.outputProfileCount; ++index)
    {
        const OrvexRuntimeCoreOutputProfileView& view = domain.outputProfiles[index];
        profiles.push_back({ViewText(view.id), view.kind, view.segmentationMode, view.audioTrackRouteCount});
    }
    orvex_runtime_core_domain_snapshot_dispose(&domain);
    return profiles;
}

// Returns the outcome instead of checking it, so the caller can stop with an ASSERT of its own. It
// is used for the fixture's workspace and again for the second workspace of the package test.
Outcome SetUpCollection(OrvexRuntimeHandle runtime)
{
    OrvexRuntimeCoreCollectionCreateArgs create{};
    create.size = sizeof(create);
    create.name = u"Show";
    create.brandPrimaryColor = u"#112233";
    create.brandSecondaryColor = u"#445566";
    create.brandPrimaryTextColor = u"#FFFFFF";
    create.brandSecondaryTextColor = u"#000000";
    create.flags = ORVEX_RUNTIME_COLLECTION_FLAG_INITIAL_SETUP;
    // The first layout gets 1280 x 720, which is not the size a layout made from a name alone
    // receives, so the two sources of a size can be told apart.
    create.initialLayoutWidth = 1280;
    create.initialLayoutHeight = 720;
    create.functionalityLevel = 2;
    return Take(orvex_runtime_core_create_collection(runtime, &create));
}

std::u16string ActiveCollection(OrvexRuntimeHandle runtime)
{
    OrvexRuntimeOwnedString collection{};
    // The layout id is not wanted, and null is accepted in its place.
    EXPECT_EQ(Code(orvex_runtime_core_get_active_workspace_ids(runtime, &collection, nullptr)), 0u);
    const std::u16string id = Text(collection);
    orvex_runtime_owned_string_dispose(&collection);
    return id;
}

// Stores the two pointers as given, so the caller's strings have to outlive the record. Null is
// allowed for the collection, which the update test uses. The size is upright and the rate 60,
// unlike the 1920 x 1080 at 30 that a name alone produces.
OrvexRuntimeCoreLayoutMutationArgs ConfiguredRecord(const char16_t* collectionId, const char16_t* name)
{
    OrvexRuntimeCoreLayoutMutationArgs args{};
    args.size = sizeof(args);
    args.collectionId = collectionId;
    args.name = name;
    args.layoutType = 3;
    args.width = 1080;
    args.height = 1920;
    args.frameRateNum = 60;
    args.frameRateDen = 1;
    args.videoPresetId = u"video-layout-vhd60";
    args.audioPresetId = u"audio-default-aac-48khz-stereo-160k";
    args.codecProfileId = u"codec-h264-aac-live";
    args.videoColorProfileId = u"video-color-sdr-rec709-limited";
    args.resizePolicyId = u"resize-policy-stretch";
    return args;
}

class LayoutExports : public LifecycleRuntime
{
protected:
    void SetUp() override
    {
        LifecycleRuntime::SetUp();
        // An ASSERT that fails in SetUp keeps GoogleTest from running the test body, so no test
        // starts without a collection.
        ASSERT_EQ(SetUpCollection(runtime).code, 0u);
        collection = ActiveCollection(runtime);
    }

    Outcome CreateNamed(const char16_t* name)
    {
        OrvexRuntimeCoreChildNameArgs args{};
        args.size = sizeof(args);
        args.parentId = collection.c_str();
        args.name = name;
        return Take(orvex_runtime_core_create_layout(runtime, &args));
    }

    // Records point straight into this string, so it must not change while one of them is in use.
    std::u16string collection;
};

TEST_F(LayoutExports, ANameAloneMakesAnHdLayoutAtThirtyFramesAndARecordMakesItsOwn)
{
    ASSERT_EQ(CreateNamed(u"Second").code, 0u);
    const std::optional<LayoutFacts> second = Named(runtime, u"Second");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->width, 1920u);
    EXPECT_EQ(second->height, 1080u);
    EXPECT_EQ(second->frameRateNum, 30u);
    EXPECT_EQ(second->frameRateDen, 1u);
    EXPECT_EQ(second->collectionId, collection);
    // Creating a layout does not activate it; the first layout stays the active one.
    EXPECT_FALSE(second->active);

    OrvexRuntimeCoreLayoutMutationArgs vertical = ConfiguredRecord(collection.c_str(), u"Vertical");
    ASSERT_EQ(Code(orvex_runtime_core_create_layout_configured(runtime, &vertical)), 0u);
    const std::optional<LayoutFacts> made = Named(runtime, u"Vertical");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->width, 1080u);
    EXPECT_EQ(made->height, 1920u);
    EXPECT_EQ(made->frameRateNum, 60u);

    // The video section of the direct settings decides the size, rate and type.
    OrvexRuntimeCoreLayoutMutationArgs update = ConfiguredRecord(collection.c_str(), u"Vertical 4K");
    update.id = made->id.c_str();
    // The record itself still says 1080 x 1920 at 60. With sections set to 1 the direct values
    // win, and the layout ends up with 2160 x 3840 at 30.
    update.directRenderSettings.sections = 1;
    update.directRenderSettings.width = 2160;
    update.directRenderSettings.height = 3840;
    update.directRenderSettings.frameRate = 30;
    update.directRenderSettings.videoDetails = u"Video preset: 2160 x 3840, 30 fps, 30000 kbps, keyframe 2s, CBR.";
    update.videoPresetId = u"video-layout-v4k30";
    const Outcome updatedOutcome = Take(orvex_runtime_core_update_layout(runtime, &update));
    ASSERT_EQ(updatedOutcome.code, 0u) << std::string(updatedOutcome.message.begin(), updatedOutcome.message.end());
    const std::optional<LayoutFacts> updated = Named(runtime, u"Vertical 4K");
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->width, 2160u);
    EXPECT_EQ(updated->height, 3840u);
    EXPECT_EQ(updated->frameRateNum, 30u);
    EXPECT_EQ(updated->frameRateDen, 1u);
    // The record asks for type 3, yet type 4 is stored, so the type follows the video section as
    // the size does.
    EXPECT_EQ(updated->layoutType, 4u);
}

TEST_F(LayoutExports, MalformedLayoutRecordsAreRefusedBeforeTheSession)
{
    struct Case
    {
        const char* name;
        // Each change breaks one field of a record that would otherwise be accepted, so the
        // refusal belongs to that field.
        std::function<void(OrvexRuntimeCoreLayoutMutationArgs&)> change;
    };
    const Case cases[] = {
        {"height 0", [](OrvexRuntimeCoreLayoutMutationArgs& args) { args.height = 0; }},
        {"width 0", [](OrvexRuntimeCoreLayoutMutationArgs& args) { args.width = 0; }},
        {"rate denominator 0", [](OrvexRuntimeCoreLayoutMutationArgs& args) { args.frameRateDen = 0; }},
        {"no name", [](OrvexRuntimeCoreLayoutMutationArgs& args) { args.name = nullptr; }},
        {"no resize policy", [](OrvexRuntimeCoreLayoutMutationArgs& args) { args.resizePolicyId = nullptr; }},
        {"no collection", [](OrvexRuntimeCoreLayoutMutationArgs& args) { args.collectionId = nullptr; }},
        {"size one short", [](OrvexRuntimeCoreLayoutMutationArgs& args) { args.size -= 1; }},
    };
    // The count is compared after the loop, because a refusal code alone would not show whether a
    // layout had been created all the same.
    const std::size_t before = Layouts(runtime).size();
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        OrvexRuntimeCoreLayoutMutationArgs args = ConfiguredRecord(collection.c_str(), u"Refused");
        testCase.change(args);
        EXPECT_EQ(Code(orvex_runtime_core_create_layout_configured(runtime, &args)),
                  ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    }
    EXPECT_EQ(Layouts(runtime).size(), before);

    // Update needs the layout id, not the collection id.
    OrvexRuntimeCoreLayoutMutationArgs update = ConfiguredRecord(nullptr, u"Main");
    EXPECT_EQ(Code(orvex_runtime_core_update_layout(runtime, &update)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    const std::u16string mainId = Layouts(runtime).front().id;
    update.id = mainId.c_str();
    EXPECT_EQ(Code(orvex_runtime_core_update_layout(runtime, &update)), 0u);
}

TEST_F(LayoutExports, RenamesDuplicatesActivationAndDeletion)
{
    ASSERT_EQ(CreateNamed(u"Second").code, 0u);
    const std::u16string second = Named(runtime, u"Second")->id;

    // This record serves twice: first as layout id and new name for the rename, later as source id
    // and name of the copy for the duplicate.
    OrvexRuntimeCoreEntityNameArgs rename{};
    rename.size = sizeof(rename);
    rename.id = second.c_str();
    rename.name = u"Backstage";
    ASSERT_EQ(Code(orvex_runtime_core_rename_layout(runtime, &rename)), 0u);
    ASSERT_TRUE(Named(runtime, u"Backstage"));

    OrvexRuntimeCoreEntityIdArgs id{};
    id.size = sizeof(id);
    id.id = second.c_str();
    OrvexRuntimeOwnedString suggestion{};
    ASSERT_EQ(Code(orvex_runtime_core_suggest_duplicate_layout_name(runtime, &id, &suggestion)), 0u);
    // The copy is made before the disposal and kept in a variable, since rename.name points at it
    // further down.
    const std::u16string suggested = Text(suggestion);
    orvex_runtime_owned_string_dispose(&suggestion);
    EXPECT_NE(suggested.find(u"Backstage"), std::u16string::npos);
    // A suggestion has to build on the current name without being equal to it. The name searched
    // for is the one after the rename, so the suggestion follows the stored name.
    EXPECT_NE(suggested, u"Backstage");
    EXPECT_EQ(Code(orvex_runtime_core_suggest_duplicate_layout_name(runtime, &id, nullptr)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    rename.name = suggested.c_str();
    ASSERT_EQ(Code(orvex_runtime_core_duplicate_layout(runtime, &rename)), 0u);
    ASSERT_TRUE(Named(runtime, suggested));

    // The id still names the renamed layout, not its copy. Activating it also has to take the
    // active mark from Main, the layout made by the initial setup.
    ASSERT_EQ(Code(orvex_runtime_core_set_active_layout(runtime, &id)), 0u);
    EXPECT_TRUE(Named(runtime, u"Backstage")->active);
    EXPECT_FALSE(Named(runtime, u"Main")->active);

    const std::u16string duplicate = Named(runtime, suggested)->id;
    id.id = duplicate.c_str();
    ASSERT_EQ(Code(orvex_runtime_core_delete_layout(runtime, &id)), 0u);
    EXPECT_FALSE(Named(runtime, suggested));
    // A layout that is gone is the core's not-found failure.
    EXPECT_NE(Code(orvex_runtime_core_delete_layout(runtime, &id)), 0u);
    id.id = nullptr;
    EXPECT_EQ(Code(orvex_runtime_core_delete_layout(runtime, &id)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
}

TEST_F(LayoutExports, ADestinationListWithANullEntryLeavesTheOldDestinations)
{
    // A copy of the first layout's facts, so main.id can be pointed at after its snapshot has been
    // released.
    const LayoutFacts main = Layouts(runtime).front();
    ProfileRecord record;
    record.collectionId = collection;
    record.tracks.push_back(Track(1));
    OrvexRuntimeOwnedString made{};
    const Outcome upserted = Take(orvex_runtime_core_upsert_output_profile(runtime, &record.Record(2), &made));
    ASSERT_EQ(upserted.code, 0u) << std::string(upserted.message.begin(), upserted.message.end());
    const std::u16string profile = Text(made);
    orvex_runtime_owned_string_dispose(&made);
    ASSERT_FALSE(profile.empty());
    // The record wants an array of pointers, so the vector and the profile string both have to
    // live until the call is made.
    const std::vector<const char16_t*> one = {profile.c_str()};
    OrvexRuntimeCoreLayoutDestinationsMutationArgs args{};
    args.size = sizeof(args);
    args.layoutId = main.id.c_str();
    args.outputProfileIds = one.data();
    args.outputProfileCount = one.size();
    ASSERT_EQ(Code(orvex_runtime_core_set_layout_output_destinations(runtime, &args)), 0u);
    EXPECT_EQ(Layouts(runtime).front().destinations, std::vector<std::u16string>{profile});

    // The null stands between two valid ids. An export that applied entries as it went would
    // already have changed the list when it met the null; the check below shows that the old
    // single destination is still there.
    const std::vector<const char16_t*> holed = {profile.c_str(), nullptr, profile.c_str()};
    args.outputProfileIds = holed.data();
    args.outputProfileCount = holed.size();
    EXPECT_EQ(Code(orvex_runtime_core_set_layout_output_destinations(runtime, &args)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(Layouts(runtime).front().destinations, std::vector<std::u16string>{profile});

    // The single selection: ids measured at the boundary, the collection judged by the core.
    const std::u16string tooLong(513, u'p');
    OrvexRuntimeCoreLayoutOutputProfileSelectionArgs selection{};
    selection.size = sizeof(selection);
    selection.collectionId = collection.c_str();
    selection.layoutId = main.id.c_str();
    selection.outputProfileId = tooLong.c_str();
    const Outcome long512 = Take(orvex_runtime_core_set_layout_output_profile_selected(runtime, &selection));
    EXPECT_EQ(long512.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(long512.message, u"The layout or output profile is unavailable in the active collection.");
    selection.outputProfileId = profile.c_str();
    // The field is a switch that takes 0 or 1. The profile id is valid by now, so the 2 is what
    // gets refused.
    selection.selected = 2;
    EXPECT_EQ(Code(orvex_runtime_core_set_layout_output_profile_selected(runtime, &selection)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // Deselecting takes the profile out of the layout's list, which leaves it empty for the next
    // check.
    selection.selected = 0;
    ASSERT_EQ(Code(orvex_runtime_core_set_layout_output_profile_selected(runtime, &selection)), 0u);
    EXPECT_TRUE(Layouts(runtime).front().destinations.empty());
    selection.collectionId = u"another-collection";
    // Asks for a selection while the list is empty, so if the foreign collection were accepted the
    // profile would show up in the last check.
    selection.selected = 1;
    EXPECT_NE(Code(orvex_runtime_core_set_layout_output_profile_selected(runtime, &selection)), 0u);
    EXPECT_TRUE(Layouts(runtime).front().destinations.empty());
}

TEST_F(LayoutExports, ALayoutPackageWrittenToAFileImportsIntoAnotherWorkspace)
{
    OrvexRuntimeCoreLayoutMutationArgs vertical = ConfiguredRecord(collection.c_str(), u"Vertical");
    ASSERT_EQ(Code(orvex_runtime_core_create_layout_configured(runtime, &vertical)), 0u);
    const std::u16string verticalId = Named(runtime, u"Vertical")->id;
    // The package lies in the folder of the first workspace, which lasts for the whole test and so
    // is still there when the second workspace imports it.
    const std::string file = database.Folder() + "/vertical.layout";
    const std::u16string path = U16(file);
    OrvexRuntimeCoreEntityPathArgs exported{};
    exported.size = sizeof(exported);
    exported.id = verticalId.c_str();
    exported.path = path.c_str();
    ASSERT_EQ(Code(orvex_runtime_core_export_layout_package(runtime, &exported)), 0u);
    ASSERT_TRUE(std::filesystem::exists(file));

    // A second workspace of its own: this runtime goes first, as a process holds one.
    ASSERT_EQ(Code(orvex_runtime_destroy(&runtime)), ORVEX_RUNTIME_STATUS_CLOSING);
    // The destroy call answers that the runtime is closing, so the work is not finished yet. The
    // drain waits for the end of it, and only then is the next runtime created.
    ASSERT_EQ(Code(orvex_runtime_drain_shutdown(ORVEX_RUNTIME_DRAIN_WITHOUT_LIMIT)), 0u);
    DatabaseFolder other;
    HostArguments arguments({other.DatabaseArgument()});
    const OrvexRuntimeCreateArgs create = arguments.Record();
    // Writes the new handle into the fixture's member, so the helpers that take runtime now work
    // on the second workspace.
    ASSERT_EQ(Code(orvex_runtime_create(&create, &runtime)), 0u);
    ASSERT_EQ(SetUpCollection(runtime).code, 0u);
    const std::u16string otherCollection = ActiveCollection(runtime);

    OrvexRuntimeOwnedString imported;
    // Fills the output with junk bytes so that a field the export left unwritten would be noticed.
    // The call with a null output comes first and does not touch it.
    std::memset(&imported, 0x5A, sizeof(imported));
    OrvexRuntimeCoreEntityPathArgs import{};
    import.size = sizeof(import);
    import.id = otherCollection.c_str();
    import.path = path.c_str();
    EXPECT_EQ(Code(orvex_runtime_core_import_layout_package(runtime, &import, nullptr)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    ASSERT_EQ(Code(orvex_runtime_core_import_layout_package(runtime, &import, &imported)), 0u);
    const std::u16string importedId = Text(imported);
    orvex_runtime_owned_string_dispose(&imported);
    const std::optional<LayoutFacts> layout = Named(runtime, u"Vertical");
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->id, importedId);
    // The import gives the layout a new id while its name and size are kept, so the id from the
    // first workspace cannot be used to find it.
    EXPECT_NE(layout->id, verticalId);
    EXPECT_EQ(layout->collectionId, otherCollection);
    EXPECT_EQ(layout->width, 1080u);
    EXPECT_EQ(layout->height, 1920u);

    import.path = u"/no/such/folder/none.layout";
    // The request is well formed but the file does not exist. The failure has to leave the output
    // cleared, so a host that disposes it afterwards finds nothing to release.
    EXPECT_NE(Code(orvex_runtime_core_import_layout_package(runtime, &import, &imported)), 0u);
    EXPECT_TRUE(OrvexAbiTest::IsClearedWithSize(imported, 0));
}

TEST_F(LayoutExports, TheBroadcastAssessmentAnswersNotAssessedForWhatItCannotResolve)
{
    struct Case
    {
        const char* name;
        std::uint32_t mode;
        const char16_t* subtype;
        const char16_t* layoutId;
        const char16_t* renderProfileId;
        // Says only whether an assessment was reached, not which one, so the test does not depend
        // on the judgment about the platform.
        bool assessed;
    };
    const Case cases[] = {
        {"the active layout", 0, u"AmazonIVS", nullptr, nullptr, true},
        {"an unknown layout", 0, u"AmazonIVS", u"lay-none", nullptr, false},
        {"an unknown render profile", 1, u"AmazonIVS", nullptr, u"render-none", false},
        {"an unknown platform", 0, u"NoSuchPlatform", nullptr, nullptr, false},
        {"a mode above 2", 3, u"AmazonIVS", nullptr, nullptr, false},
    };
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        OrvexRuntimeBroadcastRenderQueryArgs query{};
        query.size = sizeof(query);
        query.renderSettingsMode = testCase.mode;
        query.broadcastProviderSubtype = testCase.subtype;
        query.layoutId = testCase.layoutId;
        query.renderProfileId = testCase.renderProfileId;
        // A starting value that the export must overwrite. It is set anew in every round, so an
        // answer cannot be left over from the case before.
        std::uint32_t assessment = 7;
        // An unknown name is no error here: the call succeeds in all five cases and the answer
        // lies in the assessment.
        ASSERT_EQ(Code(orvex_runtime_core_assess_broadcast_render_settings(runtime, &query, &assessment)), 0u);
        EXPECT_EQ(assessment != ORVEX_RUNTIME_BROADCAST_RENDER_NOT_ASSESSED, testCase.assessed) << assessment;
    }
    OrvexRuntimeBroadcastRenderQueryArgs query{};
    // A record of the wrong size is a contract refusal, unlike the unresolved names above. The
    // output then stays as it was, which the 7 shows.
    query.size = sizeof(query) - 1;
    std::uint32_t assessment = 7;
    EXPECT_EQ(Code(orvex_runtime_core_assess_broadcast_render_settings(runtime, &query, &assessment)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(assessment, 7u);
}

TEST_F(LayoutExports, AnUpsertRecordIsStoredWithItsEnumerationsNormalized)
{
    struct Case
    {
        const char* name;
        std::uint32_t kind;
        std::uint32_t segmentation;
        // What the runtime is expected to make of the given numbers. Segmentation mode 2 is stored
        // as 0, and the kinds 0, 7 and 13 are treated as kind 1.
        std::uint32_t storedKind;
        std::uint32_t storedSegmentation;
    };
    const Case cases[] = {
        {"a recording", 2, 1, 2, 1}, {"segmentation mode 2", 2, 2, 2, 0},
        {"kind 7", 7, 0, 1, 0},      {"kind 13", 13, 0, 1, 0},
        {"kind 0", 0, 0, 1, 0},
    };
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        ProfileRecord record;
        record.collectionId = collection;
        record.name = U16(testCase.name);
        record.tracks.push_back(Track(1));
        // The first write uses kind 2 whatever the case says, so that a profile exists under a
        // known id before the kind under test is tried on it.
        OrvexRuntimeCoreOutputProfileMutationArgs& args = record.Record(2);
        args.segmentationMode = testCase.segmentation;
        OrvexRuntimeOwnedString id{};
        ASSERT_EQ(Code(orvex_runtime_core_upsert_output_profile(runtime, &args, &id)), 0u);
        record.id = Text(id);
        orvex_runtime_owned_string_dispose(&id);
        // Written again under its id with the kind of the case.
        OrvexRuntimeCoreOutputProfileMutationArgs& again = record.Record(testCase.kind);
        // Record reset the whole structure, so the segmentation mode has to be set a second time.
        again.segmentationMode = testCase.segmentation;
        const Outcome replaced = Take(orvex_runtime_core_upsert_output_profile(runtime, &again, &id));
        // Kind 1 cannot be read back, because the write is refused for lack of an account. The
        // refusal is the sign that the kind was turned into a stream; a kind kept as a recording
        // would have been accepted.
        if (testCase.storedKind == 1)
        {
            // As a stream the profile now needs an account of its platform.
            EXPECT_EQ(replaced.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
            orvex_runtime_owned_string_dispose(&id);
            continue;
        }
        orvex_runtime_owned_string_dispose(&id);
        ASSERT_EQ(replaced.code, 0u) << std::string(replaced.message.begin(), replaced.message.end());
        for (const ProfileFacts& profile : Profiles(runtime))
        {
            // The snapshot also holds the profiles of earlier cases and may hold others, so the
            // one just written is picked out by its id.
            if (profile.id == record.id)
            {
                EXPECT_EQ(profile.kind, testCase.storedKind);
                EXPECT_EQ(profile.segmentationMode, testCase.storedSegmentation);
            }
        }
    }
}

TEST_F(LayoutExports, AudioTracksAndRequiredTextsAreCheckedAtTheBoundary)
{
    ProfileRecord record;
    record.collectionId = collection;
    // Sixty-four tracks are accepted and sixty-five are refused below, so the two calls together
    // fix the limit on both sides.
    for (std::uint32_t number = 1; number <= 64; ++number)
    {
        record.tracks.push_back(Track(number));
    }
    OrvexRuntimeOwnedString id;
    std::memset(&id, 0x5A, sizeof(id));
    ASSERT_EQ(Code(orvex_runtime_core_upsert_output_profile(runtime, &record.Record(2), &id)), 0u);
    EXPECT_FALSE(Text(id).empty());
    orvex_runtime_owned_string_dispose(&id);

    const std::size_t before = Profiles(runtime).size();
    struct Case
    {
        const char* name;
        // Works on the whole ProfileRecord and not on the finished args, because pointer and count
        // must be derived again after the tracks have changed.
        std::function<void(ProfileRecord&)> change;
    };
    const Case cases[] = {
        {"65 tracks", [](ProfileRecord& r) { r.tracks.push_back(Track(65)); }},
        {"a track without its display name", [](ProfileRecord& r) { r.tracks[3].assignmentDisplayName = nullptr; }},
        {"a track of size 40", [](ProfileRecord& r) { r.tracks[0].size = 40; }},
    };
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        // The copy has its own tracks but its args still point into record. Calling changed.Record
        // below makes them point at the changed tracks.
        ProfileRecord changed = record;
        testCase.change(changed);
        std::memset(&id, 0x5A, sizeof(id));
        EXPECT_EQ(Code(orvex_runtime_core_upsert_output_profile(runtime, &changed.Record(2), &id)),
                  ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        // A refused upsert does write to its output: the junk bytes are replaced by a cleared
        // string with size 32, so disposing it stays possible.
        EXPECT_TRUE(OrvexAbiTest::IsClearedWithSize(id, 32));
    }
    // This reference and mode3 below name the same member of record. The next Record call restores
    // the output folder, so the second refusal is due to the render settings mode alone.
    OrvexRuntimeCoreOutputProfileMutationArgs& noFolder = record.Record(2);
    noFolder.outputFolder = nullptr;
    EXPECT_EQ(Code(orvex_runtime_core_upsert_output_profile(runtime, &noFolder, &id)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    OrvexRuntimeCoreOutputProfileMutationArgs& mode3 = record.Record(2);
    mode3.renderSettingsMode = 3;
    EXPECT_EQ(Code(orvex_runtime_core_upsert_output_profile(runtime, &mode3, &id)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(Code(orvex_runtime_core_upsert_output_profile(runtime, &record.Record(2), nullptr)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // Covers all the refusals since the count was taken: neither the changed copies nor the single
    // calls left a profile behind.
    EXPECT_EQ(Profiles(runtime).size(), before);
}

// The mode stays 0 from the zeroing, which means a profile written whole, so the five preset and
// policy ids are filled in. Cases for mode 1 start from the same record and take away what they do
// not want.
OrvexRuntimeCoreRenderProfileMutationArgs CompleteRenderProfile(const char16_t* name)
{
    OrvexRuntimeCoreRenderProfileMutationArgs args{};
    args.size = sizeof(args);
    args.name = name;
    args.videoPresetId = u"video-layout-hd30";
    args.audioPresetId = u"audio-default-aac-48khz-stereo-160k";
    args.codecProfileId = u"codec-h264-aac-live";
    args.videoColorProfileId = u"video-color-sdr-rec709-limited";
    args.resizePolicyId = u"resize-policy-stretch";
    return args;
}

TEST_F(LayoutExports, RenderProfilesAreWrittenWholeOrChangedFieldByField)
{
    OrvexRuntimeOwnedString id;
    OrvexRuntimeCoreRenderProfileMutationArgs complete = CompleteRenderProfile(u"Talk show");
    ASSERT_EQ(Code(orvex_runtime_core_upsert_render_profile(runtime, &complete, &id)), 0u);
    const std::u16string profile = Text(id);
    orvex_runtime_owned_string_dispose(&id);
    EXPECT_FALSE(profile.empty());

    struct Case
    {
        const char* name;
        std::function<void(OrvexRuntimeCoreRenderProfileMutationArgs&)> change;
        std::uint32_t code;
        // Null means that the text is not compared; the code is checked in every case.
        const char16_t* message;
    };
    const Case cases[] = {
        {"mode 2", [](OrvexRuntimeCoreRenderProfileMutationArgs& a) { a.mode = 2; }, 1, nullptr},
        {"mode 0 without an audio preset",
         [](OrvexRuntimeCoreRenderProfileMutationArgs& a) { a.audioPresetId = nullptr; }, 1, nullptr},
        {"mode 1 with neither id nor name",
         [](OrvexRuntimeCoreRenderProfileMutationArgs& a)
         {
             // Mode 1 changes the fields that are given. With neither id nor name the request does
             // not say what to change.
             a.mode = 1;
             a.id = nullptr;
             a.name = nullptr;
         },
         1, u"Review the render profile fields and provide a valid change."},
        {"mode 1 with a video preset and the video section",
         [](OrvexRuntimeCoreRenderProfileMutationArgs& a)
         {
             a.mode = 1;
             // The video preset from the complete record is still set, so the size is given in two
             // ways at once and the request contradicts itself.
             a.directRenderSettings.sections = 1;
         },
         1, u"Review the render profile fields and provide a valid change."},
        {"mode 1 with a size but no video section",
         [](OrvexRuntimeCoreRenderProfileMutationArgs& a)
         {
             a.mode = 1;
             // The preset is removed so that it cannot be the reason for the refusal. What remains
             // is a width of 1920 while sections is 0, a value that no section announces.
             a.videoPresetId = nullptr;
             a.directRenderSettings.width = 1920;
         },
         1, u"Review the render profile fields and provide a valid change."},
        {"mode 1 without an audio preset",
         [](OrvexRuntimeCoreRenderProfileMutationArgs& a)
         {
             a.mode = 1;
             // The same gap is refused in mode 0, where a profile must be complete. In mode 1 a
             // missing field is simply left out of the change.
             a.audioPresetId = nullptr;
             a.name = u"Talk show, changed";
         },
         0, nullptr},
    };
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        OrvexRuntimeCoreRenderProfileMutationArgs args = CompleteRenderProfile(u"Other");
        // Gives the id of the stored profile to every case, before the change runs, so that the
        // case without an id can take it away again.
        args.id = profile.c_str();
        testCase.change(args);
        const Outcome outcome = Take(orvex_runtime_core_upsert_render_profile(runtime, &args, &id));
        EXPECT_EQ(outcome.code, testCase.code);
        if (testCase.message != nullptr)
        {
            EXPECT_EQ(outcome.message, testCase.message);
        }
        if (testCase.code == 0)
        {
            // The accepted change has to answer with the id it was given; another id would mean
            // that a second profile had been made.
            EXPECT_EQ(Text(id), profile);
        }
        orvex_runtime_owned_string_dispose(&id);
    }
    EXPECT_EQ(Code(orvex_runtime_core_upsert_render_profile(runtime, &complete, nullptr)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    EXPECT_EQ(Code(orvex_runtime_core_refresh_default_render_profiles(runtime, nullptr)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    OrvexRuntimeOwnedString message{};
    ASSERT_EQ(Code(orvex_runtime_core_refresh_default_render_profiles(runtime, &message)), 0u);
    EXPECT_FALSE(Text(message).empty());
    orvex_runtime_owned_string_dispose(&message);

    OrvexRuntimeCoreEntityIdArgs remove{};
    remove.size = sizeof(remove);
    remove.id = profile.c_str();
    ASSERT_EQ(Code(orvex_runtime_core_delete_render_profile(runtime, &remove)), 0u);
    // The repeated deletion must fail, which shows that the first one really removed the profile.
    EXPECT_NE(Code(orvex_runtime_core_delete_render_profile(runtime, &remove)), 0u);
}

TEST_F(LayoutExports, LayoutPresetKindsAreNormalizedAndADesignerPresetStays)
{
    OrvexRuntimeCoreLayoutPresetMutationArgs args{};
    args.size = sizeof(args);
    // Not one of the preset kinds used below. The upsert accepts it and stores the preset under
    // kind 2.
    args.kind = 9;
    args.name = u"Wide";
    args.details = u"Video preset: 1920 x 1080, 30 fps, 12000 kbps, keyframe 2s, CBR.";
    args.width = 1920;
    args.height = 1080;
    args.frameRate = 30;
    OrvexRuntimeOwnedString id{};
    const Outcome made = Take(orvex_runtime_core_upsert_layout_preset(runtime, &args, &id));
    ASSERT_EQ(made.code, 0u) << std::string(made.message.begin(), made.message.end());
    const std::u16string video = Text(id);
    orvex_runtime_owned_string_dispose(&id);

    // Kind 9 was stored as a video preset: it is found under kind 2 only.
    OrvexRuntimeCoreLayoutPresetDeleteArgs remove{};
    remove.size = sizeof(remove);
    remove.id = video.c_str();
    // The wrong kind is tried first, since a successful deletion would leave nothing to test. The
    // failure here and the success with kind 2 together show where the preset was stored.
    remove.kind = 3;
    EXPECT_NE(Code(orvex_runtime_core_delete_layout_preset(runtime, &remove)), 0u);
    remove.kind = 2;
    EXPECT_EQ(Code(orvex_runtime_core_delete_layout_preset(runtime, &remove)), 0u);

    // A change: kind 1 is refused, and only a video preset with details takes a size.
    args.mode = 1;
    args.kind = 1;
    EXPECT_EQ(Take(orvex_runtime_core_upsert_layout_preset(runtime, &args, &id)).message,
              u"Choose a preset type and provide valid settings for that type.");
    // The details suit an audio preset, while width, height and frame rate are still 1920, 1080
    // and 30. Those left-over values are the reason for the refusal.
    args.kind = 3;
    args.details = u"Audio preset: 48000 Hz, 2 channels, 160 kbps.";
    EXPECT_EQ(Code(orvex_runtime_core_upsert_layout_preset(runtime, &args, &id)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    args.mode = 2;
    EXPECT_EQ(Code(orvex_runtime_core_upsert_layout_preset(runtime, &args, &id)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    // An audio preset the designer selects cannot be deleted.
    args.mode = 0;
    // An audio preset must not carry a size, so the values that caused the refusal are cleared
    // before the same details are sent in mode 0.
    args.width = args.height = args.frameRate = 0;
    const Outcome audio = Take(orvex_runtime_core_upsert_layout_preset(runtime, &args, &id));
    ASSERT_EQ(audio.code, 0u) << std::string(audio.message.begin(), audio.message.end());
    const std::u16string audioId = Text(id);
    orvex_runtime_owned_string_dispose(&id);
    OrvexRuntimeCoreSettingMutationArg select{};
    select.size = sizeof(select);
    select.key = u"designer.audioPresetId";
    select.kind = 4;
    // The setting points at audioId, and the batch below points at this setting. Changing
    // textValue later is therefore enough to send a new value with the same batch.
    select.textValue = audioId.c_str();
    OrvexRuntimeCoreSettingsMutationArgs batch{};
    batch.size = sizeof(batch);
    batch.settings = &select;
    batch.settingCount = 1;
    ASSERT_EQ(Code(orvex_runtime_core_set_settings(runtime, &batch)), 0u);
    // The kind has to match the stored preset, or the deletion would fail for that reason and not
    // because of the selection.
    remove.kind = 3;
    remove.id = audioId.c_str();
    const Outcome selected = Take(orvex_runtime_core_delete_layout_preset(runtime, &remove));
    EXPECT_NE(selected.code, 0u);
    EXPECT_EQ(selected.message,
              u"This preset is selected in Designer settings. Choose another preset before deleting it.");
    // Moving the designer to another preset releases the first one, and the deletion that was
    // refused a moment ago now succeeds.
    select.textValue = u"audio-default-aac-48khz-stereo-160k";
    ASSERT_EQ(Code(orvex_runtime_core_set_settings(runtime, &batch)), 0u);
    EXPECT_EQ(Code(orvex_runtime_core_delete_layout_preset(runtime, &remove)), 0u);
}

TEST_F(LayoutExports, TheAudioPlanRefusesWhatTheUpsertWouldTakeAndCountsDuplicates)
{
    std::vector<OrvexRuntimeCoreOutputAudioTrackArg> tracks = {Track(1), Track(2)};
    // Tracks 1 and 2 both go to the master and this one goes to a bus. That makes three requested
    // tracks, two distinct assignments and one duplicate; the track numbers do not make a
    // difference to the count.
    OrvexRuntimeCoreOutputAudioTrackArg bus = Track(3);
    bus.assignmentKind = 2;
    bus.assignmentId = u"A";
    bus.assignmentDisplayName = u"Bus A";
    tracks.push_back(bus);
    OrvexRuntimeCoreOutputAudioPlanQueryArgs query{};
    query.size = sizeof(query);
    query.outputKind = 2;
    // Spaces and capitals are accepted around the format name, so the text does not have to match
    // the stored spelling exactly.
    query.recordingFormat = u" MKV ";
    query.tracks = tracks.data();
    query.trackCount = tracks.size();
    OrvexRuntimeCoreOutputAudioPlanView view{};
    ASSERT_EQ(Code(orvex_runtime_core_resolve_output_audio_plan(runtime, &query, &view)), 0u);
    EXPECT_EQ(view.size, 52u);
    EXPECT_EQ(view.mode, 2u);
    EXPECT_EQ(view.variant, 3u);
    EXPECT_EQ(view.trackCapacity, 6u);
    // Three tracks against a capacity of six, so the plan is not cut short and the duplicate count
    // comes from the assignments alone.
    EXPECT_EQ(view.requestedTrackCount, 3u);
    EXPECT_EQ(view.distinctTrackCount, 2u);
    EXPECT_EQ(view.duplicateTrackCount, 1u);
    EXPECT_EQ(view.mixAmongSeveral, 1u);

    struct Case
    {
        const char* name;
        std::function<void(OrvexRuntimeCoreOutputAudioPlanQueryArgs&)> change;
        const char16_t* message;
    };
    // Kinds 7 and 13 are treated as streams by the profile upsert but refused here. A count of 0
    // is refused even though the array pointer is still set.
    const Case cases[] = {
        {"kind 7", [](OrvexRuntimeCoreOutputAudioPlanQueryArgs& q) { q.outputKind = 7; },
         u"Output audio plan request was incomplete."},
        {"kind 13", [](OrvexRuntimeCoreOutputAudioPlanQueryArgs& q) { q.outputKind = 13; },
         u"Output audio plan request was incomplete."},
        {"no tracks", [](OrvexRuntimeCoreOutputAudioPlanQueryArgs& q) { q.trackCount = 0; },
         u"Output audio plan request was incomplete."},
        {"no format", [](OrvexRuntimeCoreOutputAudioPlanQueryArgs& q) { q.recordingFormat = nullptr; },
         u"Output audio plan request was incomplete."},
    };
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        // The copy shares the track array with query, so a case may change the query's own fields
        // but should leave the tracks alone.
        OrvexRuntimeCoreOutputAudioPlanQueryArgs changed = query;
        testCase.change(changed);
        // The view still holds the earlier plan or a cleared record. Junk bytes make sure that the
        // cleared view with size 52 was written by this call.
        std::memset(&view, 0x5A, sizeof(view));
        const Outcome refused = Take(orvex_runtime_core_resolve_output_audio_plan(runtime, &changed, &view));
        EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(refused.message, testCase.message);
        EXPECT_TRUE(OrvexAbiTest::IsClearedWithSize(view, 52));
    }
    // The query points into this vector, so the change reaches it without the record being
    // rebuilt. A broken track is answered with a sentence about the route, not the one about the
    // plan request.
    tracks[1].assignmentDisplayName = nullptr;
    EXPECT_EQ(Take(orvex_runtime_core_resolve_output_audio_plan(runtime, &query, &view)).message,
              u"Output audio route request was incomplete.");
    EXPECT_TRUE(OrvexAbiTest::IsClearedWithSize(view, 52));
}

} // namespace
