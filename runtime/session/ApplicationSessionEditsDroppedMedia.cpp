// Dropped media files imported into a scene: classified by the media layer, each turned
// into a new source of its media provider with the file as its path, judged by that
// provider in the scene's render context, and placed in the scene as one change.

#include "foundation/text/Paths.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/graphics/SceneEditHitTesting.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/media/sources/DroppedMedia.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplaysSceneEdit.h"
#include "runtime/session/ApplicationSessionEditsSourceChecks.h"
#include "runtime/session/SourceProviderRuntimeResult.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

// Takes dropped paths through classification, the choice of a target scene, and then one of two
// ends: the files are appended to a dynamic media source under the drop point, or each becomes a
// source definition that its provider validates. In the second case the core is called once, after
// the last file has passed, so one refused file stops the whole drop before any source is added.
// The cancel, progress and partial pointers of the job are optional and are tested before use.
constexpr std::int32_t kSceneTypeReserved = 3;
// Lets the core session take each dropped file as an image or a video by its extension.
constexpr std::int32_t kDynamicContentByExtension = 4;

// Shared by the refusals that have no closer reason to give. Failures of the hit test, a
// provider's validation and the core keep their own results.
RuntimeResult DropFailure()
{
    return MakeResult(RuntimeCode::InvalidArgument,
                      UiMessage(L"native.9ec933eb9fa5b75f.ApplicationSession.context2.ApplicationSession.context1"));
}

// A job without a flag cannot be cancelled: a null pointer reads as not cancelled.
bool Cancelled(const std::atomic<bool>* cancel) noexcept
{
    return cancel != nullptr && cancel->load();
}

// The key finds the provider in the catalog, while the type is what the scene rules and the hit
// test judge. The key points at a string literal, so copies need no ownership.
struct MediaProvider
{
    const wchar_t* key;
    Core::SourceType type;
};

// The default case takes every kind not named above it, so a kind added to the enum is handled as
// video until it gets a case of its own.
MediaProvider ProviderFor(Media::Sources::DroppedMediaKind kind) noexcept
{
    switch (kind)
    {
    case Media::Sources::DroppedMediaKind::Image:
        return {L"Image", Core::SourceType::Image};
    case Media::Sources::DroppedMediaKind::Audio:
        return {L"Audio", Core::SourceType::Audio};
    case Media::Sources::DroppedMediaKind::Presentation:
        return {L"Presentation", Core::SourceType::Presentation};
    default:
        return {L"Video", Core::SourceType::Video};
    }
}

bool Accepts(const Core::SceneRecord& scene, Core::SourceType type) noexcept
{
    return SceneAcceptsDroppedSourceType(scene, static_cast<std::uint32_t>(type));
}

// The provider's default settings as workspace settings, with the file as "filePath";
// false when the defaults have no "filePath" or a value of a kind a source cannot keep.
bool SettingsForFile(const Providers::SourceProviderSettings& defaults, const std::filesystem::path& file,
                     std::vector<Core::SourceSettingRecord>& settings)
{
    // Clearing first lets a filled vector be passed in. After a false return it may hold part of
    // the settings, so the caller must not use them.
    settings.clear();
    bool hasPath = false;
    for (const Providers::SourceProviderSetting& setting : defaults)
    {
        Core::SourceSettingRecord& record = settings.emplace_back();
        record.key = setting.key;
        switch (setting.kind)
        {
        case Providers::SourceProviderSettingKind::Boolean:
            record.value.kind = Core::SettingValueKind::Boolean;
            record.value.booleanValue = setting.boolValue;
            break;
        case Providers::SourceProviderSettingKind::Int64:
            record.value.kind = Core::SettingValueKind::Int64;
            record.value.int64Value = setting.intValue;
            break;
        case Providers::SourceProviderSettingKind::Double:
            record.value.kind = Core::SettingValueKind::Double;
            record.value.doubleValue = setting.doubleValue;
            break;
        case Providers::SourceProviderSettingKind::Text:
        case Providers::SourceProviderSettingKind::Path:
            record.value.kind = Core::SettingValueKind::Text;
            record.value.textValue = setting.textValue;
            break;
        default:
            return false;
        }
        if (setting.key == L"filePath")
        {
            // Has to come after the switch, which has just copied the provider's default text; the
            // other way round, the default would overwrite the dropped file's path.
            record.value.textValue = Core::Paths::ToWideText(file);
            hasPath = true;
        }
    }
    return hasPath;
}

} // namespace

