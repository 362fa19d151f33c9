// The dynamic content jobs (items added, changed, activated, trimmed and grouped) and
// the placement jobs (dropped media, catalog sources, normal overlays and dynamic camera
// grid settings). The batch steps poll the job's cancel flag inside the operations they
// call; the single-source placements look at it once, just before they change anything.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DynamicContentRecords.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/jobs/WorkspaceEditJobs.h"

#include "foundation/text/Paths.h"

#include <algorithm>
#include <memory>

namespace Orvex::Native::Runtime::Jobs
{
namespace
{

RuntimeResult Refusal(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

// The cancel flag as the batch import takes it: the record outlives the call, so the
// pointer owns nothing.
std::shared_ptr<const std::atomic<bool>> CancelFlag(WorkspaceJobRecord& record)
{
    // The empty owner makes this a pointer with no control block, so copies of it neither count
    // references nor delete the flag. Whoever receives it must drop it before the record goes
    // away.
    return std::shared_ptr<const std::atomic<bool>>(std::shared_ptr<void>(), &record.progress.cancel_requested);
}

// Translates the request's numbered fields into a drop description. Both the media import and the
// catalog batch go through here, so a changed mapping alters both. The cancel, progress and
// partial members point into the record, which must therefore outlive any use of the returned
// value.
ApplicationSession::DroppedMediaImport DropOf(WorkspaceJobRecord& record)
{
    const WorkspaceJobRequest& request = record.request;
    ApplicationSession::DroppedMediaImport drop;
    drop.sceneId = request.text8;
    drop.layoutId = request.text24;
    // This flag tells whether the coordinates count. They and the view size are copied either way,
    // so their values mean nothing when it is false.
    drop.hasDropPoint = request.hasPlacement;
    drop.dropX = request.placementX;
    drop.dropY = request.placementY;
    drop.viewWidth = request.placementWidth;
    drop.viewHeight = request.placementHeight;
    drop.importHidden = request.number72 != 0;
    drop.paths = request.paths;
    drop.cancel = &record.progress.cancel_requested;
    drop.progress = &record.progress.entries_scanned;
    drop.partial = &record.progress.incomplete;
    return drop;
}

RuntimeResult BatchRefusal()
{
    return Refusal(RuntimeCode::InvalidArgument,
                   L"sourceCatalog.batch.invalid.WorkspaceJobs.context1.WorkspaceJobs.ExecuteWorkspaceJob");
}

// Also answers a placement sub-kind above 6, which belongs to neither the batch nor the single
// modes.
RuntimeResult SingleSourceRefusal()
{
    return Refusal(RuntimeCode::InvalidArgument, L"sourceCatalog.batch.invalid.WorkspaceJobs.context1");
}

// Modes 0 to 3: sources (0), unused sources deleted (1), scenes as sources (2) or live
// clones (3) over the request's ids.
RuntimeResult PlaceCatalogBatch(ApplicationSession& session, Core::CoreSession& core, WorkspaceJobRecord& record,
                                WorkspaceJobOutcome& outcome)
{
    const WorkspaceJobRequest& request = record.request;
    const std::uint32_t mode = request.subKind;
    // Both numbers are flags: number64 goes to the catalog change as a boolean and number72
    // reaches the drop description as importHidden. Other values, such as -1 or 2, are refused
    // instead of being read as true.
    if ((request.number64 != 0 && request.number64 != 1) || request.number72 > 1)
    {
        return BatchRefusal();
    }
    // Deleting unused sources puts nothing on a layout, so a drop point contradicts the mode and
    // is refused before anything is resolved.
    if (mode == 1 && request.hasPlacement)
    {
        return Refusal(RuntimeCode::InvalidArgument, L"sourceCatalog.batch.invalid.WorkspaceJobs.context2");
    }
    // Stays empty without a drop point, and the ids are then not looked up here. With one, it
    // holds one type per id in the order of the ids, repeats included: ids A, B, A give three
    // entries.
    std::vector<std::uint32_t> types;
    if (request.hasPlacement)
    {
        if (mode == 0)
        {
            const Core::DomainSnapshot domain = core.DomainState();
            for (const std::wstring& id : request.ids)
            {
                const auto source =
                    std::find_if(domain.source_definitions.begin(), domain.source_definitions.end(),
                                 [&](const Core::SourceDefinitionRecord& candidate) { return candidate.id == id; });
                // One unknown id refuses the whole batch. This comes before the target is resolved
                // and before the catalog call, so no part of the batch has been carried out.
                if (source == domain.source_definitions.end())
                {
                    return Refusal(RuntimeCode::NotFound, L"sourceCatalog.batch.invalid.WorkspaceJobs.context3");
                }
                types.push_back(source->source_type_value);
            }
        }
        else
        {
            // Mode 1 with a drop point has already been refused, so this branch serves modes 2 and
            // 3. Their ids are placed as scenes, so the type is known without a lookup.
            types.assign(request.ids.size(), static_cast<std::uint32_t>(Core::SourceType::Scene));
        }
    }
    std::wstring sceneId;
    // The scene used from here on is the one in sceneId, not the request's text8. A failed target
    // ends the job before the catalog is touched.
    RuntimeResult target = session.ResolveWorkspaceDropTarget(DropOf(record), types, sceneId, nullptr);
    if (target.Failed())
    {
        return target;
    }
    std::uint64_t processed = 0;
    // The mode is spread over three booleans: delete for 1, scenes for 2 and 3, clones for 3. Mode
    // 0 therefore passes false for all three, and mode 3 passes true for both the scene and the
    // clone flag.
    RuntimeResult result = session.CompleteCoreOperation(core.MutateCatalogSources(
        sceneId, request.text24, request.ids, mode == 1, request.number64 != 0, processed,
        &record.progress.cancel_requested, mode == 2 || mode == 3, mode == 3, request.text40));
    // Copied before the status is looked at, so a batch that fails part way still reports the
    // count it had reached.
    outcome.affectedCount = processed;
    return result;
}

// Modes 4 to 6: one source duplicated (4) or a further placement of the content (5) or
// background (6) scene.
RuntimeResult PlaceCatalogSingle(ApplicationSession& session, Core::CoreSession& core, WorkspaceJobRecord& record,
                                 WorkspaceJobOutcome& outcome)
{
    const WorkspaceJobRequest& request = record.request;
    const std::uint32_t mode = request.subKind;
    // Fields that a mode does not use must be empty or zero, so a request filled in for another
    // mode is refused instead of being partly obeyed. The second flag, number72, has a use in mode
    // 4 alone and must be 0 in modes 5 and 6.
    const bool common = !request.text40.empty() && !request.text8.empty() && !request.text24.empty() &&
                        !request.hasPlacement && request.number64 >= 0 && request.number64 <= 1 &&
                        request.number72 <= (mode == 4 ? 1u : 0u) && request.ids.empty() && request.paths.empty();
    // Mode 4 needs text16; modes 5 and 6 need it empty and number64 exactly 1. A mode 5 request
    // with number64 at 0 passes the common test and fails here.
    const bool own = mode == 4 ? !request.text16.empty() : (request.number64 == 1 && request.text16.empty());
    if (!common || !own)
    {
        return SingleSourceRefusal();
    }
    // A cancelled placement returns success with affectedCount left as it was, so the count and
    // not the status shows that nothing was placed.
    if (record.progress.cancel_requested.load())
    {
        return RuntimeOk();
    }
    // The duplicate call already yields a runtime result, while the core call's result has to pass
    // through CompleteCoreOperation first. Mode 6 differs from mode 5 in the last argument alone.
    RuntimeResult result =
        mode == 4 ? session.DuplicateCatalogSource(request.text40, request.text8, request.text24, request.text16,
                                                   request.number64 != 0, request.number72 != 0)
                  : session.CompleteCoreOperation(
                        core.AddNormalScenePlacement(request.text40, request.text8, request.text24, mode == 6));
    if (result.Succeeded())
    {
        outcome.affectedCount = 1;
    }
    return result;
}

} // namespace

// The kind chooses the session call, and the sub-kind changes its meaning with it: a content kind
// for 8 and 9, a group operation for 23. The item record is a local receiver for calls that hand
// one back; it is not copied to the outcome.
RuntimeResult ExecuteDynamicContentJob(ApplicationSession& session, WorkspaceJobRecord& record,
                                       WorkspaceJobOutcome& outcome)
{
    const WorkspaceJobRequest& request = record.request;
    const auto contentKind = static_cast<std::int32_t>(request.subKind);
    Core::DynamicContentItemRecord item;
    switch (request.kind)
    {
    case 8:
    {
        if (request.subKind == 1)
        {
            // One text item; the request's paths are not looked at.
            return session.AddDynamicContentItem(request.text8, 1, std::filesystem::path(), request.text40, item);
        }
        std::vector<Core::DynamicContentItemRecord> added;
        std::uint64_t skipped = 0;
        RuntimeResult result = session.AddDynamicContentItems(request.text8, contentKind, request.paths, added, skipped,
                                                              CancelFlag(record));
        // Holds the skipped count, not a total. An import that returns three items and reports two
        // skipped gives affectedCount 3 and processedCount 2.
        outcome.processedCount = skipped;
        // Whatever the status: the items the import returned.
        outcome.affectedCount = added.size();
        return result;
    }
    case 9:
        return session.UpdateDynamicContentItem(request.text16, contentKind, Core::Paths::FromWideText(request.text32),
                                                request.text40, item);
    case 11:
        return session.SetDynamicContentItemActive(request.text8, request.text16);
    case 13:
        return session.UpdateDynamicVideoContentRange(request.text16, request.number64,
                                                      static_cast<std::int64_t>(request.number72), item);
    case 23:
        // The arguments do not follow the order of the field names: text16 comes after the ids.
        // Any non-zero number64 counts as true here.
        return session.MutateDynamicContentGroup(request.subKind, request.text8, request.text24, request.text40,
                                                 request.ids, request.text16, request.number64 != 0);
    default:
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.052cc4082b802008"));
    }
}

// Needs a session that has a core session, because it is dereferenced before the kind is looked
// at.
RuntimeResult ExecutePlacementJob(ApplicationSession& session, WorkspaceJobRecord& record, WorkspaceJobOutcome& outcome)
{
    Core::CoreSession& core = *session.CoreSession();
    const WorkspaceJobRequest& request = record.request;
    switch (request.kind)
    {
    case 26:
    {
        ApplicationSession::DroppedMediaImportOutcome imported;
        RuntimeResult result = session.ImportDroppedMediaSources(DropOf(record), imported);
        // Both counts are taken over whatever the status, so an import that stops early still
        // tells what it brought in and what it passed over.
        outcome.affectedCount = imported.imported;
        outcome.processedCount = imported.skipped;
        return result;
    }
    case 28:
        if (request.subKind <= 3)
        {
            return PlaceCatalogBatch(session, core, record, outcome);
        }
        // Modes 0 to 3 have returned above, so this test leaves exactly 4 to 6.
        if (request.subKind <= 6)
        {
            return PlaceCatalogSingle(session, core, record, outcome);
        }
        return SingleSourceRefusal();
    case 29:
        return session.CompleteCoreOperation(core.ConfigureNormalOverlays(request.text8, request.sourceSettings));
    case 37:
        if (request.subKind == 0)
        {
            // The one grid's settings, written directly; the id list is not used.
            return session.SetCoreSourceSettings(request.text8, request.sourceSettings, true, false, nullptr);
        }
        // The remaining sub-kinds are handed on as they are, together with the id list; no range
        // is checked at this point.
        return session.SyncDynamicCameraGridSettings(request.text8, request.ids, request.sourceSettings,
                                                     request.subKind);
    default:
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.052cc4082b802008"));
    }
}

} // namespace Orvex::Native::Runtime::Jobs
