/*
 * Runs filter edits against a session core and checks what they leave behind. FilterWorkspace
 * builds one seed snapshot, and the fixtures store it and open the core on it. A test then makes
 * edits through core_ and compares up to four views: the published snapshot, the working snapshot,
 * the undo depth and the stored rows. A refused edit has to leave the compared views as they were,
 * while an accepted one counts as a single undo step. The resolution test needs no session and
 * calls ResolveQuickSourceFilter on plain snapshots. The removal fixture adds guest filter
 * settings that name a preset.
 */
#include "tests/core/core_session_fixture.h"

#include "runtime/core/CoreSessionSettings.h"
#include "runtime/core/filterchains/QuickSourceFilter.h"
#include "runtime/core/filters/FilterCatalog.h"
#include "tests/core/support/N_TypedSources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::CoreSessionTest;
using Testing::FailsWith;
using Testing::Succeeds;
using Testing::TypedSource;

constexpr wchar_t kColour[] = L"orvex_color_correction";
constexpr wchar_t kRoomEcho[] = L"orvex_audio_room_echo";
constexpr wchar_t kGain[] = L"orvex_audio_gain";
constexpr FilterNodeOwnerKind kSourceOwner = FilterNodeOwnerKinds::Source;
constexpr FilterNodeOwnerKind kAudioInput = FilterNodeOwnerKinds::AudioInput;

// The value is stored as a double even where a test writes an integer literal, so
// Number(L"amount", 1) carries 1.0.
FilterParameterValueRecord Number(const wchar_t* id, double value)
{
    return {id, SettingValue::Double(value)};
}

// The node starts with the default parameters of its kind, so tests can look a parameter up
// without setting it first. EXPECT is used because ASSERT returns without a value and so cannot
// stand in a function that returns one.
FilterNodeRecord Node(const wchar_t* id, FilterNodeOwnerKind ownerKind, const wchar_t* ownerId, const wchar_t* kind,
                      std::int64_t order, bool enabled = true)
{
    FilterNodeRecord node;
    node.id = id;
    node.owner_kind = ownerKind;
    node.owner_id = ownerId;
    node.node_kind = kind;
    node.display_order = order;
    node.is_enabled = enabled;
    EXPECT_TRUE(BuildDefaultFilterParameterValues(kind, node.parameters).Succeeded());
    return node;
}

// Adds two records that belong together: the item in scn_main and its layout state in lay_main,
// joined by the same item id. The solo flag decides whose chain a visual quick control edits, the
// item's own or that of its source.
void AddItem(DomainSnapshot& snapshot, const wchar_t* id, const wchar_t* sourceId, bool solo)
{
    SceneItemRecord item;
    item.id = id;
    item.scene_id = L"scn_main";
    item.source_id = sourceId;
    item.visual_filter_solo = solo;
    snapshot.scene_items.push_back(item);
    SceneItemLayoutStateRecord state;
    state.layout_id = L"lay_main";
    state.scene_item_id = id;
    snapshot.scene_item_layout_states.push_back(state);
}

// Two Scene sources showing the main scene with linked visual filters, a video source
// placed twice (once with solo filters), two room echo nodes on the input "mic_1" and
// two audio presets.
DomainSnapshot FilterWorkspace()
{
    DomainSnapshot snapshot = Testing::MinimalValidWorkspace();
    Testing::AddLeadingCollection(snapshot);
    for (const wchar_t* id : {L"src_one", L"src_two"})
    {
        SourceDefinitionRecord source = TypedSource(id, SourceType::Scene);
        source.settings.push_back({L"sceneId", SettingValue::Text(L"scn_main")});
        // With this flag on and the same sceneId, src_one and src_two are partners: an edit of one
        // chain is expected to appear in the other.
        source.settings.push_back({L"filters.visual.sync", SettingValue::Boolean(true)});
        snapshot.source_definitions.push_back(source);
    }
    snapshot.source_definitions.push_back(TypedSource(L"src_video", SourceType::Video));
    // Keep these two items last and in this order. The resolution test reaches itm_video as the
    // second item from the end, so an item added after them would shift it to the wrong record.
    AddItem(snapshot, L"itm_video", L"src_video", false);
    AddItem(snapshot, L"itm_solo", L"src_video", true);
    snapshot.filter_nodes.push_back(Node(L"flt_echo_a", kAudioInput, L"mic_1", kRoomEcho, 0));
    snapshot.filter_nodes.push_back(Node(L"flt_echo_b", kAudioInput, L"mic_1", kRoomEcho, 1));

    // The two presets differ only in id and name. The removal tests point the guest settings at
    // fpr_audio and leave fpr_spare unnamed, so both kinds of removal can be compared.
    for (const wchar_t* id : {L"fpr_audio", L"fpr_spare"})
    {
        FilterPresetRecord preset;
        preset.id = id;
        preset.name = id;
        preset.owner_kind = kAudioInput;
        FilterPresetItemRecord item;
        item.node_kind = kGain;
        item.enabled = true;
        item.name = L"Gain";
        EXPECT_TRUE(BuildDefaultFilterParameterValues(kGain, item.parameters).Succeeded());
        preset.items.push_back(item);
        snapshot.filter_presets.push_back(preset);
    }
    return snapshot;
}

