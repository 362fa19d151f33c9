/*
 * Tests copying and pasting filter chains, saving them as presets, and saving the tool settings of
 * Draw sources as presets. A chain is not an object of its own: it is the set of filter nodes with
 * the same owner kind and owner id, ordered by display_order, so the helpers rebuild it from
 * State(). Copying fills a clipboard slot per processing domain inside the session, and pasting or
 * applying a preset creates nodes with new ids. Failed calls are compared against a snapshot taken
 * beforehand.
 */
#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

// kSharpen and kScroll go on visual chains and kCompressor on audio ones; a node whose kind does
// not suit its owner is not admitted.
constexpr wchar_t kSharpen[] = L"orvex_sharpen";
constexpr wchar_t kScroll[] = L"orvex_source_scroll";
constexpr wchar_t kCompressor[] = L"orvex_audio_compressor";

constexpr FilterNodeOwnerKind kSource = FilterNodeOwnerKinds::Source;
constexpr FilterNodeOwnerKind kItem = FilterNodeOwnerKinds::SceneItem;
constexpr FilterNodeOwnerKind kAudioMix = FilterNodeOwnerKinds::AudioMix;
// Uses the same owner id as kItem, "itm_video", but names a separate chain, since the owner kind
// is part of what identifies a chain.
constexpr FilterNodeOwnerKind kItemAsSource = FilterNodeOwnerKinds::SceneItemAsSource;
constexpr FilterProcessingDomain kVisual = FilterProcessingDomain::Visual;
constexpr FilterProcessingDomain kAudio = FilterProcessingDomain::Audio;

// Shared by two suites: the aliases FilterClipboard and FilterPresets give the same fixture two
// suite names.
class FilterChainFixture : public Testing::SessionTest
{
protected:
    // Loads one source and one scene item without filters, so that every node in a test comes from
    // Node() or from the call under test.
    void SetUp() override
    {
        AddSource(L"src_video", 0);
        AddItem(L"itm_video", L"src_video");
        Load();
    }

    // Adds a node of that kind with a name, in the session.
    FilterNodeRecord Node(FilterNodeOwnerKind ownerKind, const wchar_t* owner, const wchar_t* kind,
                          const wchar_t* name = L"")
    {
        FilterNodeRecord node;
        // The helper returns a record, so a failure can only be noted with EXPECT; the test then
        // goes on with whatever the call left in node.
        EXPECT_TRUE(Succeeds(session_.CreateFilterNode(ownerKind, owner, kind, node))) << kind;
        if (*name != 0)
        {
            EXPECT_TRUE(Succeeds(session_.RenameFilterNode(node.id, name)));
            // The record was filled before the rename, so the new name is copied in by hand to
            // keep it equal to the stored node.
            node.name = name;
        }
        return node;
    }

    // The chain of the owner in chain order.
    std::vector<FilterNodeRecord> Chain(FilterNodeOwnerKind ownerKind, const wchar_t* owner) const
    {
        std::vector<FilterNodeRecord> chain;
        // filter_nodes holds the nodes of all owners in one list, so a chain has to be picked out
        // by owner kind and id together and then sorted, as its place in the list need not be its
        // place in the chain.
        for (const FilterNodeRecord& node : State().filter_nodes)
        {
            if (node.owner_kind == ownerKind && node.owner_id == owner)
            {
                chain.push_back(node);
            }
        }
        std::sort(chain.begin(), chain.end(), [](const FilterNodeRecord& left, const FilterNodeRecord& right) {
            return left.display_order < right.display_order;
        });
        return chain;
    }

    static std::vector<std::wstring> Kinds(const std::vector<FilterNodeRecord>& chain)
    {
        std::vector<std::wstring> kinds;
        for (const FilterNodeRecord& node : chain)
        {
            // Leaves out ids, owners and orders, so a pasted chain can be compared with the one it
            // was copied from, for example "orvex_sharpen:first".
            kinds.push_back(node.node_kind + L":" + node.name);
        }
        return kinds;
    }
};

using FilterClipboard = FilterChainFixture;