// The order of the tests matters. A scene with a normal_asset_name or the reserved type takes
// nothing, even if it is not managed by the system; after that an unmanaged scene takes every
// type, whatever its name. Only managed scenes are told apart by name: a managed "sound_master"
// takes AudioInput and refuses Video, while a managed scene with a name not listed here takes
// both.
bool SceneAcceptsDroppedSourceType(const Core::SceneRecord& scene, std::uint32_t sourceType) noexcept
{
    if (!scene.normal_asset_name.empty() || scene.scene_type == kSceneTypeReserved)
    {
        return false;
    }
    if (!scene.managed_by_system)
    {
        return true;
    }
    const auto type = static_cast<Core::SourceType>(sourceType);
    if (scene.name == L"sound_master" || scene.name == L"music_master")
    {
        return type == Core::SourceType::Audio || type == Core::SourceType::RemoteAudio ||
               type == Core::SourceType::ApplicationAudioCapture || type == Core::SourceType::AudioInput ||
               type == Core::SourceType::AudioOutput;
    }
    if (scene.name == L"video_master")
    {
        return type == Core::SourceType::Video;
    }
    return true;
}

// Cancelling before the core is called returns success with the outcome still reset, so a caller
// cannot tell a cancelled import from the result alone. The reset at the start also keeps counts
// of an earlier run out of every early return.
RuntimeResult ApplicationSession::ImportDroppedMediaSources(const DroppedMediaImport& job,
                                                            DroppedMediaImportOutcome& outcome)
{
    outcome = {};
    Core::CoreSession* core = coreSession.get();
    Providers::SourceProviderCatalog* catalog = sourceProviderCatalog.get();
    if (core == nullptr || catalog == nullptr)
    {
        return DropFailure();
    }
    // This pointer must live as long as the import, because scene points into the snapshot. An
    // empty snapshot in place of a null one makes the lookup below fail like any unknown scene.
    std::shared_ptr<const Core::DomainSnapshot> domain = core->AcquireDomainState();
    if (!domain)
    {
        domain = std::make_shared<const Core::DomainSnapshot>();
    }
    const Core::SceneRecord* scene = Core::FindSceneById(*domain, job.sceneId);
    if (scene == nullptr)
    {
        return DropFailure();
    }
    Media::Sources::DroppedMediaResolveRequest request;
    request.paths = job.paths;
    // A drop at a point may land in a nested scene that takes other kinds: the hit test
    // below judges each file's type against the scene under the point.
    request.acceptImages = job.hasDropPoint || Accepts(*scene, Core::SourceType::Image);
    request.acceptVideo = job.hasDropPoint || Accepts(*scene, Core::SourceType::Video);
    request.acceptAudio = job.hasDropPoint || Accepts(*scene, Core::SourceType::Audio);
    request.acceptPresentations = job.hasDropPoint || Accepts(*scene, Core::SourceType::Presentation);
    request.cancelFlag = job.cancel;
    // With no accepted kind or no paths the classifier is not run at all, and the empty result is
    // refused below.
    const bool acceptsAny =
        request.acceptImages || request.acceptVideo || request.acceptAudio || request.acceptPresentations;
    const Media::Sources::DroppedMediaResolveResult classified = acceptsAny && !request.paths.empty()
                                                                     ? Media::Sources::ResolveDroppedMedia(request)
                                                                     : Media::Sources::DroppedMediaResolveResult{};
    // Tested before the failure check because the classifier was given the same flag: a run cut
    // short by the user should not be reported as a failed drop.
    if (Cancelled(job.cancel))
    {
        return RuntimeOk();
    }
    if (!acceptsAny || classified.result.Failed() || classified.records.empty())
    {
        return DropFailure();
    }
    // Files the classifier passed over: the candidates it did not keep.
    const std::uint64_t skipped =
        job.paths.size() > classified.records.size() ? job.paths.size() - classified.records.size() : 0;

    const std::vector<Providers::SourceProviderCatalogEntry> providers = catalog->RegisteredProviders();
    // One entry per kept file, in file order and with repeats: two images and a video give Image,
    // Image, Video.
    std::vector<std::uint32_t> droppedTypes;
    droppedTypes.reserve(classified.records.size());
    for (const Media::Sources::DroppedMediaRecord& file : classified.records)
    {
        droppedTypes.push_back(static_cast<std::uint32_t>(ProviderFor(file.kind).type));
    }
    std::wstring targetSceneId;
    std::wstring dynamicMediaSourceId;
    if (RuntimeResult target = ResolveWorkspaceDropTarget(job, droppedTypes, targetSceneId, &dynamicMediaSourceId);
        target.Failed())
    {
        return target;
    }
    // The hit test may have chosen another scene than the one in the job, so the pointer is looked
    // up again; everything after this uses the target scene.
    scene = Core::FindSceneById(*domain, targetSceneId);
    if (scene == nullptr)
    {
        return DropFailure();
    }

    if (!dynamicMediaSourceId.empty())
    {
        // The id was found in a snapshot that ResolveWorkspaceDropTarget acquired later than this
        // one, so it is checked here as well.
        if (Core::FindSourceDefinition(*domain, dynamicMediaSourceId) == nullptr)
        {
            return DropFailure();
        }
        std::vector<std::filesystem::path> files;
        files.reserve(classified.records.size());
        for (const Media::Sources::DroppedMediaRecord& file : classified.records)
        {
            files.push_back(file.path);
        }
        // The job owns the flag for as long as the import runs.
        const std::shared_ptr<const std::atomic<bool>> cancel(std::shared_ptr<const void>(), job.cancel);
        std::vector<Core::DynamicContentItemRecord> added;
        RuntimeResult status = CompleteCoreOperation(core->AddDynamicContentItems(
            dynamicMediaSourceId, kDynamicContentByExtension, files, added, outcome.skipped, cancel, true));
        outcome.imported = added.size();
        // Added, not assigned, because outcome.skipped was also an argument of the core call. If
        // the core left 2 there and the classifier passed over 1, the total is 3.
        outcome.skipped += skipped;
        if (job.partial != nullptr)
        {
            job.partial->exchange(skipped != 0);
        }
        if (job.progress != nullptr)
        {
            // The files went to the core in one call, so they are counted in one step, whatever
            // the status.
            job.progress->fetch_add(files.size());
        }
        return status;
    }

    // Built from the target scene, not from job.sceneId, so that providers judge the settings for
    // the place where the sources will land.
    const Providers::SourceProviderRuntimeRenderContext context =
        SourceProviderRenderContextForScene(*domain, scene->id, job.layoutId);
    std::vector<Core::SourceDefinitionRecord> definitions;
    definitions.reserve(classified.records.size());
    for (const Media::Sources::DroppedMediaRecord& file : classified.records)
    {
        if (Cancelled(job.cancel))
        {
            return RuntimeOk();
        }
        const MediaProvider wanted = ProviderFor(file.kind);
        const auto provider = std::find_if(providers.begin(), providers.end(),
                                           [&](const Providers::SourceProviderCatalogEntry& entry)
                                           { return entry.providerKey == wanted.key; });
        // A kind without a registered provider refuses the whole drop, not just this file.
        if (provider == providers.end())
        {
            return DropFailure();
        }
        Core::SourceDefinitionRecord& definition = definitions.emplace_back();
        definition.source_type_value = provider->sourceTypeValue;
        definition.provider_key = provider->providerKey;
        // The stem loses only the last extension: "clip.intro.mp4" becomes "clip.intro".
        definition.name = Core::Paths::ToWideText(file.path.stem());
        if (!SettingsForFile(provider->defaultSettings, file.path, definition.settings))
        {
            return DropFailure();
        }
        // The check runs on a copy with a fixed id, so the definition handed to the core later
        // does not carry that id.
        Core::SourceDefinitionRecord validation = definition;
        validation.id = L"source-settings-validation";
        if (RuntimeResult refused = SourceProviderResultToRuntime(
                catalog->ValidateSettings(validation, Providers::ToProviderSettings(validation.settings), context));
            refused.Failed())
        {
            return refused;
        }
        if (job.progress != nullptr)
        {
            // Counts files that passed validation. Nothing is in the workspace yet, so a full
            // count does not mean that the import succeeded.
            job.progress->fetch_add(1);
        }
    }
    // With 5 dropped paths and 3 classified records, skipped is 2 and the partial flag becomes
    // true; with 5 of 5 it is stored as false, which also clears an older value.
    outcome.skipped = skipped;
    if (job.partial != nullptr)
    {
        job.partial->exchange(skipped != 0);
    }
    // The last argument is false only when there is no drop point and importHidden is set; a drop
    // at a point overrides importHidden.
    return CompleteCoreOperation(core->ImportMediaSources(scene->id, job.layoutId, definitions, outcome.imported,
                                                          job.cancel, job.hasDropPoint || !job.importHidden));
}

