// Which feeds a display may show: first by the two kinds alone, then against the
// workspace the feed names rows of.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/PresetPreviewItem.h"
#include "runtime/graphics/composition/ReplayFrameSources.h"
#include "runtime/session/ApplicationSessionDisplays.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>

namespace Orvex::Native::Runtime
{

namespace
{

// Builds a refusal whose category is left to DeriveCategory and whose severity and recoverability
// are fixed, so the checks below choose just a code and a text.
RuntimeResult Refuse(RuntimeCode code, std::wstring message)
{
    return MakeResult(code, std::move(message), DeriveCategory, ErrorSeverity::Error,
                      ErrorRecoverability::AbandonOperation);
}

// Same refusal, with the message resolved from a localization key through UiMessage.
RuntimeResult RefuseKey(RuntimeCode code, std::wstring_view key)
{
    return Refuse(code, UiMessage(key));
}

// Linear scan that returns the first row whose id matches, or nullptr. The pointer aims into the
// caller's container, so it holds for as long as those rows stay put. The call to front() sits
// inside decltype and is not evaluated, so an empty container is fine.
template <typename Rows> auto FindById(const Rows& rows, const std::wstring& id) -> decltype(&rows.front())
{
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row.id == id; });
    return found == rows.end() ? nullptr : &*found;
}

// Mask of the flag bits a feed kind may carry; ValidateDisplayFeedDomain refuses a feed with a bit
// outside it. For a source feed, flags 0x4 pass because 0x4 & ~0xFFFFFF0C is 0, while 0x1 leaves
// 0x1 and is refused.
std::uint32_t AllowedFeedFlags(std::uint32_t feedKind) noexcept
{
    switch (feedKind)
    {
    case kFeedKindScene:
        return 0x2u;
    case kFeedKindSource:
        return 0xFFFFFF0Cu;
    case kFeedKindMultiview:
        return 0x3u;
    case kFeedKindProviderPreview:
        return 0xFFFFFF00u;
    default:
        // Other kinds take no flags, so a nonzero value is refused before the kind itself is
        // judged.
        return 0u;
    }
}

// Checks the shape of the id and not whether such a preview exists. The prefix and suffix cannot
// overlap, so the shortest id that passes is "vsp-:set", with 8 characters.
bool IsVirtualSetPreviewSourceId(const std::wstring& id) noexcept
{
    return id.size() >= 4 && id.starts_with(L"vsp-") && id.ends_with(L":set");
}

// Source types that ValidateSource treats as groups: existing is not enough for them, they must
// also be placed in a scene that shares a collection with a layout.
bool IsSourceGroupType(std::uint32_t type) noexcept
{
    using Core::SourceType;
    return type == static_cast<std::uint32_t>(SourceType::Group) ||
           type == static_cast<std::uint32_t>(SourceType::VirtualSet) ||
           type == static_cast<std::uint32_t>(SourceType::Multilayer);
}

// A preview the virtual set map binds to exactly the feed's layout, which exists.
bool MappedToFeedLayout(const Core::DomainSnapshot& snapshot, const std::map<std::wstring, std::wstring>* previews,
                        const std::wstring& id, const std::wstring& layoutId)
{
    // A caller without a preview map gets no match, which leaves the stored rows to decide alone.
    if (previews == nullptr)
    {
        return false;
    }
    const auto found = previews->find(id);
    // The layout is looked up last, so the scan runs only for a preview that is already bound to
    // the feed's layout.
    return found != previews->end() && found->second == layoutId && FindById(snapshot.layouts, layoutId) != nullptr;
}

// For feeds that name nothing but a layout. An empty layoutId is accepted; a layoutId that is
// given must exist in the snapshot.
RuntimeResult ValidateLayoutOnly(const Core::DomainSnapshot& snapshot, const Graphics::DisplayFeedDescriptor& feed)
{
    if (feed.layoutId.empty() || FindById(snapshot.layouts, feed.layoutId) != nullptr)
    {
        return RuntimeOk();
    }
    return RefuseKey(RuntimeCode::NotFound, L"native.39d0161b03c52c22");
}

