/*
 * Turns a working copy of the domain, together with edit, playback and routing inputs, into a
 * fresh scene render state. Header fields, edit previews and the active layout come first; then a
 * context indexes the copy once, so that sources, scenes, multiviews and channel layers can be
 * built by lookup instead of repeated searches. The context's tables hold pointers into the copy
 * and the inputs, so both must stay alive and unchanged during the build. Camera grid, spotlight
 * and solo filter passes then rework the finished state, in that order. A failing step returns at
 * once and leaves the state partly filled.
 */
#include "runtime/session/RenderStateBuild.h"

#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/filters/ProviderText.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/composition/DynamicCameraGridInstances.h"
#include "runtime/graphics/composition/SoloFilterInstances.h"
#include "runtime/graphics/renderstate/RenderStateOrder.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/media/providers/SourceProviderRenderContext.h"
#include "runtime/media/providers/SourceProviderSession.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/session/RenderStateBuildDetail.h"
#include "runtime/session/SceneEditRenderDelta.h"
#include "runtime/session/RenderStateRefresh.h"
#include "runtime/session/RenderStateContentTransitions.h"
#include "runtime/session/SourceProviderRuntimeResult.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace Orvex::Native::Runtime
{
namespace RenderStateBuildDetail
{
namespace
{

// These numbers are compared with source_type_value in the domain records and must stay equal to
// the values stored there.
constexpr std::uint32_t kSceneSourceType = 14;
constexpr std::uint32_t kGroupSourceType = 15;
constexpr std::uint32_t kImageSlideShowSourceType = 23;
constexpr std::uint32_t kDynamicMediaSourceType = 81;
constexpr std::uint32_t kVirtualSetSourceType = 85;
constexpr std::uint32_t kMultilayerSourceType = 86;
constexpr std::uint32_t kPdfDocumentSourceType = 89;

constexpr std::wstring_view kActiveLayoutColorUnavailableKey = L"native.2b565078da504f5f";
// "Scene render state could not be updated.", what the refresh reports for a failed step.
constexpr std::wstring_view kBuildFailedKey = L"native.43f0d91db9bc1253";
constexpr std::wstring_view kEdgeReferenceSetting = L"filters.visual.edgeReference";

// Tells which source types are tied to the scene item that shows them. The index of owner items
// and the source build both ask this, so a type added here takes part in both.
bool OwnsItsItems(std::uint32_t sourceType) noexcept
{
    return sourceType == kGroupSourceType || sourceType == kVirtualSetSourceType ||
           sourceType == kMultilayerSourceType;
}

// Lets the rest of the build read an edit without null checks. The empty snapshot is static,
// because callers keep a reference to it beyond this call.
const Core::SceneEditSnapshot& EditOrEmpty(const RenderStateBuildInputs& inputs)
{
    static const Core::SceneEditSnapshot kNoEdit;
    return inputs.sceneEdit != nullptr ? *inputs.sceneEdit : kNoEdit;
}

RuntimeResult Failure(std::wstring_view key)
{
    return MakeResult(RuntimeCode::InvalidArgument, UiMessage(key));
}

} // namespace

// Finds the preset for the layout's video colour profile and resolves it into render colour
// fields. The caller's missingKey is used when no preset is found, while a profile that fails to
// resolve returns the provider's own status. The config is written at the end, so either failure
// leaves it untouched.
RuntimeResult ResolveLayoutColor(const RenderStateBuildInputs& inputs, const Core::LayoutRecord& layout,
                                 std::wstring_view missingKey, Graphics::ResolvedLayoutRenderColorConfig& config)
{
    static const std::vector<Core::LayoutPresetOptionRecord> kNoPresets;
    // A missing option list is treated as an empty one; the layout is passed along as well, and
    // the lookup decides whether that is enough.
    const std::optional<Core::LayoutPresetOptionRecord> preset =
        Core::ResolveRenderPreset(inputs.layoutPresetOptions ? *inputs.layoutPresetOptions : kNoPresets,
                                  Core::LayoutPresetOptionKind::VideoColorProfile, layout.video_color_profile_id,
                                  layout);
    if (!preset)
    {
        return Failure(missingKey);
    }
    ResolvedLayoutRenderColorConfig resolvedConfig;
    const Providers::SourceProviderResult resolved = ResolveLayoutRenderColorProfile(*preset, resolvedConfig);
    if (resolved.Failed())
    {
        return SourceProviderResultToRuntime(resolved);
    }
    config.pixelFormat = resolvedConfig.pixelFormat;
    config.colorSpace = resolvedConfig.colorSpace;
    config.colorRange = resolvedConfig.colorRange;
    config.transferFunction = resolvedConfig.transferFunction;
    return RuntimeOk();
}

namespace
{

// Gives the word stored in the playback state setting. A state not listed here reads as
// "Unavailable", so a new state needs its own case to be told apart.
std::wstring_view PlaybackStateWord(Providers::SourceProviderPlaybackState state) noexcept
{
    switch (state)
    {
    case Providers::kPlaybackReady:
        return L"Ready";
    case Providers::kPlaybackPlaying:
        return L"Playing";
    case Providers::kPlaybackPaused:
        return L"Paused";
    case Providers::kPlaybackStopped:
        return L"Stopped";
    case Providers::kPlaybackEnded:
        return L"Ended";
    case Providers::kPlaybackFailed:
        return L"Failed";
    default:
        return L"Unavailable";
    }
}

// Appends a row and returns it so the caller can set the one value field that belongs to its kind.
// The reference points into the settings list and may be invalid after the next append, so the
// callers assign through it at once.
Graphics::SceneRenderSourceSetting& AppendSetting(Graphics::SceneRenderSource& source, std::wstring_view key,
                                                  std::int32_t kind)
{
    Graphics::SceneRenderSourceSetting& setting = source.settings.emplace_back();
    setting.key = key;
    setting.kind = kind;
    return setting;
}

// The provider's playback facts as hidden runtime settings, when it reports any.
void AppendPlaybackSettings(const Providers::SourceProviderCatalog& catalog, Graphics::SceneRenderSource& source)
{
    Providers::SourceProviderPlaybackSnapshot playback;
    {
        // The session pointer is scoped to this block, so the shared session is released before
        // the rows are written; the snapshot is a separate local.
        const std::shared_ptr<Providers::SourceProviderSession> session = catalog.FindSession(source.id);
        // No session, no snapshot and an unavailable playback all add no rows. When the
        // "available" row is present it is therefore true, and its absence means there is nothing
        // to report.
        if (!session || !session->TryGetPlaybackSnapshot(playback) || !playback.available)
        {
            return;
        }
    }
    const auto boolean = [&](std::wstring_view key, bool value) {
        AppendSetting(source, key, Graphics::SceneRenderValueBoolean).boolValue = value;
    };
    const auto int64 = [&](std::wstring_view key, std::int64_t value) {
        AppendSetting(source, key, Graphics::SceneRenderValueInt64).int64Value = value;
    };
    boolean(L"__orvexRuntimePlaybackAvailable", playback.available);
    AppendSetting(source, L"__orvexRuntimePlaybackState", Graphics::SceneRenderValueText).textValue =
        PlaybackStateWord(playback.state);
    int64(L"__orvexRuntimePlaybackItemIndex", playback.itemIndex);
    int64(L"__orvexRuntimePlaybackItemCount", playback.itemCount);
    int64(L"__orvexRuntimePlaybackPositionNanoseconds", playback.positionNanoseconds);
    int64(L"__orvexRuntimePlaybackDurationNanoseconds", playback.durationNanoseconds);
    boolean(L"__orvexRuntimePlaybackLoop", playback.loop);
    int64(L"__orvexRuntimeNaturalWidth", playback.naturalWidth);
    int64(L"__orvexRuntimeNaturalHeight", playback.naturalHeight);
    AppendSetting(source, L"__orvexRuntimeVisualLevelPercent", Graphics::SceneRenderValueDouble).doubleValue =
        playback.visualLevelPercent;
}

// A shared source renders the edges its target asks for: "original" only when the
// target holds exactly that text, otherwise "current"; the source's own rows go.
void ApplySharedEdgeReference(const Core::SourceDefinitionRecord& target, Graphics::SceneRenderSource& source)
{
    // Rows the source already has for this key are removed before one is appended, so exactly one
    // remains however many were stored.
    std::erase_if(source.settings, [](const Graphics::SceneRenderSourceSetting& setting) {
        return setting.key == kEdgeReferenceSetting;
    });
    const Core::SourceSettingRecord* edges = Core::FindSourceSetting(target.settings, kEdgeReferenceSetting);
    // The comparison is exact: "Original" with a capital, a value of another kind or a missing row
    // all give "current".
    const bool original = edges != nullptr && edges->value.kind == Core::SettingValueKind::Text &&
                          edges->value.textValue == L"original";
    AppendSetting(source, kEdgeReferenceSetting, Graphics::SceneRenderValueText).textValue =
        original ? L"original" : L"current";
}

// Builds one source from its definition: identity, stored settings, runtime and transition
// settings, then filters. Filters and edge mode may come from another source when the context
// lists this one as shared. Fails only when the transition settings of a slide show, dynamic media
// or document source cannot be appended.
RuntimeResult BuildRenderSource(const BuildContext& tables, const Core::SourceDefinitionRecord& definition,
                                Graphics::SceneRenderSource& source)
{
    const Core::DomainSnapshot& copy = tables.copy;
    const RenderStateBuildInputs& inputs = tables.inputs;
    source.id = definition.id;
    source.providerKey = definition.provider_key;
    source.name = definition.name;
    source.sourceType = static_cast<std::int32_t>(definition.source_type_value);
    if (OwnsItsItems(definition.source_type_value))
    {
        // A source placed several times refers to its first item in the copy, because the owner
        // table keeps the first entry. One with no item leaves both reference ids at their
        // defaults.
        if (const auto owner = tables.ownerItems.find(definition.id); owner != tables.ownerItems.end())
        {
            source.referenceSceneId = owner->second->scene_id;
            source.referenceItemId = owner->second->id;
        }
    }
    // Space is reserved for the stored rows alone; playback and transition rows appended below may
    // still make the list grow.
    source.settings.reserve(definition.settings.size());
    for (const Core::SourceSettingRecord& setting : definition.settings)
    {
        source.settings.push_back(ToGraphicsSourceSetting(setting));
    }
    if (inputs.sourceProviders != nullptr)
    {
        AppendPlaybackSettings(*inputs.sourceProviders, source);
    }
    // A slide show has its own transition builder; dynamic media and documents share the general
    // one. Other types add no transition rows.
    if (definition.source_type_value == kImageSlideShowSourceType)
    {
        if (RuntimeResult result = AppendGraphicsSourceImageSlideShowTransitionSettings(copy, definition, source);
            result.Failed())
        {
            return result;
        }
    }
    else if (definition.source_type_value == kDynamicMediaSourceType ||
             definition.source_type_value == kPdfDocumentSourceType)
    {
        if (RuntimeResult result = AppendGraphicsSourceContentTransitionSettings(copy, definition, source);
            result.Failed())
        {
            return result;
        }
    }
    if (definition.source_type_value == kSceneSourceType)
    {
        source.displayedSceneId = Core::SourceSettingText(definition.settings, L"sceneId");
    }
    // Decides whose filter chain is used. A shared source switches to its target's id, so its own
    // chain is passed over even if it has one.
    std::wstring_view filterOwner = definition.id;
    if (const auto shared = tables.sharedSources.find(definition.id); shared != tables.sharedSources.end())
    {
        source.sharedSourceId = shared->second;
        filterOwner = shared->second;
        // A shared id without a definition skips the edge setting but still names the filter
        // owner, so the chain lookup below uses that id either way.
        if (const auto target = tables.sources.find(shared->second); target != tables.sources.end())
        {
            ApplySharedEdgeReference(*target->second, source);
        }
    }
    if (const auto* chain = Lookup(tables.chains.sources, filterOwner))
    {
        source.filters = *chain;
    }
    return RuntimeOk();
}

// Fills the fields that need no index: revisions, edit selection, studio transition and active
// collection. Missing inputs leave their fields at the defaults of the fresh state.
void FillHeader(const Core::DomainSnapshot& copy, const RenderStateBuildInputs& inputs,
                Graphics::SceneRenderState& state)
{
    state.workspaceRevision = inputs.revision;
    if (inputs.sceneEdit != nullptr)
    {
        const Core::SceneEditSnapshot& edit = *inputs.sceneEdit;
        state.sceneEditRevision = edit.revision;
        state.editLayoutId = edit.layoutId;
        state.editSceneId = edit.sceneId;
        state.editSelection = edit.selectedItemIds;
        // Needs a running drag and the lowest flag bit. Flags of 3 (binary 11) count as active,
        // while flags of 2 (binary 10) do not.
        state.sceneEditActive = edit.transformDragActive && (edit.transformDragFlags & 1u) != 0;
    }
    // Looks for an active collection at functionality level 0 and stops at the first. With none,
    // both flags keep their defaults.
    for (const Core::CollectionRecord& collection : copy.collections)
    {
        if (collection.is_active && collection.functionality_level == 0)
        {
            state.basicFunctionality = true;
            // True without an edit snapshot, or with one that names neither a normal scene nor an
            // asset item; one of the two ids being set makes it false.
            state.noSceneEdit = inputs.sceneEdit == nullptr ||
                                (inputs.sceneEdit->normalSceneId.empty() && inputs.sceneEdit->assetEditItemId.empty());
            break;
        }
    }
    if (inputs.studioTransition != nullptr)
    {
        const Core::StudioTransitionSnapshot& studio = *inputs.studioTransition;
        state.studioMode = studio.enabled;
        state.transition.sequence = studio.transitionSequence;
        state.transition.running = studio.active;
        state.transition.option = studio.manual;
        // The kind is passed through the normalising function as a plain integer before it enters
        // the state.
        state.transition.kind = Graphics::NormalizeSceneTransitionKind(static_cast<std::int64_t>(studio.activeKind));
        state.transition.fromSceneId = studio.fromSceneId;
        state.transition.toSceneId = studio.toSceneId;
    }
    if (const Core::CollectionRecord* collection = Core::FindActiveCollection(copy))
    {
        state.collectionId = collection->id;
        state.simplifiedScenePreview = collection->show_simplified_scene_preview;
        state.previewSceneId = collection->preview_scene_id;
        state.programSceneId = collection->program_scene_id;
    }
}

// Copies canvas size and frame rate, then resolves the colour profile. Having no active layout is
// a success that leaves the defaults, whereas a layout whose colour cannot be resolved fails the
// build.
RuntimeResult FillActiveLayout(const Core::DomainSnapshot& copy, const RenderStateBuildInputs& inputs,
                               Graphics::SceneRenderState& state)
{
    const Core::LayoutRecord* layout = Core::FindActiveLayout(copy);
    if (layout == nullptr)
    {
        return RuntimeOk();
    }
    // A zero becomes 1 so that the stored rate has no zero part: 30 over 0 is written as 30 over
    // 1.
    const auto nonZero = [](std::int32_t value) { return value == 0 ? 1u : static_cast<std::uint32_t>(value); };
    state.layoutId = layout->id;
    state.canvasWidth = layout->width;
    state.canvasHeight = layout->height;
    state.frameRateNumerator = nonZero(layout->frame_rate_num);
    state.frameRateDenominator = nonZero(layout->frame_rate_den);
    return ResolveLayoutColor(inputs, *layout, kActiveLayoutColorUnavailableKey, state.colorProfile);
}

} // namespace

// Builds the lookup tables the later steps share. The order counts: previews are moved in before
// pointers to them are taken, and the filter chains are made before the item inputs that point
// into them. Where a table uses try_emplace, the first record with an id wins and later duplicates
// are ignored.
BuildContext::BuildContext(const Core::DomainSnapshot& workingCopy, const RenderStateBuildInputs& buildInputs,
                           std::vector<Core::SourceGroups::GeometryPreview> editPreviews)
    : copy(workingCopy), inputs(buildInputs), edit(EditOrEmpty(buildInputs)),
      itemPositions(workingCopy.scene_items, firstOfId), previewList(std::move(editPreviews)),
      frameSize(SourceGroupFrameDimensions(buildInputs.graphicsSession))
{
    for (const Core::SceneEditTransactionItem& item : edit.transactionItems)
    {
        transactionItems.try_emplace(item.itemId, &item);
    }
    for (const Core::SourceGroups::GeometryPreview& preview : previewList)
    {
        // These pointers lead into previewList, so that list must not be changed once this loop
        // has run.
        previews.try_emplace(preview.state.scene_item_id, &preview);
    }
    // States come grouped by layout mostly: the last layout's list is tried first.
    std::wstring_view lastLayout;
    std::vector<std::size_t>* lastPositions = nullptr;
    // Stores positions, not pointers, in the order of the copy. For layouts A, A, B, A the first
    // gets 0, 1 and 3 and the second gets 2, with three map lookups instead of four.
    for (std::size_t position = 0; position < copy.scene_item_layout_states.size(); ++position)
    {
        const std::wstring& layoutId = copy.scene_item_layout_states[position].layout_id;
        if (lastPositions == nullptr || layoutId != lastLayout)
        {
            lastLayout = layoutId;
            lastPositions = &layoutStatePositions[lastLayout];
        }
        lastPositions->push_back(position);
    }
    // Must come before the item inputs are indexed, since those keep pointers to the chains stored
    // here.
    chains = IndexVisualFilterChains(copy);
    IndexItemInputs();
    sources.reserve(copy.source_definitions.size());
    for (const Core::SourceDefinitionRecord& source : copy.source_definitions)
    {
        sources.try_emplace(source.id, &source);
    }
    itemsByScene.reserve(copy.scenes.size());
    itemSources.reserve(copy.scene_items.size());
    // Items come grouped by scene mostly, and members by group: the last scene's and
    // the last group's lists are tried first.
    std::wstring_view lastScene;
    std::vector<const Core::SceneItemRecord*>* lastItems = nullptr;
    std::wstring_view lastGroup;
    std::vector<const Core::SceneItemRecord*>* lastMembers = nullptr;
    for (const Core::SceneItemRecord& item : copy.scene_items)
    {
        // A scene's list is looked up again when the scene id changes. Items of one scene that are
        // not adjacent still land in the same list, in their order in the copy.
        if (lastItems == nullptr || item.scene_id != lastScene)
        {
            lastScene = item.scene_id;
            lastItems = &itemsByScene[lastScene];
        }
        lastItems->push_back(&item);
        const Core::SourceDefinitionRecord* const* found = Lookup(sources, item.source_id);
        const Core::SourceDefinitionRecord* source = found != nullptr ? *found : nullptr;
        // Pushed for each item, null included, so that an entry's position here equals the item's
        // position in scene_items.
        itemSources.push_back(source);
        if (!item.parent_group_item_id.empty())
        {
            if (lastMembers == nullptr || item.parent_group_item_id != lastGroup)
            {
                lastGroup = item.parent_group_item_id;
                lastMembers = &membersByGroup[lastGroup];
            }
            lastMembers->push_back(&item);
        }
        if (!item.shared_source_id.empty())
        {
            // The first item that names a shared source settles it for its source id; a different
            // id on a later item has no effect.
            sharedSources.try_emplace(item.source_id, item.shared_source_id);
        }
        if (source != nullptr && OwnsItsItems(source->source_type_value))
        {
            // The source type has to be known for this, so an item whose source has no definition
            // is not recorded as an owner.
            ownerItems.try_emplace(item.source_id, &item);
        }
    }
}

// Gathers what the various input maps say about an item into one entry per item, so the scene
// build need not search each map again. It runs inside the constructor and relies on itemPositions
// and chains being ready. The entries keep pointers to the map values, so the input maps and the
// chains must outlive them.
void BuildContext::IndexItemInputs()
{
    // Sized up front to match scene_items position for position; the pointers and flags start at
    // their defaults and are set just for items that some map names.
    itemInputs.resize(copy.scene_items.size());
    // Entries whose id names no item are read by no item: they are left out.
    const auto each = [&](const auto& map, auto&& apply) {
        for (const auto& entry : map)
        {
            // The id is turned into a position before anything is applied. Without the npos check,
            // an id that names no item would index past the end of itemInputs.
            if (const std::size_t position = itemPositions.PositionOf(entry.first);
                position != Core::RecordIndex<Core::SceneItemRecord>::npos)
            {
                apply(itemInputs[position], entry.second);
            }
        }
    };
    if (inputs.sourcePresentationFlags != nullptr)
    {
        each(*inputs.sourcePresentationFlags,
             [](ItemInputs& item, const Core::SourcePresentationFlags& flags) { item.presentationFlags = &flags; });
    }
    if (const Core::VirtualSets::AssignmentRoutes* routes = inputs.assignmentRoutes)
    {
        // The locks have to be set before the asset layers are walked below, since that step acts
        // on locked items alone.
        for (const std::wstring& id : routes->LockedItems)
        {
            if (const std::size_t position = itemPositions.PositionOf(id);
                position != Core::RecordIndex<Core::SceneItemRecord>::npos)
            {
                itemInputs[position].locked = true;
            }
        }
        // A virtual set layer follows its asset item; a locked multilayer asset item
        // follows the layer it stands for.
        each(routes->VirtualSetLayers, [](ItemInputs& item, const std::wstring& asset) {
            // An empty asset id leaves the target null, which means the asset layer step below may
            // still give the item one.
            if (!asset.empty())
            {
                item.placementTarget = &asset;
            }
        });
        each(routes->AssetLayers, [](ItemInputs& item, const std::wstring& layer) {
            // The null test gives the virtual set route priority: a locked item that already
            // follows an asset keeps it, even when an asset layer is listed for it too.
            if (item.locked && item.placementTarget == nullptr)
            {
                item.placementTarget = &layer;
            }
        });
    }
    // One helper serves three optional maps; the pointer to member says which field of the item
    // entry receives the address of the text. A null map leaves that field as it was.
    const auto text = [&](const SceneItemTextMap* map, const std::wstring* ItemInputs::*field) {
        if (map != nullptr)
        {
            each(*map, [field](ItemInputs& item, const std::wstring& value) { item.*field = &value; });
        }
    };
    text(inputs.itemSourceMap, &ItemInputs::mappedText);
    text(inputs.virtualSetPreviewMap, &ItemInputs::previewOrigin);
    text(inputs.multilayerPresetMap, &ItemInputs::presetText);
    // Two chains are kept apart for each item, one from the items table and one from the
    // itemSources table, so a reader can tell which is present.
    each(chains.items, [](ItemInputs& item, const std::vector<Graphics::SceneRenderFilterNode>& chain) {
        item.itemChain = &chain;
    });
    each(chains.itemSources, [](ItemInputs& item, const std::vector<Graphics::SceneRenderFilterNode>& chain) {
        item.itemSourceChain = &chain;
    });
}

} // namespace RenderStateBuildDetail

using namespace RenderStateBuildDetail;

// Copies one stored setting into its render form, filling the single value field that fits its
// kind; the other value fields keep their defaults, so readers must look at kind first.
Graphics::SceneRenderSourceSetting ToGraphicsSourceSetting(const Core::SourceSettingRecord& setting)
{
    Graphics::SceneRenderSourceSetting converted;
    converted.key = setting.key;
    switch (setting.value.kind)
    {
    case Core::SettingValueKind::Boolean:
        converted.kind = Graphics::SceneRenderValueBoolean;
        converted.boolValue = setting.value.booleanValue;
        break;
    case Core::SettingValueKind::Int64:
        converted.kind = Graphics::SceneRenderValueInt64;
        converted.int64Value = setting.value.int64Value;
        break;
    case Core::SettingValueKind::Double:
        converted.kind = Graphics::SceneRenderValueDouble;
        converted.doubleValue = setting.value.doubleValue;
        break;
    // A secret reference carries its text like a plain text does, but under its own kind, so the
    // two stay distinguishable.
    case Core::SettingValueKind::SecretReference:
        converted.kind = Graphics::SceneRenderValueText2;
        converted.textValue = setting.value.textValue;
        break;
    // Text and any kind without a case of its own end up here and are passed on as text.
    default:
        converted.kind = Graphics::SceneRenderValueText;
        converted.textValue = setting.value.textValue;
        break;
    }
    return converted;
}

// Runs the whole build in order and returns the first failure. Callers must use the state only on
// success, since after a failure it holds whatever had been filled until then.
RuntimeResult BuildGraphicsSceneRenderState(const Core::DomainSnapshot& workingCopy,
                                            const RenderStateBuildInputs& inputs, Graphics::SceneRenderState& state)
{
    // Starts from a default state, because the steps below skip fields whose input is missing and
    // would otherwise leave old values standing.
    state = Graphics::SceneRenderState{};
    FillHeader(workingCopy, inputs, state);
    std::vector<Core::SourceGroups::GeometryPreview> previews;
    // Handlers are tried in order, so the graphics one stands first: it lets those exceptions
    // through, while other standard exceptions become a failed result.
    try
    {
        previews = BuildSceneEditGeometryPreview(workingCopy, EditOrEmpty(inputs), inputs.graphicsSession);
    }
    catch (const Graphics::GraphicsException&)
    {
        throw; // the caller turns graphics failures into their own statuses
    }
    catch (const std::exception& exception)
    {
        // A running edit that cannot be projected fails the build as any other failure
        // of a refresh step does; its reason goes to the diagnostics.
        Ops::CrashDumpService::AppendDiagnosticBreadcrumb(L"RenderState", L"Scene render state build",
                                                          Core::ProviderText::WidenMessage(exception.what()), 0, 0);
        return MakeResult(RuntimeCode::Failed, UiMessage(kBuildFailedKey));
    }
    if (RuntimeResult result = FillActiveLayout(workingCopy, inputs, state); result.Failed())
    {
        return result;
    }

    // Takes over the previews and builds its tables in the constructor. It refers to workingCopy
    // and inputs, so neither may change until the last use of the context.
    const BuildContext context(workingCopy, inputs, std::move(previews));
    state.sources.reserve(workingCopy.source_definitions.size());
    for (const Core::SourceDefinitionRecord& definition : workingCopy.source_definitions)
    {
        // The new entry is appended before it is filled, so a failing definition leaves its partly
        // built source at the end of the list.
        if (RuntimeResult result = BuildRenderSource(context, definition, state.sources.emplace_back());
            result.Failed())
        {
            return result;
        }
    }
    // Scenes are built after the sources, and multiviews and channel layers after the scenes; each
    // step receives the same state with the earlier results in it.
    if (RuntimeResult result = BuildRenderScenes(context, state); result.Failed())
    {
        return result;
    }
    if (RuntimeResult result = BuildMultiviewsAndChannelLayers(context, state); result.Failed())
    {
        return result;
    }
    // From here on the finished state is reworked in place, so these passes must follow the steps
    // that fill it.
    Graphics::Composition::ApplyDynamicCameraGridRenderInstances(state, workingCopy);
    if (inputs.spotlightRoutes != nullptr)
    {
        // Routes are applied from last to first: with three routes the third goes first and the
        // first goes last, working on what the other two left.
        for (auto route = inputs.spotlightRoutes->rbegin(); route != inputs.spotlightRoutes->rend(); ++route)
        {
            ApplyNestedGuestSpotlightRender(state, *route);
        }
    }
    // Comes last, so it works on a state that already holds the camera grid and spotlight changes.
    Graphics::Composition::ApplySoloFilterRenderInstances(state);
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