// Copies the matching nodes in the order the snapshot holds them, without sorting by
// display_order. An owner without filters gives an empty vector, so callers check the size before
// they use front().
std::vector<FilterNodeRecord> ChainOf(const DomainSnapshot& snapshot, FilterNodeOwnerKind kind, std::wstring_view owner)
{
    std::vector<FilterNodeRecord> chain;
    std::copy_if(snapshot.filter_nodes.begin(), snapshot.filter_nodes.end(), std::back_inserter(chain),
                 [&](const FilterNodeRecord& node) { return node.owner_kind == kind && node.owner_id == owner; });
    return chain;
}

// The result points into node.parameters, so it is valid only while that node lives and its list
// is unchanged. An id that is not in the list gives null.
const FilterParameterValueRecord* Parameter(const FilterNodeRecord& node, std::wstring_view id)
{
    const auto found = std::find_if(node.parameters.begin(), node.parameters.end(),
                                    [&](const FilterParameterValueRecord& value) { return value.parameter_id == id; });
    return found == node.parameters.end() ? nullptr : &*found;
}

class CoreFilterChainTest : public CoreSessionTest
{
protected:
    void SetUp() override
    {
        // The seed is checked before it is stored. A fatal failure in SetUp makes the test
        // framework skip the test body, so a broken workspace is reported here and not as a failed
        // edit.
        ASSERT_TRUE(Testing::Valid(Testing::HandedOut(FilterWorkspace())));
        OpenSeeded(FilterWorkspace());
    }

    // Returns a copy, so a snapshot taken before an edit keeps its old content and can be compared
    // with a later one.
    DomainSnapshot Published() const { return core_->ReadPublishedDomain()->snapshot; }
    std::vector<FilterNodeRecord> Chain(FilterNodeOwnerKind kind, std::wstring_view owner) const
    {
        return ChainOf(Published(), kind, owner);
    }
};