TEST_F(FilterClipboard, CopiesInChainOrderAndPastesFreshNodesOverTheTargetDomain)
{
    Node(kSource, L"src_video", kSharpen, L"first");
    Node(kSource, L"src_video", kSharpen, L"second");
    // Gives the target a node of the same kind, so the paste has something to replace; the checks
    // on its name and id show that it is gone.
    const FilterNodeRecord old = Node(kItem, L"itm_video", kSharpen, L"replaced");
    // Starts at a wrong number so that the 2 must have been written by the call.
    std::uint64_t copied = 99;
    ASSERT_TRUE(Succeeds(session_.CopyFilterChain(kSource, L"src_video", kVisual, copied)));
    EXPECT_EQ(copied, 2u);
    EXPECT_TRUE(session_.FilterClipboardState().visual);
    EXPECT_FALSE(session_.FilterClipboardState().audio);

    std::vector<std::wstring> firstIds;
    // The first round records the pasted ids and the second compares against them, which shows
    // that pasting does not use up the slot and never hands out the same ids again.
    for (int paste = 0; paste < 2; ++paste)
    {
        std::uint64_t pasted = 0;
        ASSERT_TRUE(Succeeds(session_.PasteFilterChain(kItem, L"itm_video", kVisual, pasted)));
        EXPECT_EQ(pasted, 2u);
        const std::vector<FilterNodeRecord> chain = Chain(kItem, L"itm_video");
        // The second paste replaces the first: the same chain with new ids.
        EXPECT_EQ(Kinds(chain), (std::vector<std::wstring>{std::wstring(kSharpen) + L":first",
                                                           std::wstring(kSharpen) + L":second"}));
        for (std::size_t i = 0; i < chain.size(); ++i)
        {
            // Orders start again at 0 in both rounds. A paste that appended would have put its
            // nodes after the existing ones.
            EXPECT_EQ(chain[i].display_order, static_cast<std::int64_t>(i));
            EXPECT_NE(chain[i].id, old.id);
            EXPECT_TRUE(chain[i].id.starts_with(L"flt_"));
            if (paste == 1)
            {
                EXPECT_NE(chain[i].id, firstIds[i]);
            }
            else
            {
                firstIds.push_back(chain[i].id);
            }
        }
    }
    // The copied chain itself is untouched.
    EXPECT_EQ(Chain(kSource, L"src_video").size(), 2u);
}

TEST_F(FilterClipboard, TheTwoDomainsHaveSlotsOfTheirOwn)
{
    // The bus starts with a node of the same kind but another name, so the name tells whether the
    // paste replaced the chain.
    Node(kAudioMix, L"bus", kCompressor, L"replaced");
    Node(kAudioMix, L"other-bus", kCompressor, L"pasted");
    Node(kSource, L"src_video", kSharpen, L"visual");
    std::uint64_t count = 0;
    ASSERT_TRUE(Succeeds(session_.CopyFilterChain(kAudioMix, L"other-bus", kAudio, count)));
    // One copy has been made so far, and it filled the audio slot alone.
    EXPECT_FALSE(session_.FilterClipboardState().visual);
    ASSERT_TRUE(Succeeds(session_.CopyFilterChain(kSource, L"src_video", kVisual, count)));
    EXPECT_TRUE(session_.FilterClipboardState().audio);
    // Audio inputs and buses take an audio chain; the visual copy did not replace it.
    ASSERT_TRUE(Succeeds(session_.PasteFilterChain(kAudioMix, L"bus", kAudio, count)));
    ASSERT_TRUE(Succeeds(session_.PasteFilterChain(FilterNodeOwnerKinds::AudioInput, L"mic", kAudio, count)));
    const std::vector<std::wstring> pasted = {std::wstring(kCompressor) + L":pasted"};
    // The two targets differ in owner kind from each other, yet both accept the same copied audio
    // chain.
    EXPECT_EQ(Kinds(Chain(kAudioMix, L"bus")), pasted);
    EXPECT_EQ(Kinds(Chain(FilterNodeOwnerKinds::AudioInput, L"mic")), pasted);
}

