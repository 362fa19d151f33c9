// The session halves of the scene item and filter edits that have no export of their
// own or whose rules live in the session: the bulk show and hide step, the spotlight
// zoom completion, the filter mode switches, quick filters, and what every family
// answers without a core session.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;

// A running core and graphics session over a fresh workspace with one scene holding a
// solid source, and a dispatcher counting "committed state changed".
class SessionItemAndFilterEdits : public ::testing::Test
{
protected:
    // The work is in SetUp and not in a constructor so that ASSERT macros can stop it at the first
    // failure. The order matters: the workspace must exist before the scene, and the scene and
    // source before the item that joins them.
    void SetUp() override
    {
        session = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder)},
                                                       CoreAndGraphicsRows());
        Core::CoreSession* core = session->CoreSession();
        ASSERT_NE(core, nullptr);
        ASSERT_NE(session->GraphicsSession(), nullptr) << session->Outcome().graphicsStartupMessage;
        Core::CollectionRecord collection;
        collection.name = L"Show";
        collection.functionality_level = Core::kProFunctionalityLevel;
        Core::LayoutRecord layout;
        layout.name = L"Main";
        ASSERT_TRUE(core->CompleteInitialSetup(collection, layout, L"", 0).Succeeded());
        const std::shared_ptr<const Core::DomainSnapshot> domain = core->AcquireDomainState();
        // The active layout gives both ids the next steps need, its own and its collection's. The
        // iterator leads into the snapshot held by domain, which stays alive while the scene is
        // created.
        const auto active = std::find_if(domain->layouts.begin(), domain->layouts.end(),
                                         [](const Core::LayoutRecord& candidate) { return candidate.is_active; });
        ASSERT_NE(active, domain->layouts.end());
        layoutId = active->id;
        Core::SceneRecord scene;
        ASSERT_TRUE(core->CreateScene(active->collection_id, L"Interview", scene).Succeeded());
        sceneId = scene.id;
        Core::SourceDefinitionRecord source;
        ASSERT_TRUE(core->CreateSourceDefinition(L"Solid", L"Backdrop", source).Succeeded());
        sourceId = source.id;
        Core::SceneItemRecord item;
        ASSERT_TRUE(core->AddSourceToScene(sceneId, layoutId, sourceId, item).Succeeded());
        itemId = item.id;
        // The scene, source and item were made on the core directly and not through the session,
        // so the render state is brought up to date here, before the tests edit through the
        // session.
        ASSERT_TRUE(session->RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());
        HostDispatcher dispatcher;
        dispatcher.callback = [](void* context, std::uint32_t event, const void*, std::uint32_t)
        {
            if (event == HostEvents::CommittedStateChanged)
            {
                static_cast<std::atomic<int>*>(context)->fetch_add(1);
            }
        };
        dispatcher.context = &stateChanges;
        // The dispatcher is registered last, so the setup steps above are not counted. The reset
        // after it clears whatever the registration itself may have delivered.
        ASSERT_EQ(Take(session->RegisterDispatcher(dispatcher)).code, 0u);
        stateChanges = 0;
    }

    // Ends the session while the folder and the change counter still exist. The counter is
    // declared after the session, so without this step it would be destroyed first, while the
    // session still held a pointer to it.
    void TearDown() override
    {
        if (session)
        {
            session->BeginDestroy();
            session.reset();
        }
    }

    // Returns a copy, because the snapshot may go away when this function returns. A missing item
    // gives a default record and not an error, so a test should compare fields it knows the item
    // to have.
    Core::SceneItemRecord Item() const
    {
        const auto domain = session->CoreSession()->AcquireDomainState();
        const Core::SceneItemRecord* item = Core::FindSceneItemById(*domain, itemId);
        return item == nullptr ? Core::SceneItemRecord{} : *item;
    }
    // The owner's kind and id must both match. The tests below use kind 1 with a source's id,
    // which selects the filters that belong to that source.
    std::vector<Core::FilterNodeRecord> Chain(std::int32_t ownerKind, const std::wstring& ownerId) const
    {
        const auto domain = session->CoreSession()->AcquireDomainState();
        std::vector<Core::FilterNodeRecord> chain;
        std::copy_if(domain->filter_nodes.begin(), domain->filter_nodes.end(), std::back_inserter(chain),
                     [&](const Core::FilterNodeRecord& node)
                     { return node.owner_kind == ownerKind && node.owner_id == ownerId; });
        return chain;
    }

    Orvex::Tests::TemporaryFolder folder;
    ScopedCapture capture;
    std::unique_ptr<ApplicationSession> session;
    std::atomic<int> stateChanges{0};
    std::wstring layoutId;
    std::wstring sceneId;
    std::wstring sourceId;
    std::wstring itemId;
};

