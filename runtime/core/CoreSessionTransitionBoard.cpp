// The core session's side of a collection's transition board: switching it, its rules,
// board files and the board as archive text.

#include "runtime/core/CoreSession.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/board/TransitionBoardFile.h"

namespace Orvex::Native::Core
{

namespace
{

// The first refusal covers the edits made directly on rules, the other two the board files. The
// archive text methods use none of them and answer with `BoardUnavailable` instead.
constexpr NotOpenRefusal kBoardChanged{EditSubject::TransitionBoard, EditVerb::BeChanged};
constexpr NotOpenRefusal kBoardExported{EditSubject::TransitionBoard, EditVerb::BeExported};
constexpr NotOpenRefusal kBoardImported{EditSubject::TransitionBoard, EditVerb::BeImported};

CoreResult BoardUnavailable(const wchar_t* key)
{
    return Localization::Failure(CoreErrorCode::InvalidState, key);
}

// The switch, upsert and delete edits compare with the active collection's id as it
// stands, the empty text when none is active.
auto ActiveCollectionCheck(bool activeCollectionOnly, std::wstring_view collectionId, const wchar_t* key)
{
    // The check captures a view and a key pointer, not copies of the text, so it must not outlive
    // the caller's collection id. With `activeCollectionOnly` false it passes for any id. With it
    // true, an empty id passes when no collection is active, which `IsActiveCollection` would
    // refuse.
    return [activeCollectionOnly, collectionId, key](const DomainSnapshot& previous) {
        return !activeCollectionOnly || collectionId == ActiveCollectionId(previous) ? CoreOk()
                                                                                     : BoardUnavailable(key);
    };
}

// Files and archive text need a named collection that is the active one.
bool IsActiveCollection(const DomainSnapshot& snapshot, std::wstring_view collectionId)
{
    return !collectionId.empty() && collectionId == ActiveCollectionId(snapshot);
}

} // namespace

CoreResult CoreSession::SetTransitionBoardEnabled(std::wstring_view collectionId, bool enabled,
                                                  bool activeCollectionOnly)
{
    // The check sees the state before the edit. Without `activeCollectionOnly` this method leaves
    // judging the collection id to the workspace.
    return RunCheckedDomainEdit(
        kBoardChanged,
        ActiveCollectionCheck(activeCollectionOnly, collectionId,
                              L"automation.transitionBoard.unavailable.CoreSession.SetTransitionBoardEnabled"),
        [&](WorkspaceSession& workspace) { return workspace.SetTransitionBoardEnabled(collectionId, enabled); });
}

CoreResult CoreSession::UpsertTransitionBoardRule(const TransitionBoardRuleRecord& rule,
                                                  TransitionBoardRuleRecord& stored, bool activeCollectionOnly)
{
    // The collection to check comes from the rule itself. `stored` is written only by the
    // workspace call, so it keeps the caller's value when the edit is not reached.
    return RunCheckedDomainEdit(
        kBoardChanged,
        ActiveCollectionCheck(activeCollectionOnly, rule.collection_id,
                              L"automation.transitionBoard.unavailable.CoreSession.UpsertTransitionBoardRule"),
        [&](WorkspaceSession& workspace) { return workspace.UpsertTransitionBoardRule(rule, stored); });
}

CoreResult CoreSession::DeleteTransitionBoardRules(std::wstring_view collectionId,
                                                   const std::vector<std::wstring>& ruleIds,
                                                   bool activeCollectionOnly)
{
    // All ids go to the workspace in one edit, not one edit per rule.
    return RunCheckedDomainEdit(
        kBoardChanged,
        ActiveCollectionCheck(activeCollectionOnly, collectionId,
                              L"automation.transitionBoard.unavailable.CoreSession.DeleteTransitionBoardRules"),
        [&](WorkspaceSession& workspace) { return workspace.DeleteTransitionBoardRules(collectionId, ruleIds); });
}

CoreResult CoreSession::ImportTransitionBoardRules(std::wstring_view collectionId, bool enabled,
                                                   const std::vector<TransitionBoardRuleRecord>& rules)
{
    // No check against the active collection is made here, so rules can be imported for a
    // collection that is not active.
    return RunDomainEdit(kBoardChanged, [&](WorkspaceSession& workspace) {
        return workspace.ImportTransitionBoardRules(collectionId, enabled, rules);
    });
}

CoreResult CoreSession::ExportTransitionBoard(std::wstring_view collectionId, const std::vector<std::wstring>& ruleIds,
                                              const std::filesystem::path& path, bool activeCollectionOnly)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return kBoardExported.Result();
    }
    // One snapshot serves both the check and the export, so the file describes the very state that
    // was checked. The workspace itself is only read.
    const DomainSnapshot snapshot = workspace_.Snapshot();
    if (activeCollectionOnly && !IsActiveCollection(snapshot, collectionId))
    {
        return BoardUnavailable(L"automation.transitionBoard.unavailable.CoreSession.ExportTransitionBoard");
    }
    return ExportTransitionBoardFile(snapshot, collectionId, ruleIds, path);
}

