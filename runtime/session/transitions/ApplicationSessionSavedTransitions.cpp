/*
 * Passes edits of saved scene transitions and of the transition board from the session to the
 * Core. Each method fetches the Core session first and fails without touching anything when there
 * is none. Calls that change the workspace finish through CompleteCoreOperation, which also brings
 * the rest of the session up to date. Calls that only read, the export and the archive read, just
 * translate the Core's result. The board can travel as a file through export and import, or as a
 * string through the archive pair at the end.
 */
#include "runtime/session/ApplicationSession.h"

#include "runtime/core/CoreSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/UiLocalization.h"

namespace Orvex::Native::Runtime
{
namespace
{

RuntimeResult CoreUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
}

// Used by the archive pair, whose message is looked up by a key that names the calling method; the
// other methods share the fixed text above.
RuntimeResult BoardUnavailable(std::wstring_view key)
{
    return MakeResult(RuntimeCode::Failed, UiMessage(key));
}

} // namespace

// The Core hands back the stored record, but it is dropped here, so a caller that needs the new id
// must find it in the refreshed state.
RuntimeResult ApplicationSession::CreateCoreSavedSceneTransition(const Core::SavedSceneTransitionRecord& record,
                                                                 bool restrict)
{
    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    Core::SavedSceneTransitionRecord created;
    return CompleteCoreOperation(core->CreateSavedSceneTransition(record, created, restrict));
}

RuntimeResult ApplicationSession::UpdateCoreSavedSceneTransition(const std::wstring& id,
                                                                 const Core::SavedSceneTransitionRecord& record,
                                                                 bool restrict)
{
    // The pointer is read once into a local, so the null test and the call use the same session.
    // The methods below follow the same pattern.
    Core::CoreSession* core = CoreSession();
    return core == nullptr ? CoreUnavailable()
                           : CompleteCoreOperation(core->UpdateSavedSceneTransition(id, record, restrict));
}

RuntimeResult ApplicationSession::SetCoreSavedSceneTransitionDefault(const std::wstring& id,
                                                                     const std::wstring& collection)
{
    Core::CoreSession* core = CoreSession();
    return core == nullptr ? CoreUnavailable()
                           : CompleteCoreOperation(core->SetSavedSceneTransitionDefault(id, collection));
}

// The duration goes along even when enabled is false; what becomes of it then is left to the Core.
RuntimeResult ApplicationSession::SetCoreSavedSceneTransitionQuick(const std::wstring& id, bool enabled,
                                                                   std::uint32_t durationMs,
                                                                   const std::wstring& collection)
{
    Core::CoreSession* core = CoreSession();
    return core == nullptr
               ? CoreUnavailable()
               : CompleteCoreOperation(core->SetSavedSceneTransitionQuick(id, enabled, durationMs, collection));
}

RuntimeResult ApplicationSession::DeleteCoreSavedSceneTransition(const std::wstring& id, const std::wstring& collection)
{
    Core::CoreSession* core = CoreSession();
    return core == nullptr ? CoreUnavailable()
                           : CompleteCoreOperation(core->DeleteSavedSceneTransition(id, collection));
}

RuntimeResult ApplicationSession::SetCoreTransitionBoardEnabled(const std::wstring& collection, bool enabled,
                                                                bool restrict)
{
    Core::CoreSession* core = CoreSession();
    return core == nullptr ? CoreUnavailable()
                           : CompleteCoreOperation(core->SetTransitionBoardEnabled(collection, enabled, restrict));
}

// Adds or changes a rule and reports the id under which the Core stored it, which the caller may
// not know beforehand.
RuntimeResult ApplicationSession::UpsertCoreTransitionBoardRule(const Core::TransitionBoardRuleRecord& rule,
                                                                std::wstring* savedId, bool restrict)
{
    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    Core::TransitionBoardRuleRecord stored;
    const Core::CoreResult result = core->UpsertTransitionBoardRule(rule, stored, restrict);
    // The id is filled in on the Core's success alone, before the completion step, so it can be
    // set even if that step fails. Pass null when the id isn't needed; on a refusal the string
    // keeps its old value.
    if (savedId != nullptr && result.Succeeded())
    {
        *savedId = std::move(stored.id);
    }
    return CompleteCoreOperation(result);
}

// The whole list goes to the Core in one call, so the session completes once for all the rules and
// not once per rule.
RuntimeResult ApplicationSession::DeleteCoreTransitionBoardRules(const std::wstring& collection,
                                                                 const std::vector<std::wstring>& ids, bool restrict)
{
    Core::CoreSession* core = CoreSession();
    return core == nullptr ? CoreUnavailable()
                           : CompleteCoreOperation(core->DeleteTransitionBoardRules(collection, ids, restrict));
}

RuntimeResult ApplicationSession::ExportCoreTransitionBoard(const std::wstring& collection,
                                                            const std::vector<std::wstring>& ids,
                                                            const std::filesystem::path& path, bool restrict)
{
    Core::CoreSession* core = CoreSession();
    // Nothing in the workspace changes: no refresh.
    return core == nullptr ? CoreUnavailable()
                           : CoreResultToRuntimeStatus(core->ExportTransitionBoard(collection, ids, path, restrict));
}

// Reads from a file but changes the collection's board, so unlike the export it needs the full
// completion step.
RuntimeResult ApplicationSession::ImportCoreTransitionBoard(const std::wstring& collection,
                                                            const std::filesystem::path& path, bool restrict)
{
    Core::CoreSession* core = CoreSession();
    return core == nullptr ? CoreUnavailable()
                           : CompleteCoreOperation(core->ImportTransitionBoard(collection, path, restrict));
}

// Fills a string in memory where the export writes to a path. Nothing in the workspace changes, so
// there is no refresh here either. When the Core is absent, the archive argument is left
// untouched.
RuntimeResult ApplicationSession::ReadCoreTransitionBoardArchive(const std::wstring& collection,
                                                                 const std::vector<std::wstring>& ids,
                                                                 std::string& archive)
{
    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return BoardUnavailable(
            L"automation.transitionBoard.unavailable.ApplicationSession.ReadCoreTransitionBoardArchive");
    }
    return CoreResultToRuntimeStatus(core->ReadActiveTransitionBoardArchive(collection, ids, archive));
}

// The counterpart of ReadCoreTransitionBoardArchive: it takes the same kind of string and writes
// it to the board. Because that changes the workspace, it ends with CompleteCoreOperation.
RuntimeResult ApplicationSession::ApplyCoreTransitionBoardArchive(const std::wstring& collection,
                                                                  const std::string& archive)
{
    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return BoardUnavailable(
            L"automation.transitionBoard.unavailable.ApplicationSession.ApplyCoreTransitionBoardArchive");
    }
    return CompleteCoreOperation(core->ApplyActiveTransitionBoardArchive(collection, archive));
}

} // namespace Orvex::Native::Runtime
