// The overlay and underlay panels of a layout's collection: their scenes, exclusions,
// channel assignments, scene transitions and settings, and the overlay source scene.
// An edit that changes what a channel can show refreshes the scene edit state once more
// after it completed, so the editing surface's channel markers follow.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/SceneItemRecords.h"
#include "runtime/core/domain/SceneRecords.h"
#include "runtime/session/ApplicationSession.h"

namespace Orvex::Native::Runtime
{

namespace
{

// Runs edits of the overlay and underlay panels through one shared path, EditScenePanel. A public
// method wraps its core call in a lambda and adds a flag that says whether the scene edit state
// must be refreshed again afterwards. EditScenePanel finds the core, runs the lambda, completes
// the operation and, if asked and if nothing failed, does that refresh. The flag is true for edits
// of panel membership, exclusions, channel assignments and the source scene, and false for moves,
// transitions and settings. A new edit must pick its flag with care, since a wrong false leaves
// the channel markers behind.
RuntimeResult CoreUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
}

} // namespace

// The one place that checks for a core, so the lambdas may use their reference without a check of
// their own. The template is defined in this source file, and implicit instantiation needs the
// definition in view, so a call from another source file would not link on its own.
template <typename Edit> RuntimeResult ApplicationSession::EditScenePanel(bool refreshEditStateAgain, Edit&& edit)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // The lambda runs here, before CompleteCoreOperation is entered, and is not kept afterwards.
    // That is why the callers can capture their parameters and locals by reference: all of them
    // are still alive at this point.
    RuntimeResult completed = CompleteCoreOperation(edit(*core));
    // A failed edit returns its own result and skips the refresh, so the caller sees the first
    // error and not the outcome of a later step. An edit with the flag at false also ends here,
    // with the completion's result.
    if (!refreshEditStateAgain || completed.Failed())
    {
        return completed;
    }
    // From here on the refresh decides the return value. The edit has already completed, so a
    // failed result can also mean that only the refresh went wrong; a caller should not take it as
    // proof that the edit was not made, above all before repeating a toggle.
    return RefreshGraphicsSceneEditState();
}

RuntimeResult ApplicationSession::AddCoreOverlayPanelScene(const std::wstring& layoutId, const std::wstring& sceneId)
{
    // Adding a scene changes what the channels can show, hence true. The ids are captured by
    // reference and not copied, which holds only because EditScenePanel finishes with the lambda
    // before it returns.
    return EditScenePanel(true, [&](Core::CoreSession& core) { return core.AddOverlayPanelScene(layoutId, sceneId); });
}

RuntimeResult ApplicationSession::RemoveCoreOverlayPanelScene(const std::wstring& layoutId, const std::wstring& sceneId)
{
    return EditScenePanel(true,
                          [&](Core::CoreSession& core) { return core.RemoveOverlayPanelScene(layoutId, sceneId); });
}

RuntimeResult ApplicationSession::MoveCoreOverlayPanelScene(const std::wstring& layoutId, const std::wstring& sceneId,
                                                            std::uint32_t move)
{
    // Moving changes the order and not the set of scenes, so the completion is enough and no
    // second refresh follows. The move number is passed on without being interpreted.
    return EditScenePanel(false,
                          [&](Core::CoreSession& core) { return core.MoveOverlayPanelScene(layoutId, sceneId, move); });
}

RuntimeResult ApplicationSession::ClearCoreOverlayPanelScenes(const std::wstring& layoutId)
{
    // However many scenes the panel holds, clearing is one core call, one completion and one extra
    // refresh. Removing 10 scenes one at a time would run that sequence 10 times.
    return EditScenePanel(true, [&](Core::CoreSession& core) { return core.ClearOverlayPanelScenes(layoutId); });
}