TEST_F(SessionItemAndFilterEdits, TheBulkShowAndHideStepRunsItsEditOnceAndAnnouncesOnlyWhatItCommitted)
{
    // A copy of the state before any edit. All three calls below get this same copy as their
    // starting state.
    const Core::DomainSnapshot before = session->CoreSession()->DomainState();
    int applied = 0;
    EXPECT_EQ(Take(session->ApplySourceEyeChanges(before, {},
                                                  [&]
                                                  {
                                                      ++applied;
                                                      return RuntimeOk();
                                                  }))
                  .code,
              0u);
    EXPECT_EQ(applied, 1) << "an empty list still runs the edit";
    EXPECT_EQ(stateChanges.load(), 1);

    // An item that does not exist prepares no transition and still lets the edit run.
    EXPECT_EQ(Take(session->ApplySourceEyeChanges(before, {{L"sit-missing", true}, {itemId, false}},
                                                  [&]
                                                  {
                                                      // The edit returns success but stores nothing. The
                                                      // list passed beside it describes which items change
                                                      // their visibility, and storing the change is left
                                                      // to the edit.
                                                      ++applied;
                                                      return RuntimeOk();
                                                  }))
                  .code,
              0u);
    EXPECT_EQ(applied, 2);
    EXPECT_EQ(stateChanges.load(), 2);

    // The code and the text of the edit's own refusal come back unchanged, so the caller sees the
    // edit's reason and not a general one.
    const RuntimeResult refused = session->ApplySourceEyeChanges(
        before, {{itemId, false}}, [] { return MakeResult(RuntimeCode::InvalidArgument, L"The edit was refused."); });
    EXPECT_EQ(refused.code, RuntimeCode::InvalidArgument);
    EXPECT_EQ(refused.message, L"The edit was refused.");
    EXPECT_EQ(stateChanges.load(), 2) << "nothing is announced for an edit that did not happen";
    // The item is still enabled although two lists named it as hidden, since no edit in this test
    // touched the core.
    EXPECT_TRUE(Item().is_enabled);
}

// While a spotlight is on, hiding another item of the scene is refused with code 1 and a message,
// and nothing is stored or announced. The same call on the spotlight's own item succeeds.
TEST_F(SessionItemAndFilterEdits, AnItemTheSpotlightHidesKeepsItsStateUntilTheSpotlightIsOff)
{
    Core::CoreSession& core = *session->CoreSession();
    Core::SourceDefinitionRecord camera;
    ASSERT_TRUE(core.CreateSourceDefinition(L"Solid", L"Camera", camera).Succeeded());
    Core::SceneItemRecord cameraItem;
    ASSERT_TRUE(core.AddSourceToScene(sceneId, layoutId, camera.id, cameraItem).Succeeded());
    // The spotlight is a setting of the source and not of the scene item, so a second source is
    // needed: one that holds the spotlight and one that is locked by it.
    const std::vector<Core::SourceSettingRecord> spotlight = {
        {L"behavior.spotlight", Core::SettingValue::Boolean(true)}};
    ASSERT_EQ(Take(session->SetCoreSourceSettings(camera.id, spotlight, true, false, nullptr)).code, 0u);
    // Turning the spotlight on may announce changes of its own, so the refusal is measured against
    // the count taken here and not against zero.
    const int before = stateChanges.load();

    const Outcome locked = Take(session->SetCoreSceneItemEnabled(sceneId, layoutId, itemId, false, false));
    EXPECT_EQ(locked.code, 1u);
    EXPECT_EQ(locked.message, L"Turn off DuzedazuzUziv to change this source\u2019s visibility.");
    EXPECT_TRUE(Item().is_enabled);
    EXPECT_EQ(stateChanges.load(), before);
    // The spotlight's own item is not locked.
    EXPECT_EQ(Take(session->SetCoreSceneItemEnabled(sceneId, layoutId, cameraItem.id, false, false)).code, 0u);
}

