// The application session's side of recording marks: the coordinator's start and final
// stop, the activities of the last committed render state, the synchronization before
// every mark operation, the manual mark and the preview clips of marked ranges.

#include "runtime/session/ApplicationSession.h"

#include "foundation/core/RandomIdentifier.h"
#include "runtime/core/CoreSession.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/output/OutputMarkingActivities.h"
#include "runtime/output/OutputMarkingCoordinator.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/UiLocalization.h"

#include <system_error>

namespace Orvex::Native::Runtime
{
namespace
{

// Holds the marking coordinator and brings it up to date with the output sessions before live
// marks are read or changed. RefreshOutputMarking turns a render state into activities for each
// session, keeps them in outputMarkingActivities and synchronizes; SynchronizeOutputMarkingFirst
// later repeats that with the kept activities and hands the coordinator to the operation. Where
// both are needed, outputMutex is taken before outputMarkingMutex. Callers work on a shared
// pointer, so a stop on another thread cannot destroy the coordinator under them. Preview clips
// are separate and have their own mutex.
constexpr wchar_t kMarkingStartFailed[] = L"Recording marks could not start.";
constexpr wchar_t kManualUnavailableKey[] = L"native.ApplicationSession.b157a1e0289d";
constexpr wchar_t kSnapshotUnavailableKey[] = L"native.ApplicationSession.7ecda112657b";
constexpr wchar_t kSavedMarksUnavailableKey[] = L"native.ApplicationSession.44f0c3f462ed";
// These three are values of the action argument of PrepareOutputMarkAction. Other values take the
// delete path with the whole-session flag off.
constexpr std::uint32_t kDeleteWholeSession = 1;
constexpr std::uint32_t kExportMarkedClips = 3;
constexpr std::uint32_t kExportEveryClip = 4;
constexpr wchar_t kPreviewLeaseUnavailableKey[] = L"automation.output.marking.previewLeaseUnavailable";
constexpr std::size_t kMaximumMarkPreviews = 64;

RuntimeResult Unavailable(const wchar_t* key)
{
    return MakeResult(RuntimeCode::Failed, UiMessage(key));
}

} // namespace

// Owning this object means owning the clip: its destruction deletes the file. The error_code
// overloads are used because an exception must not leave a destructor, so a file that is already
// gone does no harm.
ApplicationSession::BroadcastMarkPreviewFile::~BroadcastMarkPreviewFile()
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    // Only an emptied folder goes; one that still holds other files stays.
    std::filesystem::remove(path.parent_path(), ignored);
}

void ApplicationSession::StartOutputMarking(StartupContext& context)
{
    auto marking = std::make_shared<Output::OutputMarkingCoordinator>();
    if (marking->Start(coreSession.get()).Failed())
    {
        context.Fail(StartupArea::Output, kMarkingStartFailed);
        return;
    }
    // The lock is taken only to publish the started coordinator, not while it starts.
    const std::lock_guard lock(outputMarkingMutex);
    outputMarking = std::move(marking);
}

// Takes the coordinator out under the lock, so OutputMarking returns null from then on, and stops
// it after the lock is released. Callers asking for the coordinator meanwhile do not wait for the
// final save.
void ApplicationSession::StopOutputMarking() noexcept
{
    std::shared_ptr<Output::OutputMarkingCoordinator> marking;
    {
        const std::lock_guard lock(outputMarkingMutex);
        marking = std::move(outputMarking);
        outputMarkingActivities.clear();
    }
    if (!marking)
    {
        return;
    }
    try
    {
        if (marking->Stop().Failed())
        {
            Ops::CrashDumpService::AppendDiagnosticEvent(
                Ops::DiagnosticLogLevel::Error, L"Recording marks",
                L"The final recording marks could not be saved. Check the recording drive.");
        }
    }
    catch (...)
    {
        // Shutdown goes on; the marks stored before stay.
    }
}

// Drops the coordinator and the kept activities without a final stop. The local pointer lives
// outside the locked block, so if it is the last reference, the coordinator is destroyed after the
// mutex is released.
void ApplicationSession::ResetOutputMarking() noexcept
{
    std::shared_ptr<Output::OutputMarkingCoordinator> marking;
    {
        const std::lock_guard lock(outputMarkingMutex);
        marking = std::move(outputMarking);
        outputMarkingActivities.clear();
    }
}

// Returns null before the start and after a stop or reset, so each caller has to check. It takes
// outputMarkingMutex itself, which is why other methods call it outside their own blocks under
// that mutex.
std::shared_ptr<Output::OutputMarkingCoordinator> ApplicationSession::OutputMarking() const
{
    const std::lock_guard lock(outputMarkingMutex);
    return outputMarking;
}

