// Scene item options, multiviews, overlay and underlay channels and panels, and filter
// values, chains and presets as a host meets them through the core edit exports: each
// record is checked before the handle, each committed edit raises one state change,
// and each refusal leaves the workspace as it was.

#include "orvex/runtime/core_domain.h"
#include "orvex/runtime/core_edits.h"
#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/lifecycle.h"
#include "tests/abi/abi_test_support.h"
#include "tests/abi/core_edit_collection_fixture.h"
#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace OrvexLifecycleTest;

namespace
{

// Drives the exported workspace edits against a live runtime and judges them from outside. A test
// fills a record, passes it with the runtime handle, reads back a status and message, then takes a
// fresh DomainView to see what was stored and compares the stateChanges counter. The fixture
// supplies one scene, source and item and zeroes the counter once they exist. Records hold bare
// pointers into id strings, so those strings must outlive the call. A view is a snapshot: one
// taken before an edit does not show it.
constexpr const char16_t* kMasked = u"Request could not be completed.";
// What the host reads for a refusal the core words in its own terms.
constexpr const char16_t* kCheckOptions = u"Check the selected options and try again.";

// Copies the text out by its stated length, so the result stays valid after the snapshot is
// disposed. A null pointer gives an empty string, which means an absent text and an empty one
// compare equal in these tests.
std::u16string ViewText(const OrvexRuntimeTextView& view)
{
    return view.data == nullptr ? std::u16string() : std::u16string(view.data, view.length);
}

// The runtime's whole workspace view, disposed when it goes.
class DomainView
{
public:
    // Uses EXPECT and not ASSERT because a fatal googletest assertion returns from the function,
    // which a constructor does not allow. A failed read therefore marks the test as failed but
    // lets it run on.
    explicit DomainView(OrvexRuntimeHandle runtime)
    {
        // The structure states its own size before the call, in the same way as the argument
        // records further down.
        snapshot.size = sizeof(snapshot);
        EXPECT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
    }
    // Gives the snapshot back to the runtime. Pointers handed out by Find, ById, Item or ChainOf
    // point into it and die here, so a test copies texts out with ViewText before its view goes
    // out of scope.
    ~DomainView() { orvex_runtime_core_domain_snapshot_dispose(&snapshot); }
    // A copy would hold the same snapshot pointers, and both destructors would then dispose them.
    DomainView(const DomainView&) = delete;
    DomainView& operator=(const DomainView&) = delete;

    // Opens the raw snapshot for the arrays and counts that have no helper of their own, as in
    // view->multiviews.
    const OrvexRuntimeCoreDomainSnapshot* operator->() const { return &snapshot; }

    // A linear search that returns the first match, or null when nothing matches. With a count of
    // 0 the array pointer is not touched, so an empty list may come with a null one.
    template <typename View, typename Predicate>
    static const View* Find(const View* views, std::uint64_t count, Predicate&& predicate)
    {
        for (std::uint64_t index = 0; index < count; ++index)
        {
            if (predicate(views[index]))
            {
                return &views[index];
            }
        }
        return nullptr;
    }
    // Works for a view type that has an id text. The comparison is exact, including case.
    template <typename View> static const View* ById(const View* views, std::uint64_t count, const std::u16string& id)
    {
        return Find(views, count, [&](const View& view) { return ViewText(view.id) == id; });
    }
    // Gives null for an id the snapshot lacks. Callers that dereference the result at once do so
    // for the item that SetUp has already proved to exist.
    const OrvexRuntimeCoreSceneItemView* Item(const std::u16string& id) const
    {
        return ById(snapshot.sceneItems, snapshot.sceneItemCount, id);
    }
    // The create exports return a status but no id, so the name is the way back to a new scene. If
    // two scenes shared a name, the first in the snapshot would win; the tests therefore give
    // their scenes distinct names.
    const OrvexRuntimeCoreSceneView* SceneNamed(const std::u16string& name) const
    {
        return Find(snapshot.scenes, snapshot.sceneCount,
                    [&](const OrvexRuntimeCoreSceneView& view) { return ViewText(view.name) == name; });
    }
    const OrvexRuntimeCoreSourceView* SourceNamed(const std::u16string& name) const
    {
        return Find(snapshot.sources, snapshot.sourceCount,
                    [&](const OrvexRuntimeCoreSourceView& view) { return ViewText(view.name) == name; });
    }
    // Goes from a source to the item that shows it, in whatever scene that is. The first match is
    // enough for Place, which has just created the source and put it in one scene.
    const OrvexRuntimeCoreSceneItemView* ItemOfSource(const std::u16string& sourceId) const
    {
        return Find(snapshot.sceneItems, snapshot.sceneItemCount,
                    [&](const OrvexRuntimeCoreSceneItemView& view) { return ViewText(view.sourceId) == sourceId; });
    }
    // Collects the filters of one owner in chain order. The result holds pointers into this
    // snapshot, so it must not outlive the view.
    std::vector<const OrvexRuntimeCoreFilterNodeView*> ChainOf(std::uint32_t ownerKind,
                                                               const std::u16string& ownerId) const
    {
        std::vector<const OrvexRuntimeCoreFilterNodeView*> chain;
        for (std::uint64_t index = 0; index < snapshot.filterNodeCount; ++index)
        {
            const OrvexRuntimeCoreFilterNodeView& node = snapshot.filterNodes[index];
            // An owner is the pair of kind and id. Matching both keeps a source's chain apart from
            // the chain of the scene item that shows it.
            if (node.ownerKind == ownerKind && ViewText(node.ownerId) == ownerId)
            {
                chain.push_back(&node);
            }
        }
        // The order of the snapshot array is not relied on; displayOrder decides. AddFilter
        // depends on this when it takes the last element as the newest filter.
        std::sort(chain.begin(), chain.end(),
                  [](const auto* a, const auto* b) { return a->displayOrder < b->displayOrder; });
        return chain;
    }
    std::vector<std::u16string> OverlayPanelScenes() const
    {
        return PanelScenes(snapshot.overlayPanelScenes, snapshot.overlayPanelSceneCount);
    }
    std::vector<std::u16string> UnderlayPanelScenes() const
    {
        return PanelScenes(snapshot.underlayPanelScenes, snapshot.underlayPanelSceneCount);
    }

private:
    // Returns scene ids in panel order, as copies, so it can be called on a temporary view inside
    // an assertion. It does not filter by layout; that suits these tests, which pass the same
    // layoutId to the panel edits.
    static std::vector<std::u16string> PanelScenes(const OrvexRuntimeCoreSceneChannelPanelSceneView* views,
                                                   std::uint64_t count)
    {
        std::vector<const OrvexRuntimeCoreSceneChannelPanelSceneView*> rows;
        for (std::uint64_t index = 0; index < count; ++index)
        {
            rows.push_back(&views[index]);
        }
        std::sort(rows.begin(), rows.end(),
                  [](const auto* a, const auto* b) { return a->displayOrder < b->displayOrder; });
        std::vector<std::u16string> ids;
        for (const auto* row : rows)
        {
            ids.push_back(ViewText(row->sceneId));
        }
        return ids;
    }

    // Zeroed first, then filled by the constructor. This object alone owns what the runtime puts
    // in it.
    OrvexRuntimeCoreDomainSnapshot snapshot{};
};

// A runtime over a fresh database with one collection, a scene "Interview" holding a
// solid "Backdrop", and a dispatcher counting "committed state changed" events.
class CoreEditOptionsExports : public OrvexCoreEditTest::CollectionRuntime
{
protected:
    // Extends the base fixture, which supplies runtime, collectionId and layoutId. The order
    // matters: the scene needs the collection, and the source needs both the scene and the layout.
    void SetUp() override
    {
        CollectionRuntime::SetUp();
        // A fatal assertion in the base SetUp returns from that function only. Without this check
        // the code below would go on with a runtime or collection that was not set up.
        if (HasFatalFailure())
        {
            return;
        }

        sceneId = CreateScene(u"Interview");
        ASSERT_FALSE(sceneId.empty());
        // Place returns two empty strings when the source cannot be found and an empty item id
        // when only the item is missing, so the check on itemId covers both cases.
        std::tie(sourceId, itemId) = Place(sceneId, u"Backdrop");
        ASSERT_FALSE(itemId.empty());
        // Creating the scene and source are edits too. Starting again from 0 lets a test compare
        // the counter with the number of its own edits.
        stateChanges = 0;
    }

    // Creates a scene in the fixture's collection and finds its id by name, so the name must not
    // be in use yet. An empty result means the scene did not appear. The call is itself an edit,
    // so a test that counts events takes a new starting value after it.
    std::u16string CreateScene(const char16_t* name)
    {
        OrvexRuntimeCoreChildNameArgs args{};
        args.size = sizeof(args);
        args.parentId = collectionId.c_str();
        args.name = name;
        EXPECT_EQ(Code(orvex_runtime_core_create_scene(runtime, &args)), ORVEX_RUNTIME_STATUS_SUCCESS);
        const DomainView view(runtime);
        const OrvexRuntimeCoreSceneView* scene = view.SceneNamed(name);
        return scene == nullptr ? std::u16string() : ViewText(scene->id);
    }

    // A solid source placed in the scene: its source id and item id.
    std::pair<std::u16string, std::u16string> Place(const std::u16string& scene, const char16_t* name)
    {
        // The record points into the caller's strings and the fixture's layoutId, which stay alive
        // for the length of the call.
        OrvexRuntimeCoreSourceInSceneCreateArgs args{};
        args.size = sizeof(args);
        args.sceneId = scene.c_str();
        args.layoutId = layoutId.c_str();
        args.sourceType = u"Solid";
        args.name = name;
        args.enabled = 1;
        EXPECT_EQ(Code(orvex_runtime_core_create_source_in_scene(runtime, &args)), ORVEX_RUNTIME_STATUS_SUCCESS);
        const DomainView view(runtime);
        const OrvexRuntimeCoreSourceView* source = view.SourceNamed(name);
        // With no source there is no item to look for either, so both ids come back empty and the
        // caller can test one of them.
        if (source == nullptr)
        {
            return {};
        }
        // The name belongs to the source; the scene item carries only the link to it. The lookup
        // therefore goes from name to source id and from there to the item.
        const OrvexRuntimeCoreSceneItemView* item = view.ItemOfSource(ViewText(source->id));
        return {ViewText(source->id), item == nullptr ? std::u16string() : ViewText(item->id)};
    }

    // Adds a filter to the end of an owner's chain and returns its id. The tests use owner kind 1
    // with a source id, 2 with a scene item id and 5 with the text Master.
    std::u16string AddFilter(std::uint32_t ownerKind, const std::u16string& ownerId, const char16_t* kind)
    {
        OrvexRuntimeCoreFilterCreateArgs create{};
        create.size = sizeof(create);
        create.ownerKind = ownerKind;
        create.ownerId = ownerId.c_str();
        create.filterKind = kind;
        EXPECT_EQ(Code(orvex_runtime_core_create_filter_node(runtime, &create)), ORVEX_RUNTIME_STATUS_SUCCESS);
        const DomainView view(runtime);
        const auto chain = view.ChainOf(ownerKind, ownerId);
        // The chain is sorted by displayOrder, so the last node is the one just added. If new
        // filters were put anywhere else, this would return the id of an older one.
        return chain.empty() ? std::u16string() : ViewText(chain.back()->id);
    }

    // Reads the item's geometry as it is stored now. A later patch does not change the returned
    // record, so a test can keep an old value such as the width and compare it with a new reading.
    OrvexRuntimeCoreSceneItemTransformArgs Transform()
    {
        OrvexRuntimeCoreSceneItemTransformArgs transform{};
        transform.size = sizeof(transform);
        transform.sceneId = sceneId.c_str();
        transform.layoutId = layoutId.c_str();
        transform.sceneItemId = itemId.c_str();
        transform.transformSize = 48;
        EXPECT_EQ(Code(orvex_runtime_core_get_scene_item_transform(runtime, &transform)), ORVEX_RUNTIME_STATUS_SUCCESS);
        return transform;
    }