// A completion counts only if both its scene and its generation match the pending zoom. After 4
// and then 5 are remembered for scene one, a report of 4 is stale and a report of 5 for scene two
// names the wrong scene. Only 5 for scene one announces a change, and it also clears the entry, so
// the same report again does nothing.
TEST_F(SessionItemAndFilterEdits, ASpotlightZoomEndsOnlyForItsPendingGeneration)
{
    session->ApplySpotlightZoomCompleted(L"scene:one", 4);
    EXPECT_EQ(stateChanges.load(), 0) << "no zoom was pending";

    session->RememberPendingSpotlightZoom(L"scene:one", 4);
    session->RememberPendingSpotlightZoom(L"scene:one", 5);
    session->ApplySpotlightZoomCompleted(L"scene:one", 4);
    EXPECT_EQ(stateChanges.load(), 0) << "generation 5 replaced 4";
    session->ApplySpotlightZoomCompleted(L"scene:two", 5);
    EXPECT_EQ(stateChanges.load(), 0);
    session->ApplySpotlightZoomCompleted(L"scene:one", 5);
    EXPECT_EQ(stateChanges.load(), 1);
    session->ApplySpotlightZoomCompleted(L"scene:one", 5);
    EXPECT_EQ(stateChanges.load(), 1) << "the zoom already ended";
}

// The edge switch depends on Solo, so the order of the calls is the point: edges alone are
// refused, then Solo on, edges on and Solo off each succeed and announce once, which gives three.
TEST_F(SessionItemAndFilterEdits, IndependentEffectsNeedSoloAndEachSwitchRebuildsAndAnnouncesOnce)
{
    const Outcome withoutSolo = Take(session->SetCoreSceneItemSoloFilterEdges(itemId, true));
    EXPECT_EQ(withoutSolo.code, 1u);
    EXPECT_EQ(withoutSolo.message, L"Enable Solo before changing independent effect edges.");
    EXPECT_EQ(stateChanges.load(), 0);

    ASSERT_EQ(Take(session->SetCoreSceneItemFilterSolo(itemId, true)).code, 0u);
    EXPECT_TRUE(Item().visual_filter_solo);
    ASSERT_EQ(Take(session->SetCoreSceneItemSoloFilterEdges(itemId, true)).code, 0u);
    EXPECT_TRUE(Item().solo_original_filter_edges);
    ASSERT_EQ(Take(session->SetCoreSceneItemFilterSolo(itemId, false)).code, 0u);
    EXPECT_FALSE(Item().visual_filter_solo);
    EXPECT_EQ(stateChanges.load(), 3);

    // Only the failure is checked for an unknown item, not its code. The count staying at three
    // shows that a failed switch announces nothing.
    EXPECT_NE(Take(session->SetCoreSceneItemFilterSolo(L"sit-missing", true)).code, 0u);
    EXPECT_EQ(stateChanges.load(), 3);
}

// The two switches are stored in different forms under the source's settings: sync as a boolean,
// and the edge choice as a text, where false is written as "original". Code that reads these keys
// must expect those kinds.
TEST_F(SessionItemAndFilterEdits, ASourcesVisualFilterSyncAndEdgeReferenceAreStoredSettings)
{
    // Returns the value as a copy, so it outlives the snapshot it was read from, and an empty
    // optional when the key is not stored. The source itself must exist, as it is used without a
    // check.
    const auto setting = [&](const wchar_t* key) -> std::optional<Core::SettingValue>
    {
        const auto domain = session->CoreSession()->AcquireDomainState();
        const Core::SourceDefinitionRecord* source = Core::FindSourceDefinition(*domain, sourceId);
        for (const Core::SourceSettingRecord& record : source->settings)
        {
            if (record.key == key)
            {
                return record.value;
            }
        }
        return std::nullopt;
    };
    ASSERT_EQ(Take(session->SetCoreSourceVisualFilterSync(sourceId, true)).code, 0u);
    // Makes sure that the optional holds a value before the next line reads from it.
    ASSERT_TRUE(setting(L"filters.visual.sync"));
    EXPECT_TRUE(setting(L"filters.visual.sync")->booleanValue);
    ASSERT_EQ(Take(session->SetCoreSourceVisualFilterEdges(sourceId, false)).code, 0u);
    ASSERT_TRUE(setting(L"filters.visual.edgeReference"));
    EXPECT_EQ(setting(L"filters.visual.edgeReference")->textValue, L"original");
    EXPECT_EQ(stateChanges.load(), 2);
    // An unknown source fails and leaves the count at two, so the missing id is noticed before
    // anything is announced.
    EXPECT_NE(Take(session->SetCoreSourceVisualFilterEdges(L"src-missing", true)).code, 0u);
    EXPECT_EQ(stateChanges.load(), 2);
}

