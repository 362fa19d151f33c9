#pragma once

// The core session: the one facade over the workspace database, the workspace model,
// the settings session, the scene edit and studio transition sessions and the saved
// broadcast details. It opens in named stages, commits every workspace edit through
// one path (SaveDomainMutation), publishes every committed state as an immutable
// record that readers on any thread take without waiting for an edit, and closes
// with the clean-shutdown mark.
//
// Lock order: the session mutex, then the settings session's, then the persistence
// session's. The publish mutex guards only the published pointer and is never held
// while another lock is awaited.

#include "foundation/core/CoreResult.h"
#include "foundation/core/SettingValue.h"
#include "foundation/shortcuts/ShortcutRules.h"
#include "runtime/core/CoreSessionRefusals.h"
#include "runtime/core/CoreSessionShortcuts.h"
#include "runtime/core/SettingsSession.h"
#include "runtime/core/catalogs/LayoutPresetCatalog.h"
#include "runtime/core/contentimport/ContentImportPlanner.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/domain/OutputProfileEditRecords.h"
#include "runtime/core/persistence/BroadcastDraftStore.h"
#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/core/scenes/SceneEditSession.h"
#include "runtime/core/scenes/SceneTabs.h"
#include "runtime/core/scenes/SourceGroupGeometry.h"
#include "runtime/core/scenes/StudioTransitionSession.h"
#include "runtime/core/workspace/WorkspaceSession.h"
// ---- Sound effects (core32g) ----
#include "runtime/core/sound/SoundEffectsLibrary.h"
#include "runtime/core/sound/TransitionSoundTargetList.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Orvex::Native::Core
{

struct CoreSettingsContext;
struct SourceTypeMetadataRecord;

// What the core reports about itself: the schema it writes, where its database is,
// the recovery marks of the previous run and the settings as they stand.
struct RootSnapshot
{
    std::uint32_t schemaVersion = 131;
    std::filesystem::path databasePath;
    RecoverySnapshot recovery;
    std::vector<SettingSnapshot> settings;
    bool pendingRestart = false;
};

// ---- Layout destinations ----
// What SetLayoutDestinationProfiles does with its list; any value other than 0 and 1
// removes.
enum class LayoutDestinationChange : std::uint32_t
{
    Replace = 0,
    Add = 1,
    Remove = 2,
};

// The two flags of the filter clipboard: a visual chain is held, an audio chain is held.
struct FilterClipboardSnapshot
{
    bool visual = false;
    bool audio = false;
};

// ---- Multiviews, channels and panels ----
// How SetMultiviewScenes changes a multiview's scene list (the values are fixed).
enum class MultiviewSceneEdit : std::uint32_t
{
    Replace = 0,
    Add = 1,
    Remove = 2,
    MoveUp = 3,
    MoveDown = 4,
    MoveToTop = 5,
    MoveToBottom = 6,
};

// ---- Scene item geometry ----
// The values PatchSceneItemGeometry sets (the numbers are fixed).
enum class SceneItemGeometryProperty : std::uint32_t
{
    X = 1,
    Y = 2,
    ScaleX = 3,
    ScaleY = 4,
    RotationDegrees = 5,
    CropLeft = 6,
    CropTop = 7,
    CropRight = 8,
    CropBottom = 9,
    Alignment = 10,
    BoundsType = 11,
    BoundsAlignment = 12,
    BoundsWidth = 13,
    BoundsHeight = 14,
};

// ---- Scene item render options ----
// Values as stored in the scene item records; a value at or above the count is refused.
enum class SceneItemScaleFiltering : std::uint32_t
{
    Disable = 0,
    Point = 1,
    Bilinear = 2,
    Bicubic = 3,
    Lanczos = 4,
    Area = 5,
};
enum class SceneItemBlendingMode : std::uint32_t
{
    Normal = 0,
    Additive = 1,
    Subtract = 2,
    Screen = 3,
    Multiply = 4,
    Lighten = 5,
    Darken = 6,
};
enum class SceneItemBlendingMethod : std::uint32_t
{
    Default = 0,
    SrgbOff = 1,
};
enum class SceneItemDeinterlacingMode : std::uint32_t
{
    Disable = 0,
    Discard = 1,
    Retro = 2,
    Blend = 3,
    Blend2x = 4,
    Linear = 5,
    Linear2x = 6,
    Yadif = 7,
    Yadif2x = 8,
};
enum class SceneItemDeinterlacingFieldOrder : std::uint32_t
{
    TopFieldFirst = 0,
    BottomFieldFirst = 1,
};

// Whether `sceneId` is exactly the id (not the name) of a scene of the snapshot's active
// collection.
bool SceneItemTargetInActiveCollection(const DomainSnapshot& snapshot, std::wstring_view sceneId);

// ---- Saved transition properties, filter chains and guest audio: forward declarations ----
struct SavedTransitionStingerProbe;

// ---- Automatic switchers and triggers (core32f) ----
// The settings an Auto Switcher update changes; each value that is present replaces the
// stored one, the others (and the stored items) stay.
struct AutoSwitcherSettingsPatch
{
    std::optional<std::wstring> name;
    std::optional<bool> loop;
    std::optional<bool> startFromSelected;
    std::optional<bool> clearOverlay;
    std::optional<bool> clearUnderlay;
    std::optional<std::int32_t> runTrigger;
};

// ---- Interactive scene editing (core32f) ----
// Reads one setting; a failure means the setting is not there.
using SceneEditSettingReader = std::function<CoreResult(std::wstring_view key, SettingValue& value)>;
// The snapping configuration: each flag from its Boolean setting, the sensitivity from a
// finite Double setting clamped to 1..100; anything else takes the default.
SceneEditSnapConfig ReadSceneEditSnapConfig(const SceneEditSettingReader& read);
// ---- Broadcast accounts and creation details (acc30e) ----
namespace Security
{
struct BroadcastAccountConnectResult;
struct BroadcastAccountIdentity;
struct BroadcastAccountStreamTarget;
struct BroadcastEventRequest;
struct YouTubeLiveStreamTarget;
} // namespace Security

// ---- Broadcast events (acc30f) ----
namespace Security
{
enum class BroadcastEventOperation : std::uint32_t;
struct BroadcastEventResult;
struct BroadcastEventSummary;
struct YouTubeBroadcastMetadata;
struct YouTubeBroadcastSummary;
struct BroadcastPreparedEvent;
} // namespace Security

class CoreSession
{
public:
    // How a commit stores its change (the values are fixed).
    enum class DomainMutationScope : std::uint32_t
    {
        // Whole-workspace save (optionally joined with settings or a step), undo step.
        Edit = 0,
        // Only the active collection's preview and program scenes; undo step.
        SceneSelection = 1,
        // As SceneSelection, for a transition completed in studio mode.
        StudioSceneSelection = 2,
        // As Edit, without an undo step.
        UnrecordedEdit = 3,
    };

    // The committed state as readers see it; immutable once published.
    struct PublishedDomainState
    {
        // First member: AcquireDomainState hands out a pointer to it that shares the record.
        DomainSnapshot snapshot;
        std::wstring shortcutDocument;
        std::wstring activeCollectionId;
        // 1 at a first publication; raised by one whenever the shortcut document or the
        // active collection changes.
        std::uint64_t shortcutRevision = 0;
        std::vector<LayoutPresetOptionRecord> layoutPresetOptions;
    };

    using SourceVideoDimensions = std::function<std::pair<std::uint32_t, std::uint32_t>(const std::wstring&)>;
    using ClipDurationResolver = std::function<std::uint32_t(const SourceDefinitionRecord&)>;
    using DomainObserver = std::function<void(const DomainSnapshot& previous, const DomainSnapshot& current)>;
    using StudioModeObserver = std::function<void(bool enabled, bool announced)>;
    using SceneEditDomainProjection = std::function<CoreResult(DomainSnapshot&)>;

    CoreSession(SourceVideoDimensions sourceVideoDimensions, ClipDurationResolver clipDurationResolver);
    // Closes the session (its result is ignored).
    ~CoreSession();

    CoreSession(const CoreSession&) = delete;
    CoreSession& operator=(const CoreSession&) = delete;

    // ---- Lifecycle ------------------------------------------------------------------------
    // The default database and the saved broadcast details below the application data root.
    CoreResult OpenDefault();
    // The saved broadcast details below the database's folder.
    CoreResult Open(const std::filesystem::path& database);
    // The staged opening; a failed stage closes the database again and names itself by
    // "Stage=<name>; " in front of the failure's detail.
    CoreResult OpenWithDraftPath(const std::filesystem::path& database, const std::filesystem::path& draftFile);
    // Idempotent; never leaves the session open. Marks the clean shutdown once per opening.
    CoreResult Close();
    bool IsOpen() const noexcept { return open_.load(std::memory_order_acquire); }
    // Set at opening when the workspace holds no collection at all.
    bool IsInitialSetupPending() const noexcept { return setupPending_.load(std::memory_order_acquire); }
    std::uint64_t CloseCount() const noexcept { return closeCounter_.load(std::memory_order_acquire); }

    RootSnapshot Snapshot() const;
    std::filesystem::path DatabasePath() const;

    // ---- Published state and observers ----------------------------------------------------
    std::shared_ptr<const DomainSnapshot> AcquireDomainState() const;
    std::shared_ptr<const PublishedDomainState> ReadPublishedDomain() const;
    // A copy of the published snapshot, or an empty snapshot when nothing is published.
    DomainSnapshot DomainState() const;
    // Swaps the argument in; the former record is released with the argument.
    void ReplacePublishedDomain(std::shared_ptr<const PublishedDomainState> state);
    // Empty when nothing is published or the layout does not exist; else whether the
    // layout belongs to the active collection.
    std::optional<bool> LayoutBelongsToActiveCollection(std::wstring_view layoutId) const;
    // The built-in catalog when nothing is published.
    std::vector<LayoutPresetOptionRecord> LayoutPresetOptions() const;
    std::vector<SourceTypeMetadataRecord> SourceTypes() const;
    // The cached clipboard flags, read without any lock.
    FilterClipboardSnapshot FilterClipboardState() const noexcept;
    // Which studio mode key applies: the floating one when the active collection floats.
    bool UsesFloatingAppearance() const noexcept { return floatingAppearance_.load(std::memory_order_acquire); }

    // An empty function removes the observer.
    void SetDomainObserver(DomainObserver observer);
    void SetStudioModeObserver(StudioModeObserver observer);
    void SetSceneEditDomainProjection(SceneEditDomainProjection projection);
    // Tells the studio mode observer the current state, announced.
    void PublishStudioMode();

    // ---- Settings --------------------------------------------------------------------------
    // Reading, drafting and the settings list run without the session mutex.
    CoreResult GetSettingValue(std::wstring_view key, SettingValue& value) const;
    CoreResult SetSettingValue(std::wstring_view key, const SettingValue& value);
    std::shared_ptr<const SettingSnapshotList> AcquireSettingsState() const;
    // Saves every draft in one transaction.
    CoreResult CommitSettings();
    // Saves the batch all or nothing; a non-empty `expectedCollectionId` must be active.
    CoreResult ApplySettingsAtomically(const std::vector<SettingSnapshot>& updates,
                                       std::wstring_view expectedCollectionId);
    bool HasPendingRestart() const noexcept { return settings_.HasPendingRestart(); }

    // ---- Workspace view state of the active collection ----------------------------------
    CoreResult SetScopedPreviewEditLock(std::wstring_view collectionId, bool locked, bool& previous);
    CoreResult RestoreScopedPreviewEditLock(std::wstring_view collectionId, bool expected, bool restore);
    CoreResult SetActionCardFolded(std::wstring_view collectionId, std::wstring_view cardId, bool folded);
    CoreResult SetCollectionPanelView(std::wstring_view collectionId, std::wstring_view key, std::wstring_view value);

    // ---- Shortcut bindings ------------------------------------------------------------------
    // Replaces every binding when `expectedDocument` is what is stored now and a non-empty
    // `expectedCollectionId` is active; saved, carried into the history and published.
    CoreResult SetShortcutBindings(const std::wstring& document, const std::wstring& expectedDocument,
                                   std::wstring_view expectedCollectionId);
    // The reads take the publish mutex alone.
    ShortcutStateSnapshot ShortcutState() const;
    std::uint64_t ShortcutRevision() const;
    ShortcutMatchResult MatchShortcut(std::uint32_t deviceKind, std::uint32_t actionKind, std::wstring_view control,
                                      std::wstring_view scope) const;

    // ---- Commit, history -------------------------------------------------------------------
    // The one road by which an edit of the workspace becomes durable and visible. The
    // caller holds the session mutex, checked that the session is open, kept `previous`
    // and applied its change through the workspace session. A failure restores
    // `previous`; success keeps the dependent sessions in step, publishes, records an
    // undo step (not for UnrecordedEdit) and notifies the observers.
    CoreResult SaveDomainMutation(const DomainSnapshot& previous, DomainMutationScope scope,
                                  const std::function<CoreResult()>& step,
                                  const std::vector<SettingSnapshot>& settings);

    CoreResult UndoDomainMutation();
    CoreResult RedoDomainMutation();
    // Takes back the commit that recorded `recorded` after a later runtime step failed.
    CoreResult RollbackRecordedDomainMutation(const DomainSnapshot& recorded);
    // Commits the scene selection a finished studio transition asks for (one undo step).
    CoreResult ApplyStudioTransitionCompletion(const DomainSnapshot& previous,
                                               const StudioTransitionCompletion& completion);
    // Stores a measured source video size without an undo step.
    CoreResult ReconcileSourceVideoDimensions(const SourceGroups::SourceVideoDimensionsChange& change, bool& changed);

    // ---- Secrets ---------------------------------------------------------------------------
    // Deletes the output secrets no output profile references any more; with
    // `keepHistoryReferences` those the undo history still names stay.
    CoreResult PruneOutputProfileSecrets(bool keepHistoryReferences);

    // ---- Protected secrets, API keys, replay and guest configuration --------------------
    // One change of a protected setting: the new secret (`value` must be set; an empty
    // text clears the setting) is stored under `purpose` and the setting refers to it.
    struct ProtectedSettingChange
    {
        std::wstring key;
        std::wstring purpose;
        const std::wstring* value = nullptr;
    };
    // The secret operations run without the session mutex (the persistence session
    // serialises them); outputs stay untouched while the session is closed.
    CoreResult RevealSecret(std::wstring_view secretId, std::wstring_view purpose, std::wstring& value);
    CoreResult RevealLatestSecretForPurpose(std::wstring_view purpose, std::wstring& value, std::wstring& secretId);
    CoreResult ReplaceSecretForPurpose(std::wstring_view purpose, std::wstring_view value, std::wstring& secretId);
    CoreResult DeleteSecretPurpose(std::wstring_view purpose);
    // Stores the new secrets, points the settings at them, deletes the secrets they
    // replace and writes `updates`, all in one transaction. `secretIds` gets one id per
    // change (empty for a cleared setting) on success only.
    CoreResult SetProtectedSettingValues(const std::vector<ProtectedSettingChange>& changes,
                                         const std::vector<SettingSnapshot>& updates,
                                         std::vector<std::wstring>& secretIds);
    CoreResult SetProtectedSettingValue(std::wstring_view key, std::wstring_view purpose, const std::wstring& value,
                                        std::wstring& secretId, const std::vector<SettingSnapshot>& updates = {});
    // A null pointer leaves that key as it is; an empty text clears it.
    CoreResult SetApiKeys(const std::wstring* giphyKey, const std::wstring* youtubeKey);

    // Pass-through reads and writes of the replay data and recording marks (no session
    // mutex: the persistence session serialises them).
    CoreResult GetReplaySettings(std::wstring_view collectionId, std::vector<PersistedSettingRow>& rows);
    CoreResult GetReplayCatalog(std::wstring_view collectionId, std::wstring_view sessionKey,
                                PersistedReplayCatalogRow& row, bool& found);
    CoreResult ListReplayCatalogSessions(std::wstring_view collectionId,
                                         std::vector<PersistedReplayCatalogSessionRow>& rows);
    CoreResult SaveReplayCatalog(const PersistedReplayCatalogRow& row);
    CoreResult SaveReplayCatalogDefinitions(const PersistedReplayCatalogRow& row);
    CoreResult GetOutputMarkArtifacts(std::wstring_view layoutId, std::vector<PersistedOutputMarkArtifactRow>& rows);
    CoreResult DeleteOutputMarkArtifact(std::wstring_view artifactId);
    CoreResult SaveOutputMarkArtifact(const PersistedOutputMarkArtifactRow& row);
    // The replay switches of `collection` (which must be the active one), the
    // collection's replay setting rows and, when given, the catalog definitions, in one
    // transaction; an undoable edit of the switches (the rows are not undone).
    CoreResult SaveReplayConfiguration(const CollectionRecord& collection, const std::vector<PersistedSettingRow>& rows,
                                       const PersistedReplayCatalogRow* catalog);
    CoreResult UpdateActiveCollectionReplaySettings(bool replaySuiteEnabled, bool instantReplayEnabled,
                                                    const std::wstring& instantReplayOutputFolder,
                                                    std::int64_t instantReplayMaximumSeconds);
    // The guest rooms, participants and host inputs of the active collection. The host
    // input "<collection id>-host" shows and carries the collection's host name and
    // headline; carrying a change publishes without an undo step.
    CoreResult LoadGuestConfiguration(GuestConfigurationSnapshot& snapshot);
    CoreResult SaveGuestConfiguration(const GuestConfigurationSnapshot& snapshot);

    // ---- Scene edits -----------------------------------------------------------------------
    CoreResult RenameScene(std::wstring_view sceneIdOrName, std::wstring_view newName);

    // ---- Source definitions, unused and missing sources, placing and catalog batches ----
    // A source of the active collection. The settings go through the credential step, so
    // a credential the caller gives is sealed and the source keeps only its id.
    CoreResult CreateSourceDefinition(const std::wstring& providerKey, const std::wstring& name,
                                      SourceDefinitionRecord& source);
    CoreResult CreateSourceDefinition(const std::wstring& providerKey, const std::wstring& name,
                                      const std::vector<SourceSettingRecord>& settings, SourceDefinitionRecord& source);
    // A non-empty `expectedCollectionId` must be the active collection.
    CoreResult CreateSourceDefinition(const std::wstring& providerKey, const std::wstring& name,
                                      const std::vector<SourceSettingRecord>& settings, bool hiddenInMixer,
                                      SourceDefinitionRecord& source, std::wstring_view expectedCollectionId);
    CoreResult RenameSourceDefinition(const std::wstring& sourceId, const std::wstring& name);
    CoreResult SetSourceGroupSettings(const std::wstring& sourceId, const std::wstring& name, bool singleActiveSource);
    // The spotlight mark is published but neither saved nor recorded.
    CoreResult SetSourceMetadataFlag(const std::wstring& sourceId, const std::wstring& flagKey, bool value);
    // Replaces the settings when the source still holds `expectedSettings` (unless null)
    // and, with a non-empty `expectedCollectionId`, belongs to that active collection.
    CoreResult SetSourceDefinitionSettings(const std::wstring& sourceId, const std::vector<SourceSettingRecord>& settings,
                                           const std::vector<SourceSettingRecord>* expectedSettings,
                                           bool reconcileFlexyContainer, std::wstring_view expectedCollectionId);
    CoreResult SetSourceDefinitionSettingsAndSceneItemTransform(const std::wstring& sourceId,
                                                                const std::wstring& layoutId,
                                                                const std::wstring& sceneId,
                                                                const std::wstring& itemId,
                                                                const std::vector<SourceSettingRecord>& settings,
                                                                const DomainTransform& transform);
    // Batches over sources the caller read: refused when any of them changed since.
    CoreResult SetDynamicCameraGridSettings(const std::wstring& collectionId,
                                            const std::vector<SourceDefinitionRecord>& expected,
                                            const std::vector<SourceDefinitionRecord>& requested);
    CoreResult SetSourcesAudioMuted(const std::vector<SourceDefinitionRecord>& expected,
                                    const std::vector<bool>& muted);

    CoreResult CountUnusedSourceDefinitionsInActiveCollection(std::uint64_t& count) const;
    CoreResult CountUnusedSourceDefinitionsInActiveCollectionByType(std::uint32_t sourceType,
                                                                    std::uint64_t& count) const;
    CoreResult IsSourceDefinitionUnusedInActiveCollection(const std::wstring& sourceId, bool& unused) const;
    CoreResult DeleteUnusedSourceDefinitionInActiveCollection(const std::wstring& sourceId);
    // Nothing deleted commits nothing.
    CoreResult DeleteUnusedSourceDefinitionsInActiveCollection(std::uint64_t& deleted);
    CoreResult DeleteUnusedSourceDefinitionsInActiveCollectionByType(std::uint32_t sourceType,
                                                                     std::uint64_t& deleted);
    // The scan and the folder search read the published state without the session mutex.
    CoreResult FindMissingSourceFilesInActiveCollection(std::vector<MissingSourceFileRecord>& rows) const;
    CoreResult MatchMissingSourceFilesInActiveCollectionDirectory(const std::filesystem::path& folder,
                                                                  std::vector<MissingSourceFileMatchRecord>& matches,
                                                                  MissingSourceFileScanProgress* progress) const;
    CoreResult ApplyMissingSourceFileReplacements(const std::vector<MissingSourceFileReplacementRecord>& replacements,
                                                  std::uint64_t& applied);
    CoreResult ApplyMissingSourceFileReplacement(const std::wstring& sourceId, const std::wstring& contentItemId,
                                                 const std::wstring& settingKey,
                                                 const std::filesystem::path& replacementPath, bool& applied);
    // Removes the chosen missing references as one undo step, only while the workspace
    // still equals `expected` (the state the scan saw); all or nothing.
    CoreResult DeleteMissingSourceFiles(const DomainSnapshot& expected,
                                        const std::vector<MissingSourceFileRecord>& missing,
                                        const std::vector<MissingSourceFileReplacementRecord>& extraReplacements,
                                        std::uint64_t& deleted);

    // A new source and its item in the scene as one edit, through the credential step.
    CoreResult CreateSourceInScene(const std::wstring& sceneIdOrName, const std::wstring& layoutId,
                                   const std::wstring& providerKey, const std::wstring& name, bool enabled,
                                   SourceDefinitionRecord& source, SceneItemRecord& item);
    CoreResult CreateSourceInScene(const std::wstring& sceneIdOrName, const std::wstring& layoutId,
                                   const std::wstring& providerKey, const std::wstring& name, bool enabled,
                                   const std::vector<SourceSettingRecord>& settings, SourceDefinitionRecord& source,
                                   SceneItemRecord& item);
    CoreResult CreateSourceInScene(const std::wstring& sceneIdOrName, const std::wstring& layoutId,
                                   const std::wstring& providerKey, const std::wstring& name, bool enabled,
                                   const std::vector<SourceSettingRecord>& settings, const DomainTransform& transform,
                                   SourceDefinitionRecord& source, SceneItemRecord& item,
                                   const std::wstring& wantedSourceId);
    // The body of the above for a caller that holds the session mutex, checked that the
    // session is open and took `previous` under the mutex.
    CoreResult CreateSourceInSceneWithTransformLocked(const DomainSnapshot& previous, const std::wstring& sceneIdOrName,
                                                      const std::wstring& layoutId, const std::wstring& providerKey,
                                                      const std::wstring& name, bool enabled,
                                                      const std::vector<SourceSettingRecord>& settings,
                                                      const DomainTransform& transform, SourceDefinitionRecord& source,
                                                      SceneItemRecord& item, const std::wstring& wantedSourceId);
    CoreResult AddSourceToScene(const std::wstring& sceneIdOrName, const std::wstring& layoutId,
                                const std::wstring& sourceId, SceneItemRecord& item);
    CoreResult AddSourceToScene(const std::wstring& sceneIdOrName, const std::wstring& layoutId,
                                const std::wstring& sourceId, bool enabled, const DomainTransform& transform,
                                SceneItemRecord& item);
    // Places or updates the layered source of a scene (see
    // WorkspaceSession::SetVirtualSetSource); every layer input the draft brings in must
    // be a source of the workspace. The scene editor's selection moves from layer items
    // to the items that edit them.
    CoreResult SetVirtualSetSource(const std::wstring& sceneIdOrName, const std::wstring& layoutId,
                                   const std::wstring& setId, const std::wstring& sourceName,
                                   const std::wstring& draftText, const std::wstring& itemId, bool enabled,
                                   const std::vector<VirtualSets::Placement>& placements,
                                   const VirtualSets::Draft* draft, std::wstring* resultItemId,
                                   const VirtualSets::Set* set, bool reseed);
    // One preset command on a layered item's presets.
    CoreResult ChangeMultilayerPreset(const VirtualSets::PresetCommand& command, std::wstring& resultId,
                                      const VirtualSets::Set* set);
    // Places a copy of a catalog source the caller saw as `seen` (refused when it changed).
    CoreResult DuplicateCatalogSource(const std::wstring& collectionId, const std::wstring& sceneId,
                                      const std::wstring& layoutId, const SourceDefinitionRecord& seen, bool enabled,
                                      bool anyScene);
    // In a Normal collection: a Scene source showing the content scene (or the background).
    CoreResult AddNormalScenePlacement(const std::wstring& collectionId, const std::wstring& sceneId,
                                       const std::wstring& layoutId, bool background);
    // Up to 256 media files as new sources of the scene, as one commit; a cancelled
    // import keeps nothing and succeeds with the count 0.
    CoreResult ImportMediaSources(const std::wstring& sceneId, const std::wstring& layoutId,
                                  const std::vector<SourceDefinitionRecord>& records, std::uint64_t& imported,
                                  const std::atomic<bool>* cancel, bool enabled);
    // One catalog batch (place sources, delete unused sources, place scene sources or
    // live-clone scenes) applied whole or not at all.
    CoreResult MutateCatalogSources(const std::wstring& targetSceneId, const std::wstring& targetLayoutId,
                                    const std::vector<std::wstring>& ids, bool deleteSources, bool enabled,
                                    std::uint64_t& processed, const std::atomic<bool>* cancel, bool sceneIds,
                                    bool liveClone, std::wstring_view collectionId);

    // ---- Scene item structure, clipboard and geometry edits ---------------------------
    // Each is one committed edit (one undo step) unless it says otherwise.
    CoreResult GroupSceneItems(std::wstring_view sceneId, std::wstring_view groupName,
                               const std::vector<std::wstring>& itemIds, SourceDefinitionRecord& groupSource,
                               SceneItemRecord& groupItem);
    CoreResult UngroupSceneItems(std::wstring_view sceneId, const std::vector<std::wstring>& groupItemIds);
    CoreResult ToggleSceneItemGroupExpanded(std::wstring_view sceneId, std::wstring_view groupItemId);
    CoreResult DuplicateSceneItem(std::wstring_view sceneId, std::wstring_view itemId, SceneItemRecord& duplicated);
    CoreResult MoveSceneItem(std::wstring_view sceneId, std::wstring_view itemId, DomainMoveKind move);
    // The dragged items land after the target with `placeAfter`, else before it.
    CoreResult ReorderSceneItems(std::wstring_view sceneId, const std::vector<std::wstring>& draggedItemIds,
                                 std::wstring_view targetItemId, bool placeAfter);
    // The show (`isShow`) or hide transition; `checkPlacement` first requires a visible,
    // user-managed scene of the active collection.
    CoreResult SetSceneItemTransition(std::wstring_view sceneId, std::wstring_view itemId, bool isShow,
                                      const SceneItemTransitionRecord& transition, bool checkPlacement);
    CoreResult RemoveSceneItem(std::wstring_view sceneId, std::wstring_view itemId);
    // Removes the items and the sources left unused; removing from an asset scene removes
    // every item of those sources in every scene and the sources themselves.
    CoreResult RemoveSceneItems(std::wstring_view sceneId, const std::vector<std::wstring>& itemIds);
    // Fills the source clipboard; commits nothing.
    CoreResult CopySceneItemSource(std::wstring_view sceneId, std::wstring_view itemId);
    CoreResult PasteSceneItemSourceReference(std::wstring_view sceneId, SceneItemRecord& pasted);
    CoreResult PasteSceneItemSourceDuplicate(std::wstring_view sceneId, SourceDefinitionRecord& pastedSource,
                                             SceneItemRecord& pasted);

    // Every geometry edit first ends a running move or transform drag.
    CoreResult SetSceneItemTransform(std::wstring_view sceneId, std::wstring_view layoutId, std::wstring_view itemId,
                                     const DomainTransform& transform);
    CoreResult SetSceneItemTransformAndCrop(std::wstring_view sceneId, std::wstring_view layoutId,
                                            std::wstring_view itemId, const DomainTransform& transform,
                                            const DomainCrop& crop);
    CoreResult SetSceneItemBounds(std::wstring_view sceneId, std::wstring_view layoutId, std::wstring_view itemId,
                                  std::uint32_t alignment, const DomainBounds& bounds);
    // The extent must be the item's own.
    CoreResult SetSceneItemCrop(std::wstring_view sceneId, std::wstring_view layoutId, std::wstring_view itemId,
                                const DomainCrop& crop, const SceneEditItemExtent& extent);
    CoreResult ApplySceneItemTransformAction(std::wstring_view sceneId, std::wstring_view layoutId,
                                             std::wstring_view itemId, DomainTransformAction action,
                                             const SceneEditItemExtent& extent);
    // Sets one value (mode 0), adds to it (1) or multiplies it (2).
    CoreResult PatchSceneItemGeometry(std::wstring_view sceneId, std::wstring_view layoutId, std::wstring_view itemId,
                                      SceneItemGeometryProperty property, double value, std::uint32_t mode,
                                      const std::optional<SceneEditItemExtent>& extent);
    // Fills the transform clipboard; commits nothing and leaves a gesture running.
    CoreResult CopySceneItemTransform(std::wstring_view sceneId, std::wstring_view layoutId, std::wstring_view itemId,
                                      const SceneEditItemExtent& extent);
    CoreResult PasteSceneItemTransform(std::wstring_view sceneId, std::wstring_view layoutId, std::wstring_view itemId,
                                       const SceneEditItemExtent& extent);

    // ---- Output profiles ------------------------------------------------------------------
    // Creates or replaces a profile. Its shared secret (stream key, SRT passphrase, RIST
    // password) is sealed in the protected secret store and the record keeps only the
    // secret's id: the same text again keeps the id, an empty text keeps it unless
    // `secretSupplied` says the empty text is meant. `createInActiveCollection` asks for
    // the checks of a new profile (active collection, broadcast account). Commits by
    // itself (saved, published, one undo step) without calling the observers; `out` is
    // the stored profile, or the default profile on failure.
    CoreResult UpsertOutputProfile(const OutputProfileRecord& profile, std::wstring_view secret,
                                   OutputProfileRecord& out, bool secretSupplied, bool createInActiveCollection);
    // An empty scope skips the check that the profile belongs to that active collection.
    // The profile's secret stays while the history can bring the profile back.
    CoreResult DeleteOutputProfile(std::wstring_view id, std::wstring_view collectionScope);
    // Applies the present parts of `edit` to a copy of the published profile in a fixed
    // order and stores the result through UpsertOutputProfile; an edit that changes
    // nothing stores nothing.
    CoreResult EditOutputProfile(const std::wstring& id, std::wstring_view collectionScope,
                                 const OutputProfileEdit& edit);

    // ---- Multiviews, channels and panels -----------------------------------------------
    // Applies the command to a copy of the workspace; a command that changes nothing is
    // not committed.
    CoreResult MutateSceneTabs(const SceneTabCommand& command);
    CoreResult CreateMultiview(std::wstring_view collectionId, std::wstring_view name, bool showPreview,
                               bool showProgram, bool showScenes, std::int32_t sceneSelectionMode,
                               std::int32_t gridMode, MultiviewRecord& created);
    CoreResult UpdateMultiview(std::wstring_view multiviewId, std::wstring_view name, bool showPreview,
                               bool showProgram, bool showScenes, std::int32_t sceneSelectionMode,
                               std::int32_t gridMode);
    CoreResult DeleteMultiview(std::wstring_view multiviewId);
    // Replace stores `sceneIds` as they are; every other edit names one scene of a
    // multiview that shows a custom scene list and commits only when the list changes
    // (moving to the top or the bottom always commits).
    CoreResult SetMultiviewScenes(std::wstring_view multiviewId, const std::vector<std::wstring>& sceneIds,
                                  MultiviewSceneEdit edit);
    CoreResult AddMultiviewSource(std::wstring_view multiviewId, std::wstring_view sourceId);
    CoreResult RemoveMultiviewSource(std::wstring_view multiviewId, std::wstring_view sourceId);

    CoreResult CreateOverlayChannel(std::wstring_view collectionId, std::wstring_view name,
                                    std::wstring_view channelId, std::int32_t overlayType,
                                    OverlayChannelRecord& created);
    CoreResult UpdateOverlayChannel(std::wstring_view overlayChannelId, std::wstring_view name,
                                    std::wstring_view channelId, std::int32_t overlayType);
    CoreResult DeleteOverlayChannel(std::wstring_view overlayChannelId);
    CoreResult MoveOverlayChannel(std::wstring_view overlayChannelId, DomainMoveKind move);
    CoreResult SetOverlayChannelLayerBounds(std::wstring_view layerId, double x, double y, double width,
                                            double height, double rotation);
    CoreResult SetOverlayChannelLayerSettings(std::wstring_view layerId, const ChannelLayerSettingsUpdate& update);
    CoreResult CreateUnderlayChannel(std::wstring_view collectionId, std::wstring_view name,
                                     std::wstring_view channelId, bool willOwnOverlay, UnderlayChannelRecord& created);
    CoreResult UpdateUnderlayChannel(std::wstring_view underlayChannelId, std::wstring_view name,
                                     std::wstring_view channelId, bool willOwnOverlay);
    CoreResult DeleteUnderlayChannel(std::wstring_view underlayChannelId);
    CoreResult MoveUnderlayChannel(std::wstring_view underlayChannelId, DomainMoveKind move);
    CoreResult SetUnderlayChannelLayerBounds(std::wstring_view layerId, double x, double y, double width,
                                             double height, double rotation);
    CoreResult SetUnderlayChannelLayerSettings(std::wstring_view layerId, const ChannelLayerSettingsUpdate& update);

    CoreResult AddOverlayPanelScene(std::wstring_view layoutId, std::wstring_view sceneId);
    CoreResult RemoveOverlayPanelScene(std::wstring_view layoutId, std::wstring_view sceneId);
    CoreResult MoveOverlayPanelScene(std::wstring_view layoutId, std::wstring_view sceneId, DomainMoveKind move);
    CoreResult ClearOverlayPanelScenes(std::wstring_view layoutId);
    // With `requireActiveLayout` the layout must belong to the published active collection.
    CoreResult AddOverlayExcludedScene(std::wstring_view layoutId, std::wstring_view sceneId,
                                       std::wstring_view panelItemSceneId, bool requireActiveLayout);
    CoreResult RemoveOverlayExcludedScene(std::wstring_view layoutId, std::wstring_view sceneId,
                                          std::wstring_view panelItemSceneId, bool requireActiveLayout);
    CoreResult ToggleOverlaySceneChannel(std::wstring_view layoutId, std::wstring_view sceneId,
                                         std::wstring_view channelId);
    CoreResult SetSceneListColor(std::wstring_view sceneId, std::wstring_view color);
    CoreResult ToggleActionCardChannel(std::wstring_view layoutId, std::wstring_view sceneId,
                                       std::wstring_view sceneItemId, std::wstring_view channelId, bool underlay);
    CoreResult SetOverlaySceneTransitions(std::wstring_view layoutId, std::wstring_view sceneId,
                                          std::wstring_view inTransitionId, std::wstring_view outTransitionId,
                                          std::optional<std::uint32_t> inDurationMs,
                                          std::optional<std::uint32_t> outDurationMs);
    CoreResult SetOverlayPanelSettings(std::wstring_view collectionId, bool alsoAddSourceToMultiview,
                                       bool confirmAddSourceToMultiview);
    CoreResult CreateOverlaySourceScene(std::wstring_view targetLayoutId, std::wstring_view sourceSceneId,
                                        std::wstring_view sourceSceneItemId, std::wstring_view targetMultiviewId,
                                        SceneRecord& scene, SceneItemRecord& item);
    CoreResult AddUnderlayPanelScene(std::wstring_view layoutId, std::wstring_view sceneId);
    CoreResult RemoveUnderlayPanelScene(std::wstring_view layoutId, std::wstring_view sceneId);
    CoreResult MoveUnderlayPanelScene(std::wstring_view layoutId, std::wstring_view sceneId, DomainMoveKind move);
    CoreResult ClearUnderlayPanelScenes(std::wstring_view layoutId);
    CoreResult AddUnderlayExcludedScene(std::wstring_view layoutId, std::wstring_view sceneId,
                                        std::wstring_view panelItemSceneId, bool requireActiveLayout);
    CoreResult RemoveUnderlayExcludedScene(std::wstring_view layoutId, std::wstring_view sceneId,
                                           std::wstring_view panelItemSceneId, bool requireActiveLayout);
    // Publishes the flipped flag; nothing is stored (the flag is not), no undo step, no
    // observer.
    CoreResult ToggleUnderlayPanelItemActive(std::wstring_view layoutId, std::wstring_view sceneId);
    CoreResult AssignUnderlaySceneChannel(std::wstring_view layoutId, std::wstring_view sceneId,
                                          std::wstring_view channelId);
    CoreResult SetUnderlaySceneTransitions(std::wstring_view layoutId, std::wstring_view sceneId,
                                           std::wstring_view inTransitionId, std::wstring_view outTransitionId,
                                           std::optional<std::uint32_t> inDurationMs,
                                           std::optional<std::uint32_t> outDurationMs);
    CoreResult SetUnderlayPanelSettings(std::wstring_view collectionId, bool alsoAddSourceToMultiview,
                                        bool confirmAddSourceToMultiview);
    // Commits only when an assignment changed.
    CoreResult ClearActiveSceneChannels(std::wstring_view layoutId, bool clearOverlay, bool clearUnderlay);

    // ---- Scenes, scene groups and dynamic source groups ---------------------------------
    // A new scene with its default normal background; a failure of either step takes the
    // scene back.
    CoreResult CreateScene(std::wstring_view collectionId, std::wstring_view name, std::uint32_t sceneType,
                           std::wstring_view transitionId, bool allowCardPreview, bool allowHoverPreview,
                           bool allowSourceCardPreview, bool allowSourceHoverPreview, SceneRecord& created,
                           const SceneCreateOptions& options);
    // Type 0, no transition, every preview allowed and drops accepted.
    CoreResult CreateScene(std::wstring_view collectionId, std::wstring_view name, SceneRecord& created);
    CoreResult ReadSceneSourceNote(std::int32_t ownerKind, std::wstring_view ownerId, SceneSourceNoteRecord& note);
    // Saved and published without an undo step and without observers; every history step
    // that holds the owner keeps the saved note.
    CoreResult SetSceneSourceNote(std::int32_t ownerKind, std::wstring_view ownerId,
                                  const SceneSourceNoteRecord& note);
    CoreResult DeleteScene(std::wstring_view sceneId);
    CoreResult CloneScene(std::wstring_view sceneId, std::wstring_view name, SceneRecord& created);
    CoreResult DuplicateScene(std::wstring_view sceneId, std::wstring_view name, SceneRecord& created);
    CoreResult MoveScene(std::wstring_view sceneId, DomainMoveKind move);
    CoreResult SetSceneHidden(std::wstring_view sceneId, bool hidden);
    CoreResult ConfigureNormalOverlays(std::wstring_view layoutId, const std::vector<SourceSettingRecord>& settings);
    CoreResult SetSceneNormalPanelVisible(std::wstring_view sceneId, bool visible);
    CoreResult SetSceneSettings(std::wstring_view sceneId, std::wstring_view name, std::uint32_t type,
                                std::wstring_view transitionId, bool allowCardPreview, bool allowHoverPreview,
                                bool allowSourceCardPreview, bool allowSourceHoverPreview,
                                std::wstring_view preferredItemId, bool excludeFromOverlays,
                                bool excludeFromUnderlays, bool flexy, bool centerAndFit, bool acceptDrop,
                                bool transformSync, std::uint32_t autoArrange, std::uint32_t margin,
                                std::uint32_t padding, std::optional<std::uint32_t> transitionDurationMs,
                                const std::optional<std::wstring>& contentTransition,
                                const std::optional<std::wstring>& spotlightTransition,
                                std::optional<std::uint32_t> spotlightDurationMs,
                                std::optional<std::uint32_t> contentDurationMs);
    CoreResult SetSceneTransition(std::wstring_view sceneId, const std::optional<std::wstring>& transitionId,
                                  std::optional<std::uint32_t> transitionDurationMs,
                                  const std::optional<std::wstring>& contentTransition,
                                  const std::optional<std::wstring>& spotlightTransition,
                                  std::optional<std::uint32_t> spotlightDurationMs,
                                  std::optional<std::uint32_t> contentDurationMs);
    CoreResult CreateSceneGroup(std::wstring_view collectionId, std::wstring_view name, SceneGroupRecord& created);
    CoreResult RenameSceneGroup(std::wstring_view sceneGroupId, std::wstring_view name);
    CoreResult DeleteSceneGroup(std::wstring_view sceneGroupId);
    CoreResult ToggleSceneGroupExpanded(std::wstring_view sceneGroupId);
    CoreResult GroupScenes(const std::vector<std::wstring>& sceneIds, std::wstring_view groupName,
                           SceneGroupRecord& created);
    CoreResult ReorderScenePanelItems(const std::vector<std::wstring>& draggedItemIds, std::wstring_view targetItemId,
                                      ScenePanelDropPlacement placement);
    // With `requireActiveCollection` the collection, or the group, must be the active
    // collection's.
    CoreResult CreateDynamicSourceGroup(std::wstring_view collectionId, std::wstring_view name,
                                        std::uint32_t behavior, DynamicSourceGroupRecord& created,
                                        bool requireActiveCollection);
    CoreResult RenameDynamicSourceGroup(std::wstring_view groupId, std::wstring_view name, std::uint32_t behavior,
                                        bool requireActiveCollection);
    CoreResult DeleteDynamicSourceGroup(std::wstring_view groupId, bool requireActiveCollection);

    // ---- Render profiles and layout preset options ---------------------------------------
    // With `merge` the given profile overlays the stored one of its id (or the base
    // profile for an empty id): its name, preset ids and direct sections where given.
    CoreResult UpsertRenderProfile(const RenderProfileRecord& profile, RenderProfileRecord& stored, bool merge);
    CoreResult DeleteRenderProfile(std::wstring_view renderProfileId);
    // `message` is emptied first, also when the core is not open.
    CoreResult RefreshDefaultRenderProfiles(std::wstring& message);
    // With `merge` and an id, empty texts of the given preset take the stored preset's.
    CoreResult UpsertLayoutPresetOption(const CustomLayoutPresetRecord& preset, CustomLayoutPresetRecord& stored,
                                        bool merge);
    // Refused while the Designer settings select the preset.
    CoreResult DeleteLayoutPresetOption(std::int32_t kind, std::wstring_view presetId);

    // ---- Collections, first-run setup and layouts -------------------------------------------
    // Each edit runs in the edit frame (one commit with an undo step; a failure leaves the
    // workspace exactly as it was) under the session mutex.
    // A new collection; with an initial layout it gets that layout and becomes the active
    // collection, without one it stays inactive and has no layout. Its numbered scene
    // shortcuts are added in the same commit.
    CoreResult CreateCollection(const std::wstring& name, const std::wstring& brandPrimaryColor,
                                const std::wstring& brandSecondaryColor, const std::wstring& brandPrimaryTextColor,
                                const std::wstring& brandSecondaryTextColor, CollectionRecord& collection,
                                const CollectionProfileRecord& profile, const std::optional<LayoutRecord>& initialLayout,
                                bool generatePreconfiguredScenes, std::uint32_t defaultTransitionDurationMs);
    // The default brand colours and profile, no initial layout, the preconfigured scenes.
    CoreResult CreateCollection(const std::wstring& name, CollectionRecord& collection);
    CoreResult RenameCollection(const std::wstring& collectionId, const std::wstring& name);
    CoreResult UpdateCollection(const std::wstring& collectionId, const std::wstring& name,
                                const std::wstring& brandPrimaryColor, const std::wstring& brandSecondaryColor,
                                const std::wstring& brandPrimaryTextColor,
                                const std::wstring& brandSecondaryTextColor, const CollectionProfileRecord& profile,
                                std::uint32_t defaultTransitionDurationMs);
    // Only for the active collection: whether inputs on a monitoring channel are heard.
    CoreResult SetCollectionMonitoringDefault(const std::wstring& collectionId, bool monitorNewInputs);
    // The workspace rows go with the undo step; the collection's settings, replay and guest
    // rows are removed by the save and do not come back with an undo.
    CoreResult DeleteCollection(const std::wstring& collectionId);
    CoreResult SetActiveCollection(const std::wstring& collectionId);
    // A copy that becomes the active collection, with the source's audio bus and monitor
    // settings and its transition sounds (targets following the copied ids), written in
    // the commit's transaction.
    CoreResult DuplicateCollection(const std::wstring& collectionId, CollectionRecord& created);

    // The first collection and layout of an empty workspace, the language ("ui.language";
    // empty keeps the current value) and the seeded numbered shortcuts, stored and verified
    // in one transaction, without an undo step. Refused once setup is done.
    CoreResult CompleteInitialSetup(const CollectionRecord& collection, const LayoutRecord& layout,
                                    const std::wstring& language, std::uint32_t defaultTransitionMilliseconds);

    CoreResult CreateLayout(const std::wstring& collectionId, const LayoutRecord& layout, LayoutRecord& created);
    // A default layout (HD at 30 fps, the default presets) with that name.
    CoreResult CreateLayout(const std::wstring& collectionId, const std::wstring& name, LayoutRecord& created);
    // A query: commits nothing.
    CoreResult SuggestDuplicateLayoutName(const std::wstring& layoutId, std::wstring& name) const;
    CoreResult DuplicateLayout(const std::wstring& layoutId, const std::wstring& name, LayoutRecord& created);
    CoreResult RenameLayout(const std::wstring& layoutId, const std::wstring& name);
    CoreResult UpdateLayout(const LayoutRecord& layout);
    CoreResult DeleteLayout(const std::wstring& layoutId);
    CoreResult SetActiveLayout(const std::wstring& layoutId);
    // Replace sets the whole list. Add and Remove take exactly one profile id and a
    // non-empty, active `expectedCollectionId` owning both the layout and the profile;
    // adding a present or removing an absent profile succeeds without a commit.
    CoreResult SetLayoutDestinationProfiles(const std::wstring& layoutId, const std::vector<std::wstring>& profileIds,
                                            LayoutDestinationChange change, std::wstring_view expectedCollectionId);

    // ---- Packages and motion template use ----------------------------------------------
    // The whole workspace as a domain archive; the file is written and read under the
    // session mutex. An import replaces the model in one undoable commit.
    CoreResult ExportDomain(const std::filesystem::path& path);
    CoreResult ImportDomain(const std::filesystem::path& path);
    // The package is built under the session mutex and written after it is released.
    CoreResult ExportCollectionPackage(const std::wstring& collectionId, const std::filesystem::path& path);
    CoreResult ExportLayoutPackage(const std::wstring& layoutId, const std::filesystem::path& path);
    // The file is read before the session mutex is taken; `imported` is reset first and
    // filled on success. A collection import makes the new collection active; a layout
    // import adds an inactive layout to the target collection.
    CoreResult ImportCollectionPackage(const std::filesystem::path& path, CollectionRecord& imported);
    CoreResult ImportLayoutPackage(const std::wstring& collectionId, const std::filesystem::path& path,
                                   LayoutRecord& imported);
    // Runs `action` under the session mutex unless a source or dynamic media template of
    // the workspace uses the template (by id or package path). Commits nothing.
    CoreResult MutateUnreferencedMotionTemplate(const std::wstring& templateId,
                                                const std::filesystem::path& packagePath,
                                                const std::function<CoreResult()>& action);

    // ---- Content picked in the built-in browser ------------------------------------------
    // Plans again on the current workspace, takes the chosen action only when it is still
    // offered, and creates or fills the source as one commit. Every refusal is
    // "oBrowser.add.targetChanged" with nothing changed; a failed edit restores the
    // workspace and returns its own result.
    CoreResult ImportContent(const std::wstring& collectionId, const std::wstring& layoutId,
                             const ContentImportAction& action, ContentImportKind kind,
                             const std::filesystem::path& file, const std::wstring& text, const std::wstring& name,
                             const std::vector<SourceSettingRecord>* expectedSettings,
                             const std::vector<SourceSettingRecord>& settings,
                             const std::vector<ContentImportTemplateFields>& templates);

    // ---- Dynamic content groups, items and media templates ----------------------------
    // Operations 1 to 5 of the workspace session, and ImportFoldersWithContent, which also
    // pastes the top-level items of the imported folders into their new folders. An
    // anchor (only with Assign) reorders the assigned scene items before or after it.
    CoreResult MutateDynamicContentGroup(DynamicContentGroupOperation operation, const std::wstring& containerId,
                                         const std::wstring& groupId, const std::wstring& name,
                                         const std::vector<std::wstring>& itemIds, const std::wstring& anchorItemId,
                                         bool placeAfter);

    CoreResult ReadDynamicContentItems(const std::wstring& sourceId, std::vector<DynamicContentItemRecord>& items);
    CoreResult AddDynamicContentItem(const std::wstring& sourceId, std::int32_t kind, const std::filesystem::path& path,
                                     const std::wstring& text, DynamicContentItemRecord& item);
    // With `activate`, the item naming the batch's first file (added now or listed
    // before) becomes the source's active item in the same commit.
    CoreResult AddDynamicContentItems(const std::wstring& sourceId, std::int32_t kind,
                                      const std::vector<std::filesystem::path>& paths,
                                      std::vector<DynamicContentItemRecord>& added, std::uint64_t& duplicates,
                                      const std::shared_ptr<const std::atomic<bool>>& cancel, bool activate);
    CoreResult UpdateDynamicContentItem(const std::wstring& itemId, std::int32_t kind,
                                        const std::filesystem::path& path, const std::wstring& text,
                                        DynamicContentItemRecord& item);
    CoreResult UpdateDynamicVideoContentRange(const std::wstring& itemId, std::int64_t inPoint, std::int64_t outPoint,
                                              DynamicContentItemRecord& item);
    CoreResult DeleteDynamicContentItem(const std::wstring& itemId);
    CoreResult DeleteDynamicContentItems(const std::vector<std::wstring>& itemIds);
    CoreResult SetDynamicContentItemActive(const std::wstring& sourceId, const std::wstring& itemId);
    // Activates the next (or previous) item; past either end only with `wrap`.
    CoreResult StepDynamicContentItem(const std::wstring& sourceId, bool forward, bool wrap);
    CoreResult ReorderDynamicContentItem(const std::wstring& sourceId, const std::wstring& itemId,
                                         const std::wstring& targetItemId, ScenePanelDropPlacement placement);
    // The dragged items land before or after the target keeping their relative order.
    CoreResult ReorderDynamicContentItems(const std::wstring& sourceId, const std::vector<std::wstring>& itemIds,
                                          const std::wstring& targetItemId, ScenePanelDropPlacement placement);

    CoreResult ReadDynamicMediaTemplates(const std::wstring& sourceId, std::vector<DynamicMediaTemplateRecord>& list);
    CoreResult AddDynamicMediaTemplate(const std::wstring& sourceId, const std::wstring& templateId,
                                       const std::wstring& name, DynamicMediaTemplateRecord& added);
    CoreResult UpdateDynamicMediaTemplate(const std::wstring& instanceId, const std::wstring& templateId,
                                          const std::wstring& name, DynamicMediaTemplateRecord& updated);
    CoreResult DeleteDynamicMediaTemplate(const std::wstring& instanceId);
    CoreResult ReadDynamicMediaTemplateFieldValues(const std::wstring& contentItemId, const std::wstring& instanceId,
                                                   std::vector<DynamicMediaTemplateFieldValueRecord>& list);
    CoreResult SetDynamicMediaTemplateFieldValues(const std::wstring& contentItemId, const std::wstring& instanceId,
                                                  const std::vector<DynamicMediaTemplateFieldValueRecord>& values,
                                                  bool visible);
    CoreResult ReadDynamicMediaTemplateContentState(const std::wstring& contentItemId, const std::wstring& instanceId,
                                                    bool& visible);
    CoreResult SetDynamicMediaTemplateContentState(const std::wstring& contentItemId, const std::wstring& instanceId,
                                                   bool visible);
    CoreResult ReadDynamicMediaTemplateLayoutStates(const std::wstring& layoutId, const std::wstring& sourceId,
                                                    std::vector<DynamicMediaTemplateLayoutStateRecord>& list);
    CoreResult UpsertDynamicMediaTemplateLayoutState(const std::wstring& layoutId, const std::wstring& sourceId,
                                                     const std::wstring& instanceId, const DomainTransform& transform,
                                                     bool visible, DynamicMediaTemplateLayoutStateRecord& stored);
    CoreResult SetDynamicMediaTemplateLayoutStates(const std::vector<DynamicMediaTemplateLayoutStateRecord>& states);
    CoreResult DeleteDynamicMediaTemplateLayoutState(const std::wstring& layoutId, const std::wstring& sourceId,
                                                     const std::wstring& instanceId);

    // ---- Saved scene transitions and channel layer transitions ----------------------------
    // With `activeCollectionOnly` the record must name the active collection; a non-empty
    // expected collection id must be the active collection and own the active transition.
    CoreResult SetChannelLayerTransition(std::wstring_view collectionId, std::wstring_view layerId,
                                         std::wstring_view transitionId, bool underlay,
                                         std::optional<std::uint32_t> durationMs);
    CoreResult CreateSavedSceneTransition(const SavedSceneTransitionRecord& record,
                                          SavedSceneTransitionRecord& created, bool activeCollectionOnly);
    CoreResult UpdateSavedSceneTransition(std::wstring_view transitionId, const SavedSceneTransitionRecord& record,
                                          bool activeCollectionOnly);
    CoreResult SetSavedSceneTransitionDuration(std::wstring_view transitionId, std::uint32_t durationMs);
    CoreResult SetSavedSceneTransitionDefault(std::wstring_view transitionId, std::wstring_view expectedCollectionId);
    CoreResult SetSavedSceneTransitionQuick(std::wstring_view transitionId, bool quick, std::uint32_t quickDurationMs,
                                            std::wstring_view expectedCollectionId);
    CoreResult DeleteSavedSceneTransition(std::wstring_view transitionId, std::wstring_view expectedCollectionId);

    // ---- Transition board ----------------------------------------------------------------
    // With `activeCollectionOnly` the collection must be the active one. The archive
    // methods always require the named active collection and refuse with code 6, also
    // before the core opens; reading empties `archive` first.
    CoreResult SetTransitionBoardEnabled(std::wstring_view collectionId, bool enabled, bool activeCollectionOnly);
    CoreResult UpsertTransitionBoardRule(const TransitionBoardRuleRecord& rule, TransitionBoardRuleRecord& stored,
                                         bool activeCollectionOnly);
    CoreResult DeleteTransitionBoardRules(std::wstring_view collectionId, const std::vector<std::wstring>& ruleIds,
                                          bool activeCollectionOnly);
    CoreResult ImportTransitionBoardRules(std::wstring_view collectionId, bool enabled,
                                          const std::vector<TransitionBoardRuleRecord>& rules);
    CoreResult ExportTransitionBoard(std::wstring_view collectionId, const std::vector<std::wstring>& ruleIds,
                                     const std::filesystem::path& path, bool activeCollectionOnly);
    CoreResult ImportTransitionBoard(std::wstring_view collectionId, const std::filesystem::path& path,
                                     bool activeCollectionOnly);
    CoreResult ReadActiveTransitionBoardArchive(std::wstring_view collectionId,
                                                const std::vector<std::wstring>& ruleIds, std::string& archive);
    CoreResult ApplyActiveTransitionBoardArchive(std::wstring_view collectionId, std::string_view archive);

    // ---- Studio mode, program and preview scenes ---------------------------------------
    // The scene selection edits commit only the active collection's preview and program
    // scenes (one undo step). Changing the preview first cancels a running move or drag;
    // changing only the program leaves it alone.
    CoreResult SetPreviewScene(std::wstring_view scene);
    CoreResult SetProgramScene(std::wstring_view scene);
    CoreResult SetPreviewProgramScenes(std::wstring_view preview, std::wstring_view program);
    // Enabling and disabling store the enabled setting under the floating or the normal
    // key, as the active collection's appearance chooses; a setting that cannot be stored
    // takes the studio mode change back.
    CoreResult EnableStudioMode();
    CoreResult DisableStudioMode();
    CoreResult ConfigureStudioTransition(StudioTransitionKind kind, std::uint32_t durationMilliseconds);
    CoreResult SetStudioModeOptions(bool autoTransition, bool duplicateScene, bool duplicateSources, bool swapScenes);
    CoreResult StartStudioTransition(StudioTransitionKind kind, std::uint32_t durationMilliseconds, bool manual,
                                     double initialProgress);
    CoreResult SetStudioTransitionTBarPosition(double position);
    CoreResult SetStudioTransitionAutoProgress(double progress);
    CoreResult ReleaseStudioTransitionTBar();
    CoreResult CancelStudioTransitionTBar();
    CoreResult CancelStudioTransition();
    CoreResult CompleteStudioTransition();
    // Works before the core opens; the option flags come from the settings.
    StudioTransitionSnapshot StudioTransitionState() const;
    // `duplicableSourceTypes` passes through to the studio transition session.
    StudioRenderSnapshot StudioRenderState(const std::set<std::uint32_t>& duplicableSourceTypes) const;
    // The same into `render`, whatever it held before: an earlier render's records keep
    // their storage.
    void StudioRenderStateInto(const std::set<std::uint32_t>& duplicableSourceTypes,
                               StudioRenderSnapshot& render) const;

    // ---- Scene item flags and mixer visibility -------------------------------------------
    // With `activeCollectionOnly` the scene must be named by the id of a scene of the
    // active collection; otherwise a name or a scene of another collection is accepted.
    CoreResult SetSceneItemEnabled(std::wstring_view scene, std::wstring_view layoutId, std::wstring_view itemId,
                                   bool enabled, bool activeCollectionOnly);
    CoreResult ToggleSceneItemEnabled(std::wstring_view scene, std::wstring_view layoutId, std::wstring_view itemId,
                                      bool activeCollectionOnly);
    CoreResult SetSceneItemLocked(std::wstring_view scene, std::wstring_view layoutId, std::wstring_view itemId,
                                  bool locked, bool activeCollectionOnly);
    CoreResult SetSceneItemSourcePropertiesSolo(std::wstring_view itemId, bool solo);
    CoreResult SetSceneItemVisualFilterSolo(std::wstring_view itemId, bool solo);
    CoreResult SetSceneItemSoloFilterEdges(std::wstring_view itemId, bool originalEdges);
    CoreResult SetSceneItemHideInMixer(std::wstring_view scene, std::wstring_view itemId, bool hide);
    CoreResult SetSceneItemListColor(std::wstring_view scene, std::wstring_view itemId, std::wstring_view color);
    CoreResult SetSceneItemScaleFiltering(std::wstring_view scene, std::wstring_view itemId,
                                          SceneItemScaleFiltering value);
    CoreResult SetSceneItemBlendingMode(std::wstring_view scene, std::wstring_view itemId, SceneItemBlendingMode value);
    CoreResult SetSceneItemBlendingMethod(std::wstring_view scene, std::wstring_view itemId,
                                          SceneItemBlendingMethod value);
    CoreResult SetSceneItemDeinterlacingMode(std::wstring_view scene, std::wstring_view itemId,
                                             SceneItemDeinterlacingMode value);
    CoreResult SetSceneItemDeinterlacingFieldOrder(std::wstring_view scene, std::wstring_view itemId,
                                                   SceneItemDeinterlacingFieldOrder value);
    // A source and the items that show it, or with an empty source id and `hidden` false
    // every source of the active collection; `collectionId` must be the active one.
    CoreResult ControlMixerVisibility(std::wstring_view collectionId, std::wstring_view sourceId, bool hidden);
    // Shows the items of the visible source and hides those of the other listed sources
    // in the active collection. `settings` are stored with the change, or alone when no
    // item changed.
    CoreResult SetSourceVisibilityAcrossActiveCollectionLayouts(const std::vector<std::wstring>& sourceIds,
                                                                std::wstring_view visibleSourceId,
                                                                const std::vector<SettingSnapshot>& settings);

    // ---- Saved transition properties, filter chains and guest audio ----------------------
    // Creates (empty `transitionId`) or edits a saved transition of the named active
    // collection from 1 to 29 named properties that `editorKind` (0 general, else the
    // transition kind) accepts; `savedTransitionId` is written on success only.
    CoreResult SaveScopedTransitionProperties(std::wstring_view collectionId, std::wstring_view transitionId,
                                              std::uint32_t editorKind,
                                              const std::vector<SourceSettingRecord>& properties,
                                              const SavedTransitionStingerProbe& probe,
                                              std::wstring& savedTransitionId);

    // Filter chains. The edits that change a chain commit through SaveFilterMutation
    // (one undo step each); a failing step puts the previous state back.
    // The filter commit: brings linked visual filters into step from `previous`, then
    // commits as an edit. The caller holds the session mutex and the workspace already
    // holds the edit.
    CoreResult SaveFilterMutation(const DomainSnapshot& previous);
    // The initial values are set in order after the node is made; `created` carries them.
    CoreResult CreateFilterNode(FilterNodeOwnerKind ownerKind, std::wstring_view ownerId, std::wstring_view nodeKind,
                                FilterNodeRecord& created,
                                const std::vector<FilterParameterValueRecord>& initialValues = {});
    CoreResult RemoveFilterNode(std::wstring_view nodeId);
    CoreResult MoveFilterNode(std::wstring_view nodeId, DomainMoveKind move);
    CoreResult RenameFilterNode(std::wstring_view nodeId, std::wstring_view name);
    CoreResult SetFilterNodeEnabled(std::wstring_view nodeId, bool enabled);
    // All values or none; the face list parameters are refused (only face commits set them).
    CoreResult SetFilterNodeParameters(std::wstring_view nodeId, const std::vector<FilterParameterValueRecord>& values);
    CoreResult SetFilterNodeParameter(std::wstring_view nodeId, const FilterParameterValueRecord& value);
    // Whether the node would take the value; changes nothing.
    CoreResult ValidateFilterNodeParameter(std::wstring_view nodeId, const FilterParameterValueRecord& value,
                                           FilterProcessingDomain domain) const;
    // Drives the one node of a quick filter on an audio input or a scene item, made when
    // missing. `enabledRequest`: -1 keeps the enabled state, 0 switches off, 1 on.
    CoreResult SetQuickSourceFilterParameters(std::wstring_view targetId, std::wstring_view quickFilterId,
                                              const std::vector<FilterParameterValueRecord>& values,
                                              FilterNodeRecord& node, std::int32_t enabledRequest);
    // Fills the clipboard of that domain; commits nothing.
    CoreResult CopyFilterChain(FilterNodeOwnerKind ownerKind, std::wstring_view ownerId,
                               FilterProcessingDomain domain, std::uint64_t& copiedCount);
    CoreResult PasteFilterChain(FilterNodeOwnerKind ownerKind, std::wstring_view ownerId,
                                FilterProcessingDomain domain, std::uint64_t& pastedCount);
    CoreResult SetSourceVisualFilterSync(std::wstring_view sourceId, bool on);
    CoreResult SetSourceVisualFilterEdges(std::wstring_view sourceId, bool useCurrentEdges);
    CoreResult CreateFilterPresetFromNodes(const std::vector<std::wstring>& nodeIds, std::wstring_view presetName,
                                           FilterPresetRecord& created);
    CoreResult CreateFilterNodeFromPreset(FilterNodeOwnerKind ownerKind, std::wstring_view ownerId,
                                          std::wstring_view presetId, FilterNodeRecord& firstCreated);
    // Also switches automatic guest audio filters off in every collection that names the
    // preset, in the same transaction.
    CoreResult RemoveFilterPreset(std::wstring_view presetId);
    CoreResult CreateDrawToolPresetFromSource(std::wstring_view collectionId, std::wstring_view sourceId,
                                              std::wstring_view presetName, DrawToolPresetRecord& created);
    CoreResult UpdateDrawToolPresetFromSource(std::wstring_view presetId, std::wstring_view sourceId);
    CoreResult ApplyDrawToolPresetToSource(std::wstring_view presetId, std::wstring_view sourceId);
    CoreResult RemoveDrawToolPreset(std::wstring_view presetId);

    // Gives a new guest audio input the chain of the collection's guest preset, once per
    // input for the life of the collection. Saved with the input's mark, without an undo
    // step; the seeded chain is carried into the undo and redo states.
    CoreResult InitializeGuestAudioInputFilters(std::wstring_view inputId);

    // ---- Face analysis of selected-face blur nodes (core32e) -------------------------------
    // Stores the analysis as an asset, attaches it to the node and carries the ticks of
    // the node's previous analysis over to persons with a matching embedding.
    CoreResult CommitFaceAnalysis(std::wstring_view nodeId, std::shared_ptr<const Faces::Analysis> analysis);
    // Ticks or unticks one face of the list built from `expectedAssetId`.
    CoreResult SetFaceSelection(std::wstring_view nodeId, std::wstring_view expectedAssetId, std::uint32_t faceIndex,
                                bool selected);
    // Deletes the stored analyses that no node of the current state names.
    CoreResult PruneFaceAnalysisAssets();

    // ---- Automatic switchers and triggers (core32f) ----------------------------------------
    // With `requireActiveCollection` the record must belong to the active collection.
    CoreResult CreateAutoSwitcher(const AutoSwitcherRecord& switcher, AutoSwitcherRecord& created,
                                  bool requireActiveCollection);
    // A patch or `requireActiveCollection` asks for a stored switcher of the record's
    // collection, which must be the active one. With a patch only the patched settings
    // change: the record and the scope are built from the stored switcher.
    CoreResult UpdateAutoSwitcher(std::wstring_view switcherId, const AutoSwitcherRecord& switcher,
                                  AutoSwitcherUpdateScope scope, const AutoSwitcherSettingsPatch* patch,
                                  bool requireActiveCollection);
    // Only for a switcher of the active collection; refused with code 6 while closed.
    CoreResult EditAutoSwitcherItem(const AutoSwitcherItemEdit& edit, std::wstring& itemId);
    // A non-empty `expectedCollectionId` must be active and own the switcher.
    CoreResult DeleteAutoSwitcher(std::wstring_view switcherId, std::wstring_view expectedCollectionId);
    // With `expectedSnapshot` (the snapshot of an acquired published state) the list is
    // refused unless that very state is still the published one and the collection was
    // active in it. `savedTriggerId` receives the last appended trigger's id once the
    // commit succeeded.
    CoreResult ReplaceTriggersForScope(std::wstring_view collectionId, TriggerScopeKind scopeKind,
                                       std::wstring_view scopeId, const std::vector<TriggerRecord>& triggers,
                                       const DomainSnapshot* expectedSnapshot, std::wstring* savedTriggerId);

    // ---- Interactive scene editing (core32f) -----------------------------------------------
    // The workspace copy gestures work on: the normal asset edit projected, the edited
    // items of an asset scene shown and unlocked, then the registered projection.
    CoreResult ProjectSceneEditDomain(DomainSnapshot& projected) const;
    // Modes 1-4 go to the scene edit session; 5-7 open, drop or apply an asset edit; 8 and
    // 9 enter and leave normal scene editing for the layout's collection.
    CoreResult SetSceneEditSelection(std::wstring_view sceneId, std::wstring_view layoutId,
                                     const std::vector<std::wstring>& itemIds, SceneEditSelectionMode mode);
    // An empty list moves the selection when it is of this scene and layout.
    CoreResult BeginSceneItemMove(std::wstring_view sceneId, std::wstring_view layoutId,
                                  const std::vector<std::wstring>& itemIds, double pointerX, double pointerY,
                                  const std::vector<SceneEditItemExtent>& extents);
    // Flag 4 suppresses snapping; no other flag is known. Takes no session mutex.
    CoreResult UpdateSceneItemMove(double pointerX, double pointerY, std::uint32_t flags);
    // One edit; a failed commit leaves the move open.
    CoreResult CommitSceneItemMove();
    // Takes no session mutex.
    CoreResult CancelSceneItemMove();
    CoreResult BeginSceneItemTransformDrag(std::wstring_view sceneId, std::wstring_view layoutId,
                                           std::wstring_view itemId, SceneEditTransformDragRole role,
                                           double pointerX, double pointerY,
                                           const std::vector<SceneEditItemExtent>& extents);
    // Takes no session mutex.
    CoreResult UpdateSceneItemTransformDrag(double pointerX, double pointerY, std::uint32_t flags);
    // One edit; a failed commit leaves the drag open.
    CoreResult CommitSceneItemTransformDrag();
    // Takes no session mutex.
    CoreResult CancelSceneItemTransformDrag();
    // Commits nothing.
    CoreResult ToggleSceneItemSourceSize(std::wstring_view itemId);
    // Takes no session mutex.
    SceneEditSnapshot SceneEditState() const;
    SceneEditSnapConfig SceneEditSnapConfiguration() const;

    // ---- Sound effects (core32g) ----
    // The built-in library from `libraryFolder` (read once per session; a failed read is
    // tried again next time), the stored library and the active collection's pads,
    // favourites and transition sounds.
    CoreResult ReadSoundEffects(std::wstring_view libraryFolder, SoundEffects::State& state);
    // The targets of a family in `collection`; takes no lock.
    CoreResult SelectTransitionSoundTargets(const DomainSnapshot& snapshot, const CollectionRecord& collection,
                                            SoundEffects::TransitionSoundFamily family, std::wstring_view selection,
                                            std::vector<SoundEffects::TransitionSoundTarget>& targets);
    // The state and the targets of a family of the active collection `collectionId`.
    CoreResult ReadScopedTransitionSounds(std::wstring_view libraryFolder, std::wstring_view collectionId,
                                          SoundEffects::TransitionSoundFamily family, std::wstring_view selection,
                                          SoundEffects::State& state,
                                          std::vector<SoundEffects::TransitionSoundTarget>& targets);
    // Applies one command meant for the active collection and stores the documents that
    // changed; `state` becomes the new state once they are stored (the state read before
    // the command when it fails). With a family only a transition sound of one of its
    // targets may be set.
    CoreResult MutateSoundEffects(std::wstring_view libraryFolder, const SoundEffects::Command& command,
                                  SoundEffects::State& state, std::wstring& createdId,
                                  std::optional<SoundEffects::TransitionSoundFamily> family = std::nullopt);
    // ---- Broadcast accounts and creation details (acc30e) ---------------------------------
    // The saved details of broadcast creation forms live in the draft store, outside the
    // workspace model; the store refuses every access while closed.
    CoreResult BroadcastCreateDefaults(std::wstring_view profileId, BroadcastCreateDefaultsRecord& record);
    // Saves the details of a request that creates a new event; other modes save nothing.
    CoreResult SaveBroadcastCreateDefaults(std::wstring_view profileId, const Security::BroadcastEventRequest& request);
    // The remembered form details of an output, or of the whole form for an empty id.
    CoreResult BroadcastFormDefaults(std::wstring_view profileId, BroadcastCreateDefaultsRecord& record);
    // Validates a form starting 1 to 128 outputs and stores it, all or nothing.
    CoreResult SaveBroadcastForm(const std::map<std::wstring, Security::BroadcastEventRequest>& requestsByProfile,
                                 const Security::BroadcastEventRequest& sharedRequest);
    // After an output's start: forgets its saved details and pending mark unless `keep`.
    CoreResult CompleteBroadcastCreateDefaults(std::wstring_view profileId, bool keep);

    // Ordinary, undoable edits of an account record; provider state is kept as stored.
    CoreResult UpsertBroadcastAccount(const BroadcastAccountRecord& record, BroadcastAccountRecord& saved);
    CoreResult DeleteBroadcastAccount(std::wstring_view accountId);
    // Stores the record's provider state at once, outside undo history: a new account
    // clears the history, a changed one is rebased into it. `previous` is the workspace
    // the caller read before building the record; every failure restores it.
    CoreResult SaveBroadcastAccountProviderMutation(const DomainSnapshot& previous, const BroadcastAccountRecord& record,
                                                    BroadcastAccountRecord& saved);
    // Commits an account removal already applied to the workspace, clearing the history.
    CoreResult SaveBroadcastAccountDisconnectMutation(const DomainSnapshot& previous);

    // Interactive sign-in of a platform account through the broker (YouTube subtypes
    // through their own client). The session mutex is released while the browser sign-in
    // runs, so the caller must not hold it; a close meanwhile cancels the connection.
    CoreResult ConnectBroadcastAccount(std::wstring_view subtype, std::wstring_view accountId,
                                       BroadcastAccountRecord& account, std::function<bool()> isCanceled);
    // Stores the tokens of one signed-in account (wiped) and its record. The caller holds
    // the session mutex.
    CoreResult PersistConnectedBroadcastAccount(std::wstring_view subtype, std::wstring_view accountId,
                                                Security::BroadcastAccountConnectResult& result,
                                                BroadcastAccountRecord& account);

    // Renews the tokens of an account (YouTube accounts through their own client).
    CoreResult RefreshBroadcastAccount(std::wstring_view accountId, BroadcastAccountRecord& account);
    // A usable access token of a broker account in `accessToken` (when given), renewing it
    // when needed or when `forceRenewal` asks; failures are recorded on the account.
    CoreResult RefreshBroadcastAccountInternal(std::wstring_view accountId, BroadcastAccountRecord& account,
                                               std::wstring* accessToken, bool forceRenewal);
    // Records a failure (and, when asked, the need for a new sign-in) on an account.
    CoreResult SaveBroadcastAccountAuthFailure(std::wstring accountId, std::wstring_view message,
                                               bool reauthenticationRequired, BroadcastAccountRecord& account);

    // The ingest address and stream key of a Twitch, Restream or Kick account for a
    // broadcast; the key is handed out in memory only.
    CoreResult PrepareBroadcastAccountStreamTarget(std::wstring_view accountId,
                                                   const Security::BroadcastEventRequest& request,
                                                   Security::BroadcastAccountStreamTarget& target);

    // The stream binding of a YouTube broadcast (HLS ingestion for HLS accounts). Takes no
    // lock of its own: the event preparation around it holds the session mutex.
    CoreResult PrepareYouTubeStreamTarget(std::wstring_view accountId, const std::wstring& broadcastId,
                                          const std::wstring& broadcastTitle, Security::YouTubeLiveStreamTarget& target);

    CoreResult ConnectYouTubeAccount(std::wstring_view subtype, std::wstring_view accountId,
                                     BroadcastAccountRecord& account, std::function<bool()> isCanceled);
    CoreResult RefreshYouTubeAccount(std::wstring_view accountId, BroadcastAccountRecord& account);
    CoreResult RefreshYouTubeAccountInternal(std::wstring_view accountId, BroadcastAccountRecord& account,
                                             std::wstring* accessToken, bool forceRefresh);
    CoreResult SaveYouTubeAccountAuthFailure(std::wstring accountId, std::wstring_view message,
                                             bool reauthenticationRequired, BroadcastAccountRecord& account);

    // Proves the stored tokens still work by reading the account's identity, and takes
    // name, id and handle from it.
    CoreResult ValidateBroadcastAccount(std::wstring_view accountId, BroadcastAccountRecord& account);
    CoreResult ValidateYouTubeAccount(std::wstring_view accountId, BroadcastAccountRecord& account);
    // A usable access token and the platform identity of a broker account; the caller
    // wipes the token.
    CoreResult ReadBroadcastAccountIdentity(std::wstring_view accountId, BroadcastAccountRecord& account,
                                            std::wstring& accessToken, Security::BroadcastAccountIdentity& identity);
    // Removes an account and deletes its token secrets (X accounts are disconnected at
    // the platform first).
    CoreResult DisconnectBroadcastAccount(std::wstring_view accountId);
    CoreResult DisconnectYouTubeAccount(std::wstring_view accountId);

    // ---- Broadcast events (acc30f) --------------------------------------------------------
    // One event operation through the sign-in broker for an X, Vimeo, Facebook or LinkedIn
    // account: renews its token, sends the operation and records a refusal on the account.
    // The caller holds the session mutex and has validated the request.
    CoreResult ExecuteProviderBroadcastEvent(const std::wstring& accountId, Security::BroadcastEventOperation operation,
                                             const Security::BroadcastEventRequest& request,
                                             Security::BroadcastEventResult& result);
    // One call of the YouTube client for one account, its token renewed first; a refusal
    // is recorded on the account. The caller holds the session mutex.
    CoreResult ListYouTubeBroadcasts(const std::wstring& accountId,
                                     std::vector<Security::YouTubeBroadcastSummary>& broadcasts);
    CoreResult GetYouTubeBroadcast(const std::wstring& accountId, const std::wstring& broadcastId,
                                   Security::YouTubeBroadcastSummary& summary);
    CoreResult CreateYouTubeBroadcast(const std::wstring& accountId, const Security::YouTubeBroadcastMetadata& metadata,
                                      Security::YouTubeBroadcastSummary& summary);
    CoreResult UpdateYouTubeBroadcast(const std::wstring& accountId, const std::wstring& broadcastId,
                                      const Security::YouTubeBroadcastMetadata& metadata,
                                      Security::YouTubeBroadcastSummary& summary);
    // The events of an account as the host browses and edits them; nothing is stored.
    CoreResult ListBroadcastEvents(const std::wstring& accountId, std::vector<Security::BroadcastEventSummary>& events);
    CoreResult GetBroadcastEvent(const std::wstring& accountId, const std::wstring& eventId,
                                 Security::BroadcastEventSummary& event);
    CoreResult UpdateBroadcastEvent(const std::wstring& accountId, const Security::BroadcastEventRequest& request,
                                    Security::BroadcastEventSummary& event);
    // Creates an event that starts at the request's future scheduled start.
    CoreResult ScheduleBroadcastEvent(const std::wstring& accountId, const Security::BroadcastEventRequest& request,
                                      Security::BroadcastEventSummary& event);
    // The event an output is about to stream into and its stream target; the caller
    // deletes what the preparation created when the start fails.
    CoreResult PrepareBroadcastEvent(const std::wstring& accountId, const Security::BroadcastEventRequest& request,
                                     Security::BroadcastPreparedEvent& prepared);
    // These run without the session mutex on a copy of the published workspace, so edits
    // proceed while the platform is asked and waited for.
    CoreResult ActivateBroadcastEvent(const std::wstring& accountId, const std::wstring& eventId,
                                      const std::wstring& providerStreamId, Security::BroadcastEventSummary& event,
                                      const std::function<bool()>& isCanceled, const std::wstring& title);
    CoreResult CompleteBroadcastEvent(const std::wstring& accountId, const std::wstring& eventId,
                                      const std::wstring& providerStreamId);
    CoreResult DeleteBroadcastEvent(const std::wstring& accountId, const std::wstring& eventId);
    CoreResult DeleteYouTubeStream(const std::wstring& accountId, const std::wstring& streamId);
    // "Broadcast Output " and a number free in the active collection.
    CoreResult SuggestBroadcastOutputProfileName(std::wstring& name) const;

    // ---- Owned sessions --------------------------------------------------------------------
    // The facade's other parts and the tests reach the owned sessions through these; callers
    // that change them hold the session mutex.
    std::recursive_mutex& SessionMutex() const noexcept { return sessionMutex_; }
    WorkspaceSession& Workspace() noexcept { return workspace_; }
    SettingsSession& Settings() noexcept { return settings_; }
    PersistenceSession& Persistence() noexcept { return persistence_; }
    SceneEditSession& SceneEdit() noexcept { return sceneEdit_; }
    StudioTransitionSession& StudioTransition() noexcept { return studioTransition_; }

    // ---- Edit frame --------------------------------------------------------------------
    // Every edit method runs in one of these frames: lock the session mutex, refuse with
    // the method's refusal (code 3) while closed, keep the previous snapshot, apply the
    // edit and commit it with `scope`. A failed edit reinstalls the previous snapshot and
    // is returned unchanged; nothing is committed.
    template <typename Edit>
    CoreResult RunDomainEdit(NotOpenRefusal refusal, Edit&& edit, DomainMutationScope scope = DomainMutationScope::Edit)
    {
        return RunDomainEditFrame(
            [&refusal] { return refusal.Result(); }, [](const DomainSnapshot&) { return CoreOk(); },
            [&edit](WorkspaceSession& workspace, const DomainSnapshot&, bool&) { return edit(workspace); }, scope);
    }
    // The same with a literal refusal text.
    template <typename Edit>
    CoreResult RunDomainEdit(const wchar_t* notOpen, Edit&& edit, DomainMutationScope scope = DomainMutationScope::Edit)
    {
        return RunDomainEditFrame(
            [notOpen] { return CoreFailure(CoreErrorCode::NotOpen, notOpen); },
            [](const DomainSnapshot&) { return CoreOk(); },
            [&edit](WorkspaceSession& workspace, const DomainSnapshot&, bool&) { return edit(workspace); }, scope);
    }
    // An extra check, `check(previous)`, refuses with its own result before the edit.
    template <typename Check, typename Edit>
    CoreResult RunCheckedDomainEdit(NotOpenRefusal refusal, Check&& check, Edit&& edit)
    {
        return RunDomainEditFrame(
            [&refusal] { return refusal.Result(); }, check,
            [&edit](WorkspaceSession& workspace, const DomainSnapshot&, bool&) { return edit(workspace); },
            DomainMutationScope::Edit);
    }
    // `edit(workspace, previous, unchanged)` sets `unchanged` when the edit left nothing
    // to store: the method then succeeds without a commit (nothing saved, published or
    // recorded).
    template <typename Edit>
    CoreResult RunDomainEditUnlessUnchanged(NotOpenRefusal refusal, Edit&& edit)
    {
        return RunDomainEditFrame(
            [&refusal] { return refusal.Result(); }, [](const DomainSnapshot&) { return CoreOk(); }, edit,
            DomainMutationScope::Edit);
    }
    // `edit(copy)` changes a copy of the previous snapshot; a copy equal to the previous
    // snapshot succeeds without a commit, any other is installed and committed.
    template <typename Edit>
    CoreResult RunDomainEditOnCopy(NotOpenRefusal refusal, Edit&& edit)
    {
        return RunDomainEditUnlessUnchanged(
            refusal, [&edit](WorkspaceSession& workspace, const DomainSnapshot& previous, bool& unchanged) {
                DomainSnapshot copy = previous;
                CoreResult result = edit(copy);
                if (result.Failed())
                {
                    return result;
                }
                unchanged = copy == previous;
                if (!unchanged)
                {
                    workspace.RestoreSnapshot(std::move(copy));
                }
                return result;
            });
    }
    // A batch of `count` entries as one commit: `prepare(previous)` refuses before any
    // change, `entry(workspace, previous, index)` applies one entry. The cancellation flag
    // is read before each entry and after the last; set, the batch ends with success and
    // the previous snapshot reinstalled. A failing entry reinstalls the previous snapshot.
    // `processed` is 0 unless the commit succeeds, then `count`.
    template <typename Prepare, typename Entry>
    CoreResult RunCancellableDomainBatch(NotOpenRefusal refusal, std::size_t count,
                                         const std::atomic<bool>* cancellation, Prepare&& prepare, Entry&& entry,
                                         std::uint64_t& processed)
    {
        processed = 0;
        bool stopped = false;
        const auto cancelled = [cancellation, &stopped] {
            stopped = cancellation != nullptr && cancellation->load(std::memory_order_acquire);
            return stopped;
        };
        CoreResult result = RunDomainEditFrame(
            [&refusal] { return refusal.Result(); }, prepare,
            [&](WorkspaceSession& workspace, const DomainSnapshot& previous, bool& unchanged) -> CoreResult {
                for (std::size_t index = 0; index < count; ++index)
                {
                    if (cancelled())
                    {
                        workspace.RestoreSnapshot(previous);
                        unchanged = true;
                        return CoreOk();
                    }
                    CoreResult step = entry(workspace, previous, index);
                    if (step.Failed())
                    {
                        return step;
                    }
                }
                if (cancelled())
                {
                    workspace.RestoreSnapshot(previous);
                    unchanged = true;
                }
                return CoreOk();
            },
            DomainMutationScope::Edit);
        if (result.Succeeded() && !stopped)
        {
            processed = count;
        }
        return result;
    }
    // For methods that commit by themselves: saves the working snapshot against the
    // published state; a failure reinstalls `previous` and is returned. Success publishes
    // and, with `recordUndoStep`, records `previous` as an undo step. No observer is
    // called and the scene edit and studio sessions are not told.
    CoreResult SaveAndPublishDomain(const DomainSnapshot& previous, bool recordUndoStep);

private:
    // The one body of the edit frames.
    template <typename Refuse, typename Check, typename Edit>
    CoreResult RunDomainEditFrame(Refuse&& refuse, Check&& check, Edit&& edit, DomainMutationScope scope)
    {
        std::lock_guard lock(sessionMutex_);
        if (!IsOpen())
        {
            return refuse();
        }
        const DomainSnapshot previous = workspace_.Snapshot();
        CoreResult result = check(static_cast<const DomainSnapshot&>(previous));
        if (result.Failed())
        {
            return result;
        }
        bool unchanged = false;
        result = edit(workspace_, static_cast<const DomainSnapshot&>(previous), unchanged);
        if (result.Failed())
        {
            workspace_.RestoreSnapshot(previous);
            return result;
        }
        if (unchanged)
        {
            return result;
        }
        return SaveDomainMutation(previous, scope, {}, {});
    }

    // Whether the item is under a normal-asset edit on that layout (asked by the workspace
    // session when it moves items of locked groups).
    bool IsSceneItemInEdit(const DomainSnapshot& snapshot, const SceneItemRecord& item,
                           std::wstring_view layoutId) const;

    // ---- Source definitions ----
    // A settings write with credentials after the method's own checks: prepares the
    // settings against the source's `current` ones, hands them to `write`, commits, and
    // publishes and tells the domain observer. The caller holds the session mutex.
    CoreResult RunSourceSettingsWrite(const DomainSnapshot& previous, std::wstring_view providerKey,
                                      const std::vector<SourceSettingRecord>& current,
                                      const std::vector<SourceSettingRecord>& requested,
                                      const std::function<CoreResult(const std::vector<SourceSettingRecord>&)>& write);
    // Publishes the workspace session's state (the caller holds the session mutex).
    void PublishDomainState();
    // The same for a snapshot of that state the caller already holds (moved in).
    void PublishDomainState(DomainSnapshot snapshot);
    // The published snapshot used as the save baseline; null when nothing is published.
    std::shared_ptr<const PublishedDomainState> PublishedForSave() const;
    // WorkspaceSession::Save against the published state.
    CoreResult SaveAgainstPublished();
    // ---- Filter chains: the cached clipboard flags, refreshed from the workspace ----
    void RefreshFilterClipboardCache();
    // The common failure exit of the late opening stages.
    CoreResult FailLateOpening(CoreResult failure);
    // Undo and redo share one body; `undo` selects the direction.
    CoreResult StepDomainHistory(bool undo);
    // The members the setting operations work on.
    CoreSettingsContext SettingsContext();

    mutable std::recursive_mutex sessionMutex_;
    DomainObserver domainObserver_;
    StudioModeObserver studioModeObserver_;
    mutable std::mutex publishMutex_;
    std::shared_ptr<const PublishedDomainState> published_;
    std::atomic<std::uint8_t> filterClipboardFlags_{0};
    PersistenceSession persistence_;
    BroadcastCreateDraftStore draftStore_;
    // Read without the session mutex (it has its own lock).
    mutable SettingsSession settings_;
    WorkspaceSession workspace_;
    SceneEditSession sceneEdit_;
    SceneEditDomainProjection sceneEditDomainProjection_;
    StudioTransitionSession studioTransition_;
    std::atomic<bool> floatingAppearance_{false};
    RecoverySnapshot recovery_;
    std::atomic<bool> open_{false};
    std::atomic<std::uint64_t> closeCounter_{0};
    std::atomic<bool> setupPending_{false};
    bool cleanShutdownMarked_ = false;
    // ---- Sound effects (core32g) ----
    // The built-in sound library, read on the first successful ReadSoundEffects.
    SoundEffects::State bundledSoundEffects_;
    bool bundledSoundEffectsRead_ = false;
};

// ---- Dynamic content groups ----
// The core session's own group operation: ImportFolders, then the folders' top-level
// scene items pasted into the new folders. The workspace session never sees it.
inline constexpr DynamicContentGroupOperation kImportFoldersWithContent = static_cast<DynamicContentGroupOperation>(6);

// The id of the snapshot's first active collection; empty when none is active.
std::wstring ActiveCollectionId(const DomainSnapshot& snapshot);

// Refuses while a move or transform drag is running by cancelling it first.
CoreResult CancelActiveSceneEditTransaction(SceneEditSession& sceneEdit);

} // namespace Orvex::Native::Core
