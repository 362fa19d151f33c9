// Drawing tool presets: a Draw source's tool saved under a name in its collection,
// refreshed from a source later and given to any Draw source of that collection.

#include "runtime/core/CoreSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

namespace Orvex::Native::Runtime
{

namespace
{

// Passes the create, update, apply and remove edits on to the core session and turns each answer
// into a RuntimeResult through CompleteCoreOperation. The methods copy the coreSession pointer
// into a local and test it first; without a core they return Failed with a message key of their
// own. Ids and names go on as they came, with no check made here.
RuntimeResult Unavailable(const wchar_t* key)
{
    return MakeResult(RuntimeCode::Failed, UiMessage(key));
}

} // namespace

RuntimeResult ApplicationSession::CreateCoreDrawToolPreset(const std::wstring& collectionId,
                                                           const std::wstring& sourceId, const std::wstring& name)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return Unavailable(L"native.191c0a6be4028921");
    }
    // Needed only as an argument of the core call. It is dropped on return, so the caller learns
    // the result but not the new preset's record.
    Core::DrawToolPresetRecord created;
    return CompleteCoreOperation(core->CreateDrawToolPresetFromSource(collectionId, sourceId, name, created));
}

RuntimeResult ApplicationSession::UpdateCoreDrawToolPreset(const std::wstring& presetId, const std::wstring& sourceId)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? Unavailable(L"native.ApplicationSession.5f10b9782d69")
                           : CompleteCoreOperation(core->UpdateDrawToolPresetFromSource(presetId, sourceId));
}

RuntimeResult ApplicationSession::ApplyCoreDrawToolPreset(const std::wstring& presetId, const std::wstring& sourceId)
{
    Core::CoreSession* core = coreSession.get();
    // Both ids are plain strings, so swapping them would still compile.
    return core == nullptr ? Unavailable(L"native.ApplicationSession.f90eb5019b06")
                           : CompleteCoreOperation(core->ApplyDrawToolPresetToSource(presetId, sourceId));
}

RuntimeResult ApplicationSession::RemoveCoreDrawToolPreset(const std::wstring& presetId)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? Unavailable(L"native.ApplicationSession.004ee6030dd0")
                           : CompleteCoreOperation(core->RemoveDrawToolPreset(presetId));
}

} // namespace Orvex::Native::Runtime