TEST_F(CoreFilterChainTest, EveryEditIsRefusedBeforeTheCoreOpens)
{
    // SetUp has already opened the core, so closing it produces the state under test.
    ASSERT_TRUE(Succeeds(core_->Close()));
    FilterNodeRecord node;
    FilterPresetRecord preset;
    DrawToolPresetRecord drawPreset;
    std::uint64_t count = 0;
    const std::wstring generic = Testing::Generic(CoreErrorCode::NotOpen);
    struct Case
    {
        const char* name;
        // The call is kept as a function so that building the table runs nothing. Each edit
        // happens inside the loop, where a failure can be reported with its name.
        std::function<CoreResult()> call;
        CoreErrorCode code;
        std::wstring text;
    };
    // NotOpen is expected whether or not the ids exist; FilterWorkspace adds no draw tool preset,
    // for example, yet the answer is not NotFound. The quick control is the exception in the
    // table: it reports InvalidArgument with its own key even when the core is closed.
    const Case cases[] = {
        {"create", [&] { return core_->CreateFilterNode(kSourceOwner, L"src_one", kColour, node); },
         CoreErrorCode::NotOpen, generic},
        {"remove", [&] { return core_->RemoveFilterNode(L"flt_echo_a"); }, CoreErrorCode::NotOpen, generic},
        {"move", [&] { return core_->MoveFilterNode(L"flt_echo_a", kDomainMoveEarlier); }, CoreErrorCode::NotOpen,
         generic},
        {"rename", [&] { return core_->RenameFilterNode(L"flt_echo_a", L"Echo"); }, CoreErrorCode::NotOpen, generic},
        {"parameters", [&] { return core_->SetFilterNodeParameters(L"flt_echo_a", {}); }, CoreErrorCode::NotOpen,
         generic},
        {"validate", [&] { return core_->ValidateFilterNodeParameter(L"flt_echo_a", Number(L"amount", 1),
                                                                      FilterProcessingDomain::Audio); },
         CoreErrorCode::NotOpen, L"native.cd3134b5456e6459"},
        {"quick control", [&] { return core_->SetQuickSourceFilterParameters(L"mic_1", kRoomEcho, {}, node, 1); },
         CoreErrorCode::InvalidArgument, L"quickSource.unavailable"},
        {"copy", [&] { return core_->CopyFilterChain(kAudioInput, L"mic_1", FilterProcessingDomain::Audio, count); },
         CoreErrorCode::NotOpen, generic},
        {"paste", [&] { return core_->PasteFilterChain(kAudioInput, L"mic_2", FilterProcessingDomain::Audio, count); },
         CoreErrorCode::NotOpen, generic},
        {"sync", [&] { return core_->SetSourceVisualFilterSync(L"src_one", false); }, CoreErrorCode::NotOpen, generic},
        {"edges", [&] { return core_->SetSourceVisualFilterEdges(L"src_one", true); }, CoreErrorCode::NotOpen,
         generic},
        {"preset from nodes", [&] { return core_->CreateFilterPresetFromNodes({L"flt_echo_a"}, L"P", preset); },
         CoreErrorCode::NotOpen, generic},
        {"node from preset", [&] { return core_->CreateFilterNodeFromPreset(kAudioInput, L"mic_2", L"fpr_audio", node); },
         CoreErrorCode::NotOpen, generic},
        {"remove preset", [&] { return core_->RemoveFilterPreset(L"fpr_audio"); }, CoreErrorCode::NotOpen, generic},
        {"draw preset create",
         [&] { return core_->CreateDrawToolPresetFromSource(L"col_main", L"src_draw", L"Pen", drawPreset); },
         CoreErrorCode::NotOpen, L"native.053acfb73a79e268"},
        {"draw preset update", [&] { return core_->UpdateDrawToolPresetFromSource(L"dtp_a", L"src_draw"); },
         CoreErrorCode::NotOpen, L"native.CoreSession.ef44ad560227"},
        {"draw preset apply", [&] { return core_->ApplyDrawToolPresetToSource(L"dtp_a", L"src_draw"); },
         CoreErrorCode::NotOpen, L"native.f2631e215aa73722"},
        {"draw preset remove", [&] { return core_->RemoveDrawToolPreset(L"dtp_a"); }, CoreErrorCode::NotOpen,
         L"native.CoreSession.b510d49bb558"},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(FailsWith(c.call(), c.code, c.text)) << c.name;
    }
}

TEST_F(CoreFilterChainTest, AnEditOfALinkedSourceChangesItsPartnersInTheSameUndoStep)
{
    // Depths are compared with this starting value, so the tests do not depend on how many undo
    // steps opening the core leaves.
    const int depth = UndoDepth();
    FilterNodeRecord node;
    ASSERT_TRUE(Succeeds(core_->CreateFilterNode(kSourceOwner, L"src_one", kColour, node)));
    // The node was created for src_one alone, so a node in the chain of src_two shows that the
    // link carried it over. Two chains changed, yet the depth rises by one.
    ASSERT_EQ(Chain(kSourceOwner, L"src_two").size(), 1u);
    EXPECT_EQ(UndoDepth(), depth + 1);

    ASSERT_TRUE(Succeeds(core_->SetFilterNodeParameter(node.id, Number(L"brightness", 0.25))));
    const std::vector<FilterNodeRecord> partner = Chain(kSourceOwner, L"src_two");
    ASSERT_EQ(partner.size(), 1u);
    // The edit named the node of src_one, while this reads the one of src_two.
    EXPECT_TRUE(Parameter(partner.front(), L"brightness")->value.Equals(SettingValue::Double(0.25)));
    EXPECT_EQ(UndoDepth(), depth + 2);
    // Both chains were stored by the one commit.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_filter_node_parameters WHERE parameter_id = 'brightness' AND "
                    "double_value = 0.25"),
              "2");

    // One undo takes back the parameter edit in both chains but not the creation before it. Each
    // source therefore still has one node, and its brightness is no longer 0.25.
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    for (const wchar_t* source : {L"src_one", L"src_two"})
    {
        const std::vector<FilterNodeRecord> chain = Chain(kSourceOwner, source);
        ASSERT_EQ(chain.size(), 1u) << source;
        EXPECT_FALSE(Parameter(chain.front(), L"brightness")->value.Equals(SettingValue::Double(0.25))) << source;
    }
}

