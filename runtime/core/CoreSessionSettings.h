#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/SettingsSession.h"

#include <string>
#include <string_view>
#include <vector>

// The core session's setting operations: reading and drafting settings, saving drafts,
// saving batches all or nothing, the per-collection view state of the workspace window
// and the pruning of output profile secrets. Each is the body of the core session's
// method of the same name; the core session passes its members and its open flag, and
// holds its own lock where the method is one that takes it.
namespace Orvex::Native::Core
{

struct DomainSnapshot;
class PersistenceSession;
class StudioTransitionSession;
class WorkspaceSession;

// Which guest inputs already received their audio filters; the runtime keeps it.
inline constexpr wchar_t kGuestAudioInitializedInputsSettingKey[] = L"guest.audioFilters.initializedInputs";
inline constexpr wchar_t kGuestAudioFiltersEnabledSettingKey[] = L"guest.audioFilters.enabled";
inline constexpr wchar_t kGuestAudioFilterPresetSettingKey[] = L"guest.audioFilters.presetId";
inline constexpr wchar_t kStudioDuplicateSceneSettingKey[] = L"studioMode.duplicateScene";
inline constexpr wchar_t kStudioDuplicateSourcesSettingKey[] = L"studioMode.duplicateSources";
// The preview edit lock of a collection (collection-scoped).
inline constexpr wchar_t kPreviewEditLockSettingKey[] = L"workspace.preview.locked";

// The members of the core session its setting operations work on.
struct CoreSettingsContext
{
    SettingsSession& settings;
    PersistenceSession& persistence;
    WorkspaceSession& workspace;
    StudioTransitionSession& studio;
};

// The studio mode duplication options as the saved settings give them. Duplicated
// sources need a duplicated scene, so sources without scene (which no save lets
// through, but an older database may hold) read as off.
struct StudioDuplicationOptions
{
    bool duplicateScene = false;
    bool duplicateSources = false;
};
StudioDuplicationOptions ReadStudioDuplicationOptions(const SettingsSession& settings);

// ---- Reading and drafting (no core session lock) ---------------------------------------
CoreResult GetCoreSettingValue(const SettingsSession& settings, bool open, std::wstring_view key,
                               SettingValue& value);
// Refuses the runtime-managed guest audio key (even before opening) and secret
// references, which change only together with their secret; then sets a draft.
CoreResult SetCoreSettingValue(SettingsSession& settings, bool open, std::wstring_view key,
                               const SettingValue& value);

// ---- Saving (under the core session lock) -----------------------------------------------
// The guest audio filter settings, as `updates` would leave them, must name a usable
// audio filter preset of the workspace.
CoreResult ValidateGuestAudioPresetSelection(const SettingsSession& settings, const DomainSnapshot& workspace,
                                             const std::vector<SettingSnapshot>& updates);
// Saves every draft in one transaction after the guest audio check. Drafts of the
// studio duplication options are applied to the studio session before they are saved
// and put back when saving fails.
CoreResult CommitCoreSettings(const CoreSettingsContext& core, bool open);
// Saves a batch all or nothing. A non-empty `expectedCollectionId` must be the active
// collection of `published` (the published workspace; null when none is). Studio
// duplication options are applied to the studio session first and put back when
// saving fails.
CoreResult ApplyCoreSettingsAtomically(const CoreSettingsContext& core, bool open, const DomainSnapshot* published,
                                       const std::vector<SettingSnapshot>& updates,
                                       std::wstring_view expectedCollectionId);

// ---- Workspace view state of the active collection (under the core session lock) --------
// `published` is the published workspace, null while none is.
CoreResult SetScopedPreviewEditLock(const CoreSettingsContext& core, bool open, const DomainSnapshot* published,
                                    std::wstring_view collectionId, bool locked, bool& previous);
// Puts `restore` back only when the lock still is `expected`; for a collection that is
// not active its stored row is compared and written directly.
CoreResult RestoreScopedPreviewEditLock(const CoreSettingsContext& core, bool open, const DomainSnapshot* published,
                                        std::wstring_view collectionId, bool expected, bool restore);
CoreResult SetActionCardFolded(const CoreSettingsContext& core, bool open, const DomainSnapshot* published,
                               std::wstring_view collectionId, std::wstring_view cardId, bool folded);
CoreResult SetCollectionPanelView(const CoreSettingsContext& core, bool open, const DomainSnapshot* published,
                                  std::wstring_view collectionId, std::wstring_view key, std::wstring_view value);

// ---- Output profile secrets ------------------------------------------------------------
// Deletes the stream key, SRT pass phrase and RIST password secrets that no output
// profile of the current workspace refers to (nor, with `keepHistory`, one of the undo
// and redo states), in one transaction.
CoreResult PruneOutputProfileSecrets(WorkspaceSession& workspace, PersistenceSession& persistence, bool keepHistory);

} // namespace Orvex::Native::Core