// Accepts a stored scene, or the id of a virtual set preview that stands in for one. For a stored
// scene the layout is optional, but when given it must exist and belong to the scene's collection.
RuntimeResult ValidateScene(const Core::DomainSnapshot& snapshot, const Graphics::DisplayFeedDescriptor& feed,
                            const std::map<std::wstring, std::wstring>* previews)
{
    if (feed.sceneId.empty())
    {
        return RefuseKey(RuntimeCode::InvalidArgument, L"native.4ca2058e8c15724a");
    }
    const Core::SceneRecord* scene = FindById(snapshot.scenes, feed.sceneId);
    if (scene == nullptr)
    {
        // The id is not a stored scene, so the preview map is the one remaining way to accept it.
        // That way depends on the feed's layout, unlike a stored scene, which passes without one.
        return MappedToFeedLayout(snapshot, previews, feed.sceneId, feed.layoutId)
                   ? RuntimeOk()
                   : RefuseKey(RuntimeCode::NotFound, L"native.2afe521613c01e65");
    }
    if (feed.layoutId.empty())
    {
        return RuntimeOk();
    }
    const Core::LayoutRecord* layout = FindById(snapshot.layouts, feed.layoutId);
    if (layout == nullptr)
    {
        return RefuseKey(RuntimeCode::NotFound, L"native.3e24bad4c21b6bb9");
    }
    // Both rows exist here, so a mismatch is reported as an invalid argument and not as something
    // missing.
    return scene->collection_id == layout->collection_id
               ? RuntimeOk()
               : RefuseKey(RuntimeCode::InvalidArgument, L"native.ac05587322fc3220");
}

// Tries stored sources first, then the preview ids. A stored id is settled in the first branch and
// does not reach the preview lookups, even when it is refused there.
RuntimeResult ValidateSource(const Core::DomainSnapshot& snapshot, const Graphics::DisplayFeedDescriptor& feed,
                             const std::map<std::wstring, std::wstring>* previews)
{
    if (feed.sourceId.empty())
    {
        return RefuseKey(RuntimeCode::InvalidArgument, L"native.9deb59192767410a");
    }
    if (const Core::SourceDefinitionRecord* source = FindById(snapshot.source_definitions, feed.sourceId))
    {
        // An ordinary source passes once its row is found; the layout plays no part in this
        // branch.
        if (!IsSourceGroupType(source->source_type_value))
        {
            return RuntimeOk();
        }
        // The first scene item that uses the group decides which scene, and so which collection,
        // the layout is compared with.
        const auto item = std::find_if(snapshot.scene_items.begin(), snapshot.scene_items.end(),
                                       [&](const Core::SceneItemRecord& row) { return row.source_id == source->id; });
        // A group that no scene item uses has no scene to compare with, so it is refused as not
        // found.
        if (item == snapshot.scene_items.end())
        {
            return RefuseKey(RuntimeCode::NotFound, L"native.bee1815ca4ed97eb");
        }
        const Core::SceneRecord* scene = FindById(snapshot.scenes, item->scene_id);
        const Core::LayoutRecord* layout = nullptr;
        if (!feed.layoutId.empty())
        {
            // A layoutId that matches no row leaves layout null, and the joint check below refuses
            // it. There is no fallback to the active layout in that case.
            layout = FindById(snapshot.layouts, feed.layoutId);
        }
        else
        {
            // Without a named layout the active one stands in, the first in row order if several
            // are marked. If none is active, layout stays null and the feed is refused below.
            const auto active = std::find_if(snapshot.layouts.begin(), snapshot.layouts.end(),
                                             [](const Core::LayoutRecord& row) { return row.is_active; });
            layout = active == snapshot.layouts.end() ? nullptr : &*active;
        }
        // One answer covers three failures: an item whose scene is gone, a layout that did not
        // resolve, and a scene and layout from different collections.
        return scene != nullptr && layout != nullptr && scene->collection_id == layout->collection_id
                   ? RuntimeOk()
                   : RefuseKey(RuntimeCode::InvalidArgument, L"native.49f2d604d64d992f");
    }
    // No stored source has this id. It can still name a preview, but only for a caller that passed
    // the preview map; with null both lookups are skipped and the feed ends as not found.
    if (previews != nullptr)
    {
        if (MappedToFeedLayout(snapshot, previews, feed.sourceId, feed.layoutId))
        {
            return RuntimeOk();
        }
        // Second chance for a preview id: a scene item found for it in the snapshot. The feed's
        // layout must then exist and share a collection with that item's scene; the active layout
        // does not stand in here as it does for a stored group.
        if (const Core::SceneItemRecord* item = Core::VirtualSets::FindPresetPreviewItem(snapshot, feed.sourceId))
        {
            const Core::SceneRecord* scene = FindById(snapshot.scenes, item->scene_id);
            const Core::LayoutRecord* layout = FindById(snapshot.layouts, feed.layoutId);
            if (scene != nullptr && layout != nullptr && scene->collection_id == layout->collection_id)
            {
                return RuntimeOk();
            }
        }
    }
    return RefuseKey(RuntimeCode::NotFound, L"native.a21284a9f0eb8d0e");
}

