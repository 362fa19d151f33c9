// The content items of dynamic sources and their groups. The core session checks and
// stores every change; a change completes as every core operation does, so the render
// and scene edit state follow it and the host hears of it once.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DynamicContentRecords.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/UiLocalization.h"

namespace Orvex::Native::Runtime
{

namespace
{

// Passes requests about a source's content items to the core session and turns the answer into a
// RuntimeResult. The methods share one shape: take the raw pointer out of coreSession, fail at
// once when it is null, otherwise make a single core call. The read hands the core's result to
// CoreResultToRuntimeStatus; the edits hand theirs to CompleteCoreOperation, failed results
// included. Apart from the null pointer nothing is checked here, so ids, kinds and positions reach
// the core as the caller gave them.
RuntimeResult CoreUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
}

} // namespace

// A read changes nothing, so its result is only converted and no completion runs. Without a core
// the vector comes back as the caller passed it, old entries included, so its contents count only
// after a successful result.
RuntimeResult ApplicationSession::CopyDynamicContentItems(const std::wstring& sourceId,
                                                          std::vector<Core::DynamicContentItemRecord>& items) const
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    return CoreResultToRuntimeStatus(core->ReadDynamicContentItems(sourceId, items));
}

RuntimeResult ApplicationSession::MutateDynamicContentGroup(std::uint32_t operation, const std::wstring& sourceId,
                                                            const std::wstring& groupId, const std::wstring& name,
                                                            const std::vector<std::wstring>& itemIds,
                                                            const std::wstring& anchorItemId, bool placeAfter)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"dynamic.group.error.runtimeUnavailable"));
    }
    // The caller's number is cast to the enum as it stands; no value is turned away at this point.
    // The core call is the argument of CompleteCoreOperation, so it has already run when
    // completion begins.
    return CompleteCoreOperation(
        core->MutateDynamicContentGroup(static_cast<Core::DynamicContentGroupOperation>(operation), sourceId, groupId,
                                        name, itemIds, anchorItemId, placeAfter));
}

RuntimeResult ApplicationSession::AddDynamicContentItem(const std::wstring& sourceId, std::int32_t kind,
                                                        const std::filesystem::path& file, const std::wstring& text,
                                                        Core::DynamicContentItemRecord& added)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    return CompleteCoreOperation(core->AddDynamicContentItem(sourceId, kind, file, text, added));
}

RuntimeResult ApplicationSession::AddDynamicContentItems(const std::wstring& sourceId, std::int32_t kind,
                                                         const std::vector<std::filesystem::path>& files,
                                                         std::vector<Core::DynamicContentItemRecord>& added,
                                                         std::uint64_t& skipped,
                                                         const std::shared_ptr<const std::atomic<bool>>& cancel)
{
    // Both outputs are reset before the null check. A caller that passes in 3 old records and a
    // skipped count of 2 gets an empty vector and 0 when there is no core, not the figures of an
    // earlier batch.
    added.clear();
    skipped = 0;
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // The whole batch is one core call and one completion, where 50 calls of AddDynamicContentItem
    // would complete 50 times. The shared pointer keeps the cancel flag alive for as long as a
    // copy is held, and its const element type lets the receiver read the flag but not set it. The
    // last argument is fixed to false, so callers cannot choose it.
    return CompleteCoreOperation(core->AddDynamicContentItems(sourceId, kind, files, added, skipped, cancel, false));
}

RuntimeResult ApplicationSession::UpdateDynamicContentItem(const std::wstring& itemId, std::int32_t kind,
                                                           const std::filesystem::path& file, const std::wstring& text,
                                                           Core::DynamicContentItemRecord& updated)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    return CompleteCoreOperation(core->UpdateDynamicContentItem(itemId, kind, file, text, updated));
}

// Both points are signed 64-bit numbers and are not compared here, so a call with the two swapped
// would still compile and reach the core.
RuntimeResult ApplicationSession::UpdateDynamicVideoContentRange(const std::wstring& itemId, std::int64_t inPoint,
                                                                 std::int64_t outPoint,
                                                                 Core::DynamicContentItemRecord& updated)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    return CompleteCoreOperation(core->UpdateDynamicVideoContentRange(itemId, inPoint, outPoint, updated));
}

RuntimeResult ApplicationSession::DeleteDynamicContentItem(const std::wstring& itemId)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    return CompleteCoreOperation(core->DeleteDynamicContentItem(itemId));
}

RuntimeResult ApplicationSession::SetDynamicContentItemActive(const std::wstring& sourceId, const std::wstring& itemId)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    return CompleteCoreOperation(core->SetDynamicContentItemActive(sourceId, itemId));
}

RuntimeResult ApplicationSession::StepDynamicContentItem(const std::wstring& sourceId, bool forward, bool wrap)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.af6cb2059402c990"));
    }
    // The item to step from is not an argument: the core gets only the source, the direction and
    // the wrap flag, and has to find the current item itself.
    return CompleteCoreOperation(core->StepDynamicContentItem(sourceId, forward, wrap));
}

RuntimeResult ApplicationSession::ReorderDynamicContentItem(const std::wstring& sourceId, const std::wstring& itemId,
                                                            const std::wstring& targetItemId, std::uint32_t placement)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // Unlike the group operation above, placement stays a plain number on its way to the core.
    return CompleteCoreOperation(core->ReorderDynamicContentItem(sourceId, itemId, targetItemId, placement));
}

} // namespace Orvex::Native::Runtime
