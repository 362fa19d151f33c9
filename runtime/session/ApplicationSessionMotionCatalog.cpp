// The motion template catalog with the workspace's in-use marks, source descriptors, and
// designer document commands with the preview, authoring-format and hover cache work
// around them.

#include "runtime/core/CoreSession.h"
#include "runtime/core/workspace/rules/MotionTemplateReferences.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motionsources/PlatformChatSourceProvider.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/MotionRuntimeStatus.h"

#include <filesystem>
#include <system_error>

namespace Orvex::Native::Runtime
{
namespace
{

RuntimeResult MotionUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Native Motion service is unavailable.");
}

// Without a core or a workspace the marks stay as the catalog delivered them.
void MarkTemplatesInUse(const Core::CoreSession* core, std::vector<Motion::MotionTemplatePackageRecord>& packages)
{
    if (!core)
    {
        return;
    }
    // One snapshot serves the whole list, so all marks describe the same workspace state.
    const std::shared_ptr<const Core::DomainSnapshot> workspace = core->AcquireDomainState();
    if (!workspace)
    {
        return;
    }
    for (Motion::MotionTemplatePackageRecord& package : packages)
    {
        package.Referenced = Core::IsMotionTemplateReferenced(*workspace, package.TemplateId, package.PackagePath);
    }
}

// Resolves symbolic links and dot segments so that two spellings of one path compare equal, such
// as /a/x/../b and /a/b. The tail need not exist. A file system error gives no value instead of an
// exception.
std::optional<std::filesystem::path> WeaklyCanonical(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    if (error)
    {
        return std::nullopt;
    }
    return canonical;
}

// Kinds whose expected document id takes the preview's ownership from the open document.
bool SavesDocument(std::uint32_t kind)
{
    return kind == 15 || kind == 58 || kind == 73;
}

} // namespace

RuntimeResult ApplicationSession::RefreshMotionTemplateCatalog()
{
    ++motionCallCounter;
    if (!motionSession)
    {
        return MotionUnavailable();
    }
    return MotionResultToDirectStatus(motionSession->RefreshTemplateCatalog());
}

RuntimeResult ApplicationSession::CopyMotionTemplateCatalogSnapshot(Motion::MotionTemplateCatalogSnapshot& out) const
{
    ++motionCallCounter;
    if (!motionSession)
    {
        return MotionUnavailable();
    }
    out = motionSession->Snapshot();
    // Marks are set on the caller's copy each time, so they follow the workspace as it is now
    // rather than as it was at the last catalog refresh.
    MarkTemplatesInUse(coreSession.get(), out.Packages);
    return MotionResultToDirectStatus(out.Status);
}

RuntimeResult ApplicationSession::CopyMotionSourceDescriptor(std::uint32_t sourceType, const std::wstring& templateId,
                                                             Motion::MotionSourceDescriptorSnapshot& out) const
{
    ++motionCallCounter;
    if (!motionSession)
    {
        return MotionUnavailable();
    }
    std::wstring collectionId;
    if (coreSession)
    {
        if (const auto workspace = coreSession->AcquireDomainState())
        {
            // Stays empty without a core or workspace. Only the motion session's descriptor uses
            // it; platform chat sources ignore it.
            collectionId = Core::ActiveCollectionId(*workspace);
        }
    }
    // Platform chat sources describe themselves through their own builder; the motion
    // session refuses the type.
    out = sourceType == Motion::Sources::kPlatformChatSourceType
              ? Motion::Sources::BuildPlatformChatSourceDescriptor(*motionSession, templateId)
              : motionSession->SourceDescriptor(sourceType, templateId, collectionId);
    return MotionResultToDirectStatus(out.Status);
}