RuntimeResult ApplicationSession::AddCoreOverlayExcludedScene(const std::wstring& layoutId, const std::wstring& sceneId,
                                                              const std::wstring& itemSceneId,
                                                              bool activeCollectionOnly)
{
    // An exclusion is described by two scene ids of the same type, so their order matters and the
    // compiler would not notice a swap: sceneId goes first, itemSceneId second. The removal below
    // takes the same four arguments, and activeCollectionOnly should match the value used when
    // adding.
    return EditScenePanel(true,
                          [&](Core::CoreSession& core) {
                              return core.AddOverlayExcludedScene(layoutId, sceneId, itemSceneId, activeCollectionOnly);
                          });
}

RuntimeResult ApplicationSession::RemoveCoreOverlayExcludedScene(const std::wstring& layoutId,
                                                                 const std::wstring& sceneId,
                                                                 const std::wstring& itemSceneId,
                                                                 bool activeCollectionOnly)
{
    return EditScenePanel(
        true, [&](Core::CoreSession& core)
        { return core.RemoveOverlayExcludedScene(layoutId, sceneId, itemSceneId, activeCollectionOnly); });
}

RuntimeResult ApplicationSession::ToggleCoreOverlaySceneChannel(const std::wstring& layoutId,
                                                                const std::wstring& sceneId,
                                                                const std::wstring& channelKey)
{
    // A toggle depends on the stored state: two successful calls with the same arguments are not
    // the same as one. The underlay counterpart further down calls an assign operation instead, so
    // the two panels are not interchangeable here.
    return EditScenePanel(true, [&](Core::CoreSession& core)
                          { return core.ToggleOverlaySceneChannel(layoutId, sceneId, channelKey); });
}

RuntimeResult ApplicationSession::SetCoreOverlaySceneTransitions(const std::wstring& layoutId,
                                                                 const std::wstring& sceneId,
                                                                 const std::wstring& inTransitionId,
                                                                 const std::wstring& outTransitionId,
                                                                 std::optional<std::uint32_t> inDurationMilliseconds,
                                                                 std::optional<std::uint32_t> outDurationMilliseconds)
{
    // Transitions leave the scenes and their channels as they are, so the flag is false. An empty
    // duration stays distinct from a duration of 0: with the in value empty and the out value 500,
    // the core receives exactly that pair and decides what the empty one means.
    return EditScenePanel(false,
                          [&](Core::CoreSession& core)
                          {
                              return core.SetOverlaySceneTransitions(layoutId, sceneId, inTransitionId, outTransitionId,
                                                                     inDurationMilliseconds, outDurationMilliseconds);
                          });
}

RuntimeResult ApplicationSession::SetCoreOverlayPanelSettings(const std::wstring& collectionId,
                                                              bool alsoAddSourceToMultiview,
                                                              bool confirmAddSourceToMultiview)
{
    // Works on a collection id, where most panel edits take a layout id; both are wide strings, so
    // a mix-up would compile. The two flags are adjacent booleans and must keep their order for
    // the same reason.
    return EditScenePanel(
        false, [&](Core::CoreSession& core)
        { return core.SetOverlayPanelSettings(collectionId, alsoAddSourceToMultiview, confirmAddSourceToMultiview); });
}

RuntimeResult ApplicationSession::CreateCoreOverlaySourceScene(const std::wstring& layoutId,
                                                               const std::wstring& sourceScene,
                                                               const std::wstring& sceneItemId,
                                                               const std::wstring& multiviewId)
{
    // The core call needs somewhere to put the scene and item it produces. Both records live in
    // this frame, outlast the lambda that refers to them and are then dropped, so the caller
    // learns of success or failure but not of the new records.
    Core::SceneRecord scene;
    Core::SceneItemRecord item;
    return EditScenePanel(
        true, [&](Core::CoreSession& core)
        { return core.CreateOverlaySourceScene(layoutId, sourceScene, sceneItemId, multiviewId, scene, item); });
}

RuntimeResult ApplicationSession::AddCoreUnderlayPanelScene(const std::wstring& layoutId, const std::wstring& sceneId)
{
    return EditScenePanel(true, [&](Core::CoreSession& core) { return core.AddUnderlayPanelScene(layoutId, sceneId); });
}