// Without a drop point the job's own scene is the target and no hit test runs. The
// dynamicMediaSourceId argument may be null when the caller has no use for it; otherwise it is
// cleared first, so it is filled only when a dynamic media source was hit.
RuntimeResult ApplicationSession::ResolveWorkspaceDropTarget(const DroppedMediaImport& drop,
                                                             const std::vector<std::uint32_t>& acceptedTypes,
                                                             std::wstring& sceneId,
                                                             std::wstring* dynamicMediaSourceId) const
{
    if (dynamicMediaSourceId != nullptr)
    {
        dynamicMediaSourceId->clear();
    }
    sceneId = drop.sceneId;
    if (!drop.hasDropPoint)
    {
        return RuntimeOk();
    }
    SceneEditHitTestArguments args;
    args.hasScene = true;
    args.sceneIdOrName = drop.sceneId;
    args.layoutId = drop.layoutId;
    args.x = drop.dropX;
    args.y = drop.dropY;
    args.canvasWidth = drop.viewWidth;
    args.canvasHeight = drop.viewHeight;
    args.displayScale = 1.0;
    args.flags = kSceneEditHitDropTarget;
    Graphics::SceneEditHitTestResult hit;
    if (RuntimeResult tested = HitTestSceneEdit(args, hit, acceptedTypes, dynamicMediaSourceId != nullptr);
        tested.Failed())
    {
        return tested;
    }
    // Taken even when hit.Hit is false, so callers have to look the id up before relying on it.
    sceneId = hit.EditContextId;
    if (dynamicMediaSourceId != nullptr && hit.Hit && !hit.SourceId.empty() && coreSession)
    {
        const std::shared_ptr<const Core::DomainSnapshot> domain = coreSession->AcquireDomainState();
        const Core::SourceDefinitionRecord* source =
            domain ? Core::FindSourceDefinition(*domain, hit.SourceId) : nullptr;
        // Any other type of source under the point leaves the id empty, and the import then
        // creates new sources in the scene.
        if (source != nullptr &&
            static_cast<Core::SourceType>(source->source_type_value) == Core::SourceType::DynamicMedia)
        {
            *dynamicMediaSourceId = source->id;
        }
    }
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