// Judges a multiview feed in three steps: the snapshot must hold a multiview, a named multiview
// must exist, and a named layout must exist and share the multiview's collection.
RuntimeResult ValidateMultiview(const Core::DomainSnapshot& snapshot, const Graphics::DisplayFeedDescriptor& feed)
{
    // Checked before the ids, so a feed that names no multiview still needs one to be defined.
    if (snapshot.multiviews.empty())
    {
        return Refuse(RuntimeCode::NotFound,
                      L"Graphics multiview display feed requires at least one native multiview definition.");
    }
    // Stays null when the feed names no multiview, which later skips the collection comparison.
    const Core::MultiviewRecord* multiview = nullptr;
    if (!feed.multiviewId.empty())
    {
        multiview = FindById(snapshot.multiviews, feed.multiviewId);
        if (multiview == nullptr)
        {
            return RefuseKey(RuntimeCode::NotFound, L"native.d5f689103b55e363");
        }
    }
    if (feed.layoutId.empty())
    {
        return RuntimeOk();
    }
    const Core::LayoutRecord* layout = FindById(snapshot.layouts, feed.layoutId);
    if (layout == nullptr)
    {
        return RefuseKey(RuntimeCode::NotFound, L"native.babf3972d42f8d50");
    }
    // Without a named multiview there is no collection to compare with, so an existing layout is
    // enough.
    if (multiview != nullptr && multiview->collection_id != layout->collection_id)
    {
        return RefuseKey(RuntimeCode::InvalidArgument, L"native.20892974a2f30d2a");
    }
    return RuntimeOk();
}

// Message keys for the four ways ValidateChannelLayer can refuse, so overlay and underlay feeds
// share the logic and keep their own texts. The members are views and own nothing; the callers
// below pass string literals, which outlive the call.
struct ChannelLayerKeys
{
    std::wstring_view missingId;
    std::wstring_view unknownLayer;
    std::wstring_view unknownLayout;
    std::wstring_view otherCollection;
};

// Works on either kind of channel layer row, as long as the row has an id and a collection_id. The
// layer id is required; the layout is optional, but when given it must exist and share the layer's
// collection.
template <typename Layers>
RuntimeResult ValidateChannelLayer(const Core::DomainSnapshot& snapshot, const Layers& layers,
                                   const Graphics::DisplayFeedDescriptor& feed, const ChannelLayerKeys& keys)
{
    if (feed.channelLayerId.empty())
    {
        return RefuseKey(RuntimeCode::InvalidArgument, keys.missingId);
    }
    const auto* layer = FindById(layers, feed.channelLayerId);
    if (layer == nullptr)
    {
        return RefuseKey(RuntimeCode::NotFound, keys.unknownLayer);
    }
    if (feed.layoutId.empty())
    {
        return RuntimeOk();
    }
    const Core::LayoutRecord* layout = FindById(snapshot.layouts, feed.layoutId);
    if (layout == nullptr)
    {
        return RefuseKey(RuntimeCode::NotFound, keys.unknownLayout);
    }
    return layer->collection_id == layout->collection_id
               ? RuntimeOk()
               : RefuseKey(RuntimeCode::InvalidArgument, keys.otherCollection);
}

} // namespace

// Feed kind a display starts with when its feed names none.
std::uint32_t DefaultFeedKindForDisplay(std::uint32_t displayKind) noexcept
{
    switch (displayKind)
    {
    case kDisplayKindPreview:
        return kFeedKindPreview;
    case kDisplayKindProgram:
        return kFeedKindProgram;
    case kDisplayKindMultiview:
        return kFeedKindMultiview;
    case kDisplayKindScopeMonitor:
        return kFeedKindScopeMonitor;
    case kDisplayKindReplay:
        return kFeedKindReplay;
    case kDisplayKindSourcePreview:
        return kFeedKindProviderPreview;
    case kDisplayKindDesigner:
        return kFeedKindDesignerDocument;
    case kDisplayKindTransitionPreview:
        return kFeedKindTransitionPreview;
    // Projector, thumbnail and browser displays have no default and land here. Their feed must
    // name its kind, since ValidateDisplayFeed does not accept kFeedKindNone for them.
    default:
        return kFeedKindNone;
    }
}