RuntimeResult ApplicationSession::RemoveCoreUnderlayPanelScene(const std::wstring& layoutId,
                                                               const std::wstring& sceneId)
{
    // Follows the overlay removal, flag included, because an underlay scene that leaves the panel
    // also changes what its channel can show.
    return EditScenePanel(true,
                          [&](Core::CoreSession& core) { return core.RemoveUnderlayPanelScene(layoutId, sceneId); });
}

RuntimeResult ApplicationSession::MoveCoreUnderlayPanelScene(const std::wstring& layoutId, const std::wstring& sceneId,
                                                             std::uint32_t move)
{
    return EditScenePanel(false, [&](Core::CoreSession& core)
                          { return core.MoveUnderlayPanelScene(layoutId, sceneId, move); });
}

RuntimeResult ApplicationSession::ClearCoreUnderlayPanelScenes(const std::wstring& layoutId)
{
    return EditScenePanel(true, [&](Core::CoreSession& core) { return core.ClearUnderlayPanelScenes(layoutId); });
}

RuntimeResult ApplicationSession::AddCoreUnderlayExcludedScene(const std::wstring& layoutId,
                                                               const std::wstring& sceneId,
                                                               const std::wstring& itemSceneId,
                                                               bool activeCollectionOnly)
{
    // Same argument order as for the overlay exclusions: the panel scene, then the item scene,
    // then the collection flag.
    return EditScenePanel(
        true, [&](Core::CoreSession& core)
        { return core.AddUnderlayExcludedScene(layoutId, sceneId, itemSceneId, activeCollectionOnly); });
}

RuntimeResult ApplicationSession::RemoveCoreUnderlayExcludedScene(const std::wstring& layoutId,
                                                                  const std::wstring& sceneId,
                                                                  const std::wstring& itemSceneId,
                                                                  bool activeCollectionOnly)
{
    return EditScenePanel(
        true, [&](Core::CoreSession& core)
        { return core.RemoveUnderlayExcludedScene(layoutId, sceneId, itemSceneId, activeCollectionOnly); });
}

RuntimeResult ApplicationSession::AssignCoreUnderlaySceneChannel(const std::wstring& layoutId,
                                                                 const std::wstring& sceneId,
                                                                 const std::wstring& channelKey)
{
    // Uses true like the overlay toggle, since the channel markers depend on the assignment. An
    // empty channelKey is not singled out here; it goes to the core like any other key.
    return EditScenePanel(true, [&](Core::CoreSession& core)
                          { return core.AssignUnderlaySceneChannel(layoutId, sceneId, channelKey); });
}

RuntimeResult ApplicationSession::SetCoreUnderlaySceneTransitions(const std::wstring& layoutId,
                                                                  const std::wstring& sceneId,
                                                                  const std::wstring& inTransitionId,
                                                                  const std::wstring& outTransitionId,
                                                                  std::optional<std::uint32_t> inDurationMilliseconds,
                                                                  std::optional<std::uint32_t> outDurationMilliseconds)
{
    // The argument order is ids first, then durations, each as in before out. Two optionals of one
    // type stand side by side, so exchanged durations would pass the compiler.
    return EditScenePanel(false,
                          [&](Core::CoreSession& core)
                          {
                              return core.SetUnderlaySceneTransitions(layoutId, sceneId, inTransitionId,
                                                                      outTransitionId, inDurationMilliseconds,
                                                                      outDurationMilliseconds);
                          });
}

RuntimeResult ApplicationSession::SetCoreUnderlayPanelSettings(const std::wstring& collectionId,
                                                               bool alsoAddSourceToMultiview,
                                                               bool confirmAddSourceToMultiview)
{
    return EditScenePanel(
        false, [&](Core::CoreSession& core)
        { return core.SetUnderlayPanelSettings(collectionId, alsoAddSourceToMultiview, confirmAddSourceToMultiview); });
}

} // namespace Orvex::Native::Runtime