TEST_F(CoreFilterChainTest, InitialValuesAreAllSetOrTheNodeIsNotMade)
{
    const DomainSnapshot before = Published();
    FilterNodeRecord node;
    // The refused value stands between two good ones, so a node made with brightness already set
    // would show up as a change. The later call drops only contrast and succeeds, which pins the
    // failure on the value 99.
    EXPECT_TRUE(core_->CreateFilterNode(kSourceOwner, L"src_video", kColour, node,
                                        {Number(L"brightness", 0.5), Number(L"contrast", 99), Number(L"hue", 10)})
                    .Failed());
    // Both snapshots are compared because a refused edit could leave the published one alone and
    // still alter the working one.
    EXPECT_TRUE(Published() == before);
    EXPECT_TRUE(core_->Workspace().Snapshot() == before);

    ASSERT_TRUE(Succeeds(core_->CreateFilterNode(kSourceOwner, L"src_video", kColour, node,
                                                 {Number(L"brightness", 0.5), Number(L"hue", 10)})));
    EXPECT_TRUE(Parameter(node, L"brightness")->value.Equals(SettingValue::Double(0.5)));
    EXPECT_TRUE(Parameter(node, L"hue")->value.Equals(SettingValue::Double(10)));
    const std::vector<FilterNodeRecord> chain = Chain(kSourceOwner, L"src_video");
    ASSERT_EQ(chain.size(), 1u);
    // The node handed back to the caller has to carry the same parameters as the published one,
    // initial values included.
    EXPECT_EQ(chain.front().parameters, node.parameters);
}

TEST_F(CoreFilterChainTest, ParameterListsAreAppliedWholeAndNeverTouchTheFaceList)
{
    const int depth = UndoDepth();
    const DomainSnapshot before = Published();
    // Each face parameter follows a valid amount in the same list. The unchanged snapshot below
    // then also shows that the amount of 10 was not applied before the refusal.
    for (const wchar_t* faceParameter : {L"selected_faces", L"analysis_asset"})
    {
        EXPECT_TRUE(FailsWith(core_->SetFilterNodeParameters(
                                  L"flt_echo_a", {Number(L"amount", 10), {faceParameter, SettingValue::Text(L"1")}}),
                              CoreErrorCode::InvalidArgument, L"native.dc0a9b891575cba5"));
    }
    // The first amount is acceptable and the second is not, so the whole list is refused and 10
    // must not remain.
    EXPECT_TRUE(core_->SetFilterNodeParameters(L"flt_echo_a", {Number(L"amount", 10), Number(L"amount", 900)}).Failed());
    EXPECT_TRUE(core_->Workspace().Snapshot() == before);
    EXPECT_EQ(UndoDepth(), depth);

    // An empty list is still one edit.
    ASSERT_TRUE(Succeeds(core_->SetFilterNodeParameters(L"flt_echo_a", {})));
    EXPECT_EQ(UndoDepth(), depth + 1);
    // The same id may appear twice when both values are valid. The list takes effect in order, so
    // 20 replaces 10 and the whole list is one edit.
    ASSERT_TRUE(Succeeds(core_->SetFilterNodeParameters(L"flt_echo_a", {Number(L"amount", 10), Number(L"amount", 20)})));
    // The chain is a temporary that lives until the end of this expression, so the pointer from
    // Parameter must not be kept beyond it.
    EXPECT_TRUE(Parameter(Chain(kAudioInput, L"mic_1").front(), L"amount")->value.Equals(SettingValue::Double(20)));
}