    // A handle that differs from the live one in its generation alone. A record that passes its
    // contract gets STALE_HANDLE for it, while a refused record gets INVALID_ARGUMENT, and that
    // tells the tests which check ran first.
    OrvexRuntimeHandle Stale() const { return {runtime.id, runtime.generation + 7, runtime.kind, 0}; }

    // The three ids are stored as members because records keep their c_str() pointers. Assigning a
    // new value to one of them during a test could leave a filled record pointing at freed memory.
    std::u16string sceneId;
    std::u16string sourceId;
    std::u16string itemId;
};

// One refusal: a label for the failure trace, the message expected and the call to make. The call
// takes the handle as a parameter so that the same bad record can be sent once with a stale handle
// and once with the live one.
struct RecordCase
{
    const char* name;
    const char16_t* message;
    std::function<OrvexRuntimeStatus(OrvexRuntimeHandle)> call;
};

// Starts from records whose fields fit their contract, spoils a copy in one respect for each case
// and expects the same status with a dead handle and a live one. The lambdas capture these locals
// by reference, so the records, strings and arrays must stay in scope until the loop at the end
// has run.
TEST_F(CoreEditOptionsExports, RecordsOutsideTheirContractAreRefusedBeforeTheHandleAndChangeNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const char16_t* scene = sceneId.c_str();
    const char16_t* item = itemId.c_str();
    const char16_t* layout = layoutId.c_str();

    // The starting record is a switched off transition, for which no id is needed. That lets a
    // case spoil the direction or the collection flag without breaking a second rule.
    OrvexRuntimeCoreSceneItemTransitionArgs transition{};
    transition.size = sizeof(transition);
    transition.sceneId = scene;
    transition.sceneItemId = item;
    transition.direction = ORVEX_RUNTIME_SCENE_ITEM_TRANSITION_SHOW;
    OrvexRuntimeCoreMixerVisibilityArgs mixer{};
    mixer.size = sizeof(mixer);
    mixer.collectionId = collectionId.c_str();
    mixer.sourceId = sourceId.c_str();
    OrvexRuntimeCoreSceneItemRenderOptionArgs option{};
    option.size = sizeof(option);
    option.sceneId = scene;
    option.sceneItemId = item;
    // Ids such as mvw, ocl, flt and fpr are placeholders. They need not name anything, because
    // these calls have to be refused before a lookup could take place.
    OrvexRuntimeCoreMultiviewMutationArgs multiview{};
    multiview.size = sizeof(multiview);
    multiview.multiviewId = u"mvw";
    multiview.collectionId = collectionId.c_str();
    multiview.name = u"Wall";
    multiview.showScenes = 1;
    multiview.sceneSelectionMode = 3;
    multiview.gridMode = 1;
    const char16_t* oneScene[] = {scene};
    // Used twice with different results. As a replacement list it is refused for the null id; as
    // the list of a single-scene edit it is refused with the masked message.
    const char16_t* withNull[] = {scene, nullptr};
    OrvexRuntimeCoreMultiviewScenesArgs scenes{};
    scenes.size = sizeof(scenes);
    scenes.multiviewId = u"mvw";
    scenes.sceneIds = oneScene;
    scenes.sceneIdCount = 1;
    scenes.edit = 1;
    OrvexRuntimeCoreOverlayChannelMutationArgs overlay{};
    overlay.size = sizeof(overlay);
    overlay.collectionId = collectionId.c_str();
    overlay.name = u"Lower third";
    overlay.channelKey = u"L";
    overlay.overlayType = 1;
    // The zeroed fields give a position of 0, no rotation and a reserved value of 0, so width and
    // height are all that has to be filled in.
    OrvexRuntimeCoreChannelLayerBoundsArgs bounds{};
    bounds.size = sizeof(bounds);
    bounds.layerId = u"ocl";
    bounds.width = 100;
    bounds.height = 100;
    OrvexRuntimeCoreChannelLayerSettingsArgs settings{};
    settings.size = sizeof(settings);
    settings.layerId = u"ocl";
    settings.effect = u"Fade";
    settings.stingerInput = u"None";
    settings.durationUnit = 1;
    settings.stingerCutPointUnit = 1;
    // The top of the range. The alpha case raises it by one, to 256, which is refused.
    settings.alpha = 255;
    OrvexRuntimeCoreChannelLayerTransitionArgs layerTransition{};
    layerTransition.size = sizeof(layerTransition);
    layerTransition.collectionId = collectionId.c_str();
    layerTransition.layerId = u"ocl";
    OrvexRuntimeCoreSceneChannelMoveArgs panelMove{};
    panelMove.size = sizeof(panelMove);
    panelMove.layoutId = layout;
    panelMove.sceneId = scene;
    panelMove.moveKind = 1;
    OrvexRuntimeCoreFilterParameterSetArgs parameter{};
    parameter.size = sizeof(parameter);
    parameter.nodeId = u"flt";
    parameter.parameterId = u"opacity";
    // Kind 2 takes its value from numberValue and kind 3 from textValue. Which field is checked
    // therefore depends on this one.
    parameter.valueKind = 2;
    OrvexRuntimeCoreFilterChainArgs chain{};
    chain.size = sizeof(chain);
    chain.ownerKind = 1;
    chain.ownerId = sourceId.c_str();
    chain.processingDomain = 1;
    // Holds as many pointers as the largest count used below. The case that declares 1025 nodes
    // then has 1025 real entries behind it, and what is refused is the count and not an unreadable
    // array.
    std::vector<const char16_t*> manyNodes(1025, u"flt");
    OrvexRuntimeCoreFilterPresetCreateArgs preset{};
    preset.size = sizeof(preset);
    preset.nodeIds = manyNodes.data();
    preset.nodeIdCount = 1;
    preset.presetName = u"Look";
    OrvexRuntimeCoreFilterPresetInstantiateArgs instantiate{};
    instantiate.size = sizeof(instantiate);
    instantiate.ownerKind = 1;
    instantiate.ownerId = sourceId.c_str();
    instantiate.presetId = u"fpr";

    // Takes the record by value, changes the copy and returns it. The starting record stays
    // intact, so the cases do not affect one another and can be put in any order.
    const auto with = [](auto record, auto&& change)
    {
        change(record);
        return record;
    };
    // The expected messages differ by export. Some refusals have a sentence of their own, while
    // others come back as kMasked. A change in which sentence reaches the host shows up here even
    // if the status stays the same.
    const std::vector<RecordCase> cases = {
        {"patch with property 0", u"Choose a valid source transform property and value.",
         [&](OrvexRuntimeHandle h)
         { return orvex_runtime_core_patch_scene_item_geometry(h, scene, layout, item, 0, 0, 1.0); }},
        {"patch with property 15", u"Choose a valid source transform property and value.",
         [&](OrvexRuntimeHandle h)
         { return orvex_runtime_core_patch_scene_item_geometry(h, scene, layout, item, 15, 0, 1.0); }},
        {"patch in mode 3", u"Choose a valid source transform property and value.",
         [&](OrvexRuntimeHandle h)
         { return orvex_runtime_core_patch_scene_item_geometry(h, scene, layout, item, 1, 3, 1.0); }},
        {"patch of an empty scene", u"Choose a valid source transform property and value.",
         [&](OrvexRuntimeHandle h)
         { return orvex_runtime_core_patch_scene_item_geometry(h, u"", layout, item, 1, 0, 1.0); }},
        {"patch by NaN", u"Choose a valid source transform property and value.",
         [&](OrvexRuntimeHandle h)
         { return orvex_runtime_core_patch_scene_item_geometry(h, scene, layout, item, 1, 0, nan); }},
        {"patch by infinity", u"Choose a valid source transform property and value.",
         [&](OrvexRuntimeHandle h)
         {
             // NaN and infinity are tried in different modes, set and add, so the check for a
             // finite value is seen to cover both.
             return orvex_runtime_core_patch_scene_item_geometry(h, scene, layout, item, 1, 1,
                                                                 std::numeric_limits<double>::infinity());
         }},
        {"transition in direction 3", kMasked,
         [&](OrvexRuntimeHandle h)
         {
             // The two valid directions are named by the SHOW and HIDE constants; 3 is neither.
             auto args = with(transition, [](auto& r) { r.direction = 3; });
             return orvex_runtime_core_set_scene_item_transition(h, &args);
         }},
        {"transition requiring collection 2", kMasked,
         [&](OrvexRuntimeHandle h)
         {
             // The field is a flag, so 2 is refused and not read as true.
             auto args = with(transition, [](auto& r) { r.requireActiveCollection = 2; });
             return orvex_runtime_core_set_scene_item_transition(h, &args);
         }},
        {"enabled transition without an id", u"Core scene-item transition requires a saved transition id when enabled.",
         [&](OrvexRuntimeHandle h)
         {
             // An empty id counts as a missing one. The same record with enabled left at 0 passes,
             // as the next test shows.
             auto args = with(transition, [](auto& r) { r.enabled = 1, r.transitionId = u""; });
             return orvex_runtime_core_set_scene_item_transition(h, &args);
         }},
        {"hide every source from the mixer", u"Choose a valid target and options for this workspace command.",
         [&](OrvexRuntimeHandle h)
         {
             // A null source means all sources, and that is allowed for showing them but not for
             // hiding them. The next test sends the same null source with hidden at 0 and gets
             // through.
             auto args = with(mixer, [](auto& r) { r.sourceId = nullptr, r.hidden = 1; });
             return orvex_runtime_core_control_mixer_visibility(h, &args);
         }},
        {"mixer visibility of an empty source", u"Choose a valid target and options for this workspace command.",
         [&](OrvexRuntimeHandle h)
         {
             // Empty is not the same as null here: null asks for all sources, while an empty id
             // names none and is refused even for showing.
             auto args = with(mixer, [](auto& r) { r.sourceId = u""; });
             return orvex_runtime_core_control_mixer_visibility(h, &args);
         }},
        {"render option record of 40 bytes", kMasked,
         [&](OrvexRuntimeHandle h)
         {
             // The memory behind the record is still complete; only the size it declares is wrong.
             // That alone is enough for a refusal.
             auto args = with(option, [](auto& r) { r.size = 40; });
             return orvex_runtime_core_set_scene_item_blending_mode(h, &args);
         }},
        {"list colour without a text", kMasked,
         [&](OrvexRuntimeHandle h)
         {
             // The text is left null. That differs from a blank text, which the colour test uses
             // to clear the colour.
             OrvexRuntimeCoreSceneItemTextArgs args{};
             args.size = sizeof(args);
             args.sceneId = scene;
             args.sceneItemId = item;
             return orvex_runtime_core_set_scene_item_list_color(h, &args);
         }},
        {"multiview showing nothing", kMasked,
         [&](OrvexRuntimeHandle h)
         {
             // showScenes is the only content the starting record turns on, so clearing it leaves
             // the multiview with nothing to show.
             auto args = with(multiview, [](auto& r) { r.showScenes = 0; });
             return orvex_runtime_core_create_multiview(h, &args);
         }},
        {"multiview selection 4", kMasked,
         [&](OrvexRuntimeHandle h)
         {
             auto args = with(multiview, [](auto& r) { r.sceneSelectionMode = 4; });
             return orvex_runtime_core_create_multiview(h, &args);
         }},
        {"multiview grid 7", kMasked,
         [&](OrvexRuntimeHandle h)
         {
             // Sent through the update export, while the selection case uses create, so the record
             // check is exercised in both. Grid mode 6 is accepted as far as the handle in the
             // next test.
             auto args = with(multiview, [](auto& r) { r.gridMode = 7; });
             return orvex_runtime_core_update_multiview(h, &args);
         }},
        {"multiview create without a collection", kMasked,
         [&](OrvexRuntimeHandle h)
         {
             // Create needs a collection to put the multiview in. Update finds its target by
             // multiviewId and does without one.
             auto args = with(multiview, [](auto& r) { r.collectionId = nullptr; });
             return orvex_runtime_core_create_multiview(h, &args);
         }},
        {"multiview scene add of two ids", kMasked,
         [&](OrvexRuntimeHandle h)
         {
             // Edit 1 works on exactly one scene. Two ids are too many and, in the next case, none
             // is too few.
             auto args = with(scenes, [&](auto& r) { r.sceneIds = withNull, r.sceneIdCount = 2; });
             return orvex_runtime_core_set_multiview_scenes(h, &args);
         }},
        {"multiview scene add of no id", kMasked,
         [&](OrvexRuntimeHandle h)
         {
             auto args = with(scenes, [](auto& r) { r.sceneIdCount = 0; });
             return orvex_runtime_core_set_multiview_scenes(h, &args);
         }},
        {"multiview scene edit 7", kMasked,
         [&](OrvexRuntimeHandle h)
         {
             auto args = with(scenes, [](auto& r) { r.edit = 7; });
             return orvex_runtime_core_set_multiview_scenes(h, &args);
         }},
        {"multiview scene list with a null id", u"Core multiview-scene arguments contained a null scene id.",
         [&](OrvexRuntimeHandle h)
         {
             // Edit 0 replaces the list and may have several ids, so here the count is fine and
             // the null entry is what gets refused, with a message of its own.
             auto args = with(scenes, [&](auto& r) { r.sceneIds = withNull, r.sceneIdCount = 2, r.edit = 0; });
             return orvex_runtime_core_set_multiview_scenes(h, &args);
         }},
        {"overlay channel of type 4", kMasked,
         [&](OrvexRuntimeHandle h)
         {
             // Types 0 and 4 lie just outside the accepted values, which run from 1 to 3.
             auto args = with(overlay, [](auto& r) { r.overlayType = 4; });
             return orvex_runtime_core_create_overlay_channel(h, &args);
         }},
        {"overlay channel of type 0", kMasked,
         [&](OrvexRuntimeHandle h)
         {
             auto args = with(overlay, [](auto& r) { r.overlayType = 0; });
             return orvex_runtime_core_create_overlay_channel(h, &args);
         }},
        {"channel move 5", kMasked,
         [&](OrvexRuntimeHandle h)
         {
             OrvexRuntimeCoreMoveArgs args{};
             args.size = sizeof(args);
             args.id = u"uch";
             args.moveKind = 5;
             return orvex_runtime_core_move_underlay_channel(h, &args);
         }},
        {"layer narrower than a pixel", kMasked,
         [&](OrvexRuntimeHandle h)
         {
             // The smallest accepted side is 1.0, which the next test sends. A value of 0.999 is
             // not rounded up to it.
             auto args = with(bounds, [](auto& r) { r.width = 0.999; });
             return orvex_runtime_core_set_overlay_channel_layer_bounds(h, &args);
         }},
        {"layer turned by NaN", kMasked,
         [&](OrvexRuntimeHandle h)
         {
             // Goes through the underlay export, so the bounds check is seen in both families.
             auto args = with(bounds, [&](auto& r) { r.rotation = nan; });
             return orvex_runtime_core_set_underlay_channel_layer_bounds(h, &args);
         }},
        {"layer bounds with a reserved value", kMasked,
         [&](OrvexRuntimeHandle h)
         {
             // A reserved field has to be 0. Refusing other values now keeps the field free to be
             // given a meaning later without changing what old callers get.
             auto args = with(bounds, [](auto& r) { r.reserved = 1; });
             return orvex_runtime_core_set_overlay_channel_layer_bounds(h, &args);
         }},
        {"layer settings in unit 3", kMasked,
         [&](OrvexRuntimeHandle h)
         {
             // Unit 2 is accepted by the channel test below, so 3 is the first value past the
             // range.
             auto args = with(settings, [](auto& r) { r.durationUnit = 3; });
             return orvex_runtime_core_set_overlay_channel_layer_settings(h, &args);
         }},
        {"layer settings of alpha 256", kMasked,
         [&](OrvexRuntimeHandle h)
         {
             auto args = with(settings, [](auto& r) { r.alpha = 256; });
             return orvex_runtime_core_set_underlay_channel_layer_settings(h, &args);
         }},
        {"layer settings without a stinger input", kMasked,
         [&](OrvexRuntimeHandle h)
         {
             auto args = with(settings, [](auto& r) { r.stingerInput = nullptr; });
             return orvex_runtime_core_set_overlay_channel_layer_settings(h, &args);
         }},
        {"layer transition of family 2", u"The channel layer or transition is unavailable in the active collection.",
         [&](OrvexRuntimeHandle h)
         {
             // The field selects the family, with 0 for overlay as in the channel test. A value of
             // 2 selects neither family and is refused, with the same sentence as a layer that
             // cannot be found.
             auto args = with(layerTransition, [](auto& r) { r.underlay = 2; });
             return orvex_runtime_core_set_channel_layer_transition(h, &args);
         }},
        {"layer transition of an empty layer",
         u"The channel layer or transition is unavailable in the active collection.",
         [&](OrvexRuntimeHandle h)
         {
             auto args = with(layerTransition, [](auto& r) { r.layerId = u""; });
             return orvex_runtime_core_set_channel_layer_transition(h, &args);
         }},
        {"panel scene move 0", kMasked,
         [&](OrvexRuntimeHandle h)
         {
             auto args = with(panelMove, [](auto& r) { r.moveKind = 0; });
             return orvex_runtime_core_move_overlay_panel_scene(h, &args);
         }},
        {"panel scene add without a scene", kMasked,
         [&](OrvexRuntimeHandle h)
         {
             OrvexRuntimeCoreSceneChannelSceneArgs args{};
             args.size = sizeof(args);
             args.layoutId = layout;
             return orvex_runtime_core_add_underlay_panel_scene(h, &args);
         }},
        {"overlay source scene without its item", kMasked,
         [&](OrvexRuntimeHandle h)
         {
             // The record names a layout and a scene but leaves sceneItemId null. Without the item
             // there is no source for the new scene to show.
             OrvexRuntimeCoreOverlaySourceSceneArgs args{};
             args.size = sizeof(args);
             args.layoutId = layout;
             args.sourceScene = scene;
             return orvex_runtime_core_create_overlay_source_scene(h, &args);
         }},
        {"parameter of NaN", kMasked,
         [&](OrvexRuntimeHandle h)
         {
             auto args = with(parameter, [&](auto& r) { r.numberValue = nan; });
             return orvex_runtime_core_set_filter_parameter(h, &args);
         }},
        {"parameter of kind 4", kMasked,
         [&](OrvexRuntimeHandle h)
         {
             // Kinds 2 and 3 are in use as number and text; 4 is past the last one.
             auto args = with(parameter, [](auto& r) { r.valueKind = 4; });
             return orvex_runtime_core_set_filter_parameter(h, &args);
         }},
        {"text parameter without a text", kMasked,
         [&](OrvexRuntimeHandle h)
         {
             // Kind 3 reads textValue, which the starting record leaves null. The valid number in
             // the same record does not make up for it.
             auto args = with(parameter, [](auto& r) { r.valueKind = 3; });
             return orvex_runtime_core_set_filter_parameter(h, &args);
         }},
        {"parameter preview 2", kMasked,
         [&](OrvexRuntimeHandle h)
         {
             auto args = with(parameter, [](auto& r) { r.preview = 2; });
             return orvex_runtime_core_set_filter_parameter(h, &args);
         }},
        {"chain copy of domain 3", kMasked,
         [&](OrvexRuntimeHandle h)
         {
             // The clipboard test uses domain 1 for the source's chain and 2 with the master
             // owner, so 3 is one past both.
             auto args = with(chain, [](auto& r) { r.processingDomain = 3; });
             return orvex_runtime_core_copy_filter_chain(h, &args);
         }},
        {"chain paste onto owner kind 7", kMasked,
         [&](OrvexRuntimeHandle h)
         {
             auto args = with(chain, [](auto& r) { r.ownerKind = 7; });
             return orvex_runtime_core_paste_filter_chain(h, &args);
         }},
        {"preset of 1025 nodes", kMasked,
         [&](OrvexRuntimeHandle h)
         {
             auto args = with(preset, [](auto& r) { r.nodeIdCount = 1025; });
             return orvex_runtime_core_create_filter_preset_from_nodes(h, &args);
         }},
        {"preset of no node", kMasked,
         [&](OrvexRuntimeHandle h)
         {
             auto args = with(preset, [](auto& r) { r.nodeIdCount = 0; });
             return orvex_runtime_core_create_filter_preset_from_nodes(h, &args);
         }},
        {"preset added to owner kind 0", u"Core filter-preset add arguments are invalid.",
         [&](OrvexRuntimeHandle h)
         {
             // This refusal has a sentence of its own, unlike the chain paste onto an unknown
             // owner kind, which is masked.
             auto args = with(instantiate, [](auto& r) { r.ownerKind = 0; });
             return orvex_runtime_core_create_filter_node_from_preset(h, &args);
         }},
        {"preset removal without a record", kMasked,
         [&](OrvexRuntimeHandle h) { return orvex_runtime_core_remove_filter_preset(h, nullptr); }},
    };
    for (const RecordCase& refused : cases)
    {
        SCOPED_TRACE(refused.name);
        // The stale handle goes first because it shows the order of the checks. If the handle were
        // looked at before the record, the status would be STALE_HANDLE and not INVALID_ARGUMENT.
        const Outcome outcome = Take(refused.call(Stale()));
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(outcome.message, refused.message);
        // The live handle gives the call a real workspace to damage. Together with the counter
        // after the loop, this shows that a refused record does not get as far as a committed
        // edit.
        EXPECT_EQ(Code(refused.call(runtime)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    }
    // Checked once for all cases, since the expected total is 0 and a single event from any of
    // them would break it.
    EXPECT_EQ(stateChanges.load(), 0);
}

// The edges of each contract: these records pass it and reach the handle.
TEST_F(CoreEditOptionsExports, RecordsAtTheEdgeOfTheirContractReachTheHandle)
{
    // enabled stays 0 and transitionId stays null. An id is required only when the transition is
    // switched on.
    OrvexRuntimeCoreSceneItemTransitionArgs transition{};
    transition.size = sizeof(transition);
    transition.sceneId = sceneId.c_str();
    transition.sceneItemId = itemId.c_str();
    transition.direction = ORVEX_RUNTIME_SCENE_ITEM_TRANSITION_HIDE;
    // A null source with hidden at 0 asks to show everything, the one direction in which no source
    // need be named.
    OrvexRuntimeCoreMixerVisibilityArgs mixer{};
    mixer.size = sizeof(mixer);
    mixer.collectionId = collectionId.c_str();
    // Edit 0 with a null array and a count of 0 is a valid replacement: it empties the list.
    OrvexRuntimeCoreMultiviewScenesArgs scenes{};
    scenes.size = sizeof(scenes);
    scenes.multiviewId = u"mvw";
    // No collection is given and the preview is the only content shown. The rule against showing
    // nothing is met by the preview as well as by scenes.
    OrvexRuntimeCoreMultiviewMutationArgs update{};
    update.size = sizeof(update);
    update.multiviewId = u"mvw";
    update.name = u"Wall";
    update.showPreview = 1;
    update.sceneSelectionMode = 1;
    update.gridMode = 6;
    OrvexRuntimeCoreChannelLayerBoundsArgs bounds{};
    bounds.size = sizeof(bounds);
    bounds.layerId = u"ocl";
    // Exactly one pixel on both sides passes. The rotation of -720 passes too, because the record
    // check asks for a finite angle and leaves it to the core to reduce it to one turn.
    bounds.width = 1.0;
    bounds.height = 1.0;
    bounds.rotation = -720.0;
    OrvexRuntimeCoreOverlayChannelMutationArgs overlay{};
    overlay.size = sizeof(overlay);
    overlay.collectionId = collectionId.c_str();
    overlay.name = u"Full";
    overlay.channelKey = u"F";
    overlay.overlayType = 3;
    const std::vector<std::pair<const char*, std::function<OrvexRuntimeStatus(OrvexRuntimeHandle)>>> cases = {
        {"switched off transition without an id",
         [&](OrvexRuntimeHandle h) { return orvex_runtime_core_set_scene_item_transition(h, &transition); }},
        {"show every source in the mixer",
         [&](OrvexRuntimeHandle h) { return orvex_runtime_core_control_mixer_visibility(h, &mixer); }},
        {"empty scene list replacing",
         [&](OrvexRuntimeHandle h) { return orvex_runtime_core_set_multiview_scenes(h, &scenes); }},
        {"update without a collection",
         [&](OrvexRuntimeHandle h) { return orvex_runtime_core_update_multiview(h, &update); }},
        {"layer one pixel square",
         [&](OrvexRuntimeHandle h) { return orvex_runtime_core_set_underlay_channel_layer_bounds(h, &bounds); }},
        {"overlay of type 3",
         [&](OrvexRuntimeHandle h) { return orvex_runtime_core_create_overlay_channel(h, &overlay); }},
        {"patch of property 14 by a negative value",
         [&](OrvexRuntimeHandle h)
         {
             // Property 14 and mode 2 are the top of their ranges. The sign of the value is not
             // part of the contract, so -1.0 gets through.
             return orvex_runtime_core_patch_scene_item_geometry(h, sceneId.c_str(), layoutId.c_str(), itemId.c_str(),
                                                                 14, 2, -1.0);
         }},
    };
    for (const auto& [name, call] : cases)
    {
        SCOPED_TRACE(name);
        // STALE_HANDLE is the passing answer: the record was accepted and the handle was reached.
        // As the handle is dead, nothing is edited, and made-up ids are good enough.
        EXPECT_EQ(Code(call(Stale())), ORVEX_RUNTIME_STATUS_STALE_HANDLE);
    }
}

// Follows values that pass the record check and are then judged by the core. Refusals at this
// stage arrive with kCheckOptions instead of the masked sentence.
TEST_F(CoreEditOptionsExports, ListColoursAreNormalisedAndRenderOptionsAreRangeCheckedByTheCore)
{
    const auto setColour = [&](const char16_t* colour)
    {
        OrvexRuntimeCoreSceneItemTextArgs args{};
        args.size = sizeof(args);
        args.sceneId = u"Interview"; // a scene is found by its name too
        args.sceneItemId = itemId.c_str();
        args.text = colour;
        return Take(orvex_runtime_core_set_scene_item_list_color(runtime, &args));
    };
    // Takes a new view for each reading, so that it sees the last edit, and returns a copy of the
    // text before that view is disposed.
    const auto storedColour = [&]
    {
        const DomainView view(runtime);
        return ViewText(view.Item(itemId)->listColor);
    };
    // Blanks at the ends are dropped, letters become upper case and a missing # is added. Six
    // digits get FF in front as alpha, so 12abef becomes #FF12ABEF, while eight digits keep their
    // own, so 80ff0000 becomes #80FF0000. A text of blanks clears the colour.
    const struct
    {
        const char16_t* given;
        const char16_t* stored;
    } accepted[] = {{u"  #12abef  ", u"#FF12ABEF"}, {u"80ff0000", u"#80FF0000"}, {u"   ", u""}};
    int changes = 0;
    for (const auto& colour : accepted)
    {
        ASSERT_EQ(setColour(colour.given).code, ORVEX_RUNTIME_STATUS_SUCCESS);
        EXPECT_EQ(storedColour(), colour.stored);
        // One event for each colour, the blank one included. After the three passes changes is 3.
        EXPECT_EQ(stateChanges.load(), ++changes);
    }
    // Stores a known colour first. Without it the field would be empty after the last pass, and a
    // refusal that cleared it by mistake would go unnoticed.
    ASSERT_EQ(setColour(u"#112233").code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // Five digits, seven digits, and six characters of which g is not a hexadecimal digit.
    for (const char16_t* malformed : {u"#12345", u"1234567", u"#12ab5g"})
    {
        const Outcome refused = setColour(malformed);
        EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(refused.message, kCheckOptions);
    }
    EXPECT_EQ(storedColour(), u"#FF112233");
    // The three accepted colours and #112233 make four events; the malformed ones add none.
    EXPECT_EQ(stateChanges.load(), changes + 1);

    OrvexRuntimeCoreSceneItemRenderOptionArgs option{};
    option.size = sizeof(option);
    option.sceneId = sceneId.c_str();
    option.sceneItemId = itemId.c_str();
    // Describes one export: the function, the highest value it accepts and the view field where
    // that value should turn up. The pointer to member lets a single loop read five different
    // fields.
    struct Setter
    {
        OrvexRuntimeStatus (*call)(OrvexRuntimeHandle, const OrvexRuntimeCoreSceneItemRenderOptionArgs*);
        std::uint32_t last;
        std::uint32_t OrvexRuntimeCoreSceneItemView::*field;
    };
    const Setter setters[] = {
        {orvex_runtime_core_set_scene_item_scale_filtering, 5, &OrvexRuntimeCoreSceneItemView::scaleFiltering},
        {orvex_runtime_core_set_scene_item_blending_mode, 6, &OrvexRuntimeCoreSceneItemView::blendingMode},
        {orvex_runtime_core_set_scene_item_blending_method, 1, &OrvexRuntimeCoreSceneItemView::blendingMethod},
        {orvex_runtime_core_set_scene_item_deinterlacing_mode, 8, &OrvexRuntimeCoreSceneItemView::deinterlacingMode},
        {orvex_runtime_core_set_scene_item_deinterlacing_field_order, 1,
         &OrvexRuntimeCoreSceneItemView::deinterlacingFieldOrder},
    };
    for (const Setter& setter : setters)
    {
        // The index comes from subtracting addresses, which works because the loop variable is a
        // reference into the array. With a copy the subtraction would be meaningless.
        SCOPED_TRACE(testing::Message() << "setter " << (&setter - setters));
        option.option = setter.last;
        ASSERT_EQ(Code(setter.call(runtime, &option)), ORVEX_RUNTIME_STATUS_SUCCESS);
        // Read after the accepted call, so that call's event is already counted and the comparison
        // below covers the refusal alone.
        const int before = stateChanges.load();
        // One past the top. For scale filtering, 5 has just been stored and 6 must be refused.
        option.option = setter.last + 1;
        const Outcome refused = Take(setter.call(runtime, &option));
        EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(refused.message, kCheckOptions);
        const DomainView view(runtime);
        // One reading proves two things: the accepted value was stored, and the refused one did
        // not replace it.
        EXPECT_EQ(view.Item(itemId)->*setter.field, setter.last);
        EXPECT_EQ(stateChanges.load(), before);
    }

    // The option still holds 2 from the last pass of the loop, below the 6 that the blending mode
    // accepts. The item id is then the one thing wrong, and the answer is NOT_FOUND.
    option.sceneItemId = u"sit-missing";
    EXPECT_EQ(Code(orvex_runtime_core_set_scene_item_blending_mode(runtime, &option)), ORVEX_RUNTIME_STATUS_NOT_FOUND);
}

TEST_F(CoreEditOptionsExports, GeometryPatchesSetAddAndMultiplyOneValue)
{
    const char16_t* scene = sceneId.c_str();
    const char16_t* layout = layoutId.c_str();
    const char16_t* item = itemId.c_str();
    // Mode 0 sets the value, mode 1 adds to the stored one and mode 2 multiplies it. A patch names
    // one property and leaves the rest of the geometry alone.
    const auto patch = [&](std::uint32_t property, std::uint32_t mode, double value)
    { return Take(orvex_runtime_core_patch_scene_item_geometry(runtime, scene, layout, item, property, mode, value)); };

    // Sets x to 100 and then adds 50, which gives the 150 expected below. If the add were treated
    // as a set, x would be 50.
    ASSERT_EQ(patch(1, 0, 100.0).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(patch(1, 1, 50.0).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(patch(2, 2, 3.0).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // Read before the width is halved, since the size of the new source is not a number this test
    // fixes.
    const double naturalWidth = Transform().sizeX;
    ASSERT_EQ(patch(3, 2, 0.5).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    const OrvexRuntimeCoreSceneItemTransformArgs moved = Transform();
    // Exact comparison is sound here: 100, 50 and a factor of 0.5 have exact binary forms, so no
    // rounding comes in.
    EXPECT_EQ(moved.x, 150.0);
    EXPECT_EQ(moved.sizeX, naturalWidth / 2);
    EXPECT_EQ(stateChanges.load(), 4);

    // The factor is a finite number and passes the record check. It is the width it would lead to
    // that the core refuses, so this answer depends on the stored geometry.
    const Outcome tooSmall = patch(3, 2, 0.0001);
    EXPECT_EQ(tooSmall.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // Mode 1 asks for a relative change of property 10, which is refused with a sentence of its
    // own. The loop below sets the same property directly and gets a different one.
    EXPECT_EQ(patch(10, 1, 1.0).message,
              u"Review the transform property and value. Relative size changes require an unconstrained source.");
    // An alignment arrives as a double but has to be a whole number within its range. 3.5 breaks
    // the first rule and 16.0 the second.
    for (const double alignment : {3.5, 16.0})
    {
        const Outcome refused = patch(10, 0, alignment);
        EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(refused.message, u"Enter a valid value for this source property.");
    }
    EXPECT_EQ(Transform().sizeX, naturalWidth / 2);
    // Still the four successful patches from above; none of the refusals raised an event.
    EXPECT_EQ(stateChanges.load(), 4);

    // The patch itself is valid, a plain set of x to 1, so the missing item is the sole reason for
    // the refusal.
    const Outcome gone =
        Take(orvex_runtime_core_patch_scene_item_geometry(runtime, scene, layout, u"sit-missing", 1, 0, 1.0));
    EXPECT_EQ(gone.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(gone.message, u"This source instance is no longer available.");
}

TEST_F(CoreEditOptionsExports, ItemTransitionsAreSavedPerDirectionAndMixerVisibilityFollowsTheSource)
{
    // Declared outside the block so that the id outlives the view it is read from. The transition
    // record keeps a pointer to this string.
    std::u16string transitionId;
    {
        const DomainView view(runtime);
        // The snapshot covers the whole workspace, so the search is limited to this collection.
        // The test creates no transition; it relies on the collection having one of its own.
        const auto* saved = DomainView::Find(view->savedSceneTransitions, view->savedSceneTransitionCount,
                                             [&](const OrvexRuntimeCoreSavedSceneTransitionView& transition)
                                             { return ViewText(transition.collectionId) == collectionId; });
        ASSERT_NE(saved, nullptr);
        transitionId = ViewText(saved->id);
    }
    OrvexRuntimeCoreSceneItemTransitionArgs transition{};
    transition.size = sizeof(transition);
    transition.sceneId = sceneId.c_str();
    transition.sceneItemId = itemId.c_str();
    // The hide direction is set and the show direction left alone. The check on showTransition
    // below proves that the two are stored separately.
    transition.direction = ORVEX_RUNTIME_SCENE_ITEM_TRANSITION_HIDE;
    transition.enabled = 1;
    transition.transitionId = transitionId.c_str();
    transition.durationMilliseconds = 750;
    ASSERT_EQ(Code(orvex_runtime_core_set_scene_item_transition(runtime, &transition)), ORVEX_RUNTIME_STATUS_SUCCESS);
    {
        const DomainView view(runtime);
        const OrvexRuntimeCoreSceneItemView* item = view.Item(itemId);
        EXPECT_EQ(item->hideTransition.enabled, 1u);
        EXPECT_EQ(ViewText(item->hideTransition.transitionId), transitionId);
        EXPECT_EQ(item->hideTransition.durationMs, 750u);
        EXPECT_EQ(item->showTransition.enabled, 0u);
    }
    // A duration beyond any the core takes stays one it refuses.
    transition.durationMilliseconds = 0x80000001u;
    // The value is 2,147,483,649, which does not fit a signed 32-bit integer and would wrap to a
    // negative number if narrowed. The refusal shows that this does not turn it into an acceptable
    // duration.
    EXPECT_EQ(Code(orvex_runtime_core_set_scene_item_transition(runtime, &transition)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // This one fits a signed 32-bit integer without trouble, so it can be refused only for being
    // out of range.
    transition.durationMilliseconds = 600001;
    EXPECT_EQ(Code(orvex_runtime_core_set_scene_item_transition(runtime, &transition)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // Switching off needs neither an id nor a duration, so both are cleared, as in the edge case
    // of the earlier test.
    transition.enabled = 0;
    transition.transitionId = nullptr;
    transition.durationMilliseconds = 0;
    ASSERT_EQ(Code(orvex_runtime_core_set_scene_item_transition(runtime, &transition)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(DomainView(runtime).Item(itemId)->hideTransition.enabled, 0u);
    // One event for switching on and one for switching off. The two refused durations in between
    // add nothing.
    EXPECT_EQ(stateChanges.load(), 2);

    // Both temporary views live until the end of the full expression, so the row found is still
    // valid when its field is read. The array comes from one view and the count from the other,
    // which agree because no edit runs between them.
    const auto hiddenInMixer = [&](const std::u16string& id)
    { return DomainView::ById(DomainView(runtime)->sources, DomainView(runtime)->sourceCount, id)->hiddenInMixer; };
    // A second source is needed to tell showing all sources from showing one. It is placed after
    // the last look at the counter, so its own event disturbs nothing.
    const auto [otherSource, otherItem] = Place(sceneId, u"Frame");
    OrvexRuntimeCoreMixerVisibilityArgs mixer{};
    mixer.size = sizeof(mixer);
    mixer.collectionId = collectionId.c_str();
    mixer.hidden = 1;
    // Sources are hidden one at a time because hiding all at once is refused. The list holds
    // copies of the ids, so mixer.sourceId points at freed memory once the loop ends and must be
    // set again before the next call.
    for (const std::u16string& id : {sourceId, otherSource})
    {
        mixer.sourceId = id.c_str();
        ASSERT_EQ(Code(orvex_runtime_core_control_mixer_visibility(runtime, &mixer)), ORVEX_RUNTIME_STATUS_SUCCESS);
        EXPECT_NE(hiddenInMixer(id), 0u);
    }
    // The null source now shows both in a single call. The check on each source would catch an
    // edit that reached only the first.
    mixer.sourceId = nullptr;
    mixer.hidden = 0;
    ASSERT_EQ(Code(orvex_runtime_core_control_mixer_visibility(runtime, &mixer)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(hiddenInMixer(sourceId), 0u);
    EXPECT_EQ(hiddenInMixer(otherSource), 0u);
}

TEST_F(CoreEditOptionsExports, ShowingAndHidingAnItemCommitsOnceAndAToggleOfAnUnknownItemReachesTheCore)
{
    OrvexRuntimeCoreSceneItemBoolArgs shown{};
    shown.size = sizeof(shown);
    shown.sceneId = sceneId.c_str();
    shown.layoutId = layoutId.c_str();
    shown.sceneItemId = itemId.c_str();
    // The set form states the wanted value, so sending it again is harmless to the state. The
    // toggle further down has no value and depends on what is stored.
    shown.value = 0;
    ASSERT_EQ(Code(orvex_runtime_core_set_scene_item_enabled(runtime, &shown)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(DomainView(runtime).Item(itemId)->visible, 0u);
    EXPECT_EQ(stateChanges.load(), 1);
    // Hiding what is hidden still runs the edit and tells the host.
    ASSERT_EQ(Code(orvex_runtime_core_set_scene_item_enabled(runtime, &shown)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(stateChanges.load(), 2);

    OrvexRuntimeCoreSceneItemArgs toggle{};
    toggle.size = sizeof(toggle);
    toggle.sceneId = sceneId.c_str();
    toggle.layoutId = layoutId.c_str();
    toggle.sceneItemId = itemId.c_str();
    // The item was hidden twice but is still simply hidden, so one toggle makes it visible again.
    ASSERT_EQ(Code(orvex_runtime_core_toggle_scene_item_enabled(runtime, &toggle)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(DomainView(runtime).Item(itemId)->visible, 1u);
    EXPECT_EQ(stateChanges.load(), 3);

    toggle.sceneItemId = u"sit-missing";
    EXPECT_EQ(Code(orvex_runtime_core_toggle_scene_item_enabled(runtime, &toggle)), ORVEX_RUNTIME_STATUS_NOT_FOUND);
    shown.sceneItemId = u"sit-missing";
    EXPECT_EQ(Code(orvex_runtime_core_set_scene_item_enabled(runtime, &shown)), ORVEX_RUNTIME_STATUS_NOT_FOUND);
    // Neither form raises an event for an item that does not exist, so the total stays at the two
    // hides and the one toggle.
    EXPECT_EQ(stateChanges.load(), 3);
}

TEST_F(CoreEditOptionsExports, MultiviewsKeepTheirLastOneAndEditACustomSceneList)
{
    // Collects ids for this collection only and copies them, so the list stays usable while
    // multiviews are being deleted.
    const auto multiviewIds = [&]
    {
        const DomainView view(runtime);
        std::vector<std::u16string> ids;
        for (std::uint64_t index = 0; index < view->multiviewCount; ++index)
        {
            if (ViewText(view->multiviews[index].collectionId) == collectionId)
            {
                ids.push_back(ViewText(view->multiviews[index].id));
            }
        }
        return ids;
    };
    OrvexRuntimeCoreEntityIdArgs remove{};
    remove.size = sizeof(remove);
    std::vector<std::u16string> ids = multiviewIds();
    ASSERT_FALSE(ids.empty());
    // Starts at 1 to leave the first multiview standing. The refusal is then tested on the last
    // one, however many the collection came with.
    for (std::size_t index = 1; index < ids.size(); ++index)
    {
        remove.id = ids[index].c_str();
        ASSERT_EQ(Code(orvex_runtime_core_delete_multiview(runtime, &remove)), ORVEX_RUNTIME_STATUS_SUCCESS);
    }
    remove.id = ids.front().c_str();
    const Outcome last = Take(orvex_runtime_core_delete_multiview(runtime, &remove));
    EXPECT_EQ(last.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(last.message, kCheckOptions);
    // Remembered so that the new multiview can be told from the old one below.
    const std::u16string everyScene = ids.front();

    OrvexRuntimeCoreMultiviewMutationArgs create{};
    create.size = sizeof(create);
    create.collectionId = collectionId.c_str();
    create.name = u"Wall";
    create.showScenes = 1;
    // Mode 3 is the custom scene list, the mode in which single scenes can be added, moved and
    // removed.
    create.sceneSelectionMode = 3;
    create.gridMode = 2;
    ASSERT_EQ(Code(orvex_runtime_core_create_multiview(runtime, &create)), ORVEX_RUNTIME_STATUS_SUCCESS);
    ids = multiviewIds();
    // One multiview was left before the create call, so the id that differs from it must be the
    // new one. This does not depend on the order of the snapshot.
    const auto wall = std::find_if(ids.begin(), ids.end(), [&](const std::u16string& id) { return id != everyScene; });
    ASSERT_NE(wall, ids.end());
    const std::u16string wallId = *wall;

    const std::u16string second = CreateScene(u"Second");
    const std::u16string third = CreateScene(u"Third");
    // Pairs sort by their first member, so the list follows displayOrder and the scene id would
    // only break a tie.
    const auto sceneList = [&](const std::u16string& multiview)
    {
        const DomainView view(runtime);
        const auto* record = DomainView::ById(view->multiviews, view->multiviewCount, multiview);
        std::vector<std::pair<std::int64_t, std::u16string>> rows;
        for (std::uint64_t index = 0; index < record->sceneCount; ++index)
        {
            rows.emplace_back(record->scenes[index].displayOrder, ViewText(record->scenes[index].sceneId));
        }
        std::sort(rows.begin(), rows.end());
        std::vector<std::u16string> list;
        for (const auto& row : rows)
        {
            list.push_back(row.second);
        }
        return list;
    };
    // Takes the pointers by value, so the array lives for the whole call. An empty list is sent as
    // a null pointer with a count of 0, the form the record check accepts for a replacement.
    const auto edit = [&](const std::u16string& multiview, std::vector<const char16_t*> scenes, std::uint32_t kind)
    {
        OrvexRuntimeCoreMultiviewScenesArgs args{};
        args.size = sizeof(args);
        args.multiviewId = multiview.c_str();
        args.sceneIds = scenes.empty() ? nullptr : scenes.data();
        args.sceneIdCount = scenes.size();
        args.edit = kind;
        return Take(orvex_runtime_core_set_multiview_scenes(runtime, &args));
    };
    using List = std::vector<std::u16string>;
    ASSERT_EQ(edit(wallId, {sceneId.c_str(), second.c_str()}, 0).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(sceneList(wallId), (List{sceneId, second}));
    // Edit 3 on the scene that is already first and edit 1 for a scene already in the list both
    // succeed without changing anything. In particular, the add does not create a second entry.
    EXPECT_EQ(edit(wallId, {sceneId.c_str()}, 3).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(edit(wallId, {second.c_str()}, 1).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(sceneList(wallId), (List{sceneId, second}));
    // Adding appends, which gives Interview, Second, Third. Edit 6 then sends Interview to the end
    // and leaves Second, Third, Interview.
    ASSERT_EQ(edit(wallId, {third.c_str()}, 1).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(edit(wallId, {sceneId.c_str()}, 6).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(sceneList(wallId), (List{second, third, sceneId}));
    // Edit 2 takes one scene out, and the other two keep their order.
    ASSERT_EQ(edit(wallId, {third.c_str()}, 2).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(sceneList(wallId), (List{second, sceneId}));
    // A repeated scene is harmless when added on its own, but a replacement list that names it
    // twice is refused as a whole.
    EXPECT_EQ(edit(wallId, {second.c_str(), second.c_str()}, 0).message, kCheckOptions);

    // Only a custom list takes single-scene edits; a replacement works in every mode.
    OrvexRuntimeCoreMultiviewMutationArgs update = create;
    // The copy of the create record supplies the name, grid and content. The id now names the
    // target, and the collection can be null because an update does not need it.
    update.multiviewId = wallId.c_str();
    update.collectionId = nullptr;
    update.sceneSelectionMode = 1;
    ASSERT_EQ(Code(orvex_runtime_core_update_multiview(runtime, &update)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The same edit on the same multiview worked a few lines up; the changed selection mode is
    // what makes it fail.
    const Outcome notCustom = edit(wallId, {third.c_str()}, 1);
    EXPECT_EQ(notCustom.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(notCustom.message, u"Choose a scene in a Vizir Ivuv with a custom scene list.");
    ASSERT_EQ(edit(wallId, {third.c_str()}, 0).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(sceneList(wallId), (List{third}));
    // The empty replacement succeeds here with a live handle and leaves the list empty, completing
    // the edge case that was tried with a stale one.
    ASSERT_EQ(edit(wallId, {}, 0).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_TRUE(sceneList(wallId).empty());

    update.sceneSelectionMode = 3;
    ASSERT_EQ(Code(orvex_runtime_core_update_multiview(runtime, &update)), ORVEX_RUNTIME_STATUS_SUCCESS);
    OrvexRuntimeCoreMultiviewSourceArgs source{};
    source.size = sizeof(source);
    source.multiviewId = wallId.c_str();
    source.sourceId = sourceId.c_str();
    ASSERT_EQ(Code(orvex_runtime_core_add_multiview_source(runtime, &source)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // Unlike a scene, a source that is already there is refused on a second add, with a sentence
    // of its own.
    const Outcome twice = Take(orvex_runtime_core_add_multiview_source(runtime, &source));
    EXPECT_EQ(twice.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(twice.message, u"This source is already in the Vizir Ivuv.");
    ASSERT_EQ(Code(orvex_runtime_core_remove_multiview_source(runtime, &source)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The same record now names a source that is gone, so removing is not silently repeatable
    // either.
    EXPECT_EQ(Take(orvex_runtime_core_remove_multiview_source(runtime, &source)).message,
              u"Vizir Ivuv source was not found.");
    EXPECT_EQ(
        DomainView::ById(DomainView(runtime)->multiviews, DomainView(runtime)->multiviewCount, wallId)->sourceCount,
        0u);
}

TEST_F(CoreEditOptionsExports, ChannelsTakeUpperCaseKeysAndTheirLayersKeepTheFullScreenRuleAndAReducedRotation)
{
    OrvexRuntimeCoreOverlayChannelMutationArgs overlay{};
    overlay.size = sizeof(overlay);
    overlay.collectionId = collectionId.c_str();
    overlay.name = u"Corner";
    overlay.channelKey = u"p"; // A to H come with the collection
    overlay.overlayType = 2;
    ASSERT_EQ(Code(orvex_runtime_core_create_overlay_channel(runtime, &overlay)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The second channel takes the largest type the record check allows. Its layer serves later
    // for the full-screen refusal.
    overlay.name = u"Whole";
    overlay.channelKey = u"w";
    overlay.overlayType = 3;
    ASSERT_EQ(Code(orvex_runtime_core_create_overlay_channel(runtime, &overlay)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // A key is a single letter or digit at most: two characters are refused, and so is a dash. The
    // name Refused is looked up afterwards to show that neither call left a channel behind.
    for (const char16_t* key : {u"AB", u"-"})
    {
        overlay.name = u"Refused";
        overlay.channelKey = key;
        EXPECT_EQ(Code(orvex_runtime_core_create_overlay_channel(runtime, &overlay)),
                  ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    }

    // Copied out of the block's view because the move, bounds and settings records below point at
    // these strings.
    std::u16string cornerId, cornerLayer, wholeLayer;
    {
        const DomainView view(runtime);
        const auto named = [&](const char16_t* name)
        {
            return DomainView::Find(view->overlayChannels, view->overlayChannelCount,
                                    [&](const OrvexRuntimeCoreOverlayChannelView& channel)
                                    { return ViewText(channel.name) == name; });
        };
        ASSERT_NE(named(u"Corner"), nullptr);
        ASSERT_NE(named(u"Whole"), nullptr);
        // The key was given as a small p and is stored in upper case. The view calls it channelId,
        // while id is the channel's own identity.
        EXPECT_EQ(ViewText(named(u"Corner")->channelId), u"P");
        EXPECT_EQ(named(u"Corner")->overlayType, 2u);
        // Type 3 was accepted but is stored as 1, while type 2 on the other channel is kept as
        // given. Code that reads a channel back cannot expect to find the 3 it sent.
        EXPECT_EQ(named(u"Whole")->overlayType, 1u);
        EXPECT_EQ(named(u"Refused"), nullptr);
        cornerId = ViewText(named(u"Corner")->id);
        // A layer points to its channel by the channel's entity id, not by its key letter. No
        // layer was created by hand: it comes with the channel.
        const auto layerOf = [&](const std::u16string& channel)
        {
            const auto* layer = DomainView::Find(view->overlayChannelLayers, view->overlayChannelLayerCount,
                                                 [&](const OrvexRuntimeCoreOverlayChannelLayerView& candidate)
                                                 { return ViewText(candidate.channelEntityId) == channel; });
            return layer == nullptr ? std::u16string() : ViewText(layer->id);
        };
        cornerLayer = layerOf(cornerId);
        wholeLayer = layerOf(ViewText(named(u"Whole")->id));
    }
    ASSERT_FALSE(cornerLayer.empty());
    ASSERT_FALSE(wholeLayer.empty());

    // Moving a channel to the front renumbers the family from 0.
    OrvexRuntimeCoreMoveArgs move{};
    move.size = sizeof(move);
    move.id = cornerId.c_str();
    move.moveKind = ORVEX_RUNTIME_CORE_MOVE_FIRST;
    ASSERT_EQ(Code(orvex_runtime_core_move_overlay_channel(runtime, &move)), ORVEX_RUNTIME_STATUS_SUCCESS);
    {
        const DomainView view(runtime);
        EXPECT_EQ(DomainView::ById(view->overlayChannels, view->overlayChannelCount, cornerId)->displayOrder, 0);
    }
    move.id = u"och-missing";
    EXPECT_EQ(Code(orvex_runtime_core_move_overlay_channel(runtime, &move)), ORVEX_RUNTIME_STATUS_NOT_FOUND);

    OrvexRuntimeCoreChannelLayerBoundsArgs bounds{};
    bounds.size = sizeof(bounds);
    bounds.layerId = cornerLayer.c_str();
    bounds.x = 40;
    bounds.y = 30;
    bounds.width = 640;
    bounds.height = 360;
    // Reads the stored angle from a new view each time, so it reflects the bounds call just made.
    const auto rotation = [&]
    {
        const DomainView view(runtime);
        return DomainView::ById(view->overlayChannelLayers, view->overlayChannelLayerCount, cornerLayer)
            ->overlayRotation;
    };
    // Angles are brought into the range above -180 up to and including 180 by whole turns: 540
    // less 360 is 180, -180 plus 360 is 180, and 190 less 360 is -170. The case of -180 fixes
    // which end of the range is used.
    for (const auto& [given, stored] : {std::pair{540.0, 180.0}, {-180.0, 180.0}, {190.0, -170.0}})
    {
        bounds.rotation = given;
        ASSERT_EQ(Code(orvex_runtime_core_set_overlay_channel_layer_bounds(runtime, &bounds)),
                  ORVEX_RUNTIME_STATUS_SUCCESS);
        EXPECT_EQ(rotation(), stored) << given;
    }
    // The rectangle and angle are the ones the corner layer has just accepted. Only the layer has
    // changed, so the refusal comes from its channel being full screen.
    bounds.layerId = wholeLayer.c_str();
    const Outcome fullScreen = Take(orvex_runtime_core_set_overlay_channel_layer_bounds(runtime, &bounds));
    EXPECT_EQ(fullScreen.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(fullScreen.message, kCheckOptions);

    // A layer always names a saved transition; the settings keep the one it has.
    std::u16string layerTransitionId;
    {
        // The id is copied from the layer itself, because the settings record replaces the
        // settings together and must name a saved transition.
        const DomainView view(runtime);
        layerTransitionId = ViewText(
            DomainView::ById(view->overlayChannelLayers, view->overlayChannelLayerCount, cornerLayer)->transitionId);
    }
    OrvexRuntimeCoreChannelLayerSettingsArgs settings{};
    settings.size = sizeof(settings);
    settings.layerId = cornerLayer.c_str();
    settings.transitionId = layerTransitionId.c_str();
    settings.effect = u"fade";
    settings.stingerInput = u"None";
    settings.durationUnit = 2;
    settings.stingerCutPointUnit = 1;
    settings.alpha = 128;
    settings.duration = 4500;
    // The effect name is matched with its case. The small fade passes the record check, is refused
    // by the core, and succeeds once it is written as Fade.
    EXPECT_EQ(Code(orvex_runtime_core_set_overlay_channel_layer_settings(runtime, &settings)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    settings.effect = u"Fade";
    ASSERT_EQ(Code(orvex_runtime_core_set_overlay_channel_layer_settings(runtime, &settings)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    {
        const DomainView view(runtime);
        const auto* layer = DomainView::ById(view->overlayChannelLayers, view->overlayChannelLayerCount, cornerLayer);
        EXPECT_EQ(ViewText(layer->effect), u"Fade");
        EXPECT_EQ(layer->alpha, 128u);
        EXPECT_EQ(layer->durationUnit, 2u);
        EXPECT_EQ(layer->duration, 4500u);
    }

    // The layer transition: a duration in range, the active collection, a saved transition.
    std::u16string transitionId;
    {
        const DomainView view(runtime);
        const auto* saved = DomainView::Find(view->savedSceneTransitions, view->savedSceneTransitionCount,
                                             [&](const OrvexRuntimeCoreSavedSceneTransitionView& transition)
                                             { return ViewText(transition.collectionId) == collectionId; });
        ASSERT_NE(saved, nullptr);
        transitionId = ViewText(saved->id);
    }
    // underlay stays 0, which selects the overlay family that cornerLayer belongs to.
    OrvexRuntimeCoreChannelLayerTransitionArgs layerTransition{};
    layerTransition.size = sizeof(layerTransition);
    layerTransition.collectionId = collectionId.c_str();
    layerTransition.layerId = cornerLayer.c_str();
    layerTransition.transitionId = transitionId.c_str();
    layerTransition.durationMilliseconds = 60001;
    const Outcome tooLong = Take(orvex_runtime_core_set_channel_layer_transition(runtime, &layerTransition));
    EXPECT_EQ(tooLong.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(tooLong.message, u"Enter a transition duration from 1 to 60,000 ms.");
    // A duration of 0 is not an error, although the message speaks of 1 to 60,000. It selects the
    // default, which is read back as 300 below.
    layerTransition.durationMilliseconds = 0;
    ASSERT_EQ(Code(orvex_runtime_core_set_channel_layer_transition(runtime, &layerTransition)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    {
        const DomainView view(runtime);
        const auto* layer = DomainView::ById(view->overlayChannelLayers, view->overlayChannelLayerCount, cornerLayer);
        EXPECT_EQ(ViewText(layer->transitionId), transitionId);
        EXPECT_EQ(layer->transitionDurationMilliseconds, 300u);
    }
    // The layer, transition and duration are unchanged from the accepted call, so the collection
    // is what cannot be found.
    layerTransition.collectionId = u"col-not-active";
    EXPECT_EQ(Code(orvex_runtime_core_set_channel_layer_transition(runtime, &layerTransition)),
              ORVEX_RUNTIME_STATUS_NOT_FOUND);

    // Underlay layers take any rectangle; the last channel of a family stays.
    OrvexRuntimeCoreUnderlayChannelMutationArgs underlay{};
    underlay.size = sizeof(underlay);
    underlay.collectionId = collectionId.c_str();
    underlay.name = u"Backdrop";
    underlay.channelKey = u"b";
    // The field is a flag in which a nonzero value means true: 7 is read back as 1. This is looser
    // than the mixer and preview style of flags that the record check holds to fixed values.
    underlay.willOwnOverlay = 7;
    ASSERT_EQ(Code(orvex_runtime_core_create_underlay_channel(runtime, &underlay)), ORVEX_RUNTIME_STATUS_SUCCESS);
    std::vector<std::u16string> overlayIds;
    std::u16string underlayLayer;
    {
        const DomainView view(runtime);
        const auto* channel = DomainView::Find(view->underlayChannels, view->underlayChannelCount,
                                               [&](const OrvexRuntimeCoreUnderlayChannelView& candidate)
                                               { return ViewText(candidate.name) == u"Backdrop"; });
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->willOwnOverlay, 1u);
        // The new layer is found through the channel found just above, in the same snapshot, so
        // the two ids belong together.
        const auto* layer = DomainView::Find(view->underlayChannelLayers, view->underlayChannelLayerCount,
                                             [&](const auto& candidate)
                                             { return ViewText(candidate.channelEntityId) == ViewText(channel->id); });
        ASSERT_NE(layer, nullptr);
        underlayLayer = ViewText(layer->id);
        for (std::uint64_t index = 0; index < view->overlayChannelCount; ++index)
        {
            if (ViewText(view->overlayChannels[index].collectionId) == collectionId)
            {
                overlayIds.push_back(ViewText(view->overlayChannels[index].id));
            }
        }
    }
    // Reuses the corner rectangle on the layer of an underlay channel, where no full-screen rule
    // stands in the way.
    bounds.layerId = underlayLayer.c_str();
    EXPECT_EQ(Code(orvex_runtime_core_set_underlay_channel_layer_bounds(runtime, &bounds)),
              ORVEX_RUNTIME_STATUS_SUCCESS);

    OrvexRuntimeCoreEntityIdArgs remove{};
    remove.size = sizeof(remove);
    // Keeps index 0 and deletes the rest, the channels that came with the collection as well as
    // the two made here. The one left over must then be refused.
    for (std::size_t index = 1; index < overlayIds.size(); ++index)
    {
        remove.id = overlayIds[index].c_str();
        ASSERT_EQ(Code(orvex_runtime_core_delete_overlay_channel(runtime, &remove)), ORVEX_RUNTIME_STATUS_SUCCESS);
    }
    remove.id = overlayIds.front().c_str();
    const Outcome last = Take(orvex_runtime_core_delete_overlay_channel(runtime, &remove));
    EXPECT_EQ(last.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(last.message, kCheckOptions);
}

TEST_F(CoreEditOptionsExports, PanelScenesAreListedOnceAssignedToChannelsAndGiveTheirTransitions)
{
    OrvexRuntimeCoreSceneChannelSceneArgs add{};
    add.size = sizeof(add);
    add.layoutId = layoutId.c_str();
    add.sceneId = sceneId.c_str();
    ASSERT_EQ(Code(orvex_runtime_core_add_overlay_panel_scene(runtime, &add)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // A panel holds a scene once. A repeat is refused, not ignored, so the host learns that
    // nothing was added.
    const Outcome twice = Take(orvex_runtime_core_add_overlay_panel_scene(runtime, &add));
    EXPECT_EQ(twice.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(twice.message, kCheckOptions);
    const std::u16string second = CreateScene(u"Second");
    add.sceneId = second.c_str();
    ASSERT_EQ(Code(orvex_runtime_core_add_overlay_panel_scene(runtime, &add)), ORVEX_RUNTIME_STATUS_SUCCESS);
    using List = std::vector<std::u16string>;
    EXPECT_EQ(DomainView(runtime).OverlayPanelScenes(), (List{sceneId, second}));
    const std::u16string hidden = CreateScene(u"Hidden");
    // The scene is hidden after it is created, so its visibility is the one thing that sets it
    // apart from the two scenes that were accepted.
    OrvexRuntimeCoreSceneBoolArgs hide{};
    hide.size = sizeof(hide);
    hide.sceneId = hidden.c_str();
    hide.value = 1;
    ASSERT_EQ(Code(orvex_runtime_core_set_scene_hidden(runtime, &hide)), ORVEX_RUNTIME_STATUS_SUCCESS);
    add.sceneId = hidden.c_str();
    const Outcome hiddenScene = Take(orvex_runtime_core_add_overlay_panel_scene(runtime, &add));
    EXPECT_EQ(hiddenScene.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(hiddenScene.message, u"Only a visible user scene can be added to the overlay panel.");
    EXPECT_EQ(DomainView(runtime).OverlayPanelScenes(), (List{sceneId, second}));

    OrvexRuntimeCoreSceneChannelMoveArgs move{};
    move.size = sizeof(move);
    move.layoutId = layoutId.c_str();
    move.sceneId = sceneId.c_str();
    // Moving the first scene earlier is not an error: the call succeeds and the order stays the
    // same.
    move.moveKind = ORVEX_RUNTIME_CORE_MOVE_EARLIER;
    ASSERT_EQ(Code(orvex_runtime_core_move_overlay_panel_scene(runtime, &move)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(DomainView(runtime).OverlayPanelScenes(), (List{sceneId, second}));
    // The list was Interview, Second; sending Interview to the end gives Second, Interview.
    move.moveKind = ORVEX_RUNTIME_CORE_MOVE_LAST;
    ASSERT_EQ(Code(orvex_runtime_core_move_overlay_panel_scene(runtime, &move)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(DomainView(runtime).OverlayPanelScenes(), (List{second, sceneId}));

    // Overlay assignments toggle, one per channel.
    OrvexRuntimeCoreOverlayChannelMutationArgs channel{};
    channel.size = sizeof(channel);
    channel.collectionId = collectionId.c_str();
    channel.overlayType = 2;
    // L and R are free because the collection brings its own overlay channels for the letters A to
    // H.
    for (const auto& [name, key] : {std::pair{u"Left", u"L"}, {u"Right", u"R"}})
    {
        channel.name = name;
        channel.channelKey = key;
        ASSERT_EQ(Code(orvex_runtime_core_create_overlay_channel(runtime, &channel)), ORVEX_RUNTIME_STATUS_SUCCESS);
    }
    // Gathers the keys assigned to one scene and sorts them, so the comparison does not depend on
    // the order in which the assignments were made.
    const auto overlayKeys = [&](const std::u16string& scene)
    {
        const DomainView view(runtime);
        List keys;
        for (std::uint64_t index = 0; index < view->overlaySceneChannelAssignmentCount; ++index)
        {
            const auto& assignment = view->overlaySceneChannelAssignments[index];
            if (ViewText(assignment.sceneId) == scene)
            {
                keys.push_back(ViewText(assignment.channelId));
            }
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    OrvexRuntimeCoreSceneChannelAssignmentArgs assign{};
    assign.size = sizeof(assign);
    assign.layoutId = layoutId.c_str();
    assign.sceneId = sceneId.c_str();
    // A small l finds the channel stored as L, so keys are matched after the same change to upper
    // case that creation applies.
    assign.channelKey = u"l";
    ASSERT_EQ(Code(orvex_runtime_core_toggle_overlay_scene_channel(runtime, &assign)), ORVEX_RUNTIME_STATUS_SUCCESS);
    assign.channelKey = u"R";
    ASSERT_EQ(Code(orvex_runtime_core_toggle_overlay_scene_channel(runtime, &assign)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(overlayKeys(sceneId), (List{u"L", u"R"}));
    // The record is the same as in the call before, so this toggle undoes it. R goes and L stays,
    // which shows that overlay assignments are independent of each other.
    ASSERT_EQ(Code(orvex_runtime_core_toggle_overlay_scene_channel(runtime, &assign)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(overlayKeys(sceneId), (List{u"L"}));
    const std::u16string offPanel = CreateScene(u"Off panel");
    // The key R names an existing channel, but this scene was not put on the panel, and a scene
    // has to be there before it can have a channel.
    assign.sceneId = offPanel.c_str();
    EXPECT_EQ(Code(orvex_runtime_core_toggle_overlay_scene_channel(runtime, &assign)), ORVEX_RUNTIME_STATUS_NOT_FOUND);

    // An underlay scene is on at most one channel: assigning moves it, assigning the same
    // channel again takes it off.
    OrvexRuntimeCoreUnderlayChannelMutationArgs underlay{};
    underlay.size = sizeof(underlay);
    underlay.collectionId = collectionId.c_str();
    // Key F is free here although the overlay family already has an F: the two families have
    // separate keys.
    for (const auto& [name, key] : {std::pair{u"Floor", u"F"}, {u"Wall", u"W"}})
    {
        underlay.name = name;
        underlay.channelKey = key;
        ASSERT_EQ(Code(orvex_runtime_core_create_underlay_channel(runtime, &underlay)), ORVEX_RUNTIME_STATUS_SUCCESS);
    }
    // Resets the shared record, which still names the hidden scene. It is also the record that the
    // removal at the end is copied from.
    add.sceneId = sceneId.c_str();
    ASSERT_EQ(Code(orvex_runtime_core_add_underlay_panel_scene(runtime, &add)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(DomainView(runtime).UnderlayPanelScenes(), (List{sceneId}));
    const auto underlayKeys = [&]
    {
        const DomainView view(runtime);
        List keys;
        for (std::uint64_t index = 0; index < view->underlaySceneChannelAssignmentCount; ++index)
        {
            if (ViewText(view->underlaySceneChannelAssignments[index].sceneId) == sceneId)
            {
                keys.push_back(ViewText(view->underlaySceneChannelAssignments[index].channelId));
            }
        }
        return keys;
    };
    assign.sceneId = sceneId.c_str();
    // F puts the scene on F, W moves it so that F is gone, and W again leaves it on no channel. An
    // edit that added without removing would show both letters on the second pass.
    for (const auto& [key, expected] : {std::pair{u"F", List{u"F"}}, {u"W", List{u"W"}}, {u"W", List{}}})
    {
        assign.channelKey = key;
        ASSERT_EQ(Code(orvex_runtime_core_assign_underlay_scene_channel(runtime, &assign)),
                  ORVEX_RUNTIME_STATUS_SUCCESS);
        EXPECT_EQ(underlayKeys(), expected);
    }

    // In and out transitions: 0 keeps a duration, empty ids clear.
    OrvexRuntimeCoreSceneChannelTransitionsArgs transitions{};
    transitions.size = sizeof(transitions);
    transitions.layoutId = layoutId.c_str();
    transitions.sceneId = sceneId.c_str();
    // Only the out duration is given. The in duration of 0 keeps what was stored, so 300 and 500
    // are read back below, and the ids left null give no transition.
    transitions.outDurationMilliseconds = 500;
    ASSERT_EQ(Code(orvex_runtime_core_set_overlay_scene_transitions(runtime, &transitions)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    {
        const DomainView view(runtime);
        const auto* row =
            DomainView::Find(view->overlayPanelScenes, view->overlayPanelSceneCount,
                             [&](const auto& candidate) { return ViewText(candidate.sceneId) == sceneId; });
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->inDurationMilliseconds, 300u);
        EXPECT_EQ(row->outDurationMilliseconds, 500u);
        EXPECT_TRUE(ViewText(row->inTransitionId).empty());
    }
    // One millisecond over the limit, sent through the underlay export so that the range is seen
    // to hold in that family too. The out duration of 500 in the same record is fine.
    transitions.inDurationMilliseconds = 60001;
    const Outcome tooLong = Take(orvex_runtime_core_set_underlay_scene_transitions(runtime, &transitions));
    EXPECT_EQ(tooLong.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(tooLong.message, u"Enter a transition duration from 1 to 60,000 ms.");

    // Removing a panel scene takes its assignments; clearing empties the panel.
    OrvexRuntimeCoreSceneChannelSceneArgs remove = add;
    remove.sceneId = sceneId.c_str();
    ASSERT_EQ(Code(orvex_runtime_core_remove_overlay_panel_scene(runtime, &remove)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The scene still had channel L at this point. The assignment must go with the panel entry, or
    // it would refer to a scene that the panel no longer lists.
    EXPECT_TRUE(overlayKeys(sceneId).empty());
    OrvexRuntimeCoreEntityIdArgs clear{};
    clear.size = sizeof(clear);
    // The clear call takes the layout's id, not the collection's, since a panel belongs to a
    // layout.
    clear.id = layoutId.c_str();
    ASSERT_EQ(Code(orvex_runtime_core_clear_underlay_panel_scenes(runtime, &clear)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_TRUE(DomainView(runtime).UnderlayPanelScenes().empty());
    // Second is still on the overlay panel, so clearing the underlay panel did not reach into the
    // other family.
    EXPECT_EQ(DomainView(runtime).OverlayPanelScenes(), (List{second}));
}

TEST_F(CoreEditOptionsExports, ExclusionsSettingsAndOverlaySourceScenes)
{
    OrvexRuntimeCoreSceneChannelPanelSettingsArgs settings{};
    settings.size = sizeof(settings);
    settings.collectionId = collectionId.c_str();
    // The two flags are given different values, so that a mix-up between them would show when they
    // are read back.
    settings.alsoAddSourceToMultiview = 0;
    settings.confirmAddSourceToMultiview = 1;
    ASSERT_EQ(Code(orvex_runtime_core_set_underlay_panel_settings(runtime, &settings)), ORVEX_RUNTIME_STATUS_SUCCESS);
    {
        const DomainView view(runtime);
        const auto* row =
            DomainView::Find(view->underlayPanelSettings, view->underlayPanelSettingsCount,
                             [&](const auto& candidate) { return ViewText(candidate.collectionId) == collectionId; });
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->alsoAddSourceToMultiview, 0u);
        EXPECT_EQ(row->confirmAddSourceToMultiview, 1u);
    }

    OrvexRuntimeCoreSceneChannelSceneArgs exclusion{};
    exclusion.size = sizeof(exclusion);
    exclusion.layoutId = layoutId.c_str();
    exclusion.sceneId = sceneId.c_str();
    exclusion.activeCollectionOnly = 2; // bit 0 clear: no active collection check
    ASSERT_EQ(Code(orvex_runtime_core_add_overlay_excluded_scene(runtime, &exclusion)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // An exclusion, like a panel entry, exists once and is refused the second time.
    const Outcome twice = Take(orvex_runtime_core_add_overlay_excluded_scene(runtime, &exclusion));
    EXPECT_EQ(twice.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(twice.message, kCheckOptions);
    EXPECT_EQ(DomainView(runtime)->overlayExcludedSceneCount, 1u);
    // With bit 0 set the collection is checked. The removal still succeeds because the scene
    // belongs to the active collection.
    exclusion.activeCollectionOnly = 1;
    ASSERT_EQ(Code(orvex_runtime_core_remove_overlay_excluded_scene(runtime, &exclusion)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(DomainView(runtime)->overlayExcludedSceneCount, 0u);

    // A scene named after the scene and the source it shows, put on the overlay panel.
    const std::u16string studio = CreateScene(u"Studio");
    const auto [cameraSource, cameraItem] = Place(studio, u"Camera");
    OrvexRuntimeCoreOverlaySourceSceneArgs create{};
    create.size = sizeof(create);
    create.layoutId = layoutId.c_str();
    // The scene is named by its text and not by its id, which this export also understands. The
    // item is still given by id.
    create.sourceScene = u"Studio";
    create.sceneItemId = cameraItem.c_str();
    // Taken here because creating Studio and placing Camera raised events of their own.
    const int before = stateChanges.load();
    ASSERT_EQ(Code(orvex_runtime_core_create_overlay_source_scene(runtime, &create)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The call makes a scene and puts it on the panel, yet the host is told once, so the parts are
    // committed as one edit.
    EXPECT_EQ(stateChanges.load(), before + 1);
    // Taken after the edit and kept to the end of the test, so that made stays valid while the
    // panel is compared with it.
    const DomainView view(runtime);
    // The name is built from the scene and the source with a slash between them: Studio and Camera
    // give Studio / Camera.
    const OrvexRuntimeCoreSceneView* made = view.SceneNamed(u"Studio / Camera");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(view.OverlayPanelScenes(), (std::vector<std::u16string>{ViewText(made->id)}));
    create.sceneItemId = u"sit-missing";
    EXPECT_EQ(Code(orvex_runtime_core_create_overlay_source_scene(runtime, &create)), ORVEX_RUNTIME_STATUS_NOT_FOUND);
}

TEST_F(CoreEditOptionsExports, FilterValuesAreCommittedAsNumbersOrPreviewedWithoutBeingStored)
{
    const std::u16string node = AddFilter(1, sourceId, u"orvex_opacity");
    ASSERT_FALSE(node.empty());
    // The stored opacity: its value kind and number, kind 0 when there is none.
    const auto opacity = [&]
    {
        const DomainView view(runtime);
        const auto* record = DomainView::ById(view->filterNodes, view->filterNodeCount, node);
        const auto* value =
            DomainView::Find(record->parameters, record->parameterCount,
                             [](const auto& parameter) { return ViewText(parameter.parameterId) == u"opacity"; });
        return value == nullptr ? std::pair{0u, 0.0} : std::pair{value->kind, value->doubleValue};
    };
    OrvexRuntimeCoreFilterParameterSetArgs parameter{};
    parameter.size = sizeof(parameter);
    parameter.nodeId = node.c_str();
    parameter.parameterId = u"opacity";
    parameter.valueKind = 2;
    parameter.numberValue = 0.5;
    // Adding the filter was an edit as well, so the count starts after it.
    const int before = stateChanges.load();
    ASSERT_EQ(Code(orvex_runtime_core_set_filter_parameter(runtime, &parameter)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The view's kind 2 is a Double; an integer would read as kind 3.
    EXPECT_EQ(opacity(), (std::pair{2u, 0.5}));
    EXPECT_EQ(stateChanges.load(), before + 1);

    // A valid preview succeeds but must leave 0.5 in place and raise no event. Both are checked
    // together after the refused previews.
    parameter.preview = 1;
    parameter.numberValue = 0.25;
    EXPECT_EQ(Code(orvex_runtime_core_set_filter_parameter(runtime, &parameter)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // A preview is held to the parameter's range too: 5.0 is refused here and again below as a
    // commit.
    parameter.numberValue = 5.0;
    EXPECT_EQ(Code(orvex_runtime_core_set_filter_parameter(runtime, &parameter)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // The number is still 5.0, yet the answer is NOT_FOUND, so the filter is looked up before its
    // value is judged.
    parameter.nodeId = u"flt-missing";
    EXPECT_EQ(Code(orvex_runtime_core_set_filter_parameter(runtime, &parameter)), ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(opacity().second, 0.5) << "a preview is not stored";
    EXPECT_EQ(stateChanges.load(), before + 1);

    // Back to a real commit on the existing filter. The value of 5.0 is now the only thing wrong.
    parameter.preview = 0;
    parameter.nodeId = node.c_str();
    EXPECT_EQ(Code(orvex_runtime_core_set_filter_parameter(runtime, &parameter)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // A text is a valid kind with a valid value as far as the record goes, but opacity takes a
    // number, and that is known only once the filter is found.
    parameter.valueKind = 3;
    parameter.textValue = u"half";
    EXPECT_EQ(Code(orvex_runtime_core_set_filter_parameter(runtime, &parameter)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(opacity().second, 0.5);
    EXPECT_EQ(stateChanges.load(), before + 1);
}

TEST_F(CoreEditOptionsExports, FilterChainsMoveThroughTheClipboardAndPresetsComeFromOneChain)
{
    // Sets up four filters: opacity and blur on the first source, opacity on the second, and one
    // on the scene item. The last serves as a node from a different chain in the preset check.
    AddFilter(1, sourceId, u"orvex_opacity");
    const std::u16string blur = AddFilter(1, sourceId, u"orvex_blur");
    const auto [otherSource, otherItem] = Place(sceneId, u"Frame");
    AddFilter(1, otherSource, u"orvex_opacity");
    const std::u16string foreign = AddFilter(2, itemId, u"orvex_opacity");
    // Lists the filter kinds of an owner in chain order. Ids would not do for comparing chains
    // after a paste, since the test has no ids for the pasted nodes.
    const auto kinds = [&](std::uint32_t ownerKind, const std::u16string& owner)
    {
        const DomainView view(runtime);
        std::vector<std::u16string> list;
        for (const auto* node : view.ChainOf(ownerKind, owner))
        {
            list.push_back(ViewText(node->nodeKind));
        }
        return list;
    };
    using List = std::vector<std::u16string>;

    OrvexRuntimeCoreFilterChainArgs chain{};
    chain.size = sizeof(chain);
    // Nothing has been copied yet. The record is complete and passes its check, so what is refused
    // is the empty clipboard.
    chain.ownerKind = 5;
    chain.ownerId = u"Master";
    chain.processingDomain = 2;
    const Outcome emptyClipboard = Take(orvex_runtime_core_paste_filter_chain(runtime, &chain));
    EXPECT_EQ(emptyClipboard.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(emptyClipboard.message, kCheckOptions);

    chain.ownerKind = 1;
    chain.ownerId = sourceId.c_str();
    chain.processingDomain = 2;
    // The source's filters are in domain 1, so asking for domain 2 must fail. The test does not
    // fix the status, only that it is not a success.
    EXPECT_NE(Code(orvex_runtime_core_copy_filter_chain(runtime, &chain)), ORVEX_RUNTIME_STATUS_SUCCESS);
    chain.processingDomain = 1;
    const int before = stateChanges.load();
    ASSERT_EQ(Code(orvex_runtime_core_copy_filter_chain(runtime, &chain)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(stateChanges.load(), before) << "a copy changes only the clipboard";
    chain.ownerId = otherSource.c_str();
    ASSERT_EQ(Code(orvex_runtime_core_paste_filter_chain(runtime, &chain)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // Pasting replaces the target's chain. The second source had one opacity filter already;
    // appending would have given three entries and not two.
    EXPECT_EQ(kinds(1, otherSource), (List{u"orvex_opacity", u"orvex_blur"}));
    EXPECT_EQ(stateChanges.load(), before + 1);

    // Presets: nodes of one chain, names unique per owner kind whatever their case.
    std::vector<const char16_t*> nodes = {blur.c_str(), foreign.c_str()};
    // Two nodes are declared first, blur and the scene item's filter, which lie in different
    // chains. Lowering the count to 1 later leaves blur alone, and the same record is accepted.
    OrvexRuntimeCoreFilterPresetCreateArgs preset{};
    preset.size = sizeof(preset);
    preset.nodeIds = nodes.data();
    preset.nodeIdCount = 2;
    preset.presetName = u"Soft";
    const Outcome twoChains = Take(orvex_runtime_core_create_filter_preset_from_nodes(runtime, &preset));
    EXPECT_EQ(twoChains.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(twoChains.message, kMasked) << "the sentence names the filter stack, which the host never sees";
    preset.nodeIdCount = 1;
    ASSERT_EQ(Code(orvex_runtime_core_create_filter_preset_from_nodes(runtime, &preset)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // Differs from the stored name only in case and is still a duplicate.
    preset.presetName = u"SOFT";
    const Outcome sameName = Take(orvex_runtime_core_create_filter_preset_from_nodes(runtime, &preset));
    EXPECT_EQ(sameName.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(sameName.message, u"A filter preset with this name already exists.");
    std::u16string presetId;
    {
        const DomainView view(runtime);
        // Exactly one preset exists, so neither the mixed chains nor the repeated name left
        // anything behind.
        ASSERT_EQ(view->filterPresetCount, 1u);
        presetId = ViewText(view->filterPresets[0].id);
        EXPECT_EQ(ViewText(view->filterPresets[0].name), u"Soft");
    }
    EXPECT_EQ(stateChanges.load(), before + 1) << "presets are stored apart from every chain";

    OrvexRuntimeCoreFilterPresetInstantiateArgs instantiate{};
    instantiate.size = sizeof(instantiate);
    instantiate.ownerKind = 1;
    instantiate.ownerId = otherSource.c_str();
    instantiate.presetId = presetId.c_str();
    ASSERT_EQ(Code(orvex_runtime_core_create_filter_node_from_preset(runtime, &instantiate)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    // A preset adds its filter to the end of the chain, while a paste replaces the chain: the
    // pasted opacity and blur are still there, followed by a second blur.
    EXPECT_EQ(kinds(1, otherSource), (List{u"orvex_opacity", u"orvex_blur", u"orvex_blur"}));
    // The paste and this instantiation are the two events since the count was taken; copying and
    // saving presets gave none.
    EXPECT_EQ(stateChanges.load(), before + 2);
    instantiate.presetId = u"fpr-missing";
    EXPECT_EQ(Code(orvex_runtime_core_create_filter_node_from_preset(runtime, &instantiate)),
              ORVEX_RUNTIME_STATUS_NOT_FOUND);

    OrvexRuntimeCoreEntityIdArgs remove{};
    remove.size = sizeof(remove);
    remove.id = presetId.c_str();
    ASSERT_EQ(Code(orvex_runtime_core_remove_filter_preset(runtime, &remove)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(DomainView(runtime)->filterPresetCount, 0u);
    // The preset is gone after the first removal, so repeating it is reported and not treated as
    // success.
    EXPECT_EQ(Code(orvex_runtime_core_remove_filter_preset(runtime, &remove)), ORVEX_RUNTIME_STATUS_NOT_FOUND);
}

TEST_F(CoreEditOptionsExports, AnAudioPresetCannotBeAddedToASceneItem)
{
    // An audio chain on the master bus gives the audio preset.
    const std::u16string gain = AddFilter(5, u"Master", u"orvex_audio_gain");
    ASSERT_FALSE(gain.empty());
    // Points into gain, which has to stay unchanged until the preset has been created.
    const char16_t* nodes[] = {gain.c_str()};
    OrvexRuntimeCoreFilterPresetCreateArgs preset{};
    preset.size = sizeof(preset);
    preset.nodeIds = nodes;
    preset.nodeIdCount = 1;
    preset.presetName = u"Loud";
    ASSERT_EQ(Code(orvex_runtime_core_create_filter_preset_from_nodes(runtime, &preset)), ORVEX_RUNTIME_STATUS_SUCCESS);
    const DomainView view(runtime);
    ASSERT_EQ(view->filterPresetCount, 1u);
    const std::u16string presetId = ViewText(view->filterPresets[0].id);

    OrvexRuntimeCoreFilterPresetInstantiateArgs instantiate{};
    instantiate.size = sizeof(instantiate);
    // Kind 2 is a scene item. The owner exists and so does the preset, which leaves the audio
    // domain of the preset as the reason for the refusal.
    instantiate.ownerKind = 2;
    instantiate.ownerId = itemId.c_str();
    instantiate.presetId = presetId.c_str();
    const int before = stateChanges.load();
    const Outcome refused = Take(orvex_runtime_core_create_filter_node_from_preset(runtime, &instantiate));
    EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(refused.message, u"The selected channel cannot own audio filters.");
    // Takes a new view, because the one held above dates from before the call and could not show a
    // filter that was added by mistake.
    EXPECT_TRUE(DomainView(runtime).ChainOf(2, itemId).empty());
    EXPECT_EQ(stateChanges.load(), before);
}

} // namespace
