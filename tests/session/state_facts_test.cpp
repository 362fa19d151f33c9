// The state facts of a committed workspace and the delivery of what changed between two
// of them: which facts exist, their scopes, the two passes and the batches.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/StateFacts.h"
#include "tests/session/support/session_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
namespace Core = Orvex::Native::Core;
using Providers::SourceProviderCatalogEntry;

// Turns workspace snapshots into sets of facts, has DispatchStateFactChanges compare two sets, and
// checks exactly what reaches the sink. A fact has a numeric kind, a key, a scope that is Global
// or one layout, and a value as text. Delivered records the batches with their contexts,
// TwoLayoutWorkspace supplies the base snapshot, and Changes runs both steps on a before and after
// pair. The order of delivery is tested as well: known facts that return to their default come
// ahead of the rest.
struct Delivered
{
    std::vector<std::vector<StateFact>> batches;
    std::vector<std::wstring> contexts;

    StateFactBatchSink Sink(bool accept = true)
    {
        // The returned function holds a pointer to this object, so the Delivered must outlive the
        // sink. A batch is recorded before accept is returned, so refused batches are seen too.
        return [this, accept](std::span<const StateFact> batch, const std::wstring& context)
        {
            // The span is a view of the sender's storage, so the facts are copied to be read after
            // the call.
            batches.emplace_back(batch.begin(), batch.end());
            contexts.push_back(context);
            return accept;
        };
    }

    std::vector<StateFact> All() const
    {
        std::vector<StateFact> all;
        for (const auto& batch : batches)
        {
            all.insert(all.end(), batch.begin(), batch.end());
        }
        return all;
    }
};

// Joins the fields with bars, as in "1|s1|Global|true". The initial flag is left out, so tests
// that care about it check it separately.
std::wstring Describe(const StateFact& fact)
{
    return std::to_wstring(fact.kind) + L"|" + fact.key + L"|" + fact.scope + L"|" + fact.value;
}

std::vector<std::wstring> Describe(const std::vector<StateFact>& facts)
{
    std::vector<std::wstring> out;
    for (const StateFact& fact : facts)
    {
        out.push_back(Describe(fact));
    }
    return out;
}

// One active collection "c1" with the layouts "L1" and "L2" and the scenes "s1" (program)
// and "s2" (preview); an inactive collection "c2" with a scene and an item of its own.
Core::DomainSnapshot TwoLayoutWorkspace()
{
    Core::DomainSnapshot domain;
    Core::CollectionRecord active;
    active.id = L"c1";
    active.is_active = true;
    active.program_scene_id = L"s1";
    active.preview_scene_id = L"s2";
    domain.collections.push_back(active);
    Core::CollectionRecord other;
    other.id = L"c2";
    domain.collections.push_back(other);
    for (const wchar_t* id : {L"L1", L"L2"})
    {
        Core::LayoutRecord layout;
        layout.id = id;
        layout.collection_id = L"c1";
        domain.layouts.push_back(layout);
    }
    for (const auto& [id, collection] : {std::pair{L"s1", L"c1"}, {L"s2", L"c1"}, {L"x1", L"c2"}})
    {
        Core::SceneRecord scene;
        scene.id = id;
        scene.collection_id = collection;
        domain.scenes.push_back(scene);
    }
    // This foreign item takes index 0 of scene_items, so items that tests append start at index 1.
    Core::SceneItemRecord foreign;
    foreign.id = L"xi";
    foreign.scene_id = L"x1";
    foreign.source_id = L"xs";
    domain.scene_items.push_back(foreign);
    return domain;
}

// The default source has no definition in these snapshots, so such an item contributes its shown
// and locked facts but no mute or volume.
Core::SceneItemRecord Item(const wchar_t* id, const wchar_t* scene, bool shown, bool locked,
                           const wchar_t* source = L"src")
{
    Core::SceneItemRecord item;
    item.id = id;
    item.scene_id = scene;
    item.source_id = source;
    item.is_enabled = shown;
    item.is_locked = locked;
    return item;
}

// Both snapshots are read with the same provider list, so a difference can come from the workspace
// alone. The result is one flat list in delivery order, without the batch borders.
std::vector<StateFact> Changes(const Core::DomainSnapshot& before, const Core::DomainSnapshot& after,
                               const std::vector<SourceProviderCatalogEntry>& providers = {})
{
    Delivered delivered;
    DispatchStateFactChanges(DomainStateFacts(before, providers), DomainStateFacts(after, providers), false, L"[]",
                             delivered.Sink());
    return delivered.All();
}

