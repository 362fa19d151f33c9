#include "runtime/abi/views/OwnedCoreDomainSnapshot.h"

#include "runtime/abi/views/DynamicContentItemView.h"
#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/abi/views/ViewRecordFields.h"
#include "runtime/core/workspace/ShowRecordEdits.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/rules/MultiviewResolution.h"
#include "runtime/core/workspace/rules/RenderProfileRules.h"

namespace Orvex::Native::Runtime
{

namespace
{

OrvexRuntimeCoreCollectionView CollectionView(const Core::CollectionRecord& collection)
{
    OrvexRuntimeCoreCollectionView view{};
    view.size = sizeof(view);
    view.id = MakeTextView(collection.id);
    view.name = MakeTextView(collection.name);
    view.brandPrimaryColor = MakeTextView(collection.brand_primary_color);
    view.brandSecondaryColor = MakeTextView(collection.brand_secondary_color);
    view.brandPrimaryTextColor = MakeTextView(collection.brand_primary_text_color);
    view.brandSecondaryTextColor = MakeTextView(collection.brand_secondary_text_color);
    view.brandFont = MakeTextView(collection.brand_font);
    view.defaultCameraId = MakeTextView(collection.default_camera_id);
    view.defaultAudioInputId = MakeTextView(collection.default_audio_input_id);
    view.hostName = MakeTextView(collection.host_name);
    view.hostHeadline = MakeTextView(collection.host_headline);
    view.quickAccessSourceTypes = MakeTextView(collection.quick_access_source_types);
    view.active = Flag(collection.is_active);
    view.previewSceneId = MakeTextView(collection.preview_scene_id);
    view.programSceneId = MakeTextView(collection.program_scene_id);
    view.transitionBoardEnabled = Flag(collection.transition_board_enabled);
    view.functionalityLevel = static_cast<std::uint32_t>(collection.functionality_level);
    view.simplifiedScenePreview = Flag(collection.show_simplified_scene_preview);
    view.autoAssignMonitoring = Flag(collection.auto_assign_monitoring_channel);
    view.monitorByDefault = Flag(collection.monitor_new_inputs);
    view.panelPreviews0 = Flag(collection.scene_preview_card_only);
    view.panelPreviews1 = Flag(collection.source_preview_card_only);
    view.previewSettings0 = Flag(collection.show_scene_preview);
    view.previewSettings1 = Flag(collection.show_source_preview);
    view.previewSettings2 = Flag(collection.show_scene_hover_preview);
    view.previewSettings3 = Flag(collection.show_source_hover_preview);
    view.previewSettings4 = Flag(collection.show_overlay_preview);
    view.previewSettings5 = Flag(collection.show_underlay_preview);
    view.previewSettings6 = Flag(collection.show_overlay_hover_preview);
    view.previewSettings7 = Flag(collection.show_underlay_hover_preview);
    view.assetsDirectory = MakeTextView(collection.assets_directory);
    view.transitionDurationSeed = collection.transition_duration_seed_ms;
    view.workspaceAppearance0 = Flag(collection.use_floating_ui);
    view.workspaceAppearance1 = Flag(collection.use_glass_blur);
    return view;
}

// A profile of the layout's collection that shares no broadcast destination with any of
// the layout's destinations (a profile shares one with itself).
bool AvailableAsDestination(const Core::DomainSnapshot& domain, const Core::LayoutRecord& layout,
                            const Core::OutputProfileRecord& candidate)
{
    for (const std::wstring& destinationId : layout.destination_profile_ids)
    {
        const Core::OutputProfileRecord* destination = Core::FindOutputProfileById(domain, destinationId);
        // A profile is always its own destination, whatever its kind.
        if (candidate.id == destinationId ||
            (destination != nullptr && Core::SameBroadcastDestination(domain, candidate, *destination)))
        {
            return false;
        }
    }
    return true;
}

void BuildLayouts(OwnedCoreDomainSnapshot& owner, const Core::DomainSnapshot& domain)
{
    owner.layouts.reserve(domain.layouts.size());
    owner.layoutDestinationIds.reserve(domain.layouts.size());
    owner.layoutAvailableIds.reserve(domain.layouts.size());
    for (const Core::LayoutRecord& layout : domain.layouts)
    {
        std::vector<OrvexRuntimeTextView>& destinations = owner.layoutDestinationIds.emplace_back();
        destinations.reserve(layout.destination_profile_ids.size());
        for (const std::wstring& id : layout.destination_profile_ids)
        {
            destinations.push_back(MakeTextView(id));
        }
        std::vector<OrvexRuntimeTextView>& available = owner.layoutAvailableIds.emplace_back();
        std::size_t availableCount = 0;
        for (const Core::OutputProfileRecord& profile : domain.output_profiles)
        {
            availableCount +=
                profile.collection_id == layout.collection_id && AvailableAsDestination(domain, layout, profile);
        }
        available.reserve(availableCount);
        for (const Core::OutputProfileRecord& profile : domain.output_profiles)
        {
            if (profile.collection_id == layout.collection_id && AvailableAsDestination(domain, layout, profile))
            {
                available.push_back(MakeTextView(profile.id));
            }
        }
        OrvexRuntimeCoreLayoutView view{};
        view.size = sizeof(view);
        view.id = MakeTextView(layout.id);
        view.collectionId = MakeTextView(layout.collection_id);
        view.name = MakeTextView(layout.name);
        view.layoutType = static_cast<std::uint32_t>(layout.layout_type);
        view.width = layout.width;
        view.height = layout.height;
        view.frameRateNum = static_cast<std::uint32_t>(layout.frame_rate_num);
        view.frameRateDen = static_cast<std::uint32_t>(layout.frame_rate_den);
        view.videoPresetId = MakeTextView(layout.video_preset_id);
        view.audioPresetId = MakeTextView(layout.audio_preset_id);
        view.codecProfileId = MakeTextView(layout.codec_profile_id);
        view.videoColorProfileId = MakeTextView(layout.video_color_profile_id);
        view.resizePolicyId = MakeTextView(layout.resize_policy_id);
        view.active = Flag(layout.is_active);
        view.destinationProfileIds = DataOrNull(destinations);
        view.destinationProfileIdCount = destinations.size();
        view.availableProfileIds = DataOrNull(available);
        view.availableProfileIdCount = available.size();
        CopyDirectRenderBlock(static_cast<const Core::DirectRenderSettings&>(layout), view);
        owner.layouts.push_back(view);
    }
}

// One view per record whose source still exists, in the given order.
void FillMultiviewSources(const Core::DomainSnapshot& domain, const std::vector<Core::MultiviewSourceRecord>& records,
                          std::vector<OrvexRuntimeCoreMultiviewSourceView>& views)
{
    views.reserve(records.size());
    for (const Core::MultiviewSourceRecord& record : records)
    {
        const Core::SourceDefinitionRecord* source = Core::FindSourceDefinition(domain, record.source_id);
        if (source == nullptr)
        {
            continue;
        }
        OrvexRuntimeCoreMultiviewSourceView view{};
        view.size = sizeof(view);
        view.sourceId = MakeTextView(record.source_id);
        view.sourceName = MakeTextView(source->name);
        view.displayOrder = record.display_order;
        views.push_back(view);
    }
}

void BuildMultiviews(OwnedCoreDomainSnapshot& owner, const Core::DomainSnapshot& domain)
{
    owner.multiviews.reserve(domain.multiviews.size());
    owner.multiviewScenes.reserve(domain.multiviews.size());
    owner.multiviewSources.reserve(domain.multiviews.size());
    owner.multiviewSourceCandidates.reserve(domain.multiviews.size());
    for (const Core::MultiviewRecord& multiview : domain.multiviews)
    {
        std::vector<OrvexRuntimeCoreMultiviewSceneView>& scenes = owner.multiviewScenes.emplace_back();
        scenes.reserve(multiview.scenes.size());
        for (const Core::MultiviewSceneRecord& scene : multiview.scenes)
        {
            OrvexRuntimeCoreMultiviewSceneView view{};
            view.size = sizeof(view);
            view.sceneId = MakeTextView(scene.scene_id);
            view.displayOrder = scene.display_order;
            scenes.push_back(view);
        }
        std::vector<OrvexRuntimeCoreMultiviewSourceView>& sources = owner.multiviewSources.emplace_back();
        FillMultiviewSources(domain, Core::ResolveMultiviewSources(domain, multiview), sources);
        // The candidates come in the order of their first eligible scene item, numbered so.
        std::vector<Core::MultiviewSourceRecord> candidates;
        for (const std::wstring& id : Core::ResolveMultiviewSourceCandidates(domain, multiview))
        {
            candidates.push_back({id, static_cast<std::int64_t>(candidates.size())});
        }
        std::vector<OrvexRuntimeCoreMultiviewSourceView>& candidateViews =
            owner.multiviewSourceCandidates.emplace_back();
        FillMultiviewSources(domain, candidates, candidateViews);

        OrvexRuntimeCoreMultiviewView view{};
        view.size = sizeof(view);
        view.id = MakeTextView(multiview.id);
        view.collectionId = MakeTextView(multiview.collection_id);
        view.name = MakeTextView(multiview.name);
        view.showPreview = Flag(multiview.show_preview);
        view.showProgram = Flag(multiview.show_program);
        view.showScenes = Flag(multiview.show_scenes);
        view.sceneSelection = static_cast<std::uint32_t>(multiview.scene_selection_mode);
        view.grid = static_cast<std::uint32_t>(multiview.grid_mode);
        view.displayOrder = multiview.display_order;
        view.scenes = DataOrNull(scenes);
        view.sceneCount = scenes.size();
        view.resolvedSceneCount = Core::ResolveMultiviewScenes(domain, multiview).size();
        view.sources = DataOrNull(sources);
        view.sourceCount = sources.size();
        view.sourceCandidates = DataOrNull(candidateViews);
        view.sourceCandidateCount = candidateViews.size();
        owner.multiviews.push_back(view);
    }
}

void BuildLayoutPresetOptions(OwnedCoreDomainSnapshot& owner)
{
    const std::vector<Core::LayoutPresetOptionRecord>& options = owner.source.layoutPresetOptions;
    owner.layoutPresetOptions.reserve(options.size());
    for (const Core::LayoutPresetOptionRecord& option : options)
    {
        const auto kind = static_cast<std::uint32_t>(option.kind);
        OrvexRuntimeCoreLayoutPresetOptionView view{};
        view.size = sizeof(view);
        view.presetKind = kind >= 1 && kind <= 6 ? kind : 2u;
        view.presetId = MakeTextView(option.id);
        view.name = MakeTextView(option.name);
        view.details = MakeTextView(option.details);
        view.layoutType = static_cast<std::uint32_t>(option.layoutType);
        view.width = option.width;
        view.height = option.height;
        view.frameRate = option.frameRate;
        view.scope = static_cast<std::uint32_t>(option.scope);
        view.targetOutputKind = static_cast<std::uint32_t>(option.outputKind);
        view.targetSubtype = MakeTextView(option.providerFamily);
        view.qualityTier = option.qualityTier;
        view.builtIn = Flag(option.builtIn);
        owner.layoutPresetOptions.push_back(view);
    }
}

void BuildDynamicContent(OwnedCoreDomainSnapshot& owner, const Core::DomainSnapshot& domain)
{
    owner.dynamicContentItems.reserve(domain.dynamic_content_items.size());
    for (const Core::DynamicContentItemRecord& item : domain.dynamic_content_items)
    {
        owner.dynamicContentItems.push_back(ToDynamicContentItemView(item));
    }
    owner.dynamicContentGroups.reserve(domain.dynamic_content_groups.size());
    for (const Core::DynamicContentGroupRecord& group : domain.dynamic_content_groups)
    {
        OrvexRuntimeDynamicContentGroupView view{};
        view.size = sizeof(view);
        view.id = MakeTextView(group.id);
        view.sourceId = MakeTextView(group.source_id);
        view.name = MakeTextView(group.name);
        view.displayOrder = group.display_order;
        owner.dynamicContentGroups.push_back(view);
    }
}

} // namespace

void BuildCoreDomainCollectionAndLayoutViews(OwnedCoreDomainSnapshot& owner)
{
    const Core::DomainSnapshot& domain = *owner.source.domain;
    owner.collections.reserve(domain.collections.size());
    for (const Core::CollectionRecord& collection : domain.collections)
    {
        owner.collections.push_back(CollectionView(collection));
    }
    BuildLayouts(owner, domain);
    BuildMultiviews(owner, domain);
    BuildLayoutPresetOptions(owner);
    BuildDynamicContent(owner, domain);
}

} // namespace Orvex::Native::Runtime