TEST_F(FilterClipboard, RefusalsKeepTheSlotsTheStateAndZeroCounts)
{
    Node(kSource, L"src_video", kSharpen, L"kept");
    std::uint64_t count = 7;
    ASSERT_TRUE(Succeeds(session_.CopyFilterChain(kSource, L"src_video", kVisual, count)));
    // Taken after the copy, so it also covers the source chain that the refused calls might
    // disturb.
    const DomainSnapshot before = State();

    // Owner kind and domain are plain numbers here so that rows can hold values outside the
    // enumerations, such as owner kinds 0 and 7 or domains 0 and 3. Domain 1 is the visual one and
    // 2 the audio one.
    const struct
    {
        bool paste;
        FilterNodeOwnerKind ownerKind;
        const wchar_t* owner;
        std::uint32_t domain;
        CoreErrorCode code;
        std::wstring text;
    } cases[] = {
        {false, 0, L"src_video", 1, CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {false, 7, L"src_video", 1, CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {false, 1, L"src_video", 3, CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {false, 1, L" ", 1, CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {false, 1, L"src_gone", 1, CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        // An audio bus has no visual chain: the visual slot keeps its content.
        {false, 5, L"bus", 1, CoreErrorCode::InvalidState, Generic(CoreErrorCode::InvalidState)},
        {true, 0, L"itm_video", 1, CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {true, 2, L"itm_video", 0, CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {true, 2, L"", 1, CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {true, 2, L"itm_gone", 1, CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        // Nothing was ever copied for audio.
        {true, 5, L"bus", 2, CoreErrorCode::InvalidState, Generic(CoreErrorCode::InvalidState)},
        // A visual slot on an audio bus fails the admission of its nodes.
        {true, 5, L"bus", 1, CoreErrorCode::InvalidState, L"native.b6027065ab06e15f"},
    };
    for (const auto& c : cases)
    {
        // Set again for each row, because every refusal has to write the zero itself and not
        // inherit it from the row before.
        count = 7;
        const auto domain = static_cast<FilterProcessingDomain>(c.domain);
        const CoreResult result = c.paste ? session_.PasteFilterChain(c.ownerKind, c.owner, domain, count)
                                          : session_.CopyFilterChain(c.ownerKind, c.owner, domain, count);
        // The streamed flag, owner kind and domain identify the row, as several rows share the
        // same code and text.
        EXPECT_TRUE(FailsWith(result, c.code, c.text)) << c.paste << " " << c.ownerKind << " " << c.domain;
        EXPECT_EQ(count, 0u);
        EXPECT_TRUE(State() == before);
    }
    EXPECT_TRUE(session_.FilterClipboardState().visual);
    EXPECT_FALSE(session_.FilterClipboardState().audio);
    // The slot still holds the first copy.
    ASSERT_TRUE(Succeeds(session_.PasteFilterChain(kItem, L"itm_video", kVisual, count)));
    EXPECT_EQ(Kinds(Chain(kItem, L"itm_video")), (std::vector<std::wstring>{std::wstring(kSharpen) + L":kept"}));
}

TEST_F(FilterClipboard, AFailedIdPutsTheTargetChainBack)
{
    Node(kSource, L"src_video", kSharpen, L"copied");
    Node(kItem, L"itm_video", kSharpen, L"target");
    std::uint64_t count = 0;
    ASSERT_TRUE(Succeeds(session_.CopyFilterChain(kSource, L"src_video", kVisual, count)));
    const DomainSnapshot before = State();
    // Installed after the nodes and the copy are made, since creating a node needs an id as well.
    Testing::FailingRandomSource failing;
    session_.UseDomainIdRandomSource(failing);
    // The paste replaces the target chain and needs a new id for its node. When that id cannot be
    // made, the node "target" must be back, which the comparison with the earlier state proves.
    EXPECT_TRUE(FailsWith(session_.PasteFilterChain(kItem, L"itm_video", kVisual, count), CoreErrorCode::InternalError,
                          Generic(CoreErrorCode::InternalError)));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(State() == before);
}

using FilterPresets = FilterChainFixture;

TEST_F(FilterPresets, SavesTheSelectionInChainOrderAndAddsItAfterTheTargetChain)
{
    const FilterNodeRecord a = Node(kSource, L"src_video", kSharpen, L"a");
    const FilterNodeRecord b = Node(kSource, L"src_video", kScroll, L"b");
    // One enabled and one disabled node show that the flag is carried into the preset and from
    // there into the new nodes.
    ASSERT_TRUE(Succeeds(session_.SetFilterNodeEnabled(b.id, false)));
    FilterPresetRecord preset;
    // Given in reverse: the items still follow the chain.
    ASSERT_TRUE(Succeeds(session_.CreateFilterPresetFromNodes({b.id, a.id}, L"  Look  ", preset)));
    EXPECT_TRUE(preset.id.starts_with(L"fpr_"));
    EXPECT_EQ(preset.name, L"Look");
    EXPECT_EQ(preset.owner_kind, kSource);
    ASSERT_EQ(preset.items.size(), 2u);
    EXPECT_EQ(preset.items[0].node_kind, kSharpen);
    EXPECT_TRUE(preset.items[0].enabled);
    EXPECT_EQ(preset.items[1].name, L"b");
    EXPECT_FALSE(preset.items[1].enabled);
    // The stored preset equals the returned one as a whole, so the caller needs no second read.
    EXPECT_EQ(State().filter_presets, std::vector<FilterPresetRecord>{preset});

    // A source preset fits an independent-effect chain after its two nodes.
    Node(kItemAsSource, L"itm_video", kSharpen);
    // The two nodes take orders 0 and 1, so the preset's items must land at 2 and 3.
    Node(kItemAsSource, L"itm_video", kSharpen);
    FilterNodeRecord first;
    ASSERT_TRUE(Succeeds(session_.CreateFilterNodeFromPreset(kItemAsSource, L"itm_video", preset.id, first)));
    const std::vector<FilterNodeRecord> chain = Chain(kItemAsSource, L"itm_video");
    ASSERT_EQ(chain.size(), 4u);
    // The call returns the first of the nodes it created, here the one at index 2, not the head of
    // the chain.
    EXPECT_EQ(chain[2], first);
    EXPECT_EQ(first.display_order, 2);
    EXPECT_EQ(first.name, L"a");
    EXPECT_EQ(chain[3].node_kind, kScroll);
    EXPECT_FALSE(chain[3].is_enabled);
    // A preset holds descriptions of nodes, so applying it makes new ones, even where the node it
    // was saved from still exists.
    EXPECT_NE(first.id, a.id);
}

TEST_F(FilterPresets, SavingRefusesInOrderAndKeepsTheState)
{
    const FilterNodeRecord a = Node(kSource, L"src_video", kSharpen);
    const FilterNodeRecord onItem = Node(kItem, L"itm_video", kSharpen);
    FilterPresetRecord existing;
    ASSERT_TRUE(Succeeds(session_.CreateFilterPresetFromNodes({a.id}, L"Look", existing)));
    const DomainSnapshot before = State();
    // All 1025 ids are the same, so the list would also fail as a duplicate. Getting the key for
    // the count shows that the size is checked first.
    const std::vector<std::wstring> tooMany(1025, a.id);
    // The last row, "LOOK", meets the "Look" saved above for the same owner kind and is refused
    // because names are compared without case. The 129 character name fails where 128 pass further
    // down.
    const struct
    {
        std::vector<std::wstring> ids;
        std::wstring name;
        CoreErrorCode code;
        std::wstring text;
    } cases[] = {
        {{a.id}, L" \t\r\n", CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {{a.id}, std::wstring(129, L'n'), CoreErrorCode::InvalidState, L"native.WorkspaceSession.4f6e4195fc6a"},
        // Counted before any node is looked up.
        {tooMany, L"Many", CoreErrorCode::InvalidArgument, L"native.1cfb9a270a8744f9"},
        {{}, L"None", CoreErrorCode::InvalidArgument, L"native.1cfb9a270a8744f9"},
        {{a.id, a.id}, L"Twice", CoreErrorCode::InvalidArgument, L"native.f29348c277d7c24e"},
        {{L"flt_gone"}, L"Gone", CoreErrorCode::NotFound, L"native.9bf38c07c15576e4"},
        {{a.id, onItem.id}, L"Mixed", CoreErrorCode::InvalidArgument, L"native.7c603c7c81666b75"},
        {{a.id}, L"LOOK", CoreErrorCode::InvalidState, L"native.9d92d7e62c595bee"},
    };
    for (const auto& c : cases)
    {
        FilterPresetRecord created;
        EXPECT_TRUE(FailsWith(session_.CreateFilterPresetFromNodes(c.ids, c.name, created), c.code, c.text))
            << c.text;
        EXPECT_TRUE(created == FilterPresetRecord{});
        EXPECT_TRUE(State() == before);
    }
    // The name is unique per owner kind only; 128 characters fit.
    FilterPresetRecord created;
    // "LOOK" is taken for source presets but free here, because this node belongs to a scene item.
    EXPECT_TRUE(Succeeds(session_.CreateFilterPresetFromNodes({onItem.id}, L"LOOK", created)));
    EXPECT_TRUE(Succeeds(session_.CreateFilterPresetFromNodes({a.id}, std::wstring(128, L'n'), created)));
    Testing::FailingRandomSource failing;
    session_.UseDomainIdRandomSource(failing);
    // The two saves above changed the state, so the earlier snapshot no longer serves for
    // comparison and a new one is taken.
    const DomainSnapshot full = State();
    EXPECT_TRUE(FailsWith(session_.CreateFilterPresetFromNodes({a.id}, L"Fresh", created),
                          CoreErrorCode::InternalError, L"native.c67e1e35e4fd88c0"));
    EXPECT_TRUE(State() == full);
}

TEST_F(FilterPresets, OwnerKindsMustBeCompatible)
{
    const FilterNodeRecord onSource = Node(kSource, L"src_video", kSharpen);
    const FilterNodeRecord onBus = Node(kAudioMix, L"bus", kCompressor);
    FilterPresetRecord sourcePreset;
    FilterPresetRecord audioPreset;
    ASSERT_TRUE(Succeeds(session_.CreateFilterPresetFromNodes({onSource.id}, L"Source", sourcePreset)));
    ASSERT_TRUE(Succeeds(session_.CreateFilterPresetFromNodes({onBus.id}, L"Audio", audioPreset)));
    // A source preset fits a source and an item treated as a source, but not the item's own chain
    // or a scene. An audio preset saved from a bus also fits an audio input, and neither kind
    // crosses over to the other.
    const struct
    {
        std::wstring preset;
        FilterNodeOwnerKind ownerKind;
        const wchar_t* owner;
        bool fits;
    } cases[] = {
        {sourcePreset.id, kSource, L"src_video", true},
        {sourcePreset.id, kItemAsSource, L"itm_video", true},
        {sourcePreset.id, kItem, L"itm_video", false},
        {sourcePreset.id, FilterNodeOwnerKinds::Scene, L"scn_main", false},
        {audioPreset.id, FilterNodeOwnerKinds::AudioInput, L"mic", true},
        {audioPreset.id, kAudioMix, L"bus", true},
        {audioPreset.id, kSource, L"src_video", false},
    };
    for (const auto& c : cases)
    {
        // Taken again for each row, since the rows that fit add nodes to the state.
        const DomainSnapshot before = State();
        FilterNodeRecord first;
        const CoreResult result = session_.CreateFilterNodeFromPreset(c.ownerKind, c.owner, c.preset, first);
        if (c.fits)
        {
            EXPECT_TRUE(Succeeds(result)) << c.ownerKind;
            // The new node gets its owner kind from the target, not from the preset: the audio
            // preset was saved from a mix and still yields an audio input node.
            EXPECT_EQ(first.owner_kind, c.ownerKind);
        }
        else
        {
            EXPECT_TRUE(FailsWith(result, CoreErrorCode::InvalidState, L"native.6a8b66deda5e6c3e")) << c.ownerKind;
            EXPECT_TRUE(first == FilterNodeRecord{});
            EXPECT_TRUE(State() == before);
        }
    }
    FilterNodeRecord first;
    // The preset is missing here while the owner exists. The next two calls use a real preset with
    // a missing owner and with the unknown owner kind 9, so each call has a single reason to fail.
    EXPECT_TRUE(FailsWith(session_.CreateFilterNodeFromPreset(kSource, L"src_video", L"fpr_gone", first),
                          CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)));
    EXPECT_TRUE(FailsWith(session_.CreateFilterNodeFromPreset(kSource, L"src_gone", sourcePreset.id, first),
                          CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)));
    EXPECT_TRUE(FailsWith(session_.CreateFilterNodeFromPreset(9, L"src_video", sourcePreset.id, first),
                          CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)));
}

TEST_F(FilterPresets, RemovalKeepsTheOrderOfTheOthers)
{
    // One node is enough for three presets, since a preset copies its settings and does not claim
    // the node.
    const FilterNodeRecord a = Node(kSource, L"src_video", kSharpen);
    FilterPresetRecord p1;
    FilterPresetRecord p2;
    FilterPresetRecord p3;
    ASSERT_TRUE(Succeeds(session_.CreateFilterPresetFromNodes({a.id}, L"One", p1)));
    ASSERT_TRUE(Succeeds(session_.CreateFilterPresetFromNodes({a.id}, L"Two", p2)));
    ASSERT_TRUE(Succeeds(session_.CreateFilterPresetFromNodes({a.id}, L"Three", p3)));
    ASSERT_TRUE(Succeeds(session_.RemoveFilterPreset(p2.id)));
    // Comparing the list, not just its size, shows that the first and third presets are unchanged
    // and still in order.
    EXPECT_EQ(State().filter_presets, (std::vector<FilterPresetRecord>{p1, p3}));
    // Removing the same preset again reports it as missing, so the call does not quietly succeed
    // twice.
    EXPECT_TRUE(FailsWith(session_.RemoveFilterPreset(p2.id), CoreErrorCode::NotFound,
                          Generic(CoreErrorCode::NotFound)));
}

// Prepares the Draw sources that matter to these presets: one with complete settings, one with
// settings of the wrong kind and one that no scene places, next to a placed source of another
// type.
class DrawToolPresets : public Testing::SessionTest
{
protected:
    void SetUp() override
    {
        SourceDefinitionRecord& draw = AddSource(L"src_draw", 76);
        draw.settings = {
            {L"tool", SettingValue::Int64(4)},
            {L"toolImagePath", SettingValue::Text(L"/brushes/soft.png")},
            {L"toolColor", SettingValue::Int64(0x00FF00FF)},
            // A whole number is read as a number.
            {L"toolAlpha", SettingValue::Int64(-40)},
            {L"toolSize", SettingValue::Double(2.5)},
        };
        AddItem(L"itm_draw", L"src_draw");
        AddSource(L"src_plain", 0);
        AddItem(L"itm_plain", L"src_plain");
        // A Draw source that no scene of the collection places.
        AddSource(L"src_unplaced", 76);
        SourceDefinitionRecord& blank = AddSource(L"src_blank", 76);
        // Settings of other kinds read as their defaults.
        blank.settings = {{L"tool", SettingValue::Text(L"4")}, {L"toolSize", SettingValue::Boolean(true)}};
        AddItem(L"itm_blank", L"src_blank");
        // Draw items fill their layout.
        for (SceneItemLayoutStateRecord& state : snapshot_.scene_item_layout_states)
        {
            if (state.scene_item_id == L"itm_draw" || state.scene_item_id == L"itm_blank")
            {
                state.alignment = 5;
                state.scale_x = 1920.0;
                state.scale_y = 1080.0;
            }
        }
        Load();
    }

    // Returns a copy, so it stays valid after later edits. An unknown id gives an empty record,
    // which would then fail the comparison of settings.
    SourceDefinitionRecord Source(const wchar_t* id) const
    {
        for (const SourceDefinitionRecord& source : State().source_definitions)
        {
            if (source.id == id)
            {
                return source;
            }
        }
        return {};
    }
};

TEST_F(DrawToolPresets, CreateReadsTheToolSettingsAndApplyWritesThemBack)
{
    DrawToolPresetRecord preset;
    ASSERT_TRUE(Succeeds(session_.CreateDrawToolPresetFromSource(L"col_main", L"src_draw", L" Marker ", preset)));
    EXPECT_TRUE(preset.id.starts_with(L"dtp_"));
    EXPECT_EQ(preset.collection_id, L"col_main");
    EXPECT_EQ(preset.name, L"Marker");
    EXPECT_EQ(preset.tool, 4);
    EXPECT_EQ(preset.tool_image_path, L"/brushes/soft.png");
    // The setting is a signed 64-bit number and the preset keeps an unsigned 32-bit one;
    // 0x00FF00FF fits both unchanged.
    EXPECT_EQ(preset.tool_color_rgba, 0x00FF00FFu);
    EXPECT_EQ(preset.tool_alpha_percent, -40.0);
    EXPECT_EQ(preset.tool_size_pixels, 2.5);
    EXPECT_EQ(State().draw_tool_presets, std::vector<DrawToolPresetRecord>{preset});

    DrawToolPresetRecord defaults;
    ASSERT_TRUE(Succeeds(session_.CreateDrawToolPresetFromSource(L"col_main", L"src_blank", L"Defaults", defaults)));
    // The source has a tool setting, but it is the text "4" and not a number, so the default 1 is
    // used. The size, stored as a Boolean, falls back to 10 in the same way, and the absent color
    // and alpha get their defaults too.
    EXPECT_EQ(defaults.tool, 1);
    EXPECT_EQ(defaults.tool_color_rgba, 0xFF0000FFu);
    EXPECT_EQ(defaults.tool_alpha_percent, 100.0);
    EXPECT_EQ(defaults.tool_size_pixels, 10.0);

    // Applying the first preset over the blank source replaces the wrong kinds and
    // appends what was missing, in the fixed order.
    ASSERT_TRUE(Succeeds(session_.ApplyDrawToolPresetToSource(preset.id, L"src_blank")));
    // tool and toolSize come first because they were already there and are replaced in place; the
    // other three are appended. toolAlpha was the whole number -40 in the original source but is
    // written as a double, since the preset keeps it as one.
    const std::vector<SourceSettingRecord> expected = {
        {L"tool", SettingValue::Int64(4)},
        {L"toolSize", SettingValue::Double(2.5)},
        {L"toolImagePath", SettingValue::Text(L"/brushes/soft.png")},
        {L"toolColor", SettingValue::Int64(0x00FF00FF)},
        {L"toolAlpha", SettingValue::Double(-40.0)},
    };
    EXPECT_EQ(Source(L"src_blank").settings, expected);

    // Updating from the applied source gives the first preset's tool back.
    ASSERT_TRUE(Succeeds(session_.UpdateDrawToolPresetFromSource(defaults.id, L"src_blank")));
    const auto stored = State().draw_tool_presets;
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].name, L"Defaults");
    EXPECT_EQ(stored[1].tool, 4);
    EXPECT_EQ(stored[1].tool_size_pixels, 2.5);

    ASSERT_TRUE(Succeeds(session_.RemoveDrawToolPreset(preset.id)));
    EXPECT_EQ(State().draw_tool_presets.size(), 1u);
    EXPECT_EQ(State().draw_tool_presets.front().id, defaults.id);
}

TEST_F(DrawToolPresets, RefusalsKeepTheState)
{
    DrawToolPresetRecord preset;
    ASSERT_TRUE(Succeeds(session_.CreateDrawToolPresetFromSource(L"col_main", L"src_draw", L"Marker", preset)));
    const DomainSnapshot before = State();
    // src_unplaced is a Draw source, yet it gives the same key as a source that does not exist,
    // because a preset is made from sources that the collection's scenes place. "MARKER" collides
    // with the saved "Marker" without regard to case.
    const struct
    {
        const wchar_t* collection;
        const wchar_t* source;
        std::wstring name;
        CoreErrorCode code;
        const wchar_t* key;
    } creations[] = {
        {L"col_main", L"src_draw", L"   ", CoreErrorCode::InvalidArgument, L"native.94d814946c945fde"},
        {L"col_main", L"src_draw", std::wstring(129, L'x'), CoreErrorCode::InvalidState, L"native.c0947a764c9f4057"},
        {L"col_gone", L"src_draw", L"New", CoreErrorCode::NotFound, L"native.f8208b7caa84e1f8"},
        {L"col_main", L"src_unplaced", L"New", CoreErrorCode::NotFound, L"native.f1b2a0adc1173fea"},
        {L"col_main", L"src_gone", L"New", CoreErrorCode::NotFound, L"native.f1b2a0adc1173fea"},
        {L"col_main", L"src_draw", L"MARKER", CoreErrorCode::InvalidState, L"native.2f988f19308f2c4f"},
        // A placed source of another type fails when its settings are read.
        {L"col_main", L"src_plain", L"New", CoreErrorCode::InvalidState, L"native.839083446a839a3d"},
    };
    for (const auto& c : creations)
    {
        DrawToolPresetRecord created;
        EXPECT_TRUE(FailsWith(session_.CreateDrawToolPresetFromSource(c.collection, c.source, c.name, created),
                              c.code, c.key))
            << c.key;
        EXPECT_TRUE(created == DrawToolPresetRecord{});
        EXPECT_TRUE(State() == before);
    }
    // The same wrong source gives different answers: updating reads the settings of src_plain and
    // reports InvalidState, while applying reports NotFound, with the same key as for an unplaced
    // source.
    const struct
    {
        int operation; // 0 update, 1 apply, 2 remove
        std::wstring preset;
        const wchar_t* source;
        CoreErrorCode code;
        const wchar_t* key;
    } edits[] = {
        {0, L"dtp_gone", L"src_draw", CoreErrorCode::NotFound, L"native.69e301ffd629142a"},
        {0, preset.id, L"src_unplaced", CoreErrorCode::NotFound, L"native.WorkspaceSession.28526146e170"},
        {0, preset.id, L"src_plain", CoreErrorCode::InvalidState, L"native.839083446a839a3d"},
        {1, L"dtp_gone", L"src_draw", CoreErrorCode::NotFound, L"native.WorkspaceSession.6c336e783761"},
        {1, preset.id, L"src_plain", CoreErrorCode::NotFound, L"native.WorkspaceSession.3fc59bf0b438"},
        {1, preset.id, L"src_unplaced", CoreErrorCode::NotFound, L"native.WorkspaceSession.3fc59bf0b438"},
        {2, L"dtp_gone", L"", CoreErrorCode::NotFound, L"native.WorkspaceSession.2e261c626ff1"},
    };
    for (const auto& c : edits)
    {
        // Removal takes no source, so its row leaves that text empty and it is not passed on.
        const CoreResult result = c.operation == 0   ? session_.UpdateDrawToolPresetFromSource(c.preset, c.source)
                                  : c.operation == 1 ? session_.ApplyDrawToolPresetToSource(c.preset, c.source)
                                                     : session_.RemoveDrawToolPreset(c.preset);
        EXPECT_TRUE(FailsWith(result, c.code, c.key)) << c.key;
        EXPECT_TRUE(State() == before);
    }
}

TEST_F(DrawToolPresets, OutOfRangeToolSettingsAreNotSaved)
{
    // Most rows come in pairs around a limit: tool 11 passes and 12 does not, color 0xFFFFFFFF
    // passes and 1 << 32, which is one more, does not, and a path of 32768 characters passes where
    // 32769 does not. NaN and infinity are refused as well.
    const struct
    {
        const wchar_t* key;
        SettingValue value;
        bool accepted;
    } cases[] = {
        {L"tool", SettingValue::Int64(11), true},         {L"tool", SettingValue::Int64(12), false},
        {L"tool", SettingValue::Int64(-1), false},        {L"toolColor", SettingValue::Int64(0xFFFFFFFFll), true},
        {L"toolColor", SettingValue::Int64(1ll << 32), false}, {L"toolColor", SettingValue::Int64(-1), false},
        {L"toolAlpha", SettingValue::Double(-100.0), true}, {L"toolAlpha", SettingValue::Double(100.5), false},
        {L"toolAlpha", SettingValue::Double(std::numeric_limits<double>::quiet_NaN()), false},
        {L"toolSize", SettingValue::Double(0.0), true},   {L"toolSize", SettingValue::Double(-0.5), false},
        {L"toolSize", SettingValue::Double(std::numeric_limits<double>::infinity()), false},
        {L"toolImagePath", SettingValue::Text(std::wstring(32768, L'p')), true},
        {L"toolImagePath", SettingValue::Text(std::wstring(32769, L'p')), false},
    };
    for (const auto& c : cases)
    {
        for (SourceDefinitionRecord& source : snapshot_.source_definitions)
        {
            if (source.id == L"src_draw")
            {
                // Replaces the whole list with the one setting under test. The others are then
                // absent and read as their defaults, so the outcome depends on this value alone.
                source.settings = {{c.key, c.value}};
            }
        }
        // Loading again starts each row without presets, which is why the name "Check" can be used
        // every time and why the list must be empty after a refusal.
        Load();
        DrawToolPresetRecord created;
        const CoreResult result = session_.CreateDrawToolPresetFromSource(L"col_main", L"src_draw", L"Check", created);
        if (c.accepted)
        {
            EXPECT_TRUE(Succeeds(result)) << c.key;
        }
        else
        {
            EXPECT_TRUE(FailsWith(result, CoreErrorCode::InvalidState, L"native.84df904225b11f04")) << c.key;
            // (A NaN setting never equals itself, so the presets are compared.)
            EXPECT_TRUE(State().draw_tool_presets.empty());
        }
    }
}

} // namespace
} // namespace Orvex::Native::Core