TEST(StateFacts, RegistrationDeliversEverySceneFactForGlobalAndEachLayoutInOneBatch)
{
    Delivered delivered;
    // Starting from an empty set delivers false values as well, so the receiver learns each state.
    // The count is 2 kinds (1 for program, 2 for preview) times 2 scenes times 3 scopes, which is
    // 12. The scene x1 is missing because its collection is inactive.
    const std::size_t count =
        DispatchStateFactChanges({}, DomainStateFacts(TwoLayoutWorkspace(), {}), true, L"[\"r1\"]", delivered.Sink());
    ASSERT_EQ(delivered.batches.size(), 1u);
    EXPECT_EQ(count, 12u);
    EXPECT_EQ(Describe(delivered.batches[0]),
              (std::vector<std::wstring>{L"1|s1|Global|true", L"1|s1|Layout:L1|true", L"1|s1|Layout:L2|true",
                                         L"1|s2|Global|false", L"1|s2|Layout:L1|false", L"1|s2|Layout:L2|false",
                                         L"2|s1|Global|false", L"2|s1|Layout:L1|false", L"2|s1|Layout:L2|false",
                                         L"2|s2|Global|true", L"2|s2|Layout:L1|true", L"2|s2|Layout:L2|true"}));
    for (const StateFact& fact : delivered.batches[0])
    {
        EXPECT_TRUE(fact.initial);
    }
    EXPECT_EQ(delivered.contexts[0], L"[\"r1\"]");
}

TEST(StateFacts, ANewProgramSceneTurnsTheOldOneOffBeforeTheNewOneOn)
{
    const Core::DomainSnapshot before = TwoLayoutWorkspace();
    Core::DomainSnapshot after = before;
    // The scene s2 was the preview and still is, so no fact of kind 2 changes and 6 of the 12
    // facts are sent.
    after.collections[0].program_scene_id = L"s2";
    EXPECT_EQ(Describe(Changes(before, after)),
              (std::vector<std::wstring>{L"1|s1|Global|false", L"1|s1|Layout:L1|false", L"1|s1|Layout:L2|false",
                                         L"1|s2|Global|true", L"1|s2|Layout:L1|true", L"1|s2|Layout:L2|true"}));
}

TEST(StateFacts, ADeletedItemReportsOnlyTheFactsThatWereNotAtTheirDefault)
{
    Core::DomainSnapshot before = TwoLayoutWorkspace();
    // Without layouts the Global scope is left, so each fact appears once in the expected lists.
    before.layouts.clear();
    before.scene_items.push_back(Item(L"shown", L"s1", true, true));
    before.scene_items.push_back(Item(L"hidden", L"s1", false, false));
    Core::DomainSnapshot withoutShown = before;
    // Index 0 is the item of the inactive collection, so this erases the item named shown.
    withoutShown.scene_items.erase(withoutShown.scene_items.begin() + 1);
    // Kind 3 is shown and kind 4 is locked. Both were true, so their removal is reported as a
    // return to false.
    EXPECT_EQ(Describe(Changes(before, withoutShown)),
              (std::vector<std::wstring>{L"3|shown|Global|false", L"4|shown|Global|false"}));
    Core::DomainSnapshot withoutHidden = before;
    withoutHidden.scene_items.pop_back();
    // Both facts of the hidden item were already false, so for the receiver nothing has changed.
    EXPECT_TRUE(Changes(before, withoutHidden).empty());
}

