// The audio source preview exports: each checks its record before it resolves the
// runtime handle.

#include "orvex/runtime/audio.h"
#include "orvex/runtime/core_edits.h"

#include "foundation/core/Export.h"
#include "runtime/abi/AudioSourcePreviewView.h"
#include "runtime/abi/CoreEditSourceSettings.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/abi/views/AudioGraphView.h"
#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/AudioSourcePreviewMeterSink.h"

#include <cstring>
#include <memory>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

// Everything a filled source preview record points into.
struct OwnedAudioSourcePreviewSnapshot
{
    // The record's text views point into this store, so they stay readable until the owner is
    // destroyed and not after.
    RuntimeAbiTextOwner texts;
    // The session copies its state into this member first, and the record is then filled from the
    // copy, so filling never reads the live session.
    AudioSourcePreviewSnapshot snapshot;
    std::vector<OrvexRuntimeAudioMeterChannelSnapshot> channels;
};

// Null and zero-length text count as the same thing; only the first unit is read, so a long text
// costs nothing to test.
bool IsEmptyText(const OrvexRuntimeChar16* text) noexcept
{
    return text == nullptr || text[0] == 0;
}

OrvexRuntimeStatus Contract(const wchar_t* message)
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, message);
}

// The owner must already sit at its final address, because the record keeps pointers into it.
// PrepareAudioPreviewView meets this by allocating it on the heap and later handing over only the
// pointer.
void FillSourcePreviewRecord(OwnedAudioSourcePreviewSnapshot& owner, OrvexRuntimeAudioSourcePreviewSnapshot& record)
{
    // Clearing comes before the size is set, since it would wipe the size too.
    std::memset(static_cast<void*>(&record), 0, sizeof(record));
    record.size = sizeof(record);
    // The scope has to exist before the first MakeTextView below and last until the final one, as
    // it ties the texts made here to this owner.
    const RuntimeAbiTextScope scope(owner.texts);
    const AudioSourcePreviewSnapshot& snapshot = owner.snapshot;
    record.previewId = MakeTextView(snapshot.sourceId);
    PopulateAudioMeterSnapshot(snapshot.meter, owner.channels, record.meter);
    record.framesReceived = snapshot.frameTotal;
    record.blocksReceived = snapshot.blockTotal;
    record.reserved1 = 0;
    record.active = snapshot.active ? 1u : 0u;
    record.problem = snapshot.degraded ? 1u : 0u;
    record.reserved2 = 0;
    // Status and detail text are sanitized before they go out, while the preview id above is
    // passed as the session stored it.
    record.statusText = MakeTextView(SanitizeUserVisibleRuntimeText(snapshot.statusText));
    record.detailText = MakeTextView(SanitizeUserVisibleRuntimeText(snapshot.detailText));
}

} // namespace

RuntimeResult PrepareAudioPreviewView(const ApplicationSession& session, const std::wstring& previewId,
                                      OrvexRuntimeAudioSourcePreviewSnapshot& record)
{
    // Until the release below, the unique_ptr frees the owner on a failed copy or an exception.
    auto owner = std::make_unique<OwnedAudioSourcePreviewSnapshot>();
    if (RuntimeResult copied = session.CopyAudioSourcePreviewSnapshot(previewId, owner->snapshot); copied.Failed())
    {
        return copied;
    }
    // Filling a local record means that a failure halfway leaves the caller's record as it was,
    // with no pointer into a freed owner.
    OrvexRuntimeAudioSourcePreviewSnapshot filled{};
    FillSourcePreviewRecord(*owner, filled);
    // Ownership passes to the record only after the last step that builds text or arrays. The
    // assignment that follows replaces the caller's record whole, without freeing an owner it may
    // already hold, so a filled record must be disposed before it is used again.
    filled.owner = owner.release();
    record = filled;
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;
using Orvex::Native::Abi::FromAbiText;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_audio_source_preview_open(
    OrvexRuntimeHandle runtime, const OrvexRuntimeSourceProviderPreviewOpenArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            // The null test must stay first, since the later tests read through the pointer. The
            // size has to match exactly: a longer record is refused just as a shorter one is.
            if (args == nullptr || args->size != sizeof(OrvexRuntimeSourceProviderPreviewOpenArgs) ||
                IsEmptyText(args->previewId) || IsEmptyText(args->providerKey) || args->flags != 0)
            {
                return Contract(L"Audio Source preview open arguments did not match the Runtime ABI contract.");
            }
            const std::wstring previewId = FromAbiText(args->previewId);
            const std::wstring providerKey = FromAbiText(args->providerKey);
            // The display name is optional, so null becomes an empty string here, unlike the two
            // ids above, where null or empty is refused.
            const std::wstring displayName =
                args->displayName == nullptr ? std::wstring() : FromAbiText(args->displayName);
            std::vector<Orvex::Native::Core::SourceSettingRecord> settings;
            // A value in the optional means refusal and carries the status to return; an empty
            // optional means the settings were taken. This runs before the handle is resolved, so
            // a bad settings list is reported even when the handle is bad too.
            if (const std::optional<OrvexRuntimeStatus> refused =
                    CoreEdit::CopySourceSettingArgs(args->settings, args->settingCount, settings))
            {
                return *refused;
            }
            return WithResolvedRuntime(runtime,
                                       [&](const std::shared_ptr<ApplicationSession>& session)
                                       {
                                           return ToStatus(session->OpenAudioSourcePreviewSource(
                                               previewId, providerKey, args->sourceKind, displayName, settings));
                                       });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_audio_source_preview_get_snapshot(
    OrvexRuntimeHandle runtime, const OrvexRuntimeChar16* previewId, OrvexRuntimeAudioSourcePreviewSnapshot* snapshot)
{
    return GuardStatusExport(
        [&]
        {
            // The host must set the size before the call, although this is an output record. An
            // empty preview id passes this check and is left to the session to answer.
            if (previewId == nullptr || snapshot == nullptr ||
                snapshot->size != sizeof(OrvexRuntimeAudioSourcePreviewSnapshot))
            {
                return Contract(L"Audio Source preview snapshot arguments did not match the Runtime ABI contract.");
            }
            const std::wstring id = FromAbiText(previewId);
            return WithResolvedRuntime(runtime,
                                       [&](const std::shared_ptr<ApplicationSession>& session)
                                       { return ToStatus(PrepareAudioPreviewView(*session, id, *snapshot)); });
        });
}

extern "C" ORVEX_EXPORT void
orvex_runtime_audio_source_preview_snapshot_dispose(OrvexRuntimeAudioSourcePreviewSnapshot* snapshot)
{
    // The type named here must be the one PrepareAudioPreviewView released into the record; change
    // both together.
    DisposeOwnedRecord<OwnedAudioSourcePreviewSnapshot>(snapshot);
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_audio_source_preview_close(
    OrvexRuntimeHandle runtime, const OrvexRuntimeSourceProviderPreviewCloseArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            if (args == nullptr || args->size != sizeof(OrvexRuntimeSourceProviderPreviewCloseArgs) ||
                IsEmptyText(args->previewId) || args->flags != 0)
            {
                return Contract(L"Audio Source preview close arguments did not match the Runtime ABI contract.");
            }
            const std::wstring id = FromAbiText(args->previewId);
            return WithResolvedRuntime(runtime, [&](const std::shared_ptr<ApplicationSession>& session)
                                       { return ToStatus(session->CloseAudioSourcePreviewSource(id)); });
        });
}
