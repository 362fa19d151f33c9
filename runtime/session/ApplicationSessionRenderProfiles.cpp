// Render profiles and custom layout presets: the reusable render settings of the
// workspace, written by the core session and completed as every core operation is.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/CollectionRecords.h"
#include "runtime/core/domain/LayoutRecords.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreSettingReaders.h"

namespace Orvex::Native::Runtime
{

namespace
{

RuntimeResult CoreUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
}

} // namespace

// The lock is held through the completion, whose full refresh also brings the output sessions in
// line with the committed profiles.
RuntimeResult ApplicationSession::UpsertCoreRenderProfile(const Core::RenderProfileRecord& profile,
                                                          std::wstring& profileId, bool change)
{
    std::lock_guard outputLock(outputMutex);
    profileId.clear();
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    Core::RenderProfileRecord stored;
    const Core::CoreResult upserted = core->UpsertRenderProfile(profile, stored, change);
    RuntimeResult completed = CompleteCoreOperation(upserted);
    // The id is handed out when both the write and its completion succeeded. If the refresh fails
    // after the core has stored the profile, the id stays empty, so an empty id does not prove
    // that nothing was stored.
    if (upserted.Succeeded() && completed.Succeeded())
    {
        profileId = std::move(stored.id);
    }
    return completed;
}

// A refusal by the core comes back before any refresh runs; after a successful delete the output
// sessions are synced while the lock is still held.
RuntimeResult ApplicationSession::DeleteCoreRenderProfile(const std::wstring& profileId)
{
    std::lock_guard outputLock(outputMutex);
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    return CompleteCoreOperation(core->DeleteRenderProfile(profileId));
}

RuntimeResult ApplicationSession::RefreshCoreDefaultRenderProfiles(std::wstring& message)
{
    std::lock_guard outputLock(outputMutex);
    // Cleared before the core check, so the caller does not show the text of an earlier call when
    // the core is missing.
    message.clear();
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    return CompleteCoreOperation(core->RefreshDefaultRenderProfiles(message));
}

// The designer surface has no session of its own here yet, so a changed preset leaves
// nothing else to bring in line.
RuntimeResult ApplicationSession::UpsertCoreLayoutPreset(const Core::CustomLayoutPresetRecord& preset,
                                                         std::wstring& presetId, bool change)
{
    std::lock_guard outputLock(outputMutex);
    presetId.clear();
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    Core::CustomLayoutPresetRecord stored;
    const Core::CoreResult upserted = core->UpsertLayoutPresetOption(preset, stored, change);
    RuntimeResult completed = CompleteCoreOperation(upserted);
    // The same rule as for render profiles: a preset that was stored but whose completion failed
    // returns the failure and no id.
    if (upserted.Succeeded() && completed.Succeeded())
    {
        presetId = std::move(stored.id);
    }
    return completed;
}

// Kind and id together name the preset and go to the core unchanged. The deletion is completed
// with a full refresh under the output lock, like the other writes here.
RuntimeResult ApplicationSession::DeleteCoreLayoutPreset(std::int32_t kind, const std::wstring& presetId)
{
    std::lock_guard outputLock(outputMutex);
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    return CompleteCoreOperation(core->DeleteLayoutPresetOption(kind, presetId));
}

} // namespace Orvex::Native::Runtime