TEST(StateFacts, OnlyUsedSourcesOfAudioProvidersHaveMuteAndVolume)
{
    Core::DomainSnapshot domain = TwoLayoutWorkspace();
    domain.layouts.clear();
    domain.scene_items.push_back(Item(L"i1", L"s1", true, false, L"mic"));
    domain.scene_items.push_back(Item(L"i2", L"s1", true, false, L"image"));
    // The three sources carry the same gain and differ in provider and use: the scene items name
    // mic and image, while no item names unused.
    for (const auto& [id, provider] :
         {std::pair{L"mic", L"audio.input"}, {L"image", L"image"}, {L"unused", L"audio.input"}})
    {
        Core::SourceDefinitionRecord source;
        source.id = id;
        source.collection_id = L"c1";
        source.provider_key = provider;
        source.settings.push_back({L"audio.gain", Core::SettingValue::Double(0.5)});
        domain.source_definitions.push_back(source);
    }
    std::vector<SourceProviderCatalogEntry> providers(2);
    providers[0].providerKey = L"audio.input";
    // The value 2 is what gives a provider's sources mute and volume. The image provider has the
    // bits 1, 4 and 8 but not 2, so its gain setting produces no fact.
    providers[0].capabilities = 2;
    providers[1].providerKey = L"image";
    providers[1].capabilities = 1 | 4 | 8;

    const StateFactSet facts = DomainStateFacts(domain, providers);
    // Kind 7 is mute, false here without a setting for it, and kind 8 is the volume taken from the
    // gain, 0.5 written with six decimals.
    EXPECT_EQ(facts.at({7, L"mic", L"Global"}), L"false");
    EXPECT_EQ(facts.at({8, L"mic", L"Global"}), L"0.500000");
    EXPECT_FALSE(facts.contains({8, L"image", L"Global"}));
    EXPECT_FALSE(facts.contains({8, L"unused", L"Global"}));

    // Going silent is a change back to the default: it comes in the first pass, before
    // additions of the same run.
    Core::DomainSnapshot silent = domain;
    // Index 0 is mic, the first definition added above.
    silent.source_definitions[0].settings[0].value = Core::SettingValue::Double(0.0);
    silent.scene_items.push_back(Item(L"i3", L"s1", true, false, L"image"));
    // The volume comes first although 8 is the highest kind, because the return to the default
    // belongs to the first pass. The new item's locked fact is sent even though it is false, since
    // the receiver did not know it before.
    EXPECT_EQ(Describe(Changes(domain, silent, providers)),
              (std::vector<std::wstring>{L"8|mic|Global|0.000000", L"3|i3|Global|true", L"4|i3|Global|false"}));
}

TEST(StateFacts, AChannelIsOnWhenAnActiveAssignmentNamesAPanelScene)
{
    Core::DomainSnapshot domain = TwoLayoutWorkspace();
    domain.layouts.clear();
    // Each channel is one case: on has an active assignment to a panel scene, inactive has its
    // assignment turned off, notPanel names a scene that is no panel, and empty has no assignment.
    for (const wchar_t* channel : {L"on", L"inactive", L"notPanel", L"empty"})
    {
        Core::OverlayChannelRecord record;
        record.id = std::wstring(L"row-") + channel;
        record.collection_id = L"c1";
        record.channel_id = channel;
        domain.overlay_channels.push_back(record);
    }
    // Uses the same channel id as an overlay channel, to show that the two families are kept
    // apart: kind 5 is overlay and kind 6 is underlay.
    Core::UnderlayChannelRecord under;
    under.collection_id = L"c1";
    under.channel_id = L"on";
    domain.underlay_channels.push_back(under);
    Core::SceneChannelPanelSceneRecord panel;
    // Just s1 is a panel scene, which is why the assignment to s2 does not switch its channel on.
    panel.collection_id = L"c1";
    panel.scene_id = L"s1";
    domain.overlay_panel_scenes.push_back(panel);
    domain.overlay_scene_channel_assignments.push_back({L"c1", L"s1", L"on", true});
    domain.overlay_scene_channel_assignments.push_back({L"c1", L"s1", L"inactive", false});
    domain.overlay_scene_channel_assignments.push_back({L"c1", L"s2", L"notPanel", true});

    const StateFactSet facts = DomainStateFacts(domain, {});
    EXPECT_EQ(facts.at({5, L"on", L"Global"}), L"true");
    EXPECT_EQ(facts.at({5, L"inactive", L"Global"}), L"false");
    EXPECT_EQ(facts.at({5, L"notPanel", L"Global"}), L"false");
    EXPECT_EQ(facts.at({5, L"empty", L"Global"}), L"false");
    // The underlay channel has an overlay assignment only.
    EXPECT_EQ(facts.at({6, L"on", L"Global"}), L"false");
}

TEST(StateFacts, FactsBelongToActiveCollectionsSoASwitchRemovesTheOldOnes)
{
    Core::DomainSnapshot before = TwoLayoutWorkspace();
    before.layouts.clear();
    // The item xi exists in the snapshot, but its collection c2 is not active, so it has no facts
    // yet.
    EXPECT_FALSE(DomainStateFacts(before, {}).contains({3, L"xi", L"Global"}));

    Core::DomainSnapshot after = before;
    after.collections[0].is_active = false;
    after.collections[1].is_active = true;
    after.collections[1].program_scene_id = L"x1";
    // Of the old collection, the two facts that were true are turned off; the ones already false
    // vanish without a message. Then all facts of c2 arrive, false ones included. Its scene x1 is
    // program but not preview, because c2 names no preview scene.
    EXPECT_EQ(Describe(Changes(before, after)),
              (std::vector<std::wstring>{L"1|s1|Global|false", L"2|s2|Global|false", L"1|x1|Global|true",
                                         L"2|x1|Global|false", L"3|xi|Global|true", L"4|xi|Global|false"}));
}