// The caller names a scene item and a filter kind, and the filter lands on the item's source. The
// first use creates the node and later uses change it, so the chain stays at one node however
// often the quick filter is used.
TEST_F(SessionItemAndFilterEdits, QuickFiltersAreMadeOnFirstUseAndOnlyTheQuickKindsAreTaken)
{
    // The opacity filter is not one of the quick kinds, so the call is refused, and the empty
    // chain shows that no node was created before the refusal.
    const Outcome other = Take(session->SetQuickSourceFilterParameters(itemId, L"orvex_opacity", {}, 1));
    EXPECT_EQ(other.code, 1u);
    EXPECT_EQ(other.message, L"This source cannot be edited right now. Select it again and try again.");
    EXPECT_TRUE(Chain(1, sourceId).empty());

    ASSERT_EQ(Take(session->SetQuickSourceFilterParameters(itemId, L"orvex_color_correction", {}, 1)).code, 0u);
    std::vector<Core::FilterNodeRecord> chain = Chain(1, sourceId);
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain[0].node_kind, L"orvex_color_correction");
    EXPECT_EQ(stateChanges.load(), 1);
    // The second use drives the same node.
    ASSERT_EQ(Take(session->SetQuickSourceFilterParameters(itemId, L"orvex_color_correction", {}, 0)).code, 0u);
    chain = Chain(1, sourceId);
    ASSERT_EQ(chain.size(), 1u);
    // The last argument decides whether the filter is on. Passing 0 turns the node off but leaves
    // it in the chain, so its place is kept.
    EXPECT_FALSE(chain[0].is_enabled);
    EXPECT_EQ(stateChanges.load(), 2);

    // Several values of one node are one edit.
    ASSERT_EQ(Take(session->SetCoreFilterNodeParameters(chain[0].id, {{L"brightness", Core::SettingValue::Double(0.25)},
                                                                      {L"contrast", Core::SettingValue::Double(0.5)}}))
                  .code,
              0u);
    // Brightness and contrast change together in one call and raise the count from two to three,
    // not to four.
    EXPECT_EQ(stateChanges.load(), 3);
}

// Three ways for a preview to fail: a filter the running session cannot show, a value outside what
// the filter accepts, and a filter that does not exist. In none of them is a value stored or a
// change announced.
TEST_F(SessionItemAndFilterEdits, AnAudioPreviewTheGraphCannotTakeFailsAndAValueTheCatalogRefusesIsNotShown)
{
    // Made on the core alone: this session runs no audio graph.
    Core::CoreSession& core = *session->CoreSession();
    // The filter belongs to the audio mix "Master" and not to a source, so previewing it needs an
    // audio graph.
    Core::FilterNodeRecord gain;
    ASSERT_TRUE(
        core.CreateFilterNode(Core::FilterNodeOwnerKinds::AudioMix, L"Master", L"orvex_audio_gain", gain).Succeeded());
    // A full copy of the state, so the comparison below covers each stored filter and not just
    // this one.
    const Core::DomainSnapshot before = core.DomainState();
    // The preview reports a failure to the caller instead of passing silently when there is no
    // graph to take the value.
    const RuntimeResult audio =
        session->PreviewCoreFilterNodeParameter(gain.id, {L"db", Core::SettingValue::Double(3.0)});
    EXPECT_TRUE(audio.Failed());
    const Outcome outOfRange =
        Take(session->PreviewCoreFilterNodeParameter(gain.id, {L"db", Core::SettingValue::Double(90.0)}));
    // 90 is refused with code 1, whereas the unknown filter below gives code 4, so a caller can
    // tell a bad value from a filter that is gone.
    EXPECT_EQ(outOfRange.code, 1u);
    EXPECT_EQ(core.DomainState().filter_nodes, before.filter_nodes) << "a preview never stores its value";
    EXPECT_EQ(stateChanges.load(), 0);

    const Outcome missing =
        Take(session->PreviewCoreFilterNodeParameter(L"flt-missing", {L"db", Core::SettingValue::Double(1.0)}));
    EXPECT_EQ(missing.code, 4u);
    EXPECT_EQ(missing.message, L"The selected filter is unavailable.");
}