// Fills gaps in a feed and leaves given values alone, so applying it twice changes nothing more. A
// kind that does not suit the display is kept too; refusing it is up to ValidateDisplayFeed.
void ApplyDisplayFeedDefaults(std::uint32_t displayKind, Graphics::DisplayFeedDescriptor& feed)
{
    if (feed.kind == kFeedKindNone)
    {
        feed.kind = DefaultFeedKindForDisplay(displayKind);
    }
    // Runs after the kind is filled in, so an empty feed on a designer display gets both the
    // designer kind and the default document. In the reverse order it would be left without a
    // document.
    if (feed.kind == kFeedKindDesignerDocument && feed.sourceId.empty())
    {
        feed.sourceId = kDefaultDesignerDocumentId;
    }
}

// Also true when the caller named the default document itself; a filled-in id and a given one
// cannot be told apart.
bool IsDefaultDesignerDocumentFeed(const Graphics::DisplayFeedDescriptor& feed) noexcept
{
    return feed.kind == kFeedKindDesignerDocument && feed.sourceId == kDefaultDesignerDocumentId;
}

// Compares field by field. A field added to the descriptor has to be added here too, or two feeds
// that differ only in it count as equal.
bool DisplayFeedDescriptorsEqual(const Graphics::DisplayFeedDescriptor& left,
                                 const Graphics::DisplayFeedDescriptor& right) noexcept
{
    return left.kind == right.kind && left.layoutId == right.layoutId && left.sceneId == right.sceneId &&
           left.sourceId == right.sourceId && left.multiviewId == right.multiviewId &&
           left.channelLayerId == right.channelLayerId && left.sceneRow == right.sceneRow && left.flags == right.flags;
}

// Checks the pairing of display and feed kinds without a snapshot, so passing says nothing about
// whether the named rows exist; ValidateDisplayFeedDomain answers that.
RuntimeResult ValidateDisplayFeed(std::uint32_t displayKind, const Graphics::DisplayFeedDescriptor& feed)
{
    if (displayKind == kDisplayKindNone)
    {
        return RefuseKey(RuntimeCode::InvalidArgument, L"native.824f4aeedf6626bc");
    }
    const std::uint32_t kind = feed.kind;
    // Starts as refused, so an unknown display kind, which falls to the default case, is turned
    // down without code of its own.
    bool accepted = false;
    switch (displayKind)
    {
    case kDisplayKindPreview:
        accepted = kind == kFeedKindPreview || kind == kFeedKindScene;
        break;
    case kDisplayKindProgram:
        accepted = kind == kFeedKindProgram;
        break;
    case kDisplayKindMultiview:
        accepted = kind == kFeedKindMultiview;
        break;
    case kDisplayKindProjector:
        accepted = kind == kFeedKindPreview || kind == kFeedKindProgram || kind == kFeedKindScene ||
                   kind == kFeedKindSource || kind == kFeedKindMultiview;
        break;
    case kDisplayKindThumbnail:
        accepted = kind == kFeedKindScene || kind == kFeedKindSource || kind == kFeedKindMultiview ||
                   kind == kFeedKindProviderPreview;
        break;
    case kDisplayKindScopeMonitor:
        accepted = kind == kFeedKindScopeMonitor;
        break;
    case kDisplayKindReplay:
        accepted = kind == kFeedKindReplay;
        break;
    case kDisplayKindSourcePreview:
        accepted = kind == kFeedKindProviderPreview || kind == kFeedKindSource;
        break;
    case kDisplayKindDesigner:
        // A designer takes a source feed only when the id has the virtual set preview shape. This
        // is the one pairing that looks beyond the two kinds.
        accepted = kind == kFeedKindDesignerDocument || kind == kFeedKindOverlayChannelLayer ||
                   kind == kFeedKindUnderlayChannelLayer ||
                   (kind == kFeedKindSource && IsVirtualSetPreviewSourceId(feed.sourceId));
        break;
    case kDisplayKindTransitionPreview:
        accepted = kind == kFeedKindTransitionPreview;
        break;
    case kDisplayKindBrowser:
        accepted = kind == kFeedKindBrowserFrame;
        break;
    default:
        break;
    }
    return accepted ? RuntimeOk() : RefuseKey(RuntimeCode::InvalidArgument, L"native.b53c736521ce18ed");
}

