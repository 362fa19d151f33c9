// One frame of the graphics session on the render thread, and the recovery of a lost
// device.
#include "runtime/graphics/GraphicsSession.h"

#include "runtime/graphics/composition/DisplayFeedResolution.h"
#include "runtime/graphics/composition/GeneratedSourceKinds.h"
#include "runtime/graphics/composition/ProviderVisualFilters.h"
#include "runtime/graphics/composition/ReplayFrameSources.h"
#include "runtime/graphics/composition/TextureKeys.h"

#include <algorithm>
#include <utility>

namespace Orvex::Native::Graphics
{
namespace
{

// Ends the renderer's frame on every way out of the frame, when there still is a
// renderer (a recovery replaces it).
class RendererFrameScope
{
public:
    // Holds a reference to the owning pointer and not to the renderer itself, so that the
    // destructor looks at whatever the pointer holds at the end of the frame, even after
    // RecoverDeviceOnRenderThread has reset or replaced it.
    explicit RendererFrameScope(std::unique_ptr<SceneRenderer>& renderer) : renderer_(renderer) {}
    ~RendererFrameScope()
    {
        if (renderer_)
        {
            renderer_->EndFrame();
        }
    }
    // A copy would call EndFrame a second time for the same frame.
    RendererFrameScope(const RendererFrameScope&) = delete;
    RendererFrameScope& operator=(const RendererFrameScope&) = delete;

private:
    std::unique_ptr<SceneRenderer>& renderer_;
};

constexpr std::uint32_t kFeedTransitionPreview = 11;
constexpr std::uint32_t kFeedDesigner = 12;
constexpr std::uint32_t kFeedReplay = 6;

bool HasProviderNode(const std::vector<SceneRenderFilterNode>& nodes) noexcept
{
    return std::any_of(nodes.begin(), nodes.end(),
                       [](const SceneRenderFilterNode& node) { return ProviderVisualFilters::IsProviderNode(node); });
}

// Whether any chain of the state holds a provider visual filter; without one the
// state has no provider runtime keys (and collecting them would build a key text per
// source and item).
bool HasProviderVisualFilter(const SceneRenderState& state) noexcept
{
    for (const SceneRenderSource& source : state.sources)
    {
        if (HasProviderNode(source.filters))
        {
            return true;
        }
    }
    for (const SceneRenderScene& scene : state.scenes)
    {
        if (HasProviderNode(scene.filters))
        {
            return true;
        }
        for (const SceneRenderItem& item : scene.items)
        {
            if (HasProviderNode(item.filters))
            {
                return true;
            }
        }
    }
    return false;
}

// For these feed kinds CollectTextureKeepSet keeps the texture of the feed's own source id. The
// replay kind is left out because it has its own branch there, with a fallback id.
bool KeepsFeedSourceTexture(std::uint32_t feedKind) noexcept
{
    return feedKind == 4 || feedKind == 8 || feedKind == kFeedDesigner || feedKind == 13;
}

} // namespace

// Keeps one entry per source id, holding the smallest order seen. If three displays show the same
// source with orders 5, 2 and 7, the entry is added as 5, drops to 2 and stays at 2.
void AddFeedOrder(FeedOrderList& orders, std::wstring_view sourceId, std::uint32_t order)
{
    const auto known =
        std::find_if(orders.begin(), orders.end(), [sourceId](const auto& entry) { return entry.first == sourceId; });
    if (known == orders.end())
    {
        orders.emplace_back(sourceId, order);
    }
    else
    {
        known->second = std::min(known->second, order);
    }
}

// Writes an order into each source, including -1 for a source that no entry covers, so an order
// left from an earlier state does not survive. The orders must be collected completely before this
// runs.
void AssignFeedOrders(const FeedOrderList& orders, SharedList<SceneRenderSource>& sources)
{
    const auto orderOf = [&orders](std::wstring_view id) -> std::int32_t {
        for (const auto& [key, order] : orders)
        {
            if (key == id)
            {
                return static_cast<std::int32_t>(order);
            }
        }
        return -1;
    };
    for (std::size_t index = 0; index < sources.size(); ++index)
    {
        const SceneRenderSource& source = sources[index];
        std::int32_t order = orderOf(source.id);
        // The source's own entry wins; the origin is asked only when there is none. With an entry
        // of 3 for A, a copy whose originSourceId is A also gets 3, but a copy that is itself
        // shown with order 1 keeps 1.
        if (order < 0 && !source.originSourceId.empty())
        {
            order = orderOf(source.originSourceId);
        }
        // Edit is called only for a source whose order differs. A list that needs no change is
        // left alone, which matters because BuildPreviewCopy compares the storage of the lists.
        if (source.feedOrder != order)
        {
            sources.Edit(index).feedOrder = order;
        }
    }
}

std::uint64_t DisplayFeedRank(const DisplayFeedDescriptor& feed) noexcept
{
    // The fallback is 4294967296, one more than the largest 32-bit value, so a feed without an
    // order ranks behind any 32-bit order. The 64-bit result type is needed for that.
    return HasDisplayFeedOrder(feed) ? DisplayFeedOrder(feed) : std::uint64_t{1} << 32;
}

// An insertion sort in place, ascending by rank. Ranks 3, 1, 2 become 1, 3, 2 and then 1, 2, 3. An
// empty list or a single entry is left as it is.
void SortShowingDisplays(std::vector<ShowingDisplay>& displays) noexcept
{
    for (std::size_t index = 1; index < displays.size(); ++index)
    {
        const ShowingDisplay entry = displays[index];
        std::size_t at = index;
        // The comparison is strict, so displays of equal rank keep the order in which they were
        // collected. With a greater-or-equal test they would swap places.
        while (at > 0 && displays[at - 1].rank > entry.rank)
        {
            displays[at] = displays[at - 1];
            --at;
        }
        displays[at] = entry;
    }
}

void GraphicsSession::RenderFrame(std::uint64_t frame)
{
    // A lost device is retried here, at most once per waiting period. If an attempt fails at frame
    // 100, the frames up to 100 + kRecoveryRetryFrames - 1 return at once, and the next one tries
    // again.
    if (deviceState_.load() == kDeviceLost)
    {
        if (recoveryRetryFrame_ > frame)
        {
            return;
        }
        if (!RecoverDeviceOnRenderThread())
        {
            recoveryRetryFrame_ = frame + kRecoveryRetryFrames;
            return;
        }
    }
    if (!device_ || !renderer_)
    {
        return;
    }
    ReleaseExpiredGuestScreenFrames();

    // Begins the frame before the scope object exists, so the early returns above do not end a
    // frame that was never begun.
    renderer_->BeginFrame(frameCache_ ? frameCache_->Revision() : 0);
    const RendererFrameScope frameScope(renderer_);

    // Both transitions advance once, and one snapshot of each is passed on for the whole frame.
    // Displays drawn later in the same frame therefore see the same progress as the first one.
    programTransition_.Advance(frame);
    previewTransition_.Advance(frame);
    const GraphicsTransitionSnapshot programSnapshot = programTransition_.Snapshot();
    const GraphicsTransitionSnapshot previewSnapshot = previewTransition_.Snapshot();

    // The record still says running while the transition has already ended, which happens once per
    // run. Swapping the scenes turns a finished A to B into B to A, so the next run goes back the
    // other way.
    if (transitionPreviewState_.running && !previewSnapshot.active)
    {
        std::swap(transitionPreviewState_.fromSceneId, transitionPreviewState_.toSceneId);
        transitionPreviewState_.running = false;
        transitionPreviewState_.option = false;
        sceneRenderCachesValid_ = false;
    }

    const double seconds = FrameSeconds(frame);
    // The frame works on a copy. Presentation, feed orders and times go into presentedState_, and
    // the next frame starts from committedState_ again, so these changes do not add up.
    presentedState_ = committedState_;
    presentedState_.frameNumber = frame;
    // A fixed frame time comes with the committed state and must not be overwritten by the running
    // clock.
    if (!presentedState_.frameTimeFixed)
    {
        presentedState_.frameTimeSeconds = seconds;
    }
    ApplyScenePresentation(frame);
    SampleAudioMeterFrame();

    // Feed orders: the smallest order of the showing displays that show a source; a
    // copy of a source (a spotlight copy) is ordered like the source it copies.
    feedOrders_.clear();
    for (const auto& [id, display] : displays_)
    {
        const DisplayFrameFacts facts = DisplayFacts(*display);
        // The descriptor is tested before its feed is read. Hidden or detached displays give no
        // order, so they cannot pull a source forward.
        if (!facts.attached || !facts.visible || !facts.descriptor || !HasDisplayFeedOrder(facts.descriptor->feed))
        {
            continue;
        }
        AddFeedOrder(feedOrders_, facts.descriptor->feed.sourceId, DisplayFeedOrder(facts.descriptor->feed));
    }
    AssignFeedOrders(feedOrders_, presentedState_.sources);

    // A callback stays registered only while it returns true. Returning false or throwing removes
    // it, and a throw does not stop the frame or the callbacks after it. The iterator is taken
    // from erase, because the erased one is no longer valid.
    for (auto callback = runtimeFrameCallbacks_.begin(); callback != runtimeFrameCallbacks_.end();)
    {
        bool keep = false;
        try
        {
            keep = callback->second(frame, seconds);
        }
        catch (...)
        {
            keep = false;
        }
        callback = keep ? std::next(callback) : runtimeFrameCallbacks_.erase(callback);
    }

    if (motionDesignerProvider_ && HasAttachedMotionDesignerDisplay())
    {
        SampleMotionDesignerRenderState(frame, seconds);
    }
    // Assigned on each frame that gets here, also when nothing was sampled above; the state then
    // carries the last sampled value.
    presentedState_.motionDesigner = sampledDesignerState_;

    try
    {
        PublishDisplayFeedSourceFrames(frame, programSnapshot, previewSnapshot);
    }
    catch (const GraphicsException& failure)
    {
        // A device loss ends this frame even when the recovery succeeds, and drawing resumes with
        // the next frame. Any other GraphicsException from publishing leaves the frame running, so
        // the displays are still rendered.
        if (GraphicsDevice::IsDeviceLoss(failure.NativeError()))
        {
            if (!RecoverDeviceOnRenderThread())
            {
                recoveryRetryFrame_ = frame + kRecoveryRetryFrames;
            }
            return;
        }
    }

    // Must come before the keep set is collected, because that set also covers the sources and
    // scenes of previewCopy_. Without this order, textures needed by the preview slides could be
    // pruned just before they are drawn.
    BuildPreviewCopy();

    CollectTextureKeepSet();
    renderer_->PruneSourceTextures(textureKeepSet_);

    OrderShowingDisplays();
    RenderShowingDisplays(frame, programSnapshot, previewSnapshot);
}

namespace
{

// Lists with one storage, or both empty, hold the same elements.
template <typename T> bool SameList(const SharedList<T>& a, const SharedList<T>& b) noexcept
{
    // A quick test of identity, not of content. Two lists with equal elements in separate storage
    // count as different, which only costs a rebuild of the slides.
    return a.SharesStorageWith(b) || (a.empty() && b.empty());
}

bool SameTransitionRecord(const SceneRenderTransitionState& a, const SceneRenderTransitionState& b) noexcept
{
    return a.sequence == b.sequence && a.running == b.running && a.option == b.option && a.kind == b.kind &&
           a.fromSceneId == b.fromSceneId && a.toSceneId == b.toSceneId && a.previewSize == b.previewSize &&
           a.previewFormat == b.previewFormat && a.previewColor == b.previewColor;
}

} // namespace

void GraphicsSession::BuildPreviewCopy()
{
    // Starts from the presented state, so displays that show the transition preview get the same
    // frame number, times and feed orders as the others.
    previewCopy_ = presentedState_;
    previewCopy_.transition = transitionPreviewState_;
    // Without both scenes there are no slides to build. The copy is used as it is, and the stored
    // slides stay as they were for a later frame.
    if (transitionPreviewState_.fromSceneId.empty() || transitionPreviewState_.toSceneId.empty())
    {
        return;
    }
    // The slides depend only on the lists, the layout contract and the record; while
    // those stay, the slides of an earlier frame are shared instead of built again.
    PreviewSlides& slides = previewSlides_;
    const bool unchanged = slides.valid && SameList(presentedState_.sources, slides.baseSources) &&
                           SameList(presentedState_.scenes, slides.baseScenes) &&
                           presentedState_.layoutId == slides.layoutId &&
                           presentedState_.canvasWidth == slides.baseCanvasWidth &&
                           presentedState_.canvasHeight == slides.baseCanvasHeight &&
                           presentedState_.colorProfile == slides.baseColorProfile &&
                           SameTransitionRecord(transitionPreviewState_, slides.transition);
    if (unchanged)
    {
        // Only the values that the slide step can change are taken from the store. Frame number,
        // times and the transition record come from the fresh copy above.
        previewCopy_.sources = slides.sources;
        previewCopy_.scenes = slides.scenes;
        previewCopy_.canvasWidth = slides.canvasWidth;
        previewCopy_.canvasHeight = slides.canvasHeight;
        previewCopy_.colorProfile = slides.colorProfile;
        return;
    }
    // Runs before anything in the store is changed. If it throws, the store still holds a matching
    // pair of inputs and slides.
    AddOrReplaceTransitionPreviewSlideState(previewCopy_);
    slides.valid = true;
    // The base values come from presentedState_ and not from previewCopy_, which the slide step
    // has already changed. The comparison on the next frame is made against presentedState_ too,
    // so taking them from the copy would make it fail.
    slides.baseSources = presentedState_.sources;
    slides.baseScenes = presentedState_.scenes;
    slides.layoutId = presentedState_.layoutId;
    slides.baseCanvasWidth = presentedState_.canvasWidth;
    slides.baseCanvasHeight = presentedState_.canvasHeight;
    slides.baseColorProfile = presentedState_.colorProfile;
    slides.transition = transitionPreviewState_;
    slides.sources = previewCopy_.sources;
    slides.scenes = previewCopy_.scenes;
    slides.canvasWidth = previewCopy_.canvasWidth;
    slides.canvasHeight = previewCopy_.canvasHeight;
    slides.colorProfile = previewCopy_.colorProfile;
}

void GraphicsSession::KeepTexture(std::wstring_view key)
{
    // With no spare node a new string is made. A key of 10 characters reserves 64, one of 80
    // reserves 80.
    if (textureKeepNodes_.empty())
    {
        // Room for the ids of a workspace, so that the node takes any later key without
        // growing when it is reused.
        constexpr std::size_t kKeyCapacity = 64;
        std::wstring text;
        text.reserve(std::max(key.size(), kKeyCapacity));
        text.assign(key);
        textureKeepSet_.insert(std::move(text));
        return;
    }
    // A key inside a set is const, but the value of an extracted node may be changed. The spare
    // node gets the new text while it is outside the set, and goes back in without a new
    // allocation for the node.
    std::set<std::wstring>::node_type node = std::move(textureKeepNodes_.back());
    textureKeepNodes_.pop_back();
    node.value().assign(key);
    auto inserted = textureKeepSet_.insert(std::move(node));
    // The key was already in the set, for example because both states hold the same source. The
    // set hands the node back, and it returns to the spares instead of being freed.
    if (!inserted.inserted)
    {
        textureKeepNodes_.push_back(std::move(inserted.node));
    }
}

void GraphicsSession::KeepTexture(const std::wstring& key)
{
    KeepTexture(std::wstring_view(key));
}

// Gathers the keys whose textures must survive PruneSourceTextures this frame. The set is rebuilt
// from nothing each time, so a key that no state, publication or display names any more drops out
// by itself.
void GraphicsSession::CollectTextureKeepSet()
{
    // Every node of the last frame's set is reused, so a steady frame allocates nothing.
    while (!textureKeepSet_.empty())
    {
        textureKeepNodes_.push_back(textureKeepSet_.extract(textureKeepSet_.begin()));
    }

    for (const SceneRenderState* state : {&presentedState_, &previewCopy_})
    {
        for (const SceneRenderSource& source : state->sources)
        {
            // Sources that fail this test are skipped here, but their id can still enter the set
            // through a publication or a display feed below.
            if (!GeneratedSources::RetainImageSourceTextures(source))
            {
                continue;
            }
            KeepTexture(source.id);
            // Sources of these two types are kept under a second key as well, the frame source id
            // that the resolver returns for them.
            if (source.sourceType == 33 || source.sourceType == 21)
            {
                KeepTexture(Composition::ResolveSceneItemFrameSourceId(&source, source.id, std::wstring()));
            }
        }
    }
    for (const SceneRenderState* state : {&presentedState_, &previewCopy_})
    {
        for (const SceneRenderScene& scene : state->scenes)
        {
            KeepTexture(scene.id);
            for (const SceneRenderItem& item : scene.items)
            {
                KeepTexture(item.id);
            }
        }
        if (HasProviderVisualFilter(*state))
        {
            for (const std::wstring& key : ProviderVisualFilters::ActiveRuntimeKeys(*state))
            {
                KeepTexture(key);
            }
        }
    }
    // Published feed sources are kept by their map key, whether or not a source in one of the
    // states has that id.
    for (const auto& [sourceId, publication] : displayFeedSourcePublications_)
    {
        KeepTexture(sourceId);
    }
    for (const auto& [id, display] : displays_)
    {
        const DisplayFrameFacts facts = DisplayFacts(*display);
        if (!facts.attached || !facts.visible || !facts.descriptor)
        {
            continue;
        }
        const DisplayFeedDescriptor& feed = facts.descriptor->feed;
        // A display can show a source directly, so its texture is kept even if no scene uses it.
        // An empty id is not added.
        if (KeepsFeedSourceTexture(feed.kind))
        {
            if (!feed.sourceId.empty())
            {
                KeepTexture(feed.sourceId);
            }
        }
        else if (feed.kind == kFeedReplay)
        {
            // A replay feed that does not name a replay frame source falls back to the program
            // replay, so that key is kept instead of the feed's own id.
            KeepTexture(IsReplayFrameSourceId(feed.sourceId) ? std::wstring_view(feed.sourceId)
                                                              : kReplayProgramSourceId);
        }
    }
}

// Refills the list with the attached, visible displays and sorts it by rank. Its entries hold
// plain pointers taken from displays_, and RenderFrame uses them right after this call.
void GraphicsSession::OrderShowingDisplays()
{
    showingDisplays_.clear();
    for (const auto& [id, display] : displays_)
    {
        const DisplayFrameFacts facts = DisplayFacts(*display);
        if (facts.attached && facts.visible && facts.descriptor)
        {
            showingDisplays_.push_back({id, display.get(), DisplayFeedRank(facts.descriptor->feed)});
        }
    }
    SortShowingDisplays(showingDisplays_);
}

// Returns the presented state with the previewed placements applied, or null when the preview does
// not concern this display. The result points to arrangementCopy_, which the next matching call
// overwrites, so it must be used before then. The caller must have checked facts.descriptor,
// because it is dereferenced at once.
const SceneRenderState* GraphicsSession::ArrangementPreviewState(const DisplayFrameFacts& facts)
{
    const SceneArrangementPreview& preview = sceneArrangementPreview_;
    const DisplayAttachDescriptor& descriptor = *facts.descriptor;
    if (preview.placements.empty() || facts.key != preview.displayKey || descriptor.displayKind != 1 ||
        (descriptor.feed.kind != 1 && descriptor.feed.kind != 3))
    {
        return nullptr;
    }
    // The display must at this moment resolve to the very scene and layout the placements were
    // made for. If its feed has moved to another scene, the preview is not applied and the display
    // shows the normal state.
    const DisplayRenderState resolved = Composition::ResolveDisplayFeed(descriptor.feed, presentedState_);
    if (!resolved.Resolved || resolved.SceneId != preview.sceneId || resolved.LayoutId != preview.layoutId)
    {
        return nullptr;
    }
    arrangementCopy_ = presentedState_;
    SharedList<SceneRenderScene>& scenes = arrangementCopy_.scenes;
    for (std::size_t index = 0; index < scenes.size(); ++index)
    {
        if (scenes[index].id != preview.sceneId || scenes[index].layoutId != preview.layoutId)
        {
            continue;
        }
        SceneRenderScene& scene = scenes.Edit(index);
        for (SceneRenderItem& item : scene.items)
        {
            // Items without a placement keep their presented position, and placements for items
            // not in the scene have no effect.
            const auto placement = preview.placements.find(item.id);
            if (placement == preview.placements.end())
            {
                continue;
            }
            item.x = placement->second.x;
            item.y = placement->second.y;
            item.horizontalScale = placement->second.horizontalScale;
            item.verticalScale = placement->second.verticalScale;
            item.rotationDegrees = placement->second.rotationDegrees;
            item.alignment = placement->second.alignment;
            item.boundsWidth = placement->second.boundsWidth;
            item.boundsHeight = placement->second.boundsHeight;
        }
        // The preview is drawn as a still arrangement. Clearing the running flag here goes
        // together with the idle snapshot that RenderShowingDisplays passes for this state.
        arrangementCopy_.arrangementPreview = true;
        arrangementCopy_.transition.running = false;
        return &arrangementCopy_;
    }
    // The feed resolved, but the scene list holds no scene with that id and layout, so the caller
    // falls back to the presented state.
    return nullptr;
}

void GraphicsSession::RenderShowingDisplays(std::uint64_t frame, const GraphicsTransitionSnapshot& programSnapshot,
                                            const GraphicsTransitionSnapshot& previewSnapshot)
{
    // Default values stand for no transition in progress. The program snapshot would apply its
    // transition to the arrangement being previewed.
    static const GraphicsTransitionSnapshot idleSnapshot{};
    for (const ShowingDisplay& showing : showingDisplays_)
    {
        DisplaySession* const display = showing.display;
        try
        {
            // The facts are read again for each display, because the list holds only the pointer
            // and the rank. A display without a descriptor is passed over.
            const DisplayFrameFacts facts = DisplayFacts(*display);
            if (!facts.descriptor)
            {
                continue;
            }
            const DisplayFeedDescriptor& feed = facts.descriptor->feed;
            const MotionDesignerRenderState* designer = nullptr;
            if (feed.kind == kFeedDesigner)
            {
                // A designer feed with no stored state under its source id is still rendered, with
                // a null designer state.
                const auto stored = designerRenderStates_.find(feed.sourceId);
                designer = stored == designerRenderStates_.end() ? nullptr : &stored->second;
            }
            if (feed.kind == kFeedTransitionPreview)
            {
                RenderDisplay(*display, previewCopy_, previewSnapshot, designer);
            }
            else if (const SceneRenderState* arranged = ArrangementPreviewState(facts))
            {
                RenderDisplay(*display, *arranged, idleSnapshot, designer);
            }
            else
            {
                RenderDisplay(*display, presentedState_, programSnapshot, designer);
            }
        }
        catch (const GraphicsException& failure)
        {
            // Recovery replaces the renderer and reattaches the displays, so the rest of the list
            // is left for the next frame instead of being drawn now.
            if (GraphicsDevice::IsDeviceLoss(failure.NativeError()))
            {
                if (!RecoverDeviceOnRenderThread())
                {
                    recoveryRetryFrame_ = frame + kRecoveryRetryFrames;
                }
                return;
            }
            // Any other failure is charged to this display alone, and the loop goes on with the
            // next one.
            MarkDisplayFailure(*display, failure.NativeError());
            ++displayFailures_;
        }
        catch (...)
        {
            // Exceptions of other types carry no native error code, so -1 is recorded instead.
            MarkDisplayFailure(*display, -1);
            ++displayFailures_;
        }
    }
}

// Takes down what belongs to the old device, then builds a new device, importer, renderer and
// exporter in that order. Returns false with the state set to lost if any of these fails; the
// callers then set the frame of the next attempt.
bool GraphicsSession::RecoverDeviceOnRenderThread()
{
    deviceState_.store(kDeviceRecovering);
    // The displays go first, while the renderer and the old device still exist.
    for (auto& [id, display] : displays_)
    {
        BeginDisplayDeviceRecovery(*display);
    }
    renderer_.reset();
    // The cached capture holds a slot of the old device; drop it with the exporter.
    ResetCachedOutputFrame();
    if (frameExporter_)
    {
        ResetFrameExporter();
        frameExporter_.reset();
    }
    // The old importer stays alive until the recovery is over.
    const std::shared_ptr<BorrowedFrameImporter> oldImporter = ReplaceBorrowedFrameImporter(nullptr);
    // fetch_add returns the value before the addition, so adding 1 gives the number now stored: 3
    // becomes 4 in both places. The frame cache and the new importer get the same number. It also
    // rises for an attempt that fails, so no two attempts share one.
    const std::uint64_t revision = deviceRevision_.fetch_add(1) + 1;
    if (frameCache_)
    {
        frameCache_->SetGpuDeviceRevision(revision);
    }
    sceneRenderCachesValid_ = false;
    {
        // The lock covers only the change of the pointer. The factory call below runs outside it,
        // so other holders of the mutex do not wait for a device to be created.
        std::lock_guard guard(deviceMutex_);
        device_.reset();
    }

    try
    {
        std::shared_ptr<GraphicsDevice> device = deviceFactory_(config_.adapterIndex);
        // A missing device is turned into an exception, so that it takes the same cleanup path as
        // a failure in the later steps.
        if (!device)
        {
            throw GraphicsException("The selected graphics adapter is unavailable.");
        }
        {
            std::lock_guard guard(deviceMutex_);
            device_ = device;
        }
        ReplaceBorrowedFrameImporter(std::make_shared<BorrowedFrameImporter>(*device, revision, device));
        renderer_ = std::make_unique<SceneRenderer>(config_.clearColor);
        CreateFrameExporter();
    }
    catch (...)
    {
        // Undoes whatever was finished before the failure. With both device_ and renderer_ empty
        // and the state back to lost, RenderFrame stops early until the next attempt.
        ReplaceBorrowedFrameImporter(nullptr);
        {
            std::lock_guard guard(deviceMutex_);
            device_.reset();
        }
        renderer_.reset();
        deviceState_.store(kDeviceLost);
        ++deviceRecoveryFailures_;
        return false;
    }

    ++deviceRecoveries_;
    for (auto& [id, display] : displays_)
    {
        // Each display is attached on its own. One that fails is marked and counted, but the
        // device still counts as recovered and the other displays are attached.
        try
        {
            AttachDisplayToDevice(*display);
        }
        catch (const GraphicsException& failure)
        {
            MarkDisplayFailure(*display, failure.NativeError());
            ++displayFailures_;
        }
        catch (...)
        {
            MarkDisplayFailure(*display, -1);
            ++displayFailures_;
        }
    }
    // Set only after the displays were handled, so the state reads as recovering until then.
    deviceState_.store(kDeviceReady);
    // Zero is not greater than any frame number, so a new loss is tried at once and does not wait
    // out an old retry period.
    recoveryRetryFrame_ = 0;
    return true;
}

} // namespace Orvex::Native::Graphics