TEST_F(CoreFilterChainTest, QuickControlRequestsOutsideTheirFormAreRefusedWithoutAChange)
{
    const DomainSnapshot before = Published();
    FilterNodeRecord node;
    struct Case
    {
        const char* name;
        const wchar_t* target;
        const wchar_t* filter;
        std::vector<FilterParameterValueRecord> values;
        std::int32_t request;
        const wchar_t* key;
    };
    // The request is 1 for on, 0 for off and -1 to keep the enabled state, so 2 and -2 lie just
    // outside the range. Keeping the state with no values asks for nothing and is refused too. The
    // last row has a valid target and filter, but amount is not a parameter of that filter.
    const Case cases[] = {
        {"request 2", L"mic_1", kRoomEcho, {Number(L"amount", 5)}, 2, L"quickSource.unavailable"},
        {"request -2", L"mic_1", kRoomEcho, {Number(L"amount", 5)}, -2, L"quickSource.unavailable"},
        {"keep without values", L"mic_1", kRoomEcho, {}, -1, L"quickSource.unavailable"},
        {"not a quick filter", L"mic_1", kGain, {}, 1, L"quickSource.unavailable.QuickSourceFilter1"},
        {"empty audio target", L"", kRoomEcho, {}, 1, L"quickSource.unavailable"},
        {"unknown scene item", L"itm_missing", kColour, {}, 1, L"quickSource.unavailable.QuickSourceFilter2"},
        {"parameter outside the filter", L"itm_video", kColour, {Number(L"amount", 1)}, 1,
         L"quickSource.unavailable.CoreSession1"},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(FailsWith(core_->SetQuickSourceFilterParameters(c.target, c.filter, c.values, node, c.request),
                              CoreErrorCode::InvalidArgument, c.key))
            << c.name;
        // Checked inside the loop so that a change is tied to the request that caused it, and not
        // found only after the last one.
        EXPECT_TRUE(core_->Workspace().Snapshot() == before) << c.name;
    }
    EXPECT_TRUE(Published() == before);
}

TEST_F(CoreFilterChainTest, QuickControlsDriveOrMakeTheOneNodeOfTheirTarget)
{
    FilterNodeRecord node;
    const int depth = UndoDepth();
    // Off with no values: every enabled node of the filter goes off in one commit; a
    // second time there is nothing to switch and nothing is committed.
    ASSERT_TRUE(Succeeds(core_->SetQuickSourceFilterParameters(L"mic_1", kRoomEcho, {}, node, 0)));
    for (const FilterNodeRecord& echo : Chain(kAudioInput, L"mic_1"))
    {
        // The id is narrowed one code unit at a time for the failure message, which works because
        // these ids are plain ASCII.
        EXPECT_FALSE(echo.is_enabled) << std::string(echo.id.begin(), echo.id.end());
    }
    EXPECT_EQ(UndoDepth(), depth + 1);
    ASSERT_TRUE(Succeeds(core_->SetQuickSourceFilterParameters(L"mic_1", kRoomEcho, {}, node, 0)));
    EXPECT_EQ(UndoDepth(), depth + 1);
    // Turning a room echo off on an input that has none succeeds and makes no node. The visual
    // filter further down behaves differently: there, off creates a disabled node.
    ASSERT_TRUE(Succeeds(core_->SetQuickSourceFilterParameters(L"mic_9", kRoomEcho, {}, node, 0)));
    EXPECT_TRUE(Chain(kAudioInput, L"mic_9").empty());

    // On with a value on an input without the filter makes the node.
    ASSERT_TRUE(Succeeds(core_->SetQuickSourceFilterParameters(L"mic_9", kRoomEcho, {Number(L"amount", 30)}, node, 1)));
    std::vector<FilterNodeRecord> chain = Chain(kAudioInput, L"mic_9");
    ASSERT_EQ(chain.size(), 1u);
    // The output argument names the node that was made, so a caller can go on editing it by id.
    EXPECT_EQ(chain.front().id, node.id);
    EXPECT_TRUE(chain.front().is_enabled);
    EXPECT_TRUE(Parameter(chain.front(), L"amount")->value.Equals(SettingValue::Double(30)));

    // Off for a visual filter the item's source lacks makes a disabled node there.
    ASSERT_TRUE(Succeeds(core_->SetQuickSourceFilterParameters(L"itm_video", kColour, {}, node, 0)));
    chain = Chain(kSourceOwner, L"src_video");
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_FALSE(chain.front().is_enabled);
    EXPECT_EQ(chain.front().node_kind, kColour);

    // An item with solo filters has a chain of its own.
    ASSERT_TRUE(Succeeds(core_->SetQuickSourceFilterParameters(L"itm_solo", kColour, {Number(L"hue", 45)}, node, -1)));
    // The owner here is the scene item and not its source, so the chain is looked up under the
    // item id.
    chain = Chain(FilterNodeOwnerKinds::SceneItemAsSource, L"itm_solo");
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_TRUE(Parameter(chain.front(), L"hue")->value.Equals(SettingValue::Double(45)));
    // The one node is the disabled one made through itm_video in the step before. A second node
    // would mean that the solo item had written to the chain of its source.
    EXPECT_EQ(Chain(kSourceOwner, L"src_video").size(), 1u);
}