CoreResult CoreSession::ImportTransitionBoard(std::wstring_view collectionId, const std::filesystem::path& path,
                                              bool activeCollectionOnly)
{
    return RunCheckedDomainEdit(
        kBoardImported,
        [&](const DomainSnapshot& previous) {
            // This uses `IsActiveCollection`, so an empty id is refused under
            // `activeCollectionOnly` even when no collection is active.
            return !activeCollectionOnly || IsActiveCollection(previous, collectionId)
                       ? CoreOk()
                       : BoardUnavailable(L"automation.transitionBoard.unavailable.CoreSession.ImportTransitionBoard");
        },
        [&](WorkspaceSession& workspace) {
            // The file is decoded into locals first, so one that cannot be read returns before any
            // rule in the workspace changes. `enabled` stays true unless the decoder sets it.
            bool enabled = true;
            std::vector<TransitionBoardRuleRecord> rules;
            CoreResult decoded = ImportTransitionBoardFile(workspace.Snapshot(), collectionId, path, enabled, rules);
            if (decoded.Failed())
            {
                return decoded;
            }
            return workspace.ImportTransitionBoardRules(collectionId, enabled, rules);
        });
}

CoreResult CoreSession::ReadActiveTransitionBoardArchive(std::wstring_view collectionId,
                                                         const std::vector<std::wstring>& ruleIds,
                                                         std::string& archive)
{
    // Cleared before the first check, so a refused call cannot leave an earlier board's text with
    // the caller.
    archive.clear();
    std::lock_guard lock(sessionMutex_);
    // A closed session and an empty id share one message; an id that is not the active one gets
    // its own below, so the two cases can be told apart.
    if (!IsOpen() || collectionId.empty())
    {
        return BoardUnavailable(L"automation.transitionBoard.unavailable.CoreSession.ReadActiveTransitionBoardArchive");
    }
    const DomainSnapshot snapshot = workspace_.Snapshot();
    if (collectionId != ActiveCollectionId(snapshot))
    {
        return BoardUnavailable(
            L"automation.transitionBoard.unavailable.CoreSession.ReadActiveTransitionBoardArchive2");
    }
    // Encoding uses the snapshot just checked, so the active collection cannot differ between the
    // check and the text.
    return EncodeTransitionBoardArchive(snapshot, collectionId, ruleIds, archive);
}

CoreResult CoreSession::ApplyActiveTransitionBoardArchive(std::wstring_view collectionId, std::string_view archive)
{
    std::lock_guard lock(sessionMutex_);
    // This one snapshot is used for the check, the decoding, the rollback and as the previous
    // state of the save, so it has to be taken before the import.
    const DomainSnapshot previous = workspace_.Snapshot();
    if (!IsOpen() || !IsActiveCollection(previous, collectionId))
    {
        return BoardUnavailable(
            L"automation.transitionBoard.unavailable.CoreSession.ApplyActiveTransitionBoardArchive");
    }
    bool enabled = true;
    std::vector<TransitionBoardRuleRecord> rules;
    // Decoding fills locals only, so a failure needs no rollback.
    CoreResult result = DecodeTransitionBoardArchive(previous, collectionId, archive, enabled, rules);
    if (result.Failed())
    {
        return result;
    }
    result = workspace_.ImportTransitionBoardRules(collectionId, enabled, rules);
    if (result.Failed())
    {
        // This method edits `workspace_` directly instead of through `RunDomainEdit`, so it has to
        // undo a failed import itself.
        workspace_.RestoreSnapshot(previous);
        return result;
    }
    // `previous` tells the save which state the edit started from.
    return SaveDomainMutation(previous, DomainMutationScope::Edit, {}, {});
}

} // namespace Orvex::Native::Core
