/*
 * Checks how a session cuts one collection out of a workspace into a DomainSnapshot of its own and
 * writes that snapshot to a package file. The tests edit the fixture's snapshot_, load it into
 * session_, build or export a package, and compare the row ids in it with the rows that should
 * have come along. Rows come by ownership, or because a packaged row refers to them, so many tests
 * plant a near miss that must stay behind. Edits to snapshot_ count only after a load, so they
 * come before Load, LoadValid or BuildUnchecked. The few tests outside the fixtures call the rule
 * helpers for command donors and source availability directly.
 */
#include "runtime/core/DomainArchive.h"
#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/rules/CollectionPackageSources.h"
#include "runtime/core/workspace/rules/OutputProfileRules.h"

#include "tests/core/domain_archive_samples.h"
#include "tests/core/support/N_SessionFixture.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Succeeds;

// Keeps the order and any duplicates of the records, so comparing the result with a literal list
// checks order and count as well as membership. It needs a member called id; shortcut bindings
// have bindingId instead and are collected by hand where they are tested.
template <typename Records> std::vector<std::wstring> IdsOf(const Records& records)
{
    std::vector<std::wstring> ids;
    for (const auto& record : records)
    {
        ids.push_back(record.id);
    }
    return ids;
}

// For tests that care about single ids only. Source lists also carry the shared Replay sources, so
// an exact comparison would tie those tests to rows they are not about.
bool Has(const std::vector<std::wstring>& ids, std::wstring_view id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Builds an action parameter holding text, the counterpart of the JSON strings that shortcut
// bindings use for their parameters.
TriggerCommandParameterRecord TextParameter(const wchar_t* key, const wchar_t* text)
{
    TriggerCommandParameterRecord parameter;
    parameter.parameter_key = key;
    parameter.value = SettingValue::Text(text);
    // Must follow the assignment of the value, which brings the kind chosen by SettingValue::Text.
    // Trigger parameters mark text with their own constant, so the kind is replaced here while the
    // text stays.
    parameter.value.kind = static_cast<SettingValueKind>(kTriggerParameterText);
    return parameter;
}

// Helpers that append rows to snapshot_ with just the fields a test needs. They load nothing
// themselves; only BuildUnchecked does. Their rows default to col_main, the collection that most
// tests export.
class CollectionPackageExport : public Testing::SessionTest
{
protected:
    // The builder without the whole-state check first, the way the layout packages call
    // it, so that references the check would refuse can be followed too.
    DomainSnapshot BuildUnchecked(const wchar_t* collectionId = L"col_main")
    {
        // Loading here lets a test edit snapshot_ and call this helper again to see the new
        // result, without a separate load step.
        Load();
        DomainSnapshot package;
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void. After a failure the caller still receives whatever the builder had
        // filled in by then.
        EXPECT_TRUE(Succeeds(session_.BuildCollectionPackageSnapshotLocked(collectionId, package)));
        return package;
    }

    // The reference points into the vector and may dangle after the next binding is added, so use
    // it at once, as the test that moves a binding to another collection does.
    ShortcutBindingRecord& AddBinding(const wchar_t* id, const wchar_t* command, const wchar_t* parameters)
    {
        ShortcutBindingRecord binding;
        binding.bindingId = id;
        binding.commandId = command;
        binding.commandParameters = parameters;
        binding.collectionId = L"col_main";
        snapshot_.shortcut_bindings.push_back(binding);
        return snapshot_.shortcut_bindings.back();
    }

    // The first call creates trg_main; later calls add their actions to the last trigger, so one
    // test's actions share a single trigger. The returned reference lasts only until another
    // action is added.
    TriggerActionRecord& AddCommandAction(const wchar_t* command)
    {
        if (snapshot_.triggers.empty())
        {
            TriggerRecord trigger;
            trigger.id = L"trg_main";
            trigger.collection_id = L"col_main";
            trigger.scope_id = L"scn_main";
            snapshot_.triggers.push_back(trigger);
        }
        TriggerActionRecord& action = snapshot_.triggers.back().actions.emplace_back();
        // The action is already in the vector when its size is read, so numbering starts at 1: the
        // first is trga_1, the second trga_2.
        action.id = L"trga_" + std::to_wstring(snapshot_.triggers.back().actions.size());
        action.trigger_id = L"trg_main";
        action.command_id = command;
        return action;
    }

    // A composite blur on the owner whose background names `background`.
    void AddBackgroundFilter(const wchar_t* id, FilterNodeOwnerKind ownerKind, const wchar_t* ownerId,
                             const wchar_t* background)
    {
        FilterNodeRecord node;
        node.id = id;
        node.owner_kind = ownerKind;
        node.owner_id = ownerId;
        node.node_kind = L"orvex_composite_blur";
        // The defaults create the parameter rows, and the loop below only overwrites one that
        // exists, so this has to come first. ASSERT leaves this helper alone on failure, and the
        // calling test goes on without the node.
        ASSERT_TRUE(BuildDefaultFilterParameterValues(node.node_kind, node.parameters).Succeeded());
        for (FilterParameterValueRecord& value : node.parameters)
        {
            if (value.parameter_id == L"background")
            {
                value.value = SettingValue::Text(background);
            }
        }
        snapshot_.filter_nodes.push_back(node);
    }

    // Kind and id together identify a preset, so the same id may be added under two kinds. The id
    // doubles as the name, as no test here looks at names.
    CustomLayoutPresetRecord& AddPreset(std::int32_t kind, const wchar_t* id)
    {
        CustomLayoutPresetRecord preset;
        preset.kind = kind;
        preset.id = id;
        preset.name = id;
        snapshot_.custom_layout_presets.push_back(preset);
        return snapshot_.custom_layout_presets.back();
    }
};

TEST_F(CollectionPackageExport, HoldsTheCollectionWithItsOwnRowsAndNothingOfOthers)
{
    AddLeadingCollection();
    AddSource(L"src_camera", 2);
    AddSource(L"src_far", 1, L"col_other");
    AddItem(L"itm_camera", L"src_camera");
    // Broadcast accounts and filter presets carry no collection id here. One of each is stored so
    // that the empty lists checked below show they were left out, and not that there was nothing
    // to copy.
    BroadcastAccountRecord account;
    account.id = L"bacct_one";
    account.name = L"Channel";
    account.subtype = L"YouTubeAccount";
    account.provider_account_id = L"channel-1";
    account.provider_account_handle = L"@channel";
    account.provider_account_scope = L"scope";
    account.provider_access_token_secret_id = L"sec_access";
    account.provider_refresh_token_secret_id = L"sec_refresh";
    account.provider_access_token_expires_utc = L"2026-12-19T18:00:00Z";
    snapshot_.broadcast_accounts.push_back(account);
    FilterPresetRecord preset;
    preset.id = L"preset_one";
    preset.name = L"Look";
    FilterPresetItemRecord& look = preset.items.emplace_back();
    look.node_kind = L"orvex_composite_blur";
    // The preset item gets complete default parameters because this test goes through the builder
    // that checks the whole state first.
    ASSERT_TRUE(BuildDefaultFilterParameterValues(look.node_kind, look.parameters).Succeeded());
    snapshot_.filter_presets.push_back(preset);
    LoadValid();

    DomainSnapshot package;
    ASSERT_TRUE(Succeeds(session_.BuildCollectionPackageSnapshot(L"col_main", package)));

    ASSERT_EQ(package.collections.size(), 1U);
    EXPECT_EQ(package.collections[0].id, L"col_main");
    EXPECT_TRUE(package.collections[0].is_active);
    EXPECT_EQ(IdsOf(package.layouts), std::vector<std::wstring>{L"lay_main"});
    EXPECT_EQ(IdsOf(package.scenes), (std::vector<std::wstring>{L"scn_main", L"scn_replay_a", L"scn_replay_b"}));
    // Its own sources and the workspace's Replay sources, in workspace order.
    EXPECT_EQ(IdsOf(package.source_definitions),
              (std::vector<std::wstring>{L"src_replay_a", L"src_replay_b", L"src_camera"}));
    // The package has one layout, so three scene items go with three layout states. States for
    // further layouts would raise the second number.
    EXPECT_EQ(package.scene_items.size(), 3U);
    EXPECT_EQ(package.scene_item_layout_states.size(), 3U);
    EXPECT_EQ(IdsOf(package.dynamic_source_groups), std::vector<std::wstring>{L"dsg_default"});
    EXPECT_EQ(IdsOf(package.multiviews), std::vector<std::wstring>{L"mvw_main"});
    EXPECT_TRUE(package.broadcast_accounts.empty());
    EXPECT_TRUE(package.filter_presets.empty());
    // Transitions and channels are checked by owner and not by count, so the test doesn't depend
    // on how many the sample workspace holds.
    for (const auto& transition : package.saved_scene_transitions)
    {
        EXPECT_EQ(transition.collection_id, L"col_main");
    }
    for (const auto& channel : package.overlay_channels)
    {
        EXPECT_EQ(channel.collection_id, L"col_main");
    }

    // The tabs come from the reconciled workspace although none are stored.
    ASSERT_TRUE(snapshot_.scene_tabs.empty());
    // The package gets tabs although the snapshot that was loaded has none, so an export can't
    // simply copy the stored rows. The package's own tabs must then pass ValidateSceneTabs by
    // themselves.
    EXPECT_FALSE(package.scene_tabs.empty());
    for (const SceneTabRecord& tab : package.scene_tabs)
    {
        EXPECT_EQ(tab.collection_id, L"col_main");
    }
    EXPECT_FALSE(package.scene_tab_memberships.empty());
    EXPECT_EQ(package.scene_tab_settings.size(), 1U);
    EXPECT_TRUE(Succeeds(ValidateSceneTabs(package)));
    // Building a package only reads: the session's state has to be the same afterwards as when it
    // was loaded.
    EXPECT_TRUE(Unchanged());
}

// Walks through the three refusals in the order the builder meets them: no such collection, a
// collection without layouts, then one with a layout but no scene.
TEST_F(CollectionPackageExport, ACollectionWithoutLayoutsOrScenesOrThatIsMissingFails)
{
    AddLeadingCollection();
    LoadValid();
    DomainSnapshot package;
    EXPECT_EQ(session_.BuildCollectionPackageSnapshot(L"col_missing", package).code, CoreErrorCode::NotFound);
    // A missing collection is noticed before anything is written to the output.
    EXPECT_TRUE(package.collections.empty());
    // The leading collection has a scene but no layout: nothing past the layouts is copied.
    EXPECT_EQ(session_.BuildCollectionPackageSnapshot(L"col_other", package).code, CoreErrorCode::InvalidState);
    // The collection row is already in the output when the missing layout is noticed. A failed
    // build can therefore leave a partial package, and callers must go by the result and not by
    // the contents.
    EXPECT_EQ(IdsOf(package.collections), std::vector<std::wstring>{L"col_other"});
    EXPECT_TRUE(package.scenes.empty());

    // A layout without any scene.
    snapshot_.layouts.push_back(snapshot_.layouts[0]);
    snapshot_.layouts.back().id = L"lay_other";
    snapshot_.layouts.back().collection_id = L"col_other";
    snapshot_.layouts.back().is_active = false;
    // Removes the only scene of col_other that this fixture expects, so that with lay_other now
    // present the build gets past the layouts and stops at the scenes.
    std::erase_if(snapshot_.scenes, [](const SceneRecord& scene) { return scene.id == L"scn_other"; });
    Load();
    // Uses the builder without the whole-state check, so the InvalidState comes from the builder's
    // own test for scenes and not from an earlier validation.
    EXPECT_EQ(session_.BuildCollectionPackageSnapshotLocked(L"col_other", package).code, CoreErrorCode::InvalidState);
    EXPECT_EQ(IdsOf(package.layouts), std::vector<std::wstring>{L"lay_other"});
    EXPECT_TRUE(package.scenes.empty());
    EXPECT_TRUE(Unchanged());
}

// A package holds a single collection, and that one is marked active whatever its flag was in the
// workspace. The flag changes in the copy only, which the look at State() confirms.
TEST_F(CollectionPackageExport, AnInactiveCollectionIsActiveInItsPackage)
{
    AddLeadingCollection();
    // col_other has a scene but no layout, and the builder refuses such a collection, so it gets a
    // copy of the first layout under its own id.
    snapshot_.layouts.push_back(snapshot_.layouts[0]);
    snapshot_.layouts.back().id = L"lay_other";
    snapshot_.layouts.back().collection_id = L"col_other";
    snapshot_.layouts.back().is_active = false;
    const DomainSnapshot package = BuildUnchecked(L"col_other");
    ASSERT_EQ(IdsOf(package.collections), std::vector<std::wstring>{L"col_other"});
    EXPECT_TRUE(package.collections[0].is_active);
    EXPECT_FALSE(State().collections[1].is_active);
    EXPECT_EQ(IdsOf(package.scenes), std::vector<std::wstring>{L"scn_other"});
    // Only the shared Replay sources: the leading collection owns none.
    EXPECT_EQ(IdsOf(package.source_definitions), (std::vector<std::wstring>{L"src_replay_a", L"src_replay_b"}));
}

TEST_F(CollectionPackageExport, AnInvalidStateIsRefusedWithTheOutputUntouched)
{
    // Pointing one scene at a collection that doesn't exist makes the state as a whole invalid,
    // although col_main itself can still be found.
    snapshot_.scenes[0].collection_id = L"col_missing";
    Load();
    DomainSnapshot package;
    package.collections.emplace_back().id = L"kept";
    EXPECT_TRUE(session_.BuildCollectionPackageSnapshot(L"col_main", package).Failed());
    // The validation runs before the output is touched, so the caller's earlier contents survive.
    // This differs from a failure later in the build, which may leave some rows behind.
    EXPECT_EQ(IdsOf(package.collections), std::vector<std::wstring>{L"kept"});
}

// Two kinds of keys are told apart. inputId and sourceId on a visibility command pull in a source
// even from another collection, while imageSourceId on an image settings command finds only
// sources already available to col_main.
TEST_F(CollectionPackageExport, ShortcutsBringTheSourcesTheyName)
{
    AddLeadingCollection();
    AddSource(L"src_far_input", 2, L"col_other");
    AddSource(L"src_far_source", 2, L"col_other");
    AddSource(L"src_far_image", 1, L"col_other");
    AddSource(L"src_far_camera", 2, L"col_other");
    AddSource(L"src_own_image", 1);
    AddBinding(L"sc_1", L"source.visibility.toggle", L"{\"inputId\":\"src_far_input\"}");
    AddBinding(L"sc_2", L"source.visibility.toggle", L"{\"sourceId\":\"src_far_source\"}");
    // A donor key names its type available in the collection, or nothing.
    AddBinding(L"sc_3", L"source.image.settings.set", L"{\"imageSourceId\":\"src_far_image\"}");
    // This one misses twice: the source belongs to col_other, and its type is 2 where the image
    // commands look for type 1.
    AddBinding(L"sc_4", L"source.image.settings.set", L"{\"imageSourceId\":\"src_far_camera\"}");
    // Another collection's binding brings nothing.
    AddBinding(L"sc_5", L"source.visibility.toggle", L"{\"sourceId\":\"src_far_camera\"}").collectionId = L"col_other";

    const DomainSnapshot package = BuildUnchecked();
    const std::vector<std::wstring> sources = IdsOf(package.source_definitions);
    EXPECT_TRUE(Has(sources, L"src_far_input"));
    EXPECT_TRUE(Has(sources, L"src_far_source"));
    EXPECT_FALSE(Has(sources, L"src_far_image"));
    EXPECT_FALSE(Has(sources, L"src_far_camera"));
    // No binding names this source. It is in the package because col_main owns it.
    EXPECT_TRUE(Has(sources, L"src_own_image"));
    std::vector<std::wstring> bindings;
    for (const ShortcutBindingRecord& binding : package.shortcut_bindings)
    {
        bindings.push_back(binding.bindingId);
    }
    // A binding is packaged because of its collection, whether or not the source it names came
    // along, so sc_3 and sc_4 stay in the list. sc_5 belongs to col_other and is absent.
    EXPECT_EQ(bindings, (std::vector<std::wstring>{L"sc_1", L"sc_2", L"sc_3", L"sc_4"}));
}

// The scope source sits on the trigger and the target source on the action, and both are followed
// into other collections. Source ids inside command parameters are treated more strictly.
TEST_F(CollectionPackageExport, TriggersBringTheirScopeAndTargetSourcesButNoForeignParameterSources)
{
    AddLeadingCollection();
    AddSource(L"src_scope", 2, L"col_other");
    AddSource(L"src_target", 2, L"col_other");
    AddSource(L"src_far_network", 50, L"col_other");
    AddSource(L"src_far_image", 1, L"col_other");
    AddSource(L"src_far_camera", 2, L"col_other");
    // Copies the first source, a shared Replay source, and gives the copy a new id. It keeps the
    // fields that make it shared, so it is available to col_main without a collection of its own
    // being set.
    snapshot_.source_definitions.push_back(snapshot_.source_definitions.front());
    snapshot_.source_definitions.back().id = L"src_shared_replay";

    // The order of these two statements matters: the trigger that the next one indexes is created
    // by this call.
    AddCommandAction(L"scene.switch").target_source_definition_id = L"src_target";
    snapshot_.triggers[0].scope_source_definition_id = L"src_scope";
    // Parameters of source commands name only sources available in the collection: the
    // collection's own and the shared Replay sources, never another collection's.
    const struct
    {
        const wchar_t* command;
        const wchar_t* key;
        const wchar_t* source;
    } parameters[] = {
        {L"source.networkInput.settings.set", L"sourceId", L"src_far_network"},
        {L"source.image.create", L"sourceId", L"src_far_image"},
        {L"source.image.settings.set", L"cameraSourceId", L"src_far_camera"},
        {L"source.networkInput.create", L"networkInputSourceId", L"src_far_network"},
        {L"source.camera.create", L"sourceId", L"src_shared_replay"},
    };
    for (const auto& parameter : parameters)
    {
        // Each row of the table becomes one more action on trg_main, so a single build covers the
        // five commands.
        AddCommandAction(parameter.command)
            .command_parameters.push_back(TextParameter(parameter.key, parameter.source));
    }

    const DomainSnapshot package = BuildUnchecked();
    const std::vector<std::wstring> sources = IdsOf(package.source_definitions);
    EXPECT_TRUE(Has(sources, L"src_scope"));
    EXPECT_TRUE(Has(sources, L"src_target"));
    EXPECT_TRUE(Has(sources, L"src_shared_replay"));
    EXPECT_FALSE(Has(sources, L"src_far_network"));
    EXPECT_FALSE(Has(sources, L"src_far_image"));
    EXPECT_FALSE(Has(sources, L"src_far_camera"));
    EXPECT_EQ(IdsOf(package.triggers), std::vector<std::wstring>{L"trg_main"});
}

TEST(SourceCommandKinds, TheFirstMatchingCommandPrefixDecides)
{
    const struct
    {
        const wchar_t* command;
        // Empty means that the command names no donor. For the network input commands the number
        // is a placeholder and isn't compared, since any network input type will do.
        std::optional<std::uint32_t> type;
        bool anyNetworkInput;
    } cases[] = {
        {L"source.networkInput.create", 0, true},
        {L"source.networkInput.settings.set", 0, true},
        {L"source.networkInput.remove", std::nullopt, false},
        {L"source.image.create", 1, false},
        {L"source.image.settings.set", 1, false},
        {L"source.imageSequence.create", 24, false},
        {L"source.imageSlideShow.settings.set", 23, false},
        {L"source.audio.create", 35, false},
        {L"source.audioInput.create", 6, false},
        {L"source.remoteScreen.settings.set", 39, false},
        {L"source.image.properties.set", std::nullopt, false},
        {L"source.image.create2", std::nullopt, false},
        {L"source.image.", std::nullopt, false},
        {L"scene.switch", std::nullopt, false},
    };
    for (const auto& c : cases)
    {
        const std::optional<ConfiguredAssetDonor> donor = SourceCommandDonorType(c.command);
        // Fatal, because the lines below read the donor. The failure message adds the command's
        // length as a hint to the failing row, for example 12 for scene.switch.
        ASSERT_EQ(donor.has_value(), c.type.has_value()) << std::wstring_view(c.command).size();
        if (donor)
        {
            EXPECT_EQ(donor->anyNetworkInput, c.anyNetworkInput);
            if (!c.anyNetworkInput)
            {
                EXPECT_EQ(donor->sourceType, *c.type);
            }
        }
    }
    // With the network flag set, the donor's own type of 0 is ignored and the source type must lie
    // in a range: 46 and 74 match, 75 and 0 don't. Without the flag the two types must be equal.
    EXPECT_TRUE(DonorTypeMatches({0, true}, 46));
    EXPECT_TRUE(DonorTypeMatches({0, true}, 74));
    EXPECT_FALSE(DonorTypeMatches({0, true}, 75));
    EXPECT_FALSE(DonorTypeMatches({0, true}, 0));
    EXPECT_TRUE(DonorTypeMatches({1, false}, 1));
    EXPECT_FALSE(DonorTypeMatches({1, false}, 2));
}

// Traces a chain: col_main owns src_first, its filter names src_second, and that source's filter
// names src_third. As flt_second is stored before flt_first, one pass over the nodes would see it
// before its owner is in the package, so the search must repeat until a pass adds nothing.
TEST_F(CollectionPackageExport, FilterSourceReferencesAreFollowedUntilNothingIsAdded)
{
    AddLeadingCollection();
    AddSource(L"src_first", 2);
    AddSource(L"src_second", 2, L"col_other");
    AddSource(L"src_third", 2, L"col_other");
    AddSource(L"src_scene_ref", 2, L"col_other");
    AddSource(L"src_untouched", 2, L"col_other");
    // The chains are listed against the order they are reached in.
    AddBackgroundFilter(L"flt_second", FilterNodeOwnerKinds::Source, L"src_second", L"src_third");
    AddBackgroundFilter(L"flt_first", FilterNodeOwnerKinds::Source, L"src_first", L"src_second");
    AddBackgroundFilter(L"flt_scene", FilterNodeOwnerKinds::Scene, L"scn_main", L"src_scene_ref");
    AddBackgroundFilter(L"flt_other", FilterNodeOwnerKinds::Source, L"src_untouched", L"src_first");

    const DomainSnapshot package = BuildUnchecked();
    const std::vector<std::wstring> sources = IdsOf(package.source_definitions);
    EXPECT_TRUE(Has(sources, L"src_second"));
    EXPECT_TRUE(Has(sources, L"src_third"));
    EXPECT_TRUE(Has(sources, L"src_scene_ref"));
    // References count in one direction only. The filter on src_untouched names a packaged source,
    // but that doesn't bring its owner in.
    EXPECT_FALSE(Has(sources, L"src_untouched"));
    // Filter nodes keep their workspace order and not the order in which their owners were
    // reached, so flt_second stays ahead of flt_first.
    EXPECT_EQ(IdsOf(package.filter_nodes), (std::vector<std::wstring>{L"flt_second", L"flt_first", L"flt_scene"}));
}

// A node comes along when its owner is packaged, and the owner kind decides which table the owner
// id is looked up in. The audio mix node is the exception: it stays behind even though its owner
// is the exported collection.
TEST_F(CollectionPackageExport, FilterNodesFollowTheirOwners)
{
    AddLeadingCollection();
    AddSource(L"src_camera", 2);
    AddItem(L"itm_camera", L"src_camera");
    AddSource(L"src_far", 2, L"col_other");
    const struct
    {
        const wchar_t* id;
        FilterNodeOwnerKind kind;
        const wchar_t* owner;
        bool exported;
    } nodes[] = {
        {L"flt_source", FilterNodeOwnerKinds::Source, L"src_camera", true},
        {L"flt_audio", FilterNodeOwnerKinds::AudioInput, L"src_camera", true},
        {L"flt_item", FilterNodeOwnerKinds::SceneItem, L"itm_camera", true},
        {L"flt_item_source", FilterNodeOwnerKinds::SceneItemAsSource, L"itm_camera", true},
        {L"flt_scene", FilterNodeOwnerKinds::Scene, L"scn_main", true},
        {L"flt_mix", FilterNodeOwnerKinds::AudioMix, L"col_main", false},
        {L"flt_far", FilterNodeOwnerKinds::Source, L"src_far", false},
        {L"flt_far_scene", FilterNodeOwnerKinds::Scene, L"scn_other", false},
    };
    std::vector<std::wstring> expected;
    for (const auto& node : nodes)
    {
        FilterNodeRecord& row = snapshot_.filter_nodes.emplace_back();
        row.id = node.id;
        row.owner_kind = node.kind;
        row.owner_id = node.owner;
        // Nodes are chosen by owner alone, so a kind the filter catalog is not expected to know is
        // copied like any other.
        row.node_kind = L"orvex_unknown_kind";
        if (node.exported)
        {
            // Collected in table order, which is also the order in snapshot_, so the comparison
            // checks that the order is kept.
            expected.push_back(node.id);
        }
    }
    EXPECT_EQ(IdsOf(BuildUnchecked().filter_nodes), expected);
}

// Presets are reached through layouts, output profiles and render profiles. Here both layouts name
// audio-custom-a, yet it appears once, and nothing reaches codec-custom-unused.
TEST_F(CollectionPackageExport, CustomPresetsComeOnceAndOnlyWhereNotGivenDirectly)
{
    AddPreset(2, L"video-custom-a");
    AddPreset(2, L"video-custom-b");
    AddPreset(3, L"audio-custom-a");
    AddPreset(4, L"codec-custom-a");
    AddPreset(4, L"codec-custom-unused");
    // The same id under another kind is a different preset.
    AddPreset(3, L"video-custom-b");
    AddPreset(5, L"video-color-custom-a");
    snapshot_.layouts[0].video_preset_id = L"video-custom-a";
    snapshot_.layouts[0].audio_preset_id = L"audio-custom-a";
    // The copy keeps the first layout's audio preset id, which provides the second reference to
    // the same preset.
    snapshot_.layouts.push_back(snapshot_.layouts[0]);
    snapshot_.layouts.back().id = L"lay_second";
    snapshot_.layouts.back().is_active = false;
    // Its video comes directly: its video preset id is not followed.
    snapshot_.layouts.back().sections = kDirectRenderVideoSection;
    snapshot_.layouts.back().video_preset_id = L"video-custom-b";

    RenderProfileRecord render = snapshot_.render_profiles[0];
    render.id = L"render-custom";
    render.is_built_in = false;
    // A reference two steps away: the output names render-custom, and that profile names
    // codec-custom-a. render-unused has the same shape, but no output names it, so neither it nor
    // its codec preset is packaged.
    render.codec_profile_id = L"codec-custom-a";
    snapshot_.render_profiles.push_back(render);
    RenderProfileRecord unused = render;
    unused.id = L"render-unused";
    unused.codec_profile_id = L"codec-custom-unused";
    snapshot_.render_profiles.push_back(unused);

    OutputProfileRecord output;
    output.id = L"outp_record";
    output.collection_id = L"col_main";
    output.render_profile_id = L"render-custom";
    // Not in direct mode: its own preset ids are not followed.
    output.render_settings_mode = kOutputRenderSavedProfile;
    output.video_color_profile_id = L"video-color-custom-a";
    snapshot_.output_profiles.push_back(output);

    DomainSnapshot package = BuildUnchecked();
    EXPECT_EQ(IdsOf(package.render_profiles), std::vector<std::wstring>{L"render-custom"});
    EXPECT_EQ(IdsOf(package.custom_layout_presets),
              (std::vector<std::wstring>{L"video-custom-a", L"audio-custom-a", L"codec-custom-a"}));

    // In direct mode the profile's own preset ids count.
    snapshot_.output_profiles[0].render_settings_mode = kOutputRenderDirectSettings;
    package = BuildUnchecked();
    // The color preset is now added at the end. The codec preset is still there because the output
    // keeps its render profile id, and that reference counts in both modes.
    EXPECT_EQ(
        IdsOf(package.custom_layout_presets),
        (std::vector<std::wstring>{L"video-custom-a", L"audio-custom-a", L"codec-custom-a", L"video-color-custom-a"}));
}

// output.profile.render.set can name profiles and presets in its parameters, so they must come
// along even if no layout or output uses them. Shortcuts carry them as JSON and triggers as
// parameter rows, and both forms are tested.
TEST_F(CollectionPackageExport, RenderCommandsBringTheProfilesAndPresetsTheyName)
{
    AddPreset(2, L"video-custom-shortcut");
    AddPreset(6, L"resize-policy-custom-trigger");
    AddPreset(3, L"audio-custom-ignored");
    // One profile serves as the model for the three custom ones below; only the id changes between
    // the pushes.
    RenderProfileRecord render = snapshot_.render_profiles[0];
    render.is_built_in = false;
    for (const wchar_t* id : {L"render-shortcut", L"render-trigger", L"render-other-command"})
    {
        render.id = id;
        snapshot_.render_profiles.push_back(render);
    }
    AddBinding(L"sc_render", L"output.profile.render.set",
               L"{\"renderProfileId\":\"render-shortcut\",\"videoPresetId\":\"video-custom-shortcut\"}");
    // Has the same key as the binding above but a different command, so its value is not taken as
    // a reference and render-other-command stays behind.
    AddBinding(L"sc_other", L"output.profile.start", L"{\"renderProfileId\":\"render-other-command\"}");
    TriggerActionRecord& action = AddCommandAction(L"output.profile.render.set");
    action.command_parameters.push_back(TextParameter(L"renderProfileId", L"render-trigger"));
    action.command_parameters.push_back(TextParameter(L"resizePolicyId", L"resize-policy-custom-trigger"));
    // A key that differs only in case names nothing.
    action.command_parameters.push_back(TextParameter(L"AudioPresetId", L"audio-custom-ignored"));

    const DomainSnapshot package = BuildUnchecked();
    const std::vector<std::wstring> renders = IdsOf(package.render_profiles);
    EXPECT_TRUE(Has(renders, L"render-shortcut"));
    EXPECT_TRUE(Has(renders, L"render-trigger"));
    EXPECT_FALSE(Has(renders, L"render-other-command"));
    const std::vector<std::wstring> presets = IdsOf(package.custom_layout_presets);
    EXPECT_TRUE(Has(presets, L"video-custom-shortcut"));
    EXPECT_TRUE(Has(presets, L"resize-policy-custom-trigger"));
    EXPECT_FALSE(Has(presets, L"audio-custom-ignored"));
}

// An output can draw on sources of another collection in two ways, through its feed and through
// the input assigned to an audio track. Both have to be packaged.
TEST_F(CollectionPackageExport, OutputsBringTheirFeedAndInputSources)
{
    AddLeadingCollection();
    AddSource(L"src_feed", 2, L"col_other");
    AddSource(L"src_track", 6, L"col_other");
    OutputProfileRecord output;
    output.id = L"outp_feed";
    output.collection_id = L"col_main";
    // The target id is read as a source id because of this kind. The assignment kind of the track
    // below plays the same part for its assignment id.
    output.feed_kind = static_cast<std::int32_t>(OutputFeedKind::Source);
    output.feed_target_id = L"src_feed";
    AudioTrackRouteRecord track;
    track.track_number = 2;
    track.assignment_kind = kAudioTrackAssignmentInput;
    track.assignment_id = L"src_track";
    output.audio_tracks.push_back(track);
    snapshot_.output_profiles.push_back(output);
    const std::vector<std::wstring> sources = IdsOf(BuildUnchecked().source_definitions);
    EXPECT_TRUE(Has(sources, L"src_feed"));
    EXPECT_TRUE(Has(sources, L"src_track"));
}

// Which settings are dropped depends on the source type: the type 25 source loses both behavior
// settings and goes from three to one, while the type 2 source loses only behavior.spotlight and
// goes from two to one.
TEST_F(CollectionPackageExport, RunTimeSettingsStayInTheWorkspace)
{
    AddSource(L"src_grid", 25).settings = {{L"behavior.gerro", SettingValue::Boolean(true)},
                                           {L"behavior.spotlight", SettingValue::Boolean(true)},
                                           {L"columns", SettingValue::Int64(2)}};
    AddSource(L"src_camera", 2).settings = {{L"behavior.gerro", SettingValue::Boolean(true)},
                                            {L"behavior.spotlight", SettingValue::Boolean(true)}};
    const DomainSnapshot package = BuildUnchecked();
    const SourceDefinitionRecord* grid = FindSourceDefinition(package, L"src_grid");
    const SourceDefinitionRecord* camera = FindSourceDefinition(package, L"src_camera");
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(grid->settings.size(), 1U);
    EXPECT_EQ(grid->settings[0].key, L"columns");
    ASSERT_EQ(camera->settings.size(), 1U);
    EXPECT_EQ(camera->settings[0].key, L"behavior.gerro");
    // The settings are removed from the package's copy only; the session's own source still has
    // its three.
    EXPECT_EQ(FindSourceDefinition(State(), L"src_grid")->settings.size(), 3U);
}

// Rows that join two others are packaged only when both ends are. Every table here gets one
// matching row and others that fail at one end or the other.
TEST_F(CollectionPackageExport, DynamicContentAndLayoutStatesFollowTheirSourcesAndLayouts)
{
    AddLeadingCollection();
    AddSource(L"src_media", static_cast<std::uint32_t>(SourceType::DynamicMedia));
    AddSource(L"src_far_media", static_cast<std::uint32_t>(SourceType::DynamicMedia), L"col_other");
    // std::pair deduces its types from decayed arguments, so string literals of different lengths
    // give the same pair of pointers. The braced list needs that, as its elements must share one
    // type.
    for (const auto& [id, source] : {std::pair{L"dci_own", L"src_media"}, std::pair{L"dci_far", L"src_far_media"}})
    {
        DynamicContentItemRecord item;
        item.id = id;
        item.source_id = source;
        snapshot_.dynamic_content_items.push_back(item);
        DynamicMediaTemplateRecord instance;
        // Gives the instances the ids dmt_dci_own and dmt_dci_far, which the value rows below
        // refer to.
        instance.id = std::wstring(L"dmt_") + id;
        instance.source_id = source;
        snapshot_.dynamic_media_templates.push_back(instance);
    }
    // Groups of a packaged source or of a packaged scene (a folder of scenes).
    for (const auto& [id, owner] : {std::pair{L"dcg_source", L"src_media"}, std::pair{L"dcg_scene", L"scn_main"},
                                    std::pair{L"dcg_far", L"src_far_media"}})
    {
        DynamicContentGroupRecord group;
        group.id = id;
        group.source_id = owner;
        snapshot_.dynamic_content_groups.push_back(group);
    }
    // Adds one field value and one content state for the same pair of ids, so both tables are
    // tested with the same combinations. The key is spelled from both ids to show which row
    // survived.
    const auto value = [&](const wchar_t* item, const wchar_t* instance)
    {
        DynamicMediaTemplateFieldValueRecord row;
        row.content_item_id = item;
        row.template_instance_id = instance;
        row.field_key = std::wstring(item) + L"|" + instance;
        snapshot_.dynamic_media_template_field_values.push_back(row);
        DynamicMediaTemplateContentStateRecord state;
        state.content_item_id = item;
        state.template_instance_id = instance;
        snapshot_.dynamic_media_template_content_states.push_back(state);
    };
    // Of the four pairs only the first has both its item and its instance in the package. The
    // others fail on the instance, on the item, and on an instance that this test never creates.
    value(L"dci_own", L"dmt_dci_own");
    value(L"dci_own", L"dmt_dci_far");
    value(L"dci_far", L"dmt_dci_own");
    value(L"dci_own", L"dmt_missing");
    // A layout state needs a packaged layout and a packaged source: the first pair has both, the
    // second lacks the layout and the third the source.
    for (const auto& [layout, source] : {std::pair{L"lay_main", L"src_media"}, std::pair{L"lay_gone", L"src_media"},
                                         std::pair{L"lay_main", L"src_far_media"}})
    {
        DynamicMediaTemplateLayoutStateRecord state;
        state.layout_id = layout;
        state.source_id = source;
        state.template_instance_id = L"dmt_dci_own";
        snapshot_.dynamic_media_template_layout_states.push_back(state);
    }
    // The scene item belongs to the package but the layout doesn't, so the item alone must not be
    // enough to bring this state in.
    SceneItemLayoutStateRecord foreign;
    foreign.layout_id = L"lay_gone";
    foreign.scene_item_id = L"itm_src_replay_a";
    snapshot_.scene_item_layout_states.push_back(foreign);

    const DomainSnapshot package = BuildUnchecked();
    EXPECT_EQ(IdsOf(package.dynamic_content_items), std::vector<std::wstring>{L"dci_own"});
    EXPECT_EQ(IdsOf(package.dynamic_media_templates), std::vector<std::wstring>{L"dmt_dci_own"});
    EXPECT_EQ(IdsOf(package.dynamic_content_groups), (std::vector<std::wstring>{L"dcg_source", L"dcg_scene"}));
    ASSERT_EQ(package.dynamic_media_template_field_values.size(), 1U);
    EXPECT_EQ(package.dynamic_media_template_field_values[0].field_key, L"dci_own|dmt_dci_own");
    EXPECT_EQ(package.dynamic_media_template_content_states.size(), 1U);
    ASSERT_EQ(package.dynamic_media_template_layout_states.size(), 1U);
    EXPECT_EQ(package.dynamic_media_template_layout_states[0].layout_id, L"lay_main");
    EXPECT_EQ(package.dynamic_media_template_layout_states[0].source_id, L"src_media");
    for (const SceneItemLayoutStateRecord& state : package.scene_item_layout_states)
    {
        EXPECT_EQ(state.layout_id, L"lay_main");
    }
}

// A layer needs the exported collection's id and a packaged channel. The two foreign copies each
// break one of these conditions and keep the other.
TEST_F(CollectionPackageExport, ChannelLayersComeWithTheirPackagedChannels)
{
    AddLeadingCollection();
    OverlayChannelLayerRecord own;
    own.id = L"ocl_own";
    own.collection_id = L"col_main";
    own.channel_entity_id = snapshot_.overlay_channels[0].id;
    OverlayChannelLayerRecord foreignChannel = own;
    foreignChannel.id = L"ocl_foreign_channel";
    foreignChannel.channel_entity_id = L"och_missing";
    OverlayChannelLayerRecord foreignCollection = own;
    foreignCollection.id = L"ocl_foreign_collection";
    foreignCollection.collection_id = L"col_other";
    snapshot_.overlay_channel_layers = {own, foreignChannel, foreignCollection};
    UnderlayChannelLayerRecord under;
    under.id = L"ucl_own";
    under.collection_id = L"col_main";
    under.channel_entity_id = snapshot_.underlay_channels[0].id;
    UnderlayChannelLayerRecord underForeign = under;
    // The id of an overlay channel is real and packaged, but underlay layers are matched against
    // underlay channels only.
    underForeign.id = L"ucl_overlay_channel";
    underForeign.channel_entity_id = snapshot_.overlay_channels[0].id;
    snapshot_.underlay_channel_layers = {under, underForeign};

    const DomainSnapshot package = BuildUnchecked();
    EXPECT_EQ(IdsOf(package.overlay_channel_layers), std::vector<std::wstring>{L"ocl_own"});
    EXPECT_EQ(IdsOf(package.underlay_channel_layers), std::vector<std::wstring>{L"ucl_own"});
}

// The two filters have the same owner and differ only in the source they name, so the change from
// valid to invalid comes from src_far belonging to another collection. Tests that follow such
// references must therefore use BuildUnchecked.
TEST_F(CollectionPackageExport, AFilterMayOnlyNameASourceItsCollectionCanUse)
{
    AddLeadingCollection();
    AddSource(L"src_own", 2);
    AddSource(L"src_mask", 2);
    AddSource(L"src_far", 2, L"col_other");
    AddBackgroundFilter(L"flt_own", FilterNodeOwnerKinds::Source, L"src_own", L"src_mask");
    EXPECT_TRUE(Testing::Valid(snapshot_));
    AddBackgroundFilter(L"flt_far", FilterNodeOwnerKinds::Source, L"src_own", L"src_far");
    EXPECT_FALSE(Testing::Valid(snapshot_));
}

// Adds a temporary folder for tests that write a package. GoogleTest constructs a new fixture
// object for each test, so no test sees another's file.
class CollectionPackageFile : public CollectionPackageExport
{
protected:
    // Only composes the path. The file exists once an export has succeeded, which lets the failure
    // test look for an empty folder.
    std::filesystem::path File() const { return folder.Path() / "collection.oxpackage"; }

    Orvex::Tests::TemporaryFolder folder;
};

// Exports to disk, builds the same package in memory and compares what is read back with it.
// ExpectedAfterLoad is applied to the built snapshot first, so the comparison is with the form a
// load should give.
TEST_F(CollectionPackageFile, WritesThePackageSnapshot)
{
    AddSource(L"src_camera", 2).settings = {{L"behavior.spotlight", SettingValue::Boolean(true)}};
    AddItem(L"itm_camera", L"src_camera");
    LoadValid();
    ASSERT_TRUE(Succeeds(session_.ExportCollectionPackage(L"col_main", File())));
    DomainSnapshot expected;
    ASSERT_TRUE(Succeeds(session_.BuildCollectionPackageSnapshot(L"col_main", expected)));
    DomainSnapshot read;
    ASSERT_TRUE(Succeeds(DomainArchive::LoadCollectionPackage(File(), read)));
    EXPECT_TRUE(read == Orvex::Tests::ArchiveSamples::ExpectedAfterLoad(expected));
    // A collection package is not a workspace archive.
    DomainSnapshot asDomain;
    EXPECT_TRUE(DomainArchive::Load(File(), asDomain).Failed());
}

TEST_F(CollectionPackageFile, AFailedExportWritesNothing)
{
    Load();
    EXPECT_EQ(session_.ExportCollectionPackage(L"col_missing", File()).code, CoreErrorCode::NotFound);
    // Looks at the whole folder and not just the target path, so a temporary or half-written file
    // left by the export would fail the test too.
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));

    snapshot_.scenes[0].collection_id = L"col_missing";
    // The session still holds the earlier state until this load. The second attempt then fails on
    // an invalid workspace, while the first failed on the collection id.
    Load();
    EXPECT_TRUE(session_.ExportCollectionPackage(L"col_main", File()).Failed());
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    EXPECT_TRUE(Unchanged());
}

// An empty id stands for no collection and gets nothing, while any other id gets the shared Replay
// sources. col_any is accepted although the workspace has no such collection: the helper sees only
// a source and an id and can't check that the collection exists.
TEST(CollectionSources, NoCollectionOwnsNoSourceNotEvenTheSharedReplaySources)
{
    const DomainSnapshot snapshot = Testing::MinimalValidWorkspace();
    EXPECT_TRUE(SourceIdsForCollection(snapshot.source_definitions, L"").empty());
    EXPECT_EQ(SourceIdsForCollection(snapshot.source_definitions, L"col_main"),
              (std::vector<std::wstring>{L"src_replay_a", L"src_replay_b"}));
    EXPECT_FALSE(SourceAvailableInCollection(snapshot.source_definitions[0], L""));
    EXPECT_TRUE(SourceAvailableInCollection(snapshot.source_definitions[0], L"col_any"));
}

} // namespace
} // namespace Orvex::Native::Core