TEST(QuickSourceFilterResolution, PicksTheNodeTheControlMeans)
{
    struct Case
    {
        const char* name;
        std::vector<FilterNodeRecord> nodes;
        const wchar_t* filter;
        const wchar_t* picked;
    };
    // The winner stands first in some lists and second in others, so position cannot decide. Order
    // 5 beats 3 for flt_b in the first slot, while at equal orders flt_c in the second slot beats
    // flt_b. When one id is a prefix of the other, as flt_a is of flt_ab, the longer one counts as
    // greater.
    const Case cases[] = {
        {"higher display order",
         {Node(L"flt_b", kSourceOwner, L"src_video", kColour, 5), Node(L"flt_a", kSourceOwner, L"src_video", kColour, 3)},
         kColour, L"flt_b"},
        {"equal orders: greater last code unit",
         {Node(L"flt_b", kSourceOwner, L"src_video", kColour, 3), Node(L"flt_c", kSourceOwner, L"src_video", kColour, 3)},
         kColour, L"flt_c"},
        {"equal orders: the longer of a prefix pair",
         {Node(L"flt_ab", kSourceOwner, L"src_video", kColour, 3), Node(L"flt_a", kSourceOwner, L"src_video", kColour, 3)},
         kColour, L"flt_ab"},
        {"visual ignores the enabled flag",
         {Node(L"flt_a", kSourceOwner, L"src_video", kColour, 1, true),
          Node(L"flt_b", kSourceOwner, L"src_video", kColour, 2, false)},
         kColour, L"flt_b"},
        {"audio prefers an enabled node",
         {Node(L"flt_a", kAudioInput, L"itm_video", kRoomEcho, 1, true),
          Node(L"flt_b", kAudioInput, L"itm_video", kRoomEcho, 2, false)},
         kRoomEcho, L"flt_a"},
        {"another owner or kind does not count",
         {Node(L"flt_a", kSourceOwner, L"src_other", kColour, 1), Node(L"flt_b", kSourceOwner, L"src_video", kGain, 2)},
         kColour, L""},
    };
    for (const Case& c : cases)
    {
        DomainSnapshot snapshot = FilterWorkspace();
        // Replaces the room echo nodes of the workspace, so the nodes of the case are the only
        // candidates.
        snapshot.filter_nodes = c.nodes;
        FilterNodeRecord node;
        // One target serves all cases. For a visual filter itm_video is a scene item that leads to
        // src_video, while for the audio filter the same text is taken as the input id, which is
        // why the audio nodes above are owned by itm_video.
        ASSERT_TRUE(Succeeds(ResolveQuickSourceFilter(snapshot, L"itm_video", c.filter, node))) << c.name;
        EXPECT_EQ(node.id, c.picked) << c.name;
        EXPECT_EQ(node.node_kind, c.filter) << c.name;
        // An empty id means that no node matched. The call still succeeds and describes the node
        // that could be made: the owner it would have, the filter kind and the default parameters.
        if (*c.picked == L'\0')
        {
            EXPECT_EQ(node.owner_kind, kSourceOwner);
            EXPECT_EQ(node.owner_id, L"src_video");
            EXPECT_NE(Parameter(node, L"brightness"), nullptr) << "default parameters";
        }
    }
    // A shared source id wins over the item's own source.
    DomainSnapshot shared = FilterWorkspace();
    // The second item from the end is itm_video, because FilterWorkspace adds it just before
    // itm_solo.
    shared.scene_items[shared.scene_items.size() - 2].shared_source_id = L"src_shared";
    FilterNodeRecord node;
    ASSERT_TRUE(Succeeds(ResolveQuickSourceFilter(shared, L"itm_video", kColour, node)));
    EXPECT_EQ(node.owner_id, L"src_shared");
}