TEST(StateFacts, ManyChangesArriveInBatchesOf128WithOneContext)
{
    StateFactSet previous;
    StateFactSet current;
    for (int index = 0; index < 300; ++index)
    {
        // Numbering from 1000 gives all keys four digits, so their text order matches their number
        // order and the first and last key can be predicted.
        current.emplace(StateFactKey{3, L"item" + std::to_wstring(1000 + index), L"Global"}, L"true");
    }
    Delivered delivered;
    // The 300 facts split into 128, 128 and 44. The return value counts facts, not batches.
    EXPECT_EQ(DispatchStateFactChanges(previous, current, false, L"[\"a\"]", delivered.Sink()), 300u);
    ASSERT_EQ(delivered.batches.size(), 3u);
    EXPECT_EQ(delivered.batches[0].size(), 128u);
    EXPECT_EQ(delivered.batches[1].size(), 128u);
    EXPECT_EQ(delivered.batches[2].size(), 44u);
    EXPECT_EQ(delivered.batches[0].front().key, L"item1000");
    EXPECT_EQ(delivered.batches[2].back().key, L"item1299");
    for (const std::wstring& context : delivered.contexts)
    {
        EXPECT_EQ(context, L"[\"a\"]");
    }
}

TEST(StateFacts, ARefusedBatchIsLoggedAndTheNextOneStillGoes)
{
    // The capture has to exist before the dispatch, or the log events would be missed.
    OrvexSessionTest::ScopedCapture capture;
    StateFactSet current;
    // 130 facts make two batches, of 128 and 2. Since the sink refuses both, two recorded batches
    // show that the first refusal does not stop the second, and each refusal logs its own event.
    for (int index = 0; index < 130; ++index)
    {
        current.emplace(StateFactKey{4, L"i" + std::to_wstring(1000 + index), L"Global"}, L"true");
    }
    Delivered delivered;
    DispatchStateFactChanges({}, current, false, L"[]", delivered.Sink(false));
    EXPECT_EQ(delivered.batches.size(), 2u);
    EXPECT_EQ(capture->Events(L"Signal").size(), 2u);
    EXPECT_EQ(capture->Events(L"Signal").front().message, L"State feedback could not be queued. Refresh Signal.");
}

TEST(StateFacts, SourceViewsBecomeProgramAndPreviewFactsPerScope)
{
    // An empty layout id stands for the Global scope. Each of the three entries gives two facts,
    // kind 19 for program and kind 20 for preview, which makes 6. An entry with no activity bits
    // still gives facts, with the value false.
    const SourceViewActivityMap views = {{{L"cam", L""}, kSourceViewActivityProgram | kSourceViewActivityPreview},
                                         {{L"cam", L"L1"}, kSourceViewActivityPreview},
                                         {{L"img", L"L1"}, 0}};
    const StateFactSet facts = SourceViewStateFacts(views);
    EXPECT_EQ(facts.size(), 6u);
    EXPECT_EQ(facts.at({19, L"cam", L"Global"}), L"true");
    EXPECT_EQ(facts.at({20, L"cam", L"Global"}), L"true");
    // The camera is on program in the Global entry but not in that of L1, so a layout's value
    // comes from its own entry.
    EXPECT_EQ(facts.at({19, L"cam", L"Layout:L1"}), L"false");
    EXPECT_EQ(facts.at({20, L"cam", L"Layout:L1"}), L"true");
    EXPECT_EQ(facts.at({19, L"img", L"Layout:L1"}), L"false");
}

TEST(StateFacts, ValueTexts)
{
    EXPECT_EQ(StateFactVolume(0.0), L"0.000000");
    EXPECT_EQ(StateFactVolume(1.25), L"1.250000");
    // The default of the volume kind has the same text as StateFactVolume(0.0). Values are kept as
    // text, so a source that goes silent matches its default exactly.
    EXPECT_EQ(StateFactDefault(8), L"0.000000");
    EXPECT_EQ(StateFactDefault(3), L"false");
    EXPECT_EQ(StateFactScope(L""), L"Global");
    EXPECT_EQ(StateFactScope(L"L9"), L"Layout:L9");
}

} // namespace