RuntimeResult
ApplicationSession::RefreshOutputMarking(const Graphics::SceneRenderState& renderState,
                                         const std::vector<Core::DynamicContentItemRecord>& dynamicContentItems)
{
    // Held until Synchronize returns, so this refresh and the synchronization before a mark
    // operation cannot mix their session lists and activities.
    const std::lock_guard outputs(outputMutex);
    const std::shared_ptr<Output::OutputMarkingCoordinator> marking = OutputMarking();
    if (!marking)
    {
        return RuntimeOk();
    }
    std::vector<Output::OutputSessionSnapshot> sessions = OutputSessionSnapshots();
    // Built afresh from the present sessions, so the entries of ended sessions drop out when the
    // map is replaced.
    Output::OutputMarkingCoordinator::ActivitiesBySession activities;
    {
        const std::lock_guard lock(outputMarkingMutex);
        for (const Output::OutputSessionSnapshot& session : sessions)
        {
            try
            {
                activities[session.sessionId] =
                    Output::BuildOutputMarkingActivities(renderState, session.feed, dynamicContentItems);
            }
            catch (const Graphics::GraphicsException&)
            {
                // A source group without a scene in this layout: keep what the session
                // showed before rather than closing its ranges.
                const auto kept = outputMarkingActivities.find(session.sessionId);
                // A session without an earlier entry stays out of the map, and the loop goes on
                // with the next session.
                if (kept != outputMarkingActivities.end())
                {
                    activities[session.sessionId] = kept->second;
                }
            }
        }
        // Copied, not moved, because the same map goes to Synchronize below after the lock is
        // released.
        outputMarkingActivities = activities;
    }
    return CoreResultToRuntimeStatus(marking->Synchronize(std::move(sessions), std::move(activities)));
}

RuntimeResult ApplicationSession::ConfigureOutputMarking(std::vector<Output::OutputMarkingSessionConfig> configs)
{
    const std::shared_ptr<Output::OutputMarkingCoordinator> marking = OutputMarking();
    // No coordinator means there is nothing to configure, which counts as success here, while mark
    // operations asked for by the user report it as a failure.
    if (!marking)
    {
        return RuntimeOk();
    }
    return CoreResultToRuntimeStatus(marking->Configure(std::move(configs)));
}

// On success marking is set, and on failure it is null, so a caller may use it right after
// checking the result. The kept activities are reused because no render state is at hand here.
RuntimeResult
ApplicationSession::SynchronizeOutputMarkingFirst(const wchar_t* unavailableKey,
                                                  std::shared_ptr<Output::OutputMarkingCoordinator>& marking)
{
    const std::lock_guard outputs(outputMutex);
    marking = OutputMarking();
    if (!marking)
    {
        return Unavailable(unavailableKey);
    }
    // Without an output coordinator there are no sessions to bring in. The marking coordinator is
    // still handed out, so saved marks can be read and edited.
    if (!outputCoordinator)
    {
        return RuntimeOk();
    }
    Output::OutputMarkingCoordinator::ActivitiesBySession activities;
    {
        // Copied under the lock so that Synchronize runs without holding outputMarkingMutex.
        const std::lock_guard lock(outputMarkingMutex);
        activities = outputMarkingActivities;
    }
    const Core::CoreResult synchronized = marking->Synchronize(OutputSessionSnapshots(), std::move(activities));
    if (synchronized.Failed())
    {
        marking.reset();
        return CoreResultToRuntimeStatus(synchronized);
    }
    return RuntimeOk();
}

RuntimeResult ApplicationSession::ToggleOutputManualMark(const std::wstring& outputId, const std::wstring& text)
{
    {
        // A manual mark needs outputs, but the synchronization below succeeds without them, hence
        // this check first. It has its own scope because SynchronizeOutputMarkingFirst takes
        // outputMutex again.
        const std::lock_guard outputs(outputMutex);
        if (!outputCoordinator)
        {
            return Unavailable(kManualUnavailableKey);
        }
    }
    std::shared_ptr<Output::OutputMarkingCoordinator> marking;
    if (RuntimeResult synchronized = SynchronizeOutputMarkingFirst(kManualUnavailableKey, marking);
        synchronized.Failed())
    {
        return synchronized;
    }
    return CoreResultToRuntimeStatus(marking->ToggleManual(outputId, text));
}

// Takes over the clip and gives back a lease id; the file lives until that lease is released or
// the entry is destroyed. An empty leaseId goes with every failure.
RuntimeResult ApplicationSession::RetainBroadcastMarkPreview(const std::filesystem::path& path, std::wstring& leaseId)
{
    leaseId.clear();
    std::unique_ptr<BroadcastMarkPreviewFile> duplicate;
    {
        const std::lock_guard lock(markPreviewMutex);
        std::wstring id;
        // With 64 clips held, the next one is refused before an identifier is created.
        if (markPreviews.size() >= kMaximumMarkPreviews ||
            !Core::Platform::TryCreateRandomIdentifier(L"mark-preview", id))
        {
            return Unavailable(kPreviewLeaseUnavailableKey);
        }
        auto file = std::make_unique<BroadcastMarkPreviewFile>(path);
        // When the id is already taken, try_emplace leaves its argument unmoved. The file object
        // still owns the clip and can be handed to duplicate.
        if (!markPreviews.try_emplace(id, std::move(file)).second)
        {
            duplicate = std::move(file);
        }
        else
        {
            leaseId = std::move(id);
            return RuntimeOk();
        }
    }
    duplicate.reset(); // deletes the clip outside the lock
    return Unavailable(kPreviewLeaseUnavailableKey);
}