TEST_F(CoreFilterChainTest, TheClipboardFlagsFollowCopiesAndTheSessionsLife)
{
    std::uint64_t count = 0;
    EXPECT_FALSE(core_->FilterClipboardState().audio);
    const int depth = UndoDepth();
    ASSERT_TRUE(Succeeds(core_->CopyFilterChain(kAudioInput, L"mic_1", FilterProcessingDomain::Audio, count)));
    EXPECT_EQ(count, 2u);
    EXPECT_TRUE(core_->FilterClipboardState().audio);
    EXPECT_FALSE(core_->FilterClipboardState().visual);
    // Copying changes only the clipboard, so it adds no undo step.
    EXPECT_EQ(UndoDepth(), depth);

    // One copy serves both pastes, so pasting must not empty the clipboard. Each paste brings two
    // nodes but counts as one step, which gives depth + 2 after the loop.
    for (const wchar_t* input : {L"mic_2", L"mic_3"})
    {
        ASSERT_TRUE(Succeeds(core_->PasteFilterChain(kAudioInput, input, FilterProcessingDomain::Audio, count)));
        EXPECT_EQ(Chain(kAudioInput, input).size(), 2u);
    }
    EXPECT_EQ(UndoDepth(), depth + 2);
    // The clipboard belongs to the open session. Its state can still be asked for after closing,
    // and both flags then read false.
    ASSERT_TRUE(Succeeds(core_->Close()));
    EXPECT_FALSE(core_->FilterClipboardState().audio);
    EXPECT_FALSE(core_->FilterClipboardState().visual);
}

class CoreFilterPresetRemovalTest : public CoreFilterChainTest
{
protected:
    void SetUp() override
    {
        // This SetUp replaces the inherited one without calling it, because a setting has to be
        // written between seeding the database and opening the core.
        Seed(FilterWorkspace());
        // Stores the guest settings of col_other through a separate session. It is closed before
        // the core opens the same file.
        PersistenceSession persistence;
        ASSERT_TRUE(Succeeds(persistence.Open(DatabaseFile())));
        for (const SettingSnapshot& setting :
             {SettingSnapshot{kGuestAudioFiltersEnabledSettingKey, SettingValue::Boolean(true)},
              SettingSnapshot{kGuestAudioFilterPresetSettingKey, SettingValue::Text(L"fpr_audio")}})
        {
            ASSERT_TRUE(Succeeds(persistence.UpsertCollectionSetting(L"col_other", setting)));
        }
        persistence.Close();
        ASSERT_TRUE(Succeeds(core_->Open(DatabaseFile())));
        // The settings of col_main go through the open core, so the values it reports and the
        // stored rows both name fpr_audio. Both collections now start as "on|fpr_audio".
        ASSERT_TRUE(Succeeds(core_->ApplySettingsAtomically(
            {SettingSnapshot{kGuestAudioFiltersEnabledSettingKey, SettingValue::Boolean(true)},
             SettingSnapshot{kGuestAudioFilterPresetSettingKey, SettingValue::Text(L"fpr_audio")}},
            L"col_main")));
    }

    // The guest preset settings of a collection as stored: "enabled|preset id".
    std::wstring StoredGuestPreset(const wchar_t* collection)
    {
        std::vector<PersistedSettingRow> rows;
        EXPECT_TRUE(Succeeds(core_->Persistence().LoadCollectionSettings(collection, rows)));
        // The question mark stands for a row that was not found, so a missing setting cannot pass
        // for "off" or for an empty preset id. With neither row stored the result is "?|?".
        std::wstring enabled = L"?";
        std::wstring preset = L"?";
        for (const PersistedSettingRow& row : rows)
        {
            if (row.key == kGuestAudioFiltersEnabledSettingKey)
            {
                enabled = row.value.booleanValue ? L"on" : L"off";
            }
            if (row.key == kGuestAudioFilterPresetSettingKey)
            {
                preset = row.value.textValue;
            }
        }
        return enabled + L"|" + preset;
    }

