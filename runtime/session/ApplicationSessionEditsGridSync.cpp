// One set of dynamic camera grid settings copied onto several grids: the template keys
// or the frame design keys, merged into each grid, judged by the grid provider and
// stored in one commit that fails whole when any grid changed meanwhile.

#include "runtime/core/CoreSession.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/media/providers/SourceProviderRenderContext.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionEditsSourceSettings.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/SourceProviderRuntimeResult.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <string_view>

namespace Orvex::Native::Runtime
{

namespace
{

// Copies one set of settings onto several grids in a prepare-then-commit pass. The request is
// checked first, then every target is looked up in one snapshot, copied, merged and validated, and
// only the last core call writes. A return from inside the loop therefore leaves the workspace as
// it was, even when earlier grids had already passed. The settings commit mutex is held from the
// first check to that write.
constexpr std::uint32_t kTemplateMode = 1;
constexpr std::uint32_t kFrameDesignMode = 2;

constexpr std::array<std::wstring_view, 9> kFrameDesignKeys = {L"slotFitMode",
                                                               L"horizontalAlignment",
                                                               L"verticalAlignment",
                                                               L"containerShape",
                                                               L"containerCornerStyle",
                                                               L"containerCornerRadiusPercent",
                                                               L"gap",
                                                               L"containerMargin",
                                                               L"containerPadding"};

// Expects a mode that is already checked: any number other than the template mode is judged by the
// frame design list. Keys there must match exactly and by case, so "gap" passes in mode 2 while
// "Gap" does not.
bool KeyAllowed(std::uint32_t mode, std::wstring_view key) noexcept
{
    if (mode == kTemplateMode)
    {
        // The dot belongs to the prefix, so "infoTemplate.id" passes and a bare "infoTemplate"
        // does not.
        return key.starts_with(L"infoTemplate.");
    }
    return std::find(kFrameDesignKeys.begin(), kFrameDesignKeys.end(), key) != kFrameDesignKeys.end();
}

} // namespace

RuntimeResult ApplicationSession::SyncDynamicCameraGridSettings(const std::wstring& collectionId,
                                                                const std::vector<std::wstring>& targetSourceIds,
                                                                const std::vector<Core::SourceSettingRecord>& settings,
                                                                std::uint32_t mode)
{
    // Held until return, so no other holder of this mutex can commit between the snapshot read
    // below and the write at the end.
    std::lock_guard commit(settingsCommitMutex);
    Core::CoreSession* core = coreSession.get();
    Providers::SourceProviderCatalog* catalog = sourceProviderCatalog.get();
    // The order matters: the mode is proven before KeyAllowed relies on it. Empty settings need
    // their own test because all_of is true for an empty range.
    const bool selectionValid =
        core != nullptr && catalog != nullptr && !targetSourceIds.empty() &&
        (mode == kTemplateMode || mode == kFrameDesignMode) && !settings.empty() &&
        std::all_of(settings.begin(), settings.end(),
                    [&](const Core::SourceSettingRecord& setting) { return KeyAllowed(mode, setting.key); });
    if (!selectionValid)
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"dynamicGrid.sync.invalidSelection"));
    }
    // Built once because an inactive collection and an unusable target give the same answer.
    const RuntimeResult targetsChanged =
        MakeResult(RuntimeCode::NotFound,
                   UiMessage(L"dynamicGrid.sync.targetsChanged.ApplicationSession.SyncDynamicCameraGridSettings"));
    // The shared pointer keeps the snapshot alive, and with it the collection and grid records
    // that are only pointed to below.
    const std::shared_ptr<const Core::DomainSnapshot> domain = core->AcquireDomainState();
    const Core::CollectionRecord* active = domain ? Core::FindActiveCollection(*domain) : nullptr;
    if (active == nullptr || active->id != collectionId)
    {
        return targetsChanged;
    }
    // All targets are judged against the same active layout, so the context is built once outside
    // the loop.
    const Providers::SourceProviderRuntimeRenderContext context =
        SourceProviderRenderContextFromLayout(*domain, Core::FindActiveLayout(*domain), {}, 0);
    std::vector<Core::SourceDefinitionRecord> stored;
    std::vector<Core::SourceDefinitionRecord> updated;
    for (const std::wstring& targetId : targetSourceIds)
    {
        // One target that is gone, belongs to another collection or is no camera grid ends the
        // whole request; it is not skipped.
        const Core::SourceDefinitionRecord* grid = Core::FindSourceDefinition(*domain, targetId);
        if (grid == nullptr || grid->collection_id != collectionId ||
            grid->source_type_value != static_cast<std::uint32_t>(Core::SourceType::DynamicCameraGrid))
        {
            return targetsChanged;
        }
        // A full copy keeps everything but the settings equal to the stored record. The merge
        // reads the original's settings and writes its result into the copy.
        Core::SourceDefinitionRecord copy = *grid;
        if (const Core::CoreResult merged = MergeSourceSettingUpdates(grid->settings, settings, copy.settings);
            merged.Failed())
        {
            return CoreResultToRuntimeStatus(merged);
        }
        // The provider sees the merged settings, not just the incoming ones, so a new value is
        // judged together with the values the grid already had.
        if (RuntimeResult refused = SourceProviderResultToRuntime(
                catalog->ValidateSettings(copy, Providers::ToProviderSettings(copy.settings), context));
            refused.Failed())
        {
            return refused;
        }
        // Both lists grow together: the same index means the same grid before and after the
        // change. Pushing to only one of them would break the pairing the core call receives.
        stored.push_back(*grid);
        updated.push_back(std::move(copy));
    }
    const Core::CoreResult result = core->SetDynamicCameraGridSettings(collectionId, stored, updated);
    return result.Failed() ? CoreResultToRuntimeStatus(result) : CompleteCoreOperation(result);
}

} // namespace Orvex::Native::Runtime
