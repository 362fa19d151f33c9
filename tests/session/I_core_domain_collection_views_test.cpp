// The whole-workspace view's collections, layouts with their destination and
// available output profiles, multiviews, layout preset options and dynamic content,
// built from one small hand-made workspace.

#include "runtime/abi/views/OwnedCoreDomainSnapshot.h"
#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "tests/session/support/text_view_reading.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Orvex::Native::Runtime;
namespace Core = Orvex::Native::Core;

using Orvex::Tests::Session::Read;

namespace
{

// The provider is the same for every profile, so two broadcast profiles can differ in destination
// only through the account. Recording profiles leave the account empty.
Core::OutputProfileRecord Profile(const std::wstring& id, const std::wstring& collection, std::int32_t kind,
                                  const std::wstring& account = {})
{
    Core::OutputProfileRecord profile;
    profile.id = id;
    profile.collection_id = collection;
    profile.kind = kind;
    profile.broadcast_provider_subtype = L"youtube";
    profile.broadcast_account_id = account;
    return profile;
}

// The destination ids are moved in unchecked, which lets a test name a profile that does not
// exist, such as out_missing.
Core::LayoutRecord Layout(const std::wstring& id, std::vector<std::wstring> destinations)
{
    Core::LayoutRecord layout;
    layout.id = id;
    layout.collection_id = L"col_1";
    layout.destination_profile_ids = std::move(destinations);
    return layout;
}

// The tests read the built views by index, so the order of the records in each list matters.
Core::DomainSnapshot SmallWorkspace()
{
    Core::DomainSnapshot domain;
    Core::CollectionRecord collection;
    collection.id = L"col_1";
    collection.name = L"Studio";
    collection.is_active = true;
    collection.functionality_level = 2;
    collection.auto_assign_monitoring_channel = false;
    collection.monitor_new_inputs = true;
    collection.source_preview_card_only = true;
    collection.show_scene_preview = false;
    collection.show_underlay_hover_preview = true;
    collection.use_glass_blur = true;
    collection.transition_duration_seed_ms = 650;
    collection.assets_directory = L"/srv/assets";
    domain.collections = {collection};

    // Two broadcasts on one account share a destination; a third uses another account.
    domain.output_profiles = {Profile(L"out_a", L"col_1", 1, L"acc_1"), Profile(L"out_b", L"col_1", 1, L"acc_1"),
                              Profile(L"out_c", L"col_1", 1, L"acc_2"), Profile(L"out_rec", L"col_1", 2),
                              Profile(L"out_elsewhere", L"col_2", 2)};
    Core::LayoutRecord direct = Layout(L"lay_none", {});
    // Sections are bit flags: 1 | 8 is 9, the value expected in directSections.
    direct.sections = 1 | 8;
    // The qualified name selects the width inherited from DirectRenderSettings. The layout has a
    // width of its own, which stays at its default: the view must show 1920 for width and 1280 for
    // directWidth.
    direct.DirectRenderSettings::width = 1280;
    direct.DirectRenderSettings::height = 720;
    direct.frame_rate = 60;
    direct.color_details = L"rec709";
    domain.layouts = {direct, Layout(L"lay_broadcast", {L"out_a", L"out_missing"}),
                      Layout(L"lay_record", {L"out_rec"})};

    Core::SourceDefinitionRecord camera;
    camera.id = L"src_camera";
    camera.name = L"Camera";
    camera.collection_id = L"col_1";
    camera.source_type_value = 2;
    domain.source_definitions = {camera};
    Core::MultiviewRecord custom;
    custom.id = L"mv_custom";
    custom.collection_id = L"col_1";
    custom.scene_selection_mode = 3;
    custom.grid_mode = 5;
    // No scenes are stored in this workspace, so this entry points at nothing. The view is still
    // expected to keep it.
    custom.scenes = {{L"scn_missing", 4}};
    // One source has a definition and the other does not, so exactly one of the two should survive
    // into the view.
    custom.sources = {{L"src_camera", 2}, {L"src_deleted", 1}};
    Core::MultiviewRecord all = custom;
    all.id = L"mv_all";
    // The copy differs from the custom multiview in id and selection mode alone, so any difference
    // between their views is caused by the mode.
    all.scene_selection_mode = 1;
    domain.multiviews = {custom, all};

    Core::DynamicContentItemRecord text;
    text.id = L"dci_text";
    text.content_kind = 0;
    // Five billion exceeds the 32-bit limit of 4294967296, so a view that narrowed the value would
    // fail.
    text.video_out_point_nanoseconds = 5000000000LL;
    Core::DynamicContentItemRecord video = text;
    video.id = L"dci_video";
    video.content_kind = 3;
    video.group_id = L"dcg_1";
    // Copied from the text item rather than the video, so it carries no group. Kind 4 is there to
    // test the fallback.
    Core::DynamicContentItemRecord odd = text;
    odd.id = L"dci_odd";
    odd.content_kind = 4;
    domain.dynamic_content_items = {text, video, odd};
    domain.dynamic_content_groups = {{L"dcg_1", L"src_camera", L"Clips", 2}};
    return domain;
}

// Fills the owner's source completely before the builder runs, since the views are made from it.
// The scope closes when the function returns; the owner stays at the same heap address when its
// pointer is moved out, so the views and texts remain in place for the caller.
std::unique_ptr<OwnedCoreDomainSnapshot> Build()
{
    auto owner = std::make_unique<OwnedCoreDomainSnapshot>();
    owner->source.domain = std::make_shared<const Core::DomainSnapshot>(SmallWorkspace());
    Core::LayoutPresetOptionRecord video;
    video.kind = Core::LayoutPresetOptionKind::VideoPreset;
    video.id = L"video-a";
    video.width = 1080;
    video.height = 1920;
    video.providerFamily = L"tiktok";
    video.builtIn = true;
    Core::LayoutPresetOptionRecord unknown = video;
    // The value 9 is forced into the enumeration to show what a kind the builder does not know
    // turns into.
    unknown.kind = static_cast<Core::LayoutPresetOptionKind>(9);
    unknown.builtIn = false;
    owner->source.layoutPresetOptions = {video, unknown};
    RuntimeAbiTextScope scope(owner->texts);
    BuildCoreDomainCollectionAndLayoutViews(*owner);
    return owner;
}

TEST(CoreDomainCollectionViews, CollectionsCarryTheirProfileAndDisplayChoices)
{
    const auto owner = Build();
    ASSERT_EQ(owner->collections.size(), 1u);
    const OrvexRuntimeCoreCollectionView& view = owner->collections[0];
    EXPECT_EQ(view.size, 456u);
    EXPECT_EQ(Read(view.name), L"Studio");
    // The font was never set, so this is a default.
    EXPECT_EQ(Read(view.brandFont), L"Arial");
    EXPECT_EQ(view.active, 1u);
    EXPECT_EQ(view.functionalityLevel, 2u);
    EXPECT_EQ(view.autoAssignMonitoring, 0u);
    EXPECT_EQ(view.monitorByDefault, 1u);
    // The numbered fields are checked in neighbouring pairs that expect 0 and then 1, so two
    // settings written to each other's slots would fail.
    EXPECT_EQ(view.panelPreviews0, 0u);
    EXPECT_EQ(view.panelPreviews1, 1u);
    EXPECT_EQ(view.previewSettings0, 0u);
    EXPECT_EQ(view.previewSettings1, 1u);
    EXPECT_EQ(view.previewSettings6, 0u);
    EXPECT_EQ(view.previewSettings7, 1u);
    EXPECT_EQ(view.workspaceAppearance0, 0u);
    EXPECT_EQ(view.workspaceAppearance1, 1u);
    EXPECT_EQ(view.transitionDurationSeed, 650u);
    EXPECT_EQ(Read(view.assetsDirectory), L"/srv/assets");
    // An unset scene id comes out as null text.
    EXPECT_EQ(view.previewSceneId.data, nullptr);
}

// Destinations are compared by what they send to, not by profile id: two profiles on one account
// count as the same destination. Profiles of another collection are never offered.
TEST(CoreDomainCollectionViews, ALayoutOffersOnlyProfilesThatShareNoDestinationWithItsOwn)
{
    const auto owner = Build();
    ASSERT_EQ(owner->layouts.size(), 3u);
    const OrvexRuntimeCoreLayoutView& none = owner->layouts[0];
    EXPECT_EQ(none.size, 400u);
    // An empty list is a null pointer, so readers have to go by the count.
    EXPECT_EQ(none.destinationProfileIds, nullptr);
    // With no destinations nothing is ruled out except out_elsewhere, which belongs to col_2.
    EXPECT_EQ(Read(none.availableProfileIds, none.availableProfileIdCount),
              (std::vector<std::wstring>{L"out_a", L"out_b", L"out_c", L"out_rec"}));
    EXPECT_EQ(none.width, 1920u);
    // The layout's own frame rate stays at its default of 30, while the 60 set in the workspace
    // appears as directFrameRate.
    EXPECT_EQ(none.frameRateNum, 30u);
    EXPECT_EQ(none.directSections, 9u);
    EXPECT_EQ(none.directWidth, 1280u);
    EXPECT_EQ(none.directHeight, 720u);
    EXPECT_EQ(none.directFrameRate, 60u);
    EXPECT_EQ(Read(none.directColorDetails), L"rec709");
    EXPECT_EQ(none.directVideoDetails.data, nullptr);

    const OrvexRuntimeCoreLayoutView& broadcast = owner->layouts[1];
    // The layout's own list is passed on as stored, including out_missing, which has no profile
    // behind it.
    EXPECT_EQ(Read(broadcast.destinationProfileIds, broadcast.destinationProfileIdCount),
              (std::vector<std::wstring>{L"out_a", L"out_missing"}));
    // out_a is already used and out_b shares acc_1 with it, so both drop out. out_c uses acc_2 and
    // out_rec is a recording, so they stay. The unknown out_missing rules out nothing.
    EXPECT_EQ(Read(broadcast.availableProfileIds, broadcast.availableProfileIdCount),
              (std::vector<std::wstring>{L"out_c", L"out_rec"}));
    const OrvexRuntimeCoreLayoutView& record = owner->layouts[2];
    // The recording profile removes only itself; the broadcasts stay on offer, even the two that
    // share an account.
    EXPECT_EQ(Read(record.availableProfileIds, record.availableProfileIdCount),
              (std::vector<std::wstring>{L"out_a", L"out_b", L"out_c"}));
}

TEST(CoreDomainCollectionViews, MultiviewsPresetsAndDynamicContentMapTheirKinds)
{
    const auto owner = Build();
    ASSERT_EQ(owner->multiviews.size(), 2u);
    const OrvexRuntimeCoreMultiviewView& custom = owner->multiviews[0];
    EXPECT_EQ(custom.size, 168u);
    EXPECT_EQ(custom.sceneSelection, 3u);
    EXPECT_EQ(custom.grid, 5u);
    // Scenes and sources are treated differently: the entry for a scene that does not exist is
    // kept, while src_deleted is dropped, which leaves one source out of two.
    ASSERT_EQ(custom.sceneCount, 1u);
    EXPECT_EQ(custom.scenes[0].size, 40u);
    EXPECT_EQ(Read(custom.scenes[0].sceneId), L"scn_missing");
    EXPECT_EQ(custom.scenes[0].displayOrder, 4);
    ASSERT_EQ(custom.sourceCount, 1u);
    EXPECT_EQ(custom.sources[0].size, 64u);
    // The multiview stores just the source id, so the name has to be looked up in the source
    // definition.
    EXPECT_EQ(Read(custom.sources[0].sourceName), L"Camera");
    EXPECT_EQ(custom.sources[0].displayOrder, 2);
    const OrvexRuntimeCoreMultiviewView& all = owner->multiviews[1];
    EXPECT_EQ(all.sceneCount, 1u);
    // The stored sources are the same as in the custom multiview, but selection mode 1 hides them,
    // while the scene list is still filled.
    EXPECT_EQ(all.sources, nullptr);
    EXPECT_EQ(all.sourceCandidates, nullptr);

    ASSERT_EQ(owner->layoutPresetOptions.size(), 2u);
    EXPECT_EQ(owner->layoutPresetOptions[0].size, 136u);
    EXPECT_EQ(owner->layoutPresetOptions[0].presetKind, 2u);
    EXPECT_EQ(owner->layoutPresetOptions[0].width, 1080u);
    // The option's provider family is what the view calls the target subtype.
    EXPECT_EQ(Read(owner->layoutPresetOptions[0].targetSubtype), L"tiktok");
    EXPECT_EQ(owner->layoutPresetOptions[0].builtIn, 1u);
    // The unknown kind 9 falls back to 2, the same number as a video preset. The builtIn flag
    // below tells the two options apart.
    EXPECT_EQ(owner->layoutPresetOptions[1].presetKind, 2u);
    EXPECT_EQ(owner->layoutPresetOptions[1].builtIn, 0u);

    ASSERT_EQ(owner->dynamicContentItems.size(), 3u);
    EXPECT_EQ(owner->dynamicContentItems[0].size, 216u);
    // Across the three items, stored kind 0 shows as 1, kind 3 stays 3 and the unknown kind 4
    // falls back to 1.
    EXPECT_EQ(owner->dynamicContentItems[0].contentKind, 1u);
    EXPECT_EQ(owner->dynamicContentItems[0].videoOutPointNanoseconds, 5000000000LL);
    EXPECT_EQ(owner->dynamicContentItems[1].contentKind, 3u);
    EXPECT_EQ(Read(owner->dynamicContentItems[1].groupId), L"dcg_1");
    EXPECT_EQ(owner->dynamicContentItems[2].contentKind, 1u);
    ASSERT_EQ(owner->dynamicContentGroups.size(), 1u);
    EXPECT_EQ(owner->dynamicContentGroups[0].size, 88u);
    EXPECT_EQ(Read(owner->dynamicContentGroups[0].name), L"Clips");
    EXPECT_EQ(owner->dynamicContentGroups[0].displayOrder, 2);
}

} // namespace
