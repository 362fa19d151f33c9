#pragma once

#include "foundation/core/CoreResult.h"
#include "foundation/shortcuts/ShortcutBindings.h"
#include "foundation/shortcuts/ShortcutRules.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The core session's handling of local-control bindings: the numbered scene shortcuts
// every collection gets, the replacement of the whole binding set from the host's
// shortcut editor, and the reads of the published bindings.
namespace Orvex::Native::Core
{

struct DomainSnapshot;
class PersistenceSession;
class SettingsSession;
class WorkspaceSession;

// True once the numbered scene shortcuts were seeded at an opening.
inline constexpr wchar_t kScenePositionShortcutsInitializedSettingKey[] =
    L"automation.localControls.scenePositionsInitialized";

// What the host's shortcut editor reads: the published bindings as a document, the
// active collection and the revision they belong to.
struct ShortcutStateSnapshot
{
    std::wstring document;
    std::wstring activeCollectionId;
    std::uint64_t revision = 0;
};

// The numbered scene shortcut `position` (1 to 10) of a collection:
// "system:scene-position:<n>:<collection id>" running "workspace.scene.position.<n>"
// on Ctrl+1 to Ctrl+9, and Ctrl+0 for the tenth.
ShortcutBindingRecord NumberedSceneShortcut(unsigned position, const std::wstring& collectionId);

// A binding of no collection named "system:scene-position:" and 1 to 10, as bindings
// were stored before they belonged to a collection.
bool IsLegacyNumberedSceneShortcut(const ShortcutBindingRecord& binding);

// Appends the numbered scene shortcuts that the collection lacks: a number is skipped
// when its binding id exists, or when a binding of the collection already runs its
// command or already uses its control on the keyboard; nothing is added once the
// snapshot holds the document's limit of bindings.
void SeedNumberedSceneShortcuts(DomainSnapshot& snapshot, const std::wstring& collectionId);

// The opening step: seeds the active collection's numbered shortcuts once per database
// (or gives the legacy numbered bindings of a one-collection workspace to that
// collection), stores the bindings and the seeded flag in one transaction and installs
// the result in the workspace session. A migration that would conflict is left out and
// succeeds; only a failed save is reported, and it leaves the workspace as it was.
CoreResult InitializeNumberedSceneShortcuts(SettingsSession& settings, PersistenceSession& persistence,
                                            WorkspaceSession& workspace);
// The same with the caller's copy of the state (`current`, as Snapshot gives it), which
// the step reads instead of copying the state again and keeps equal to the state.
CoreResult InitializeNumberedSceneShortcuts(SettingsSession& settings, PersistenceSession& persistence,
                                            WorkspaceSession& workspace, DomainSnapshot& current);

// Replaces every binding by those of `document` when the caller edited what is stored
// now (`expectedDocument`) and, for a non-empty `expectedCollectionId`, that
// collection is active. Bindings of no collection can only be kept or removed. Saves
// against `published` (what the database holds; may be null) and carries the change
// into the undo history; a failure leaves the workspace as it was. The caller holds
// the core session's lock, has checked that it is open, and publishes on success.
CoreResult ReplaceShortcutBindings(WorkspaceSession& workspace, PersistenceSession& persistence,
                                   const DomainSnapshot* published, const std::wstring& document,
                                   const std::wstring& expectedDocument, std::wstring_view expectedCollectionId);
// The same for a caller that passes its open flag instead of checking it: a closed
// core session refuses with code 3.
CoreResult ReplaceShortcutBindings(WorkspaceSession& workspace, PersistenceSession& persistence, bool open,
                                   const DomainSnapshot* published, const std::wstring& document,
                                   const std::wstring& expectedDocument, std::wstring_view expectedCollectionId);

// The revision of a published state whose shortcut document and active collection
// are given, after a state with the previous ones (`previousRevision` 0: none was
// published, which gives 1).
std::uint64_t NextShortcutRevision(std::uint64_t previousRevision, std::wstring_view previousDocument,
                                   std::wstring_view previousCollectionId, std::wstring_view document,
                                   std::wstring_view activeCollectionId) noexcept;

// The match of a control event against the published bindings, carrying the revision
// they were published with.
ShortcutMatchResult MatchPublishedShortcut(const std::vector<ShortcutBindingRecord>& bindings,
                                           std::wstring_view activeCollectionId, std::uint64_t revision,
                                           std::uint32_t deviceKind, std::uint32_t actionKind,
                                           std::wstring_view control, std::wstring_view scope);

} // namespace Orvex::Native::Core