// Checks a feed against the workspace without looking at the display kind. Flags and sceneRow come
// first because those rules need no rows; then each kind gets its own check. Both preview
// containers are optional, and null means that no id is accepted on their account.
RuntimeResult ValidateDisplayFeedDomain(const Core::DomainSnapshot& snapshot,
                                        const Graphics::DisplayFeedDescriptor& feed,
                                        const std::set<std::wstring>* livePreviewIds,
                                        const std::map<std::wstring, std::wstring>* virtualSetPreviews)
{
    if ((feed.flags & ~AllowedFeedFlags(feed.kind)) != 0)
    {
        return Refuse(RuntimeCode::InvalidArgument,
                      L"Graphics display feed flags are not recognized by the X0 native feed contract.");
    }
    // sceneRow is allowed for multiview feeds alone; other kinds must leave it at 0, so that a
    // stray value is reported instead of ignored.
    if (feed.sceneRow != 0 && feed.kind != kFeedKindMultiview)
    {
        return RefuseKey(RuntimeCode::InvalidArgument, L"native.900cd62c0239a12c");
    }
    switch (feed.kind)
    {
    case kFeedKindPreview:
    case kFeedKindProgram:
    case kFeedKindTransitionPreview:
        return ValidateLayoutOnly(snapshot, feed);
    case kFeedKindScene:
        return ValidateScene(snapshot, feed, virtualSetPreviews);
    case kFeedKindSource:
        return ValidateSource(snapshot, feed, virtualSetPreviews);
    case kFeedKindMultiview:
        return ValidateMultiview(snapshot, feed);
    case kFeedKindReplay:
        // The source is optional for a replay feed. A given id is tested by IsReplayFrameSourceId
        // and not looked up in the snapshot.
        return feed.sourceId.empty() || Graphics::IsReplayFrameSourceId(feed.sourceId)
                   ? RuntimeOk()
                   : RefuseKey(RuntimeCode::InvalidArgument, L"native.1078a8af59ca5c0d");
    // These kinds are not compared with rows, so their ids pass unchecked here.
    case kFeedKindScopeMonitor:
    case kFeedKindDesignerDocument:
        return RuntimeOk();
    case kFeedKindProviderPreview:
        // Three ways to pass: no source named yet, a stored source, or an id in the caller's live
        // preview set. The null test must precede the set lookup.
        if (feed.sourceId.empty() || FindById(snapshot.source_definitions, feed.sourceId) != nullptr ||
            (livePreviewIds != nullptr && livePreviewIds->contains(feed.sourceId)))
        {
            return RuntimeOk();
        }
        return RefuseKey(RuntimeCode::NotFound, L"native.519870f9d5f8be50");
    case kFeedKindOverlayChannelLayer:
        return ValidateChannelLayer(snapshot, snapshot.overlay_channel_layers, feed,
                                    {L"native.7e855547a094b97d", L"native.1b21266bc9d25c42", L"native.252a608581b4353f",
                                     L"native.6bd2f08bcedeff4b"});
    case kFeedKindUnderlayChannelLayer:
        return ValidateChannelLayer(snapshot, snapshot.underlay_channel_layers, feed,
                                    {L"native.78da7ee6e4ac94f4", L"native.cf59b7a9f4c8bd35", L"native.dc4c23bc888e1050",
                                     L"native.be9ecf65bc9b94fb"});
    case kFeedKindBrowserFrame:
        // Browser frames have one fixed source id, and the other ids must be empty. Flags and
        // sceneRow need no test here, since the checks above have already forced both to 0 for
        // this kind.
        return feed.sourceId == L"obrowser" && feed.layoutId.empty() && feed.sceneId.empty() &&
                       feed.multiviewId.empty() && feed.channelLayerId.empty()
                   ? RuntimeOk()
                   : RefuseKey(RuntimeCode::InvalidArgument, L"oBrowser.command.invalid.display");
    default:
        return Refuse(RuntimeCode::InvalidArgument,
                      L"Graphics display feed kind is not recognized by the native domain validator.");
    }
}

} // namespace Orvex::Native::Runtime