// Library commands (74 and 76 to 78) are passed on without touching the preview. All others run
// one at a time under the command mutex, with the preview, the authoring format and the hover
// cache brought in line before or after the command, depending on its kind.
RuntimeResult ApplicationSession::ExecuteMotionTemplateDocumentCommand(const Motion::MotionTemplateDocumentCommand& command)
{
    ++motionCallCounter;
    if (!coreSession)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    if (!motionSession)
    {
        return MotionUnavailable();
    }
    const std::uint32_t kind = command.Kind;
    if (kind == 74)
    {
        const Motion::MotionTemplateCatalogSnapshot catalog = motionSession->Snapshot();
        std::optional<std::filesystem::path> wanted;
        // Tells a path that was not given from one that could not be resolved. An unresolvable
        // path matches no package, even if the id does.
        bool wantedKnown = true;
        if (!command.Argument.empty())
        {
            wanted = WeaklyCanonical(std::filesystem::path(command.Argument));
            wantedKnown = wanted.has_value();
        }
        const Motion::MotionTemplatePackageRecord* match = nullptr;
        // An empty id or path acts as a wildcard for that half, but with both empty the search is
        // skipped, so a command without a target cannot pick the first package in the catalog.
        if (!command.TargetId.empty() || !command.Argument.empty())
        {
            for (const Motion::MotionTemplatePackageRecord& package : catalog.Packages)
            {
                const bool idMatches = command.TargetId.empty() || command.TargetId == package.TemplateId;
                bool pathMatches = command.Argument.empty();
                if (!pathMatches && wantedKnown)
                {
                    const std::optional<std::filesystem::path> canonical = WeaklyCanonical(package.PackagePath);
                    // The first package that satisfies both halves wins; a package whose own path
                    // cannot be resolved is passed over when a path was given.
                    pathMatches = canonical && *canonical == *wanted;
                }
                if (idMatches && pathMatches)
                {
                    match = &package;
                    break;
                }
            }
        }
        if (!match)
        {
            return MotionResultToRuntimeStatus(
                Motion::MakeLocalizedMotionResult(Motion::MotionErrorCode::InvalidArgument, L"motion.library.deleteNotFound"),
                L"MotionTemplateLibrary");
        }
        Motion::MotionResult deleted;
        // Core receives the id and path from the catalog record, since the command may name only
        // one of them. The command runs inside Core's callback, so Core can refuse before anything
        // is deleted.
        const Core::CoreResult core =
            coreSession->MutateUnreferencedMotionTemplate(match->TemplateId, match->PackagePath, [&] {
                deleted = motionSession->ExecuteDocumentCommand(command);
                // Reports success to Core even if the command failed; that failure travels in
                // deleted and is returned after Core's own result has been checked.
                return Core::CoreOk();
            });
        if (!core.Succeeded())
        {
            return CoreResultToRuntimeStatus(core);
        }
        return MotionResultToRuntimeStatus(deleted, L"MotionTemplateLibrary");
    }
    if (kind >= 76 && kind <= 78)
    {
        return MotionResultToRuntimeStatus(motionSession->ExecuteDocumentCommand(command), L"MotionTemplateLibrary");
    }

    // Held to the end of the function, so another document command cannot slip in between the
    // steps around this one. The state mutex is taken inside it further down.
    std::lock_guard commandLock(motionDocumentCommandMutex);
    if (kind == 79 || kind == 81)
    {
        // The format must be in place before the export runs; if it cannot be applied, nothing is
        // exported.
        if (RuntimeResult applied = ApplyMotionTemplateAuthoringRenderSettingsIfMissing(); applied.Failed())
        {
            return applied;
        }
        return MotionResultToRuntimeStatus(motionSession->ExecuteDocumentCommand(command), L"ExportMotionTemplateAsset");
    }
    if (kind == 80)
    {
        if (RuntimeResult executed =
                MotionResultToRuntimeStatus(motionSession->ExecuteDocumentCommand(command), L"SetPreviewClockPaused");
            executed.Failed())
        {
            return executed;
        }
        motionSession->CaptureDocumentDeltaForCommand(command);
        // Read after the command, so the callback follows the state the session actually reached:
        // 0 stops it, 1 starts it, and any other value leaves it as it is.
        const Motion::MotionTemplateDocumentSnapshot document = motionSession->DocumentSnapshot();
        if (document.PreviewState == 0)
        {
            StopMotionDesignerPreviewRendering();
        }
        else if (document.PreviewState == 1)
        {
            StartMotionDesignerPreviewRendering();
        }
        return RuntimeOk();
    }

    const bool documentGiven = !command.ExpectedDocumentId.empty();
    // Without an expected document id the preview stops before the command. With one it stops only
    // after success, so a refused command leaves a running preview alone. Kind 52 starts the
    // preview itself and is exempt here.
    if (kind != 52 && !documentGiven)
    {
        StopMotionDesignerPreviewRendering();
    }
    if (SavesDocument(kind) && !documentGiven)
    {
        if (RuntimeResult applied = ApplyMotionTemplateAuthoringRenderSettingsIfMissing(); applied.Failed())
        {
            return applied;
        }
    }
    if (RuntimeResult executed = MotionResultToRuntimeStatus(motionSession->ExecuteDocumentCommand(command),
                                                             L"ExecuteMotionTemplateDocumentCommand");
        executed.Failed())
    {
        return executed;
    }
    // These kinds get the format after the command, so it is applied to the document the command
    // leaves open. A failure here returns before the delta is captured, although the command
    // itself has already run.
    if (kind == 1 || kind == 70 || kind == 75)
    {
        if (RuntimeResult applied = ApplyMotionTemplateAuthoringRenderSettingsIfMissing(); applied.Failed())
        {
            return applied;
        }
    }
    // Kind 52 with an expected id passes through here too: its preview is stopped, then started
    // again at the end.
    if (documentGiven)
    {
        StopMotionDesignerPreviewRendering();
    }
    motionSession->CaptureDocumentDeltaForCommand(command);
    {
        std::lock_guard lock(motionDesignerStateMutex);
        ClearMotionDesignerHoverCacheLocked();
    }
    // Comes last, once the delta is captured and the hover cache cleared, and is reached only if
    // each earlier step succeeded.
    if (kind == 52)
    {
        StartMotionDesignerPreviewRendering();
    }
    return RuntimeOk();
}

RuntimeResult ApplicationSession::CopyMotionTemplateDocumentSnapshot(Motion::MotionTemplateDocumentSnapshot& out) const
{
    ++motionCallCounter;
    if (!motionSession)
    {
        return MotionUnavailable();
    }
    // The copy is filled in even when the last result was a failure; the returned status reports
    // that result, not whether the copy worked.
    out = motionSession->DocumentSnapshotWithAnimationCatalog();
    return MotionResultToRuntimeStatus(out.LastResult, L"CopyMotionTemplateDocumentSnapshot");
}

RuntimeResult ApplicationSession::CopyMotionTemplateDocumentDelta(Motion::MotionTemplateDocumentDelta& out) const
{
    ++motionCallCounter;
    if (!motionSession)
    {
        return MotionUnavailable();
    }
    out = motionSession->DocumentDelta();
    return MotionResultToRuntimeStatus(out.Result, L"CopyMotionTemplateDocumentDelta");
}

} // namespace Orvex::Native::Runtime