// An unknown or already released lease also succeeds, so a release may be repeated. The entry is
// moved to a local declared outside the locked block, so the file is deleted after the mutex is
// free.
RuntimeResult ApplicationSession::ReleaseBroadcastMarkPreview(const std::wstring& leaseId)
{
    std::unique_ptr<BroadcastMarkPreviewFile> released;
    {
        const std::lock_guard lock(markPreviewMutex);
        const auto found = markPreviews.find(leaseId);
        if (found != markPreviews.end())
        {
            released = std::move(found->second);
            markPreviews.erase(found);
        }
    }
    return RuntimeOk();
}

RuntimeResult ApplicationSession::CopyOutputMarkingLayoutSnapshot(
    const std::wstring& layoutId, const std::wstring& profileId, Core::PersistedOutputMarkFamily family,
    const std::wstring& collectionId, bool requireFamily, bool includeLive, Output::OutputMarkingLayoutSnapshot& out)
{
    out = {};
    std::shared_ptr<Output::OutputMarkingCoordinator> marking;
    if (RuntimeResult synchronized = SynchronizeOutputMarkingFirst(kSnapshotUnavailableKey, marking);
        synchronized.Failed())
    {
        return synchronized;
    }
    // An empty profile id asks for the whole layout; family, requireFamily and includeLive then
    // have no effect.
    const Core::CoreResult copied =
        profileId.empty()
            ? marking->Snapshot(layoutId, out, collectionId)
            : marking->ProfileSnapshot(layoutId, profileId, family, out, collectionId, requireFamily, includeLive);
    return CoreResultToRuntimeStatus(copied);
}

// Actions 3 and 4 begin an export after a synchronization, and the others delete saved marks. The
// artifact is filled only on the export path, so a caller that deletes must not read it.
RuntimeResult ApplicationSession::PrepareOutputMarkAction(
    std::uint32_t action, const std::wstring& profileId, const std::wstring& layoutId,
    Core::PersistedOutputMarkFamily family, const std::wstring& artifactId, std::vector<std::wstring> rangeIds,
    const std::wstring& collectionId, bool requireFamily, Core::PersistedOutputMarkArtifactRow& artifact)
{
    const bool exporting = action == kExportMarkedClips || action == kExportEveryClip;
    std::shared_ptr<Output::OutputMarkingCoordinator> marking;
    if (exporting)
    {
        if (RuntimeResult synchronized = SynchronizeOutputMarkingFirst(kSavedMarksUnavailableKey, marking);
            synchronized.Failed())
        {
            return synchronized;
        }
        // CompleteOutputMarkExport is the counterpart that ends an export by its key.
        return CoreResultToRuntimeStatus(marking->BeginExport(layoutId, profileId, family, artifactId,
                                                              std::move(rangeIds), action == kExportEveryClip, artifact,
                                                              collectionId, requireFamily));
    }
    // Deleting only touches saved sessions: no synchronization is needed.
    marking = OutputMarking();
    if (!marking)
    {
        return Unavailable(kSavedMarksUnavailableKey);
    }
    return CoreResultToRuntimeStatus(marking->DeleteSavedMarks(layoutId, profileId, family, artifactId,
                                                               std::move(rangeIds), action == kDeleteWholeSession,
                                                               collectionId, requireFamily));
}

// If the coordinator has been stopped in the meantime there is no export left to end, and the call
// does nothing.
void ApplicationSession::CompleteOutputMarkExport(const std::wstring& exportKey)
{
    if (const std::shared_ptr<Output::OutputMarkingCoordinator> marking = OutputMarking())
    {
        marking->EndExport(exportKey);
    }
}

RuntimeResult ApplicationSession::UpdateBroadcastMarkRange(const std::wstring& profileId, const std::wstring& layoutId,
                                                           const std::wstring& artifactId, const std::wstring& rangeId,
                                                           std::int64_t inNanoseconds, std::int64_t outNanoseconds,
                                                           const std::wstring& collectionId, std::int64_t mediaDuration)
{
    std::shared_ptr<Output::OutputMarkingCoordinator> marking;
    if (RuntimeResult synchronized = SynchronizeOutputMarkingFirst(kSavedMarksUnavailableKey, marking);
        synchronized.Failed())
    {
        return synchronized;
    }
    // The coordinator takes the layout before the profile, the reverse of this method's
    // parameters. Both are wide strings, so the compiler would not notice a swap.
    return CoreResultToRuntimeStatus(marking->UpdateBroadcastRange(
        layoutId, profileId, collectionId, artifactId, rangeId, inNanoseconds, outNanoseconds, mediaDuration));
}

} // namespace Orvex::Native::Runtime