    // Asks the core for the values instead of reading the rows, but uses the same "enabled|preset
    // id" form, so both sources can be held against the same expected text.
    std::wstring ActiveGuestPreset() const
    {
        SettingValue enabled;
        SettingValue preset;
        EXPECT_TRUE(Succeeds(core_->GetSettingValue(kGuestAudioFiltersEnabledSettingKey, enabled)));
        EXPECT_TRUE(Succeeds(core_->GetSettingValue(kGuestAudioFilterPresetSettingKey, preset)));
        return std::wstring(enabled.booleanValue ? L"on" : L"off") + L"|" + preset.textValue;
    }

    bool HasPreset(const wchar_t* id) const
    {
        // The copy is kept in a variable because begin and end must come from the same list, and
        // each call of Published returns a new one.
        const DomainSnapshot published = Published();
        return std::any_of(published.filter_presets.begin(), published.filter_presets.end(),
                           [&](const FilterPresetRecord& preset) { return preset.id == id; });
    }
};

TEST_F(CoreFilterPresetRemovalTest, RemovingTheGuestPresetSwitchesGuestFiltersOffWhereverItIsNamed)
{
    const int depth = UndoDepth();
    // No guest setting names this preset, so removing it must leave the settings of both
    // collections alone.
    ASSERT_TRUE(Succeeds(core_->RemoveFilterPreset(L"fpr_spare")));
    EXPECT_FALSE(HasPreset(L"fpr_spare"));
    EXPECT_EQ(ActiveGuestPreset(), L"on|fpr_audio");
    EXPECT_EQ(StoredGuestPreset(L"col_other"), L"on|fpr_audio");
    EXPECT_EQ(StoredGuestPreset(L"col_main"), L"on|fpr_audio");
    EXPECT_EQ(UndoDepth(), depth + 1);

    // Both collections name this preset. Its removal has to switch the filters off and clear the
    // id in each of them, so "on|fpr_audio" becomes "off|", and all of it counts as one undo step.
    ASSERT_TRUE(Succeeds(core_->RemoveFilterPreset(L"fpr_audio")));
    EXPECT_FALSE(HasPreset(L"fpr_audio"));
    EXPECT_EQ(ActiveGuestPreset(), L"off|");
    EXPECT_EQ(StoredGuestPreset(L"col_main"), L"off|");
    EXPECT_EQ(StoredGuestPreset(L"col_other"), L"off|");
    // Both presets of the workspace have been removed by now, so the table must be empty.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_filter_presets"), "0");
    EXPECT_EQ(UndoDepth(), depth + 2);
}

TEST_F(CoreFilterPresetRemovalTest, AFailedRemovalKeepsThePresetAndEverySetting)
{
    // Removing fpr_audio also has to clear the guest settings that name it, so refusing writes to
    // this table makes the removal fail as a whole.
    RefuseWritesTo("core_guest_settings");
    EXPECT_TRUE(core_->RemoveFilterPreset(L"fpr_audio").Failed());
    EXPECT_TRUE(HasPreset(L"fpr_audio"));
    // The working snapshot is checked besides the published one, because the preset must not be
    // missing from either after the failure.
    const DomainSnapshot working = core_->Workspace().Snapshot();
    EXPECT_TRUE(std::any_of(working.filter_presets.begin(), working.filter_presets.end(),
                            [](const FilterPresetRecord& preset) { return preset.id == L"fpr_audio"; }));
    EXPECT_EQ(ActiveGuestPreset(), L"on|fpr_audio");
    EXPECT_EQ(StoredGuestPreset(L"col_other"), L"on|fpr_audio");
    // The count is still that of the seed, so the row of fpr_audio was not deleted ahead of the
    // settings write that failed.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_filter_presets"), "2");
    // Writes are still refused here, yet an unknown id reports NotFound and not a storage error.
    EXPECT_TRUE(FailsWith(core_->RemoveFilterPreset(L"fpr_missing"), CoreErrorCode::NotFound,
                          Testing::Generic(CoreErrorCode::NotFound)));
}

} // namespace
} // namespace Orvex::Native::Core