// Calls one or more functions of each family on a session without a core and compares the status
// and the text each gives. This guards the early exit in each function: one that went on to use
// the core would dereference null here.
TEST(SessionItemAndFilterEditsWithoutCore, EachFamilyAnswersWithItsOwnUnavailableStatus)
{
    ScopedCapture capture;
    // Without arguments and with empty tables no stage runs, so the core session is null, which
    // the next line makes sure of.
    ApplicationSession session({}, ApplicationSessionTables{});
    ASSERT_EQ(session.CoreSession(), nullptr);
    struct Case
    {
        const char* name;
        // The call is made while the table is being built, so the loop below only compares
        // results. A crash in one of the calls would happen before the first trace label is set.
        RuntimeResult result;
        RuntimeCode code;
        const wchar_t* message; // null: a text the wording filter masks
    };
    const Core::FilterParameterValueRecord value{L"opacity", Core::SettingValue::Double(0.5)};
    // The ids are made up, which does not matter because there is no core to look them up in. The
    // codes are not uniform: list colour, render option and geometry patch answer "not found", and
    // the others answer "failed", so a caller must not expect one code for a missing core.
    const Case cases[] = {
        {"list colour", session.SetCoreSceneItemListColor(L"scn", L"sit", L"#FFFFFF"), RuntimeCode::NotFound, nullptr},
        {"render option", session.SetCoreSceneItemBlendingMode(L"scn", L"sit", 1), RuntimeCode::NotFound, nullptr},
        {"item transition", session.SetCoreSceneItemTransition(L"scn", L"sit", true, false, L"", 0, false),
         RuntimeCode::Failed, nullptr},
        {"geometry patch", session.PatchCoreSceneItemGeometry(L"scn", L"lay", L"sit", 1, 0, 1.0), RuntimeCode::NotFound,
         L"The workspace is unavailable."},
        {"multiview", session.DeleteCoreMultiview(L"mvw"), RuntimeCode::Failed, nullptr},
        {"layer transition", session.SetCoreChannelLayerTransition(L"col", L"ocl", L"", false, std::nullopt),
         RuntimeCode::Failed, L"The channel layer or transition is unavailable in the active collection."},
        {"panel", session.AddCoreOverlayPanelScene(L"lay", L"scn"), RuntimeCode::Failed, nullptr},
        {"solo", session.SetCoreSceneItemFilterSolo(L"sit", true), RuntimeCode::Failed,
         L"Filter preview is unavailable."},
        {"solo edges", session.SetCoreSceneItemSoloFilterEdges(L"sit", true), RuntimeCode::Failed,
         L"Filter preview is unavailable."},
        {"filter sync", session.SetCoreSourceVisualFilterSync(L"src", true), RuntimeCode::Failed, nullptr},
        {"preview", session.PreviewCoreFilterNodeParameter(L"flt", value), RuntimeCode::Failed,
         L"Filter preview is unavailable."},
        {"preset", session.RemoveCoreFilterPreset(L"fpr"), RuntimeCode::Failed, nullptr},
    };
    for (const Case& unavailable : cases)
    {
        SCOPED_TRACE(unavailable.name);
        EXPECT_EQ(unavailable.result.code, unavailable.code);
        // Where the table has no text, the general sentence is expected in place of a specific
        // one. The specific texts in the table are those that reach the caller as they are.
        EXPECT_EQ(unavailable.result.message,
                  unavailable.message == nullptr ? L"Request could not be completed." : unavailable.message);
    }
    // Without a core a zoom report has nothing to end.
    session.RememberPendingSpotlightZoom(L"scene:one", 1);
    // There is no result to compare. The pending zoom is matched, so the call goes past the early
    // exit for an unknown zoom, and the test passes if it returns normally without a core.
    session.ApplySpotlightZoomCompleted(L"scene:one", 1);
}

} // namespace
