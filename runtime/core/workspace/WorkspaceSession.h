#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainIds.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/filters/FilterCatalogRecords.h"
#include "runtime/core/scenes/SceneItemCopy.h"
#include "runtime/core/scenes/SourceGroupGeometry.h"
#include "runtime/core/virtualsets/VirtualSetPresets.h"
#include "runtime/core/virtualsets/VirtualSetRecords.h"
// Missing source files.
#include "runtime/core/workspace/MissingSourceFileRecords.h"
#include "runtime/core/workspace/ShowRecordEdits.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Orvex::Native::Core
{

// Extra choices of scene creation; everything off by default.
struct SceneCreateOptions
{
    bool exclude_from_overlays = false;
    bool exclude_from_underlays = false;
    bool flexy = false;
    bool center_and_fit = false;
    bool accept_drop = false;
    std::uint32_t auto_arrange = 0;
    // Each at most 2047 on the scene.
    std::uint32_t auto_arrange_margin = 0;
    std::uint32_t auto_arrange_padding = 0;
};

// The full geometry of one item in a batch, with an optional resize of its source.
struct SceneItemGeometryUpdate
{
    std::wstring item_id;
    DomainTransform transform;
    DomainCrop crop;
    std::int32_t alignment = kAlignmentTopLeft;
    DomainBounds bounds;
    // The source's new settings (only its dimensions may differ), empty when not resized.
    std::vector<SourceSettingRecord> source_settings;
    // The settings the caller read before the resize.
    std::vector<SourceSettingRecord> previous_source_settings;
};

class DomainMutationGuard;
struct SourceTypeMetadataRecord;
struct NormalWorkspaceRun;

// The failure texts of one geometry operation (defined with the operations).
struct ItemGeometryMessages;

// A one-step canvas action on an item's geometry in one layout (1 reset to 34 align
// inside the bounds box; 0 and 35 up are not actions).
using DomainTransformAction = std::uint32_t;
namespace TransformActions
{
inline constexpr DomainTransformAction ResetTransform = 1;
inline constexpr DomainTransformAction FitToScreen = 2;
inline constexpr DomainTransformAction StretchToScreen = 3;
inline constexpr DomainTransformAction CenterToScreen = 4;
inline constexpr DomainTransformAction CenterVertically = 5;
inline constexpr DomainTransformAction CenterHorizontally = 6;
inline constexpr DomainTransformAction RotatePlus90 = 7;
inline constexpr DomainTransformAction RotateMinus90 = 8;
inline constexpr DomainTransformAction Rotate180 = 9;
inline constexpr DomainTransformAction FlipHorizontal = 10;
inline constexpr DomainTransformAction FlipVertical = 11;
inline constexpr DomainTransformAction FillScreen = 12;
inline constexpr DomainTransformAction NoBounds = 13;
inline constexpr DomainTransformAction InnerBounds = 14;
inline constexpr DomainTransformAction OuterBounds = 15;
inline constexpr DomainTransformAction StretchToBounds = 16;
inline constexpr DomainTransformAction AlignTopLeft = 17;
inline constexpr DomainTransformAction AlignBottomRight = 25;
inline constexpr DomainTransformAction BoundsAlignTopLeft = 26;
inline constexpr DomainTransformAction BoundsAlignBottomRight = 34;
} // namespace TransformActions

// The anchor alignment an align action (17 to 34) stands for; none for other actions.
std::optional<std::int32_t> AlignmentForTransformAction(DomainTransformAction action) noexcept;

// Where a dragged scene panel item lands relative to its target.
using ScenePanelDropPlacement = std::uint32_t;
inline constexpr ScenePanelDropPlacement kScenePanelDropBefore = 1;
inline constexpr ScenePanelDropPlacement kScenePanelDropAfter = 2;
// Into a target group; before a target scene.
inline constexpr ScenePanelDropPlacement kScenePanelDropInto = 3;

// ---- Dynamic content groups (content groups of dynamic sources, folders of scenes) ----
enum class DynamicContentGroupOperation : std::uint32_t
{
    Create = 1,
    Rename = 2,
    Delete = 3,
    Assign = 4,
    ImportFolders = 5,
};

// How a row moves in its ordered list: one step toward the start, one toward the end, to
// the start, to the end.
using DomainMoveKind = std::uint32_t;
inline constexpr DomainMoveKind kDomainMoveEarlier = 1;
inline constexpr DomainMoveKind kDomainMoveLater = 2;
inline constexpr DomainMoveKind kDomainMoveFirst = 3;
inline constexpr DomainMoveKind kDomainMoveLast = 4;

// Where a row at `position` of `count` rows (count > 0) lands; an unknown kind keeps it.
std::size_t MovedPosition(std::size_t position, std::size_t count, DomainMoveKind move) noexcept;

// Checks every setting, then sorts them by key (stably) keeping the last of equal keys.
// `output` is untouched on failure.
CoreResult NormalizeSourceSettings(const std::vector<SourceSettingRecord>& input,
                                   std::vector<SourceSettingRecord>& output);

// Completes a new source: drops its unsaved settings, stamps its collection and creation
// time, and adds the setting defaults that the collection gives new sources (the
// collection also lists the source's type among its quick access types).
void PrepareCreatedSourceRecord(DomainSnapshot& snapshot, std::wstring_view collectionId,
                                SourceDefinitionRecord& source);

// A name for a copy of the source that no source of its collection bears (ignoring case):
// "<name> Copy", then "<name> Copy 2" up to 9999, then a time stamp.
std::wstring BuildDuplicateSourceName(const DomainSnapshot& snapshot, const SourceDefinitionRecord& source);

// Gives a new item the collection's seed transition duration (300 ms without the
// collection) for its show and hide transitions.
void SeedSourceTransitionDurations(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                   SceneItemRecord& item);

// Whether the item places a Draw source (its shared source is not looked at).
bool IsDrawSourceItem(const DomainSnapshot& snapshot, const SceneItemRecord& item);

// Whether two sources share one visual filter chain: the same source, or Scene sources of
// one collection showing the same scene.
bool SameVisualFilterSource(const SourceDefinitionRecord& left, const SourceDefinitionRecord& right);

// Whether the owner of a filter chain exists (audio owners need only a non-empty id).
bool FilterOwnerExistsLocked(const DomainSnapshot& snapshot, FilterNodeOwnerKind ownerKind, std::wstring_view ownerId);

// The registry row of a source type that callers may create (every registered type but
// the managed Replay type).
CoreResult FindCreatableSourceType(std::wstring_view providerKey, const SourceTypeMetadataRecord*& type);

// Stores a group-kind source's "singleActiveSource" as a Boolean (false when missing);
// false when the setting holds another kind. Other sources pass unchanged.
bool CompleteSingleActiveSourceSetting(SourceDefinitionRecord& source);

// The name trimmed of white space, "Default" when nothing remains.
std::wstring NormalizeDynamicSourceGroupName(std::wstring_view name);

// Stores the given transitions of the scene (trimmed; each empty or an active transition
// of its collection) and durations, then fills the spotlight defaults (300 ms). Stops at
// the first unknown transition, leaving the later fields untouched.
CoreResult UpdateSceneTransitions(const DomainSnapshot& snapshot, SceneRecord& scene,
                                  const std::optional<std::wstring>& transitionId,
                                  std::optional<std::uint32_t> transitionDurationMs,
                                  const std::optional<std::wstring>& contentTransition,
                                  const std::optional<std::wstring>& spotlightTransition,
                                  std::optional<std::uint32_t> spotlightDurationMs,
                                  std::optional<std::uint32_t> contentDurationMs);

// The failure a scene copy reports when its requested name is taken.
CoreResult SceneNameAlreadyExistsFailure();

// What every workspace read from the database or an archive needs before it is
// installed: the defaulted parameters of filter nodes and presets completed, and the
// marks of broadcasts without a backup recording switched off. A failure may leave the
// snapshot partly completed.
CoreResult RepairStoredDomain(DomainSnapshot& snapshot);

class PersistenceSession;

// Owns the one editable copy of the workspace behind its mutex. Every edit of the
// workspace ends in ValidateState; an edit whose result fails leaves the state exactly
// as it was before the call.
//
// Public members take the (non-recursive) mutex for their whole run and never call
// other public members; members whose names end in "Locked", and the order and layout
// state upkeep members, expect the caller to hold it. The callbacks run with the mutex
// held and must not call back into the session.
class WorkspaceSession
{
public:
    // The natural playback length of a source, in milliseconds.
    using SourceDurationCallback = std::function<std::uint32_t(const SourceDefinitionRecord&)>;
    // The natural width and height of a source, by source id.
    using NaturalSizeCallback = std::function<std::pair<std::uint32_t, std::uint32_t>(std::wstring_view)>;
    // Whether an edit may change an effectively locked item on a layout.
    using LockedEditPermissionCallback =
        std::function<bool(const DomainSnapshot&, const SceneItemRecord&, std::wstring_view)>;

    // Any callback may be empty.
    explicit WorkspaceSession(SourceDurationCallback sourceDuration = {}, NaturalSizeCallback naturalSize = {},
                              LockedEditPermissionCallback lockedEditPermission = {});

    WorkspaceSession(const WorkspaceSession&) = delete;
    WorkspaceSession& operator=(const WorkspaceSession&) = delete;

    // ---- Loading and saving ------------------------------------------------------------
    // Reads the whole workspace from the database and installs it (InstallLoadedDomain);
    // then prepares it for a save and saves it in full, so the database holds exactly
    // the state, unless the tables already hold what that save would write. A database
    // without collections is installed as read and nothing is written.
    CoreResult Load(PersistenceSession& persistence);
    // The same; on success `snapshot` becomes what Snapshot() gives afterwards, made
    // from the state as read where that equals the state, without another copy.
    CoreResult Load(PersistenceSession& persistence, DomainSnapshot& snapshot);
    // Makes a workspace read from storage the state: repairs it (a failure here leaves
    // the state untouched), installs it and, when it has a collection, completes it with
    // the seed state, derives the layout-bound geometries, synchronises scene transforms
    // and validates the whole; success forgets the undo and redo history and empties the
    // filter clipboard. A failure after the install leaves the state as far as the steps
    // got and keeps the history and the clipboard.
    CoreResult InstallLoadedDomain(DomainSnapshot loaded);
    // Brings the state into its saved form: scene tabs reconciled and checked, scene
    // transforms synchronised, the whole validated (a failure of these stops here), then
    // shortcut bindings whose owner is gone dropped and spotlights reconciled. The state
    // keeps every change made before a failure.
    CoreResult PrepareForSave();
    // PrepareForSave, then writes the state: only the rows that differ from `previous`
    // (what the database holds; an equal state writes nothing), or every table in full
    // when it is null. Holds the mutex throughout.
    CoreResult Save(PersistenceSession& persistence, const DomainSnapshot* previous);

    // Replaces the state by `snapshot`; nothing else changes.
    void RestoreSnapshot(DomainSnapshot snapshot);
    // A copy of the state taken under the mutex, with its scene tabs reconciled (the
    // state itself keeps its rows).
    DomainSnapshot Snapshot() const;

    // Where new record ids take their randomness from (the kernel's secure source unless
    // replaced); the source must outlive the session or the next call of this member.
    void UseDomainIdRandomSource(DomainIdRandomSource& random);

    // Success when every integrity rule of the workspace model holds, otherwise the
    // result of the first broken rule. The caller holds the session mutex.
    CoreResult ValidateState() const;

    // Success when the value holds a character other than white space; otherwise code 1.
    static CoreResult RequireNonEmpty(std::wstring_view value, std::wstring_view fieldName);

    // ---- Domain export and import (the domain archive file) ----------------------------
    // Writes the validated state; an invalid state fails and writes nothing. The file is
    // written outside the mutex.
    CoreResult ExportDomain(const std::filesystem::path& path) const;
    // Replaces the state by the file's workspace: defaulted filter parameters completed,
    // marking switched off on broadcasts without backup recording, geometries derived,
    // then validated. Any failure leaves the state exactly as it was. Seeds nothing and
    // saves nothing: the caller records the import as a domain mutation.
    CoreResult ImportDomain(const std::filesystem::path& path);

    // ---- Collection packages ------------------------------------------------------------
    // One collection and everything it needs to be rebuilt elsewhere (layouts, scenes and
    // items, the sources they and its outputs, shortcuts, triggers and filters name, with
    // their dynamic content, output and render profiles with the custom presets they name,
    // channels, switchers, panels, draw tool presets and its reconciled scene tabs) as a
    // snapshot of its own. Records keep their ids and the copied collection is active;
    // broadcast accounts and filter presets never travel. The state never changes.
    // Checks the whole state first; a failure leaves `package` untouched.
    CoreResult BuildCollectionPackageSnapshot(std::wstring_view collectionId, DomainSnapshot& package) const;
    // The builder alone, for callers that hold the mutex; on failure `package` holds what
    // was copied so far.
    CoreResult BuildCollectionPackageSnapshotLocked(std::wstring_view collectionId, DomainSnapshot& package) const;
    // Builds the package and writes it as a collection package file outside the mutex;
    // any failure writes nothing.
    CoreResult ExportCollectionPackage(std::wstring_view collectionId, const std::filesystem::path& path) const;
    // Reads a collection package file and imports it (ImportCollectionPackageSnapshot); a
    // file that does not read fails with the reader's failure and changes nothing.
    CoreResult ImportCollectionPackage(const std::filesystem::path& path, CollectionRecord& out);
    // Adds the package's collection as a new collection, the only active one, with every
    // record under a fresh id, references following their copies and names made unique
    // where the workspace has rows of the kind already. All or nothing: on failure the
    // state is exactly as before and `out` is a default record; on success `out` is the
    // new collection.
    CoreResult ImportCollectionPackageSnapshot(const DomainSnapshot& package, CollectionRecord& out);
    // The import itself, under the caller's mutex: a new collection when
    // `targetCollectionId` is empty, else the package's one layout and the content it
    // needs added to that existing collection (which itself does not change). Leaves the
    // state as it was on failure.
    CoreResult ImportPackageSnapshotLocked(const DomainSnapshot& package, CollectionRecord& out,
                                           const std::wstring& targetCollectionId);
    // Whether the workspace holds a protected secret row with an id. An imported output
    // profile keeps its secret id only when the lookup finds it; without a lookup every
    // imported secret id is cleared, since secrets never travel in a package.
    using ProtectedSecretLookup = std::function<bool(std::wstring_view secretId)>;
    void UseProtectedSecretLookup(ProtectedSecretLookup lookup);

    // ---- Scenes ------------------------------------------------------------------------
    // An ordinary scene at the end of the collection's panel, with every preview allowed
    // and drops accepted. The first scene of a collection becomes its preview and program.
    CoreResult CreateScene(std::wstring_view collectionId, std::wstring_view name, SceneRecord& created);
    CoreResult CreateScene(std::wstring_view collectionId, std::wstring_view name, std::uint32_t sceneType,
                           std::wstring_view transitionId, bool allowCardPreview, bool allowHoverPreview,
                           bool allowSourceCardPreview, bool allowSourceHoverPreview, SceneRecord& created,
                           const SceneCreateOptions& options);
    CoreResult CreateSceneLocked(std::wstring_view collectionId, std::wstring_view name, std::uint32_t sceneType,
                                 std::wstring_view transitionId, bool allowCardPreview, bool allowHoverPreview,
                                 bool allowSourceCardPreview, bool allowSourceHoverPreview, SceneRecord& created,
                                 const SceneCreateOptions& options);
    // Renames the first scene with that id or name; a marked name keeps its mark.
    CoreResult RenameScene(std::wstring_view sceneIdOrName, std::wstring_view newName);
    // The note of a scene, source definition or dynamic content item, by owner kind.
    CoreResult ReadSceneSourceNote(std::int32_t ownerKind, std::wstring_view ownerId,
                                   SceneSourceNoteRecord& note) const;
    // Replaces the owner's note; the texts of a locked note cannot change.
    CoreResult SetSceneSourceNote(std::int32_t ownerKind, std::wstring_view ownerId,
                                  const SceneSourceNoteRecord& note);

    // Steps the scene or scene group (id or name) through its panel siblings; under the
    // reduced level a user scene passes over asset and system scenes.
    CoreResult MoveScene(std::wstring_view sceneOrGroupIdOrName, DomainMoveKind kind);
    CoreResult SetSceneHidden(std::wstring_view sceneIdOrName, bool hidden);
    // The reduced level keeps at least one user scene of a collection in its list.
    CoreResult SetSceneNormalPanelVisible(std::wstring_view sceneIdOrName, bool visible);
    // The reduced level's overlay assets, from Text requests checked as a whole before any
    // applies: "name.<scene>" names one of the four overlay asset scenes (1 to 128
    // characters once trimmed), "channel.<channel>" assigns an overlay target scene to an
    // overlay channel, or clears it with an empty value.
    CoreResult ConfigureNormalOverlays(std::wstring_view layoutId, const std::vector<SourceSettingRecord>& settings);
    // Replaces the scene's settings as a whole. `preferredItemId` is the item the scene type
    // rules keep shown; margin and padding are limited to 2047; turning transform sync on
    // needs a duplicate scene, turning it off gives its items their geometry back.
    CoreResult SetSceneSettings(std::wstring_view sceneIdOrName, std::wstring_view name, std::uint32_t type,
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
    // Each given value replaces the scene's own; a given transition id is trimmed, and an
    // empty one clears the field.
    CoreResult SetSceneTransition(std::wstring_view sceneIdOrName, const std::optional<std::wstring>& transitionId,
                                  std::optional<std::uint32_t> transitionDurationMs,
                                  const std::optional<std::wstring>& contentTransition,
                                  const std::optional<std::wstring>& spotlightTransition,
                                  std::optional<std::uint32_t> spotlightDurationMs,
                                  std::optional<std::uint32_t> contentDurationMs);

    // ---- Scene groups and the scene panel order ---------------------------------------
    CoreResult CreateSceneGroup(std::wstring_view collectionId, std::wstring_view name, SceneGroupRecord& created);
    CoreResult RenameSceneGroup(std::wstring_view groupIdOrName, std::wstring_view name);
    // The group's scenes stay, at the top level.
    CoreResult DeleteSceneGroup(std::wstring_view groupIdOrName);
    CoreResult ToggleSceneGroupExpanded(std::wstring_view groupIdOrName);
    // Puts the scenes (ids or names) of one collection into a new group at the place of
    // the first of them.
    CoreResult GroupScenes(const std::vector<std::wstring>& sceneKeys, std::wstring_view name,
                           SceneGroupRecord& created);
    // Moves the dragged scenes and groups before, after or into the target, keeping their
    // relative order.
    CoreResult ReorderScenePanelItems(const std::vector<std::wstring>& draggedKeys, std::wstring_view targetKey,
                                      ScenePanelDropPlacement placement);
    CoreResult ReorderScenePanelItemLocked(std::wstring_view draggedKey, std::wstring_view targetKey,
                                           ScenePanelDropPlacement placement);

    // ---- Source definitions -----------------------------------------------------------
    // A source of the registry type named `providerKey` in the active collection.
    CoreResult CreateSourceDefinition(std::wstring_view providerKey, std::wstring_view name,
                                      SourceDefinitionRecord& source);
    CoreResult CreateSourceDefinition(std::wstring_view providerKey, std::wstring_view name,
                                      const std::vector<SourceSettingRecord>& settings, SourceDefinitionRecord& source);
    CoreResult CreateSourceDefinition(std::wstring_view providerKey, std::wstring_view name,
                                      const std::vector<SourceSettingRecord>& settings, bool hiddenInMixer,
                                      SourceDefinitionRecord& source);
    // A new Scene source takes visual filter sync, and the chain, from a synchronised
    // Scene source showing the same scene.
    CoreResult InheritSourceVisualFilterSyncLocked(std::wstring_view sourceId);

    // ---- Source properties solo -----------------------------------------------------------
    // On: the item places a private copy of its source (with the source's dynamic content)
    // and keeps the shared source in `shared_source_id`. Off: the item places the shared
    // source again and the copy goes unless something outside the scenes refers to it.
    CoreResult SetSceneItemSourcePropertiesSolo(std::wstring_view itemId, bool solo);

    // ---- Unused source definitions of the active collection ----------------------------
    // The active collection is the one of the first active layout. A source is unused when
    // it belongs to it, is not a Replay source and nothing in the whole workspace refers
    // to it (see AddExternallyReferencedSourceIds).
    CoreResult CountUnusedSourceDefinitionsInActiveCollection(std::uint64_t& count) const;
    CoreResult CountUnusedSourceDefinitionsInActiveCollectionByType(std::uint32_t sourceType,
                                                                    std::uint64_t& count) const;
    CoreResult IsSourceDefinitionUnusedInActiveCollection(std::wstring_view sourceId, bool& unused) const;
    // Deletes the source with its own filter chains and dynamic content; refused while in use.
    CoreResult DeleteUnusedSourceDefinitionInActiveCollection(std::wstring_view sourceId);
    // One pass: a source kept only by a filter of a source deleted in the same call stays.
    CoreResult DeleteUnusedSourceDefinitionsInActiveCollection(std::uint64_t& deleted);
    CoreResult DeleteUnusedSourceDefinitionsInActiveCollectionByType(std::uint32_t sourceType,
                                                                     std::uint64_t& deleted);
    // Deletes, in any collection and until nothing more is freed, the sources of the items
    // removed since `before` that nothing refers to any more.
    CoreResult DeleteUnusedSourceDefinitionsAfterItemRemoval(const DomainSnapshot& before);

    // ---- Missing source files: scan, folder search and replacement ------------------------
    // The scan and the search read the file system on a private copy of the state (taken
    // under the mutex with its scene tabs reconciled) and never change the workspace.
    // One row per missing file of the active layout's collection: source settings, dynamic
    // content items and filter parameters, sorted by owner name, label, key and item.
    CoreResult FindMissingSourceFilesInActiveCollection(std::vector<MissingSourceFileRecord>& rows) const;
    static CoreResult FindMissingSourceFiles(const DomainSnapshot& snapshot,
                                             std::vector<MissingSourceFileRecord>& rows);
    // Copies of the sources of the active collection (found by its own flag) and the
    // collection-less Replay sources.
    static std::vector<SourceDefinitionRecord> SourcesInActiveCollection(const DomainSnapshot& snapshot);
    // The motion templates those sources choose by id.
    static std::vector<SourceTemplateReferenceRecord> SourceTemplateReferences(const DomainSnapshot& snapshot);
    // Candidates below `folder` for the missing files of the active collection.
    CoreResult MatchMissingSourceFilesInActiveCollectionDirectory(const std::filesystem::path& folder,
                                                                  std::vector<MissingSourceFileMatchRecord>& matches,
                                                                  MissingSourceFileScanProgress* progress) const;
    static CoreResult MatchMissingSourceFiles(const DomainSnapshot& snapshot, const std::filesystem::path& folder,
                                              std::vector<MissingSourceFileMatchRecord>& matches,
                                              MissingSourceFileScanProgress* progress);
    // Candidates for the given rows: first where the chosen replacements (at most 64
    // anchors) say their folders moved, else by file name below `folder` (at most 8
    // levels and 100,000 entries; symbolic links are never followed). `progress` may be
    // null; with it an incomplete walk is reported there instead of failing.
    static CoreResult MatchMissingSourceFileEntries(const std::vector<MissingSourceFileRecord>& missing,
                                                    const std::filesystem::path& folder,
                                                    std::vector<MissingSourceFileMatchRecord>& matches,
                                                    MissingSourceFileScanProgress* progress,
                                                    const std::vector<MissingSourceFileReplacementRecord>& anchors);
    // Applies every replacement (at most 100,000) or none; `applied` counts those that
    // changed something.
    CoreResult ApplyMissingSourceFileReplacements(const std::vector<MissingSourceFileReplacementRecord>& replacements,
                                                  std::uint64_t& applied);
    // One path into a source setting or a dynamic content item, as a one-row request.
    CoreResult ApplyMissingSourceFileReplacement(std::wstring_view sourceId, std::wstring_view contentItemId,
                                                 std::wstring_view pathKey,
                                                 const std::filesystem::path& replacementPath, bool& applied);
    CoreResult ApplyMissingSourceFileReplacementLocked(std::wstring_view sourceId, std::wstring_view contentItemId,
                                                       std::wstring_view pathKey,
                                                       const std::filesystem::path& replacementPath, bool& applied);
    CoreResult ApplyMissingFilterAssetReplacementLocked(const MissingSourceFileReplacementRecord& replacement,
                                                        bool& applied);

    // ---- Filter nodes -----------------------------------------------------------------
    CoreResult CreateFilterNode(FilterNodeOwnerKind ownerKind, std::wstring_view ownerId, std::wstring_view nodeKind,
                                FilterNodeRecord& created);
    CoreResult RemoveFilterNode(std::wstring_view nodeId);
    CoreResult MoveFilterNode(std::wstring_view nodeId, DomainMoveKind move);
    CoreResult RenameFilterNode(std::wstring_view nodeId, std::wstring_view name);
    CoreResult SetFilterNodeEnabled(std::wstring_view nodeId, bool enabled);
    CoreResult SetFilterNodeParameter(std::wstring_view nodeId, const FilterParameterValueRecord& value);
    // Whether the node would accept the value; changes nothing.
    CoreResult ValidateFilterNodeParameter(std::wstring_view nodeId, const FilterParameterValueRecord& value,
                                           FilterProcessingDomain domain) const;

    // ---- Filter clipboard (beside the state: never saved, never undone) ------------------
    // Whether each slot holds at least one node.
    struct FilterClipboardFlags
    {
        bool visual = false;
        bool audio = false;
    };
    // Replaces the slot of `domain` with the owner's chain of that domain; `copiedCount`
    // is 0 unless it succeeds. The state does not change.
    CoreResult CopyFilterChain(FilterNodeOwnerKind ownerKind, std::wstring_view ownerId,
                               FilterProcessingDomain domain, std::uint64_t& copiedCount);
    // Replaces the owner's nodes of `domain` by fresh copies of the slot, after the nodes
    // of the other domain that stay.
    CoreResult PasteFilterChain(FilterNodeOwnerKind ownerKind, std::wstring_view ownerId,
                                FilterProcessingDomain domain, std::uint64_t& pastedCount);
    FilterClipboardFlags FilterClipboardState() const;

    // ---- Filter presets (workspace wide, one name per owner kind ignoring case) ----------
    // Saves the listed nodes of one chain, in chain order, as a new preset.
    CoreResult CreateFilterPresetFromNodes(const std::vector<std::wstring>& nodeIds, std::wstring_view name,
                                           FilterPresetRecord& created);
    // Appends one node per preset item to the chain of a compatible owner; `firstCreated`
    // is the first of them.
    CoreResult CreateFilterNodeFromPreset(FilterNodeOwnerKind ownerKind, std::wstring_view ownerId,
                                          std::wstring_view presetId, FilterNodeRecord& firstCreated);
    CoreResult RemoveFilterPreset(std::wstring_view presetId);

    // ---- Draw-tool presets (per collection, one name per collection ignoring case) -------
    // The tool settings of a Draw source placed in the collection, saved under a name.
    CoreResult CreateDrawToolPresetFromSource(std::wstring_view collectionId, std::wstring_view sourceId,
                                              std::wstring_view name, DrawToolPresetRecord& created);
    CoreResult UpdateDrawToolPresetFromSource(std::wstring_view presetId, std::wstring_view sourceId);
    CoreResult ApplyDrawToolPresetToSource(std::wstring_view presetId, std::wstring_view sourceId);
    CoreResult RemoveDrawToolPreset(std::wstring_view presetId);

    // ---- Visual filter sync and solo --------------------------------------------------
    CoreResult SetSourceVisualFilterSync(std::wstring_view sourceId, bool enabled);
    CoreResult SetSourceVisualFilterEdges(std::wstring_view sourceId, bool useCurrentEdges);
    // After a filter edit: every synchronised source whose chain differs from `previous`
    // passes its chain on to the sources linked with it.
    CoreResult SyncLinkedVisualFilters(const DomainSnapshot& previous);
    // Copies the source's visual chain to every source linked with it, keeping node ids
    // where the kinds line up; `changedSourceIds` receives those sources.
    CoreResult SyncSourceVisualFiltersLocked(std::wstring_view sourceId, std::vector<std::wstring>& changedSourceIds);
    CoreResult SetSceneItemVisualFilterSolo(std::wstring_view itemId, bool solo);
    CoreResult SetSceneItemSoloFilterEdges(std::wstring_view itemId, bool originalEdges);

    // ---- Group member copies (caller holds the mutex and undoes on failure) -----------
    // Replaces a group-kind source id by the id of a new copy of that source.
    CoreResult CopySceneLocalGroupDefinitionLocked(std::wstring& sourceId);
    // Places the captured members under the group item; `duplicate` copies their sources.
    CoreResult AppendCopiedGroupChildrenLocked(std::wstring_view sceneId, std::wstring_view groupItemId,
                                               const std::vector<SceneItemCopyRecord>& children, bool duplicate);

    // ---- Dynamic source groups ----------------------------------------------------------
    // Names are unique per collection ignoring case; "Default" always exists.
    CoreResult CreateDynamicSourceGroup(std::wstring_view collectionId, std::wstring_view name,
                                        std::uint32_t behavior, DynamicSourceGroupRecord& group);
    // Renames the group and sets its behaviour; member sources follow the new name.
    CoreResult RenameDynamicSourceGroup(std::wstring_view groupIdOrName, std::wstring_view name,
                                        std::uint32_t behavior);
    // Member sources move to the Default group.
    CoreResult DeleteDynamicSourceGroup(std::wstring_view groupIdOrName);

    // ---- Dynamic content groups and items ------------------------------------------------
    // Creates, renames, deletes a group of a dynamic source (the owner, by id) or a folder
    // of a normal scene (the owner, by id or name; stored under the scene id), puts members
    // into a group or takes them out (empty group id), or copies another scene's folders
    // (group id names that scene, the list picks folders, empty for all).
    CoreResult MutateDynamicContentGroup(DynamicContentGroupOperation operation, std::wstring_view owner,
                                         std::wstring_view groupId, std::wstring_view name,
                                         const std::vector<std::wstring>& ids);
    // The dynamic source's items ordered by display order, then id; each must be valid.
    CoreResult ReadDynamicContentItems(std::wstring_view sourceId, std::vector<DynamicContentItemRecord>& items) const;
    // Adds a text, image or video; the same content of the source already there is handed
    // back instead.
    CoreResult AddDynamicContentItem(std::wstring_view sourceId, std::int32_t kind, const std::filesystem::path& path,
                                     std::wstring_view text, DynamicContentItemRecord& item);
    // Adds up to 4096 files, skipping (and counting) files the source or the batch already
    // has, by path or file identity. A set cancel flag ends it as a success adding nothing.
    CoreResult AddDynamicContentItems(std::wstring_view sourceId, std::int32_t kind,
                                      const std::vector<std::filesystem::path>& paths,
                                      std::vector<DynamicContentItemRecord>& items, std::uint64_t& duplicates,
                                      const std::atomic<bool>* cancel);
    // Replaces the text or image of an item (never a video file).
    CoreResult UpdateDynamicContentItem(std::wstring_view itemId, std::int32_t kind, const std::filesystem::path& path,
                                        std::wstring_view text, DynamicContentItemRecord& item);
    // Sets a video item's In and Out points in nanoseconds; 0 and 0 clears them.
    CoreResult UpdateDynamicVideoContentRange(std::wstring_view itemId, std::int64_t inPoint, std::int64_t outPoint,
                                              DynamicContentItemRecord& item);
    // Takes no lock itself: DeleteDynamicContentItems of the one id.
    CoreResult DeleteDynamicContentItem(std::wstring_view itemId);
    CoreResult DeleteDynamicContentItems(const std::vector<std::wstring>& itemIds);
    // Makes the item the source's active one (none for an empty id) and writes it into the
    // source's settings.
    CoreResult SetDynamicContentItemActive(std::wstring_view sourceId, std::wstring_view itemId);
    CoreResult ReorderDynamicContentItem(std::wstring_view sourceId, std::wstring_view itemId,
                                         std::wstring_view targetItemId, ScenePanelDropPlacement placement);

    // ---- Dynamic media templates ----------------------------------------------------------
    // Motion templates assigned to a dynamic media source under names unique per source
    // ignoring case, with per content item field values and visibility.
    CoreResult ReadDynamicMediaTemplates(std::wstring_view sourceId,
                                         std::vector<DynamicMediaTemplateRecord>& templates) const;
    CoreResult AddDynamicMediaTemplate(std::wstring_view sourceId, std::wstring_view templateId,
                                       std::wstring_view name, DynamicMediaTemplateRecord& added);
    CoreResult UpdateDynamicMediaTemplate(std::wstring_view id, std::wstring_view templateId, std::wstring_view name,
                                          DynamicMediaTemplateRecord& updated);
    // Removes the assignment with its values, visibility and layout states.
    CoreResult DeleteDynamicMediaTemplate(std::wstring_view id);
    // The item's values for the assignment, by field key.
    CoreResult ReadDynamicMediaTemplateFieldValues(std::wstring_view contentItemId, std::wstring_view templateInstanceId,
                                                   std::vector<DynamicMediaTemplateFieldValueRecord>& values) const;
    // Replaces all the pair's values and sets its visibility.
    CoreResult SetDynamicMediaTemplateFieldValues(std::wstring_view contentItemId, std::wstring_view templateInstanceId,
                                                  const std::vector<DynamicMediaTemplateFieldValueRecord>& values,
                                                  bool visible);
    // Visible unless a state of the pair says otherwise.
    CoreResult ReadDynamicMediaTemplateContentState(std::wstring_view contentItemId,
                                                    std::wstring_view templateInstanceId, bool& visible) const;
    CoreResult SetDynamicMediaTemplateContentState(std::wstring_view contentItemId, std::wstring_view templateInstanceId,
                                                   bool visible);

    // ---- Dynamic media template layout states ----------------------------------------------
    // One state per layout, source and assignment: the template's transform (finite, each
    // scale of magnitude 0.0001 to 1000000) and visibility on that layout.
    // The source's states on the layout, by assignment id.
    CoreResult ReadDynamicMediaTemplateLayoutStates(std::wstring_view layoutId, std::wstring_view sourceId,
                                                    std::vector<DynamicMediaTemplateLayoutStateRecord>& states) const;
    // Overwrites the triple's state in place or appends a new one; `stored` is the stored
    // state, a default state on failure.
    CoreResult UpsertDynamicMediaTemplateLayoutState(std::wstring_view layoutId, std::wstring_view sourceId,
                                                     std::wstring_view templateInstanceId,
                                                     const DomainTransform& transform, bool visible,
                                                     DynamicMediaTemplateLayoutStateRecord& stored);
    // All or nothing: each state (its time stamp ignored) replaces the state of its triple
    // or is appended; states of other triples stay.
    CoreResult SetDynamicMediaTemplateLayoutStates(const std::vector<DynamicMediaTemplateLayoutStateRecord>& states);
    // Neither the layout, the source nor the assignment has to exist, only the state.
    CoreResult DeleteDynamicMediaTemplateLayoutState(std::wstring_view layoutId, std::wstring_view sourceId,
                                                     std::wstring_view templateInstanceId);

    // ---- Placing sources in scenes --------------------------------------------------------
    // Places an existing source as a new top-level item of the scene (id or name), with a
    // state on every layout of the collection and the transform (all zero for none) on
    // `layoutId`. A group source placed again brings its first placement's members along.
    CoreResult AddSourceToScene(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                std::wstring_view sourceId, bool enabled, const DomainTransform& transform,
                                SceneItemRecord& item);
    CoreResult AddSourceToSceneLocked(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                      std::wstring_view sourceId, bool enabled, const DomainTransform& transform,
                                      SceneItemRecord& item);
    // Single-source scenes keep one item, single-visible-source scenes show one top-level
    // item (preferring `itemId`); other scenes apply the group visibility rules.
    CoreResult ApplySceneTypeSourceRulesLocked(std::wstring_view sceneKey, std::wstring_view itemId,
                                               bool itemJustCreated);

    // ---- Layered sources (virtual sets and multilayer layouts) -------------------------------
    // Places or updates the layered source of a scene from an applied draft: its layer
    // items, their projections, private artwork sources and missing inputs, and seeds its
    // zoom presets. An empty set id removes the layered item. All or nothing.
    CoreResult SetVirtualSetSource(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                   std::wstring_view setId, std::wstring_view sourceName,
                                   std::wstring_view draftText, std::wstring_view itemId, bool enabled,
                                   const std::vector<VirtualSets::Placement>& placements,
                                   const VirtualSets::Draft* draft, std::wstring* resultItemId,
                                   const VirtualSets::Set* set, bool reseed);
    // One preset command on the presets of a layered item (zoom presets of a virtual set,
    // stored preset scenes of a multilayer layout).
    CoreResult ChangeMultilayerPreset(const VirtualSets::PresetCommand& command, std::wstring& resultId,
                                      const VirtualSets::Set* set);
    // Creates or refreshes the presets the set's zoom steps describe for the owner item.
    CoreResult SeedLayeredZoomPresetsLocked(const std::wstring& itemId, const std::wstring& collectionId,
                                            const VirtualSets::Set& set, const VirtualSets::Draft& draft,
                                            bool reseed);
    // Stores one multilayer preset as a hidden scene holding a copy of the layered item.
    CoreResult AppendLayeredPresetCopyLocked(SceneItemCopyRecord copy, const std::wstring& ownerItemId,
                                             const std::wstring& collectionId, const std::wstring& presetName,
                                             std::wstring& newItemId);
    // Turns the hidden zoom copy scenes of virtual set sources into zoom presets of their
    // owners and deletes the copies; nothing changes without copies.
    CoreResult ConsolidateVirtualSetZoomCopiesLocked();

    // ---- Item removal and grouping --------------------------------------------------------
    // Removes the items (ids in the scene; at most 10000) with their members, the hidden
    // scenes mirroring them and the multilayer presets they own. Source definitions stay.
    CoreResult RemoveSceneItem(std::wstring_view sceneIdOrName, std::wstring_view itemId);
    CoreResult RemoveSceneItems(std::wstring_view sceneIdOrName, const std::vector<std::wstring>& itemIds);
    CoreResult RemoveSceneItemsLocked(std::wstring_view sceneIdOrName, const std::vector<std::wstring>& itemIds);
    // Places the selected top-level items under a new Group source item that follows the
    // last of them; an empty selection makes an empty group at the end of the scene.
    CoreResult GroupSceneItems(std::wstring_view sceneIdOrName, std::wstring_view groupName,
                               const std::vector<std::wstring>& itemIds, SourceDefinitionRecord& groupSource,
                               SceneItemRecord& groupItem);
    // Puts each group's members where the group stood; the group sources stay.
    CoreResult UngroupSceneItems(std::wstring_view sceneIdOrName, const std::vector<std::wstring>& groupItemIds);
    CoreResult ToggleSceneItemGroupExpanded(std::wstring_view sceneIdOrName, std::wstring_view groupItemId);

    // ---- Item duplicate and paste ---------------------------------------------------------
    // Each adds one item at the end of the scene's (id or name) item order, placing the
    // effective source of the item it copies (its shared source when it has one); a
    // group-kind source gets a copy of its own and the members come along. The scene type
    // rules then apply (a single-source scene keeps only the new item, and an edit whose
    // new item they remove is refused); the out records are the rows as stored.
    // A copy of the item in its scene (and its group) with its layout states and item filters.
    CoreResult DuplicateSceneItem(std::wstring_view sceneIdOrName, std::wstring_view itemId,
                                  SceneItemRecord& duplicated);
    // A new top-level item of the copied item's source, which must be available in the
    // target scene's collection; its states for other collections' layouts are dropped.
    CoreResult PasteSceneItemReference(std::wstring_view sceneIdOrName, const SceneItemRecord& copiedItem,
                                       const std::vector<SceneItemLayoutStateRecord>& layoutStates,
                                       const std::vector<FilterNodeRecord>& itemFilters,
                                       const std::vector<SceneItemCopyRecord>& children, SceneItemRecord& pasted);
    // A new top-level item of a new copy of the copied source (named as a copy), with
    // copies of its source filters and of the members' sources.
    CoreResult PasteSceneItemDuplicate(std::wstring_view sceneIdOrName, const SourceDefinitionRecord& copiedSource,
                                       const SceneItemRecord& copiedItem,
                                       const std::vector<SceneItemLayoutStateRecord>& layoutStates,
                                       const std::vector<FilterNodeRecord>& sourceFilters,
                                       const std::vector<FilterNodeRecord>& itemFilters,
                                       const std::vector<SceneItemCopyRecord>& children,
                                       SourceDefinitionRecord& pastedSource, SceneItemRecord& pasted);

    // ---- Per-layout item geometry -------------------------------------------------------
    // Each edits one layout's state of items of the scene (id or name). Locked, transform
    // synchronised, layer assigned and Draw items are refused; grouped geometry, centre-
    // and-fit scenes and transform sync are brought up to date before the final check.
    CoreResult SetSceneItemTransform(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                     std::wstring_view itemId, const DomainTransform& transform);
    CoreResult SetSceneItemTransformAndCrop(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                            std::wstring_view itemId, const DomainTransform& transform,
                                            const DomainCrop& crop);
    CoreResult SetSceneItemBounds(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                  std::wstring_view itemId, std::int32_t alignment, const DomainBounds& bounds);
    // Rounds the crops to whole pixels and keeps the item's pixel density.
    CoreResult SetSceneItemCrop(std::wstring_view sceneIdOrName, std::wstring_view layoutId, std::wstring_view itemId,
                                const DomainCrop& crop, double naturalWidth, double naturalHeight);
    CoreResult SetSceneItemTransforms(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                      const std::vector<std::pair<std::wstring, DomainTransform>>& transforms);
    CoreResult SetSceneItemGeometries(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                      const std::vector<SceneItemGeometryUpdate>& updates);
    // Applies one canvas action to the item's state on the layout, from the natural size
    // of its source.
    CoreResult ApplySceneItemTransformAction(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                             std::wstring_view itemId, DomainTransformAction action,
                                             double naturalWidth, double naturalHeight);
    // Sets the show (`isShow`) or hide transition of an item.
    CoreResult SetSceneItemTransition(std::wstring_view sceneIdOrName, std::wstring_view itemId, bool isShow,
                                      const SceneItemTransitionRecord& transition);

    // ---- Item flags and display options -------------------------------------------------
    // The layout is only checked: these flags belong to the item in every layout.
    CoreResult SetSceneItemEnabled(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                   std::wstring_view itemId, bool enabled);
    CoreResult ToggleSceneItemEnabled(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                      std::wstring_view itemId);
    // Shows the items of `visibleSourceId` and hides those of the other listed sources in
    // every scene of the active collection; `changed` tells whether any item changed.
    CoreResult SetSourceVisibilityAcrossActiveCollectionLayouts(const std::vector<std::wstring>& sourceIds,
                                                                std::wstring_view visibleSourceId, bool& changed);
    CoreResult SetSceneItemLocked(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                  std::wstring_view itemId, bool locked);
    CoreResult SetSceneItemHideInMixer(std::wstring_view sceneIdOrName, std::wstring_view itemId, bool hide);
    CoreResult SetSourceHiddenInMixer(std::wstring_view sourceId, bool hidden);
    CoreResult UnhideAllMixerSources();
    // An empty colour or "#RRGGBB"/"#AARRGGBB" with or without "#", stored "#AARRGGBB".
    CoreResult SetSceneItemListColor(std::wstring_view sceneIdOrName, std::wstring_view itemId,
                                     std::wstring_view color);
    CoreResult SetSceneItemScaleFiltering(std::wstring_view sceneIdOrName, std::wstring_view itemId,
                                          std::uint32_t value);
    CoreResult SetSceneItemBlendingMode(std::wstring_view sceneIdOrName, std::wstring_view itemId,
                                        std::uint32_t value);
    CoreResult SetSceneItemBlendingMethod(std::wstring_view sceneIdOrName, std::wstring_view itemId,
                                          std::uint32_t value);
    CoreResult SetSceneItemDeinterlacingMode(std::wstring_view sceneIdOrName, std::wstring_view itemId,
                                             std::uint32_t value);
    CoreResult SetSceneItemDeinterlacingFieldOrder(std::wstring_view sceneIdOrName, std::wstring_view itemId,
                                                   std::uint32_t value);

    // ---- Item order, preview and program ---------------------------------------------------
    // Places the dragged items before or after the target, or into the target group when
    // both `after` and `intoGroup` are set, permuting the orders they hold.
    CoreResult ReorderSceneItems(std::wstring_view sceneIdOrName, const std::vector<std::wstring>& draggedItemIds,
                                 std::wstring_view targetItemId, bool after, bool intoGroup);
    // The active collection's preview and program scenes (id or name); no final check.
    CoreResult SetPreviewScene(std::wstring_view sceneIdOrName);
    CoreResult SetProgramScene(std::wstring_view sceneIdOrName);
    CoreResult SetPreviewProgramScenes(std::wstring_view previewSceneIdOrName, std::wstring_view programSceneIdOrName);

    // ---- Overlay and underlay panels, scene channels and action cards -----------------
    // Each panel edit names a layout and works on the panel of the layout's collection;
    // the overlay and underlay forms follow the same steps on their own rows.
    CoreResult AddOverlayPanelScene(std::wstring_view layoutId, std::wstring_view sceneId);
    CoreResult AddUnderlayPanelScene(std::wstring_view layoutId, std::wstring_view sceneId);
    // The scene's channel assignments and the exclusions naming it as item go with it.
    CoreResult RemoveOverlayPanelScene(std::wstring_view layoutId, std::wstring_view sceneId);
    CoreResult RemoveUnderlayPanelScene(std::wstring_view layoutId, std::wstring_view sceneId);
    CoreResult MoveOverlayPanelScene(std::wstring_view layoutId, std::wstring_view sceneId, DomainMoveKind move);
    CoreResult MoveUnderlayPanelScene(std::wstring_view layoutId, std::wstring_view sceneId, DomainMoveKind move);
    // Exclusions of the whole panel (no item scene) stay.
    CoreResult ClearOverlayPanelScenes(std::wstring_view layoutId);
    CoreResult ClearUnderlayPanelScenes(std::wstring_view layoutId);
    // An empty item scene id excludes the scene from the whole panel.
    CoreResult AddOverlayExcludedScene(std::wstring_view layoutId, std::wstring_view sceneId,
                                       std::wstring_view itemSceneId);
    CoreResult AddUnderlayExcludedScene(std::wstring_view layoutId, std::wstring_view sceneId,
                                        std::wstring_view itemSceneId);
    CoreResult RemoveOverlayExcludedScene(std::wstring_view layoutId, std::wstring_view sceneId,
                                          std::wstring_view itemSceneId);
    CoreResult RemoveUnderlayExcludedScene(std::wstring_view layoutId, std::wstring_view sceneId,
                                           std::wstring_view itemSceneId);
    CoreResult SetOverlayPanelSettings(std::wstring_view collectionId, bool alsoAddSourceToMultiview,
                                       bool confirmAddSourceToMultiview);
    CoreResult SetUnderlayPanelSettings(std::wstring_view collectionId, bool alsoAddSourceToMultiview,
                                        bool confirmAddSourceToMultiview);
    // Renumbers the collection's rows of that panel by (order, scene id); caller holds the
    // mutex.
    void NormalizePanelSceneOrder(SceneChannelPanelKind kind, std::wstring_view collectionId);

    // Puts the panel scene on the overlay channel (letter in any case), or takes it off.
    CoreResult ToggleOverlaySceneChannel(std::wstring_view layoutId, std::wstring_view sceneId,
                                         std::wstring_view channelId);
    CoreResult ToggleOverlaySceneChannelLocked(std::wstring_view layoutId, std::wstring_view sceneId,
                                               std::wstring_view channelId);
    // A collection has at most one underlay assignment. Assigning the active channel again
    // takes the scene off it; an inactive assignment of that channel becomes active.
    CoreResult AssignUnderlaySceneChannel(std::wstring_view layoutId, std::wstring_view sceneId,
                                          std::wstring_view channelId);
    // With `activate` false an empty channel id removes the scene's assignment and an
    // existing assignment of the channel stays as it is.
    CoreResult AssignUnderlaySceneChannelLocked(std::wstring_view layoutId, std::wstring_view sceneId,
                                                std::wstring_view channelId, bool activate);
    CoreResult ToggleUnderlayPanelItemActive(std::wstring_view layoutId, std::wstring_view sceneId);
    // Overlay assignments are removed; underlay assignments stay, inactive.
    CoreResult ClearActiveSceneChannels(std::wstring_view layoutId, bool clearOverlay, bool clearUnderlay);
    // Puts the scene, or one of its items through its channel source scene (made on first
    // use), on the panel and toggles it on the channel. On the underlay side an empty
    // channel id removes the target's assignment.
    CoreResult ToggleActionCardChannel(std::wstring_view layoutId, std::wstring_view sceneId,
                                       std::wstring_view sceneItemId, std::wstring_view channelId, bool underlay);
    // A hidden single-source scene "<scene> / <source>" standing for one item of a visible
    // scene, at the end of the scene list and of the overlay panel, optionally listed on a
    // multiview. `scene` receives the new scene and `item` the item it stands for.
    CoreResult CreateOverlaySourceScene(std::wstring_view layoutId, std::wstring_view sourceSceneIdOrName,
                                        std::wstring_view sceneItemId, std::wstring_view multiviewId,
                                        SceneRecord& scene, SceneItemRecord& item);
    CoreResult CreateChannelSourceSceneLocked(SceneChannelPanelKind kind, std::wstring_view layoutId,
                                              std::wstring_view sourceSceneIdOrName, std::wstring_view sceneItemId,
                                              std::wstring_view multiviewId, SceneRecord& scene,
                                              SceneItemRecord& item);
    // Sets both transitions of the panel scene (trimmed; empty clears) and each given
    // duration (1 to 60,000 ms).
    CoreResult SetOverlaySceneTransitions(std::wstring_view layoutId, std::wstring_view sceneId,
                                          std::wstring_view inTransitionId, std::wstring_view outTransitionId,
                                          std::optional<std::uint32_t> inDurationMs,
                                          std::optional<std::uint32_t> outDurationMs);
    CoreResult SetUnderlaySceneTransitions(std::wstring_view layoutId, std::wstring_view sceneId,
                                           std::wstring_view inTransitionId, std::wstring_view outTransitionId,
                                           std::optional<std::uint32_t> inDurationMs,
                                           std::optional<std::uint32_t> outDurationMs);
    // An empty colour clears it; otherwise "#AARRGGBB" from "RRGGBB" or "AARRGGBB" text.
    CoreResult SetSceneListColor(std::wstring_view sceneIdOrName, std::wstring_view color);

    // ---- Source spotlight ---------------------------------------------------------------
    // Re-syncs the transform-synchronised scenes, then keeps one spotlight per scene.
    CoreResult SynchronizeSceneTransformState();
    // Clears every spotlight when the active collection or its preview or program scene
    // differs from `previous`; true when a source lost its mark.
    bool ResetSourceSpotlightAfterSceneSelection(const DomainSnapshot& previous);

    // ---- Saved scene transitions --------------------------------------------------------
    // Each runs the saved transition upkeep (normalised list, seeds, one default per
    // collection) and the whole check after its change; ids are trimmed. A new transition
    // is never default or quick; its id is the given one or a new "trn" one, and
    // `created` receives it as stored.
    CoreResult CreateSavedSceneTransition(const SavedSceneTransitionRecord& input,
                                          SavedSceneTransitionRecord& created);
    // Takes the name, the active flag, the kind and every setting from `input`; the id,
    // collection, default and quick flags and quick duration stay. Board rules of the
    // transition follow its new duration, and a transition made inactive must pass the
    // checks of a deletion (its board rules and trigger actions go with it).
    CoreResult UpdateSavedSceneTransition(std::wstring_view transitionId, const SavedSceneTransitionRecord& input);
    CoreResult SetSavedSceneTransitionDefault(std::wstring_view transitionId);
    // A quick duration of 0 stands for the transition's own duration.
    CoreResult SetSavedSceneTransitionQuick(std::wstring_view transitionId, bool quick,
                                            std::uint32_t quickDurationMs);
    // Deactivates the transition (its row stays) unless something plays it, it is the
    // collection's default spotlight transition or the last active one; its board rules
    // and the trigger actions naming it go, and a default hands the role on.
    CoreResult DeleteSavedSceneTransition(std::wstring_view transitionId);

    // ---- Transition board --------------------------------------------------------------
    // Rules name scenes of their collection (empty for any scene), an active transition
    // of it and 50 to 20000 ms (0 for a cut); one rule per scene pair, the list sorted
    // by collection, from scene, to scene and id.
    CoreResult SetTransitionBoardEnabled(std::wstring_view collectionId, bool enabled);
    // Updates the rule with the given id, or without an id the rule of the scene pair,
    // or adds one; `stored` receives the rule as kept.
    CoreResult UpsertTransitionBoardRule(const TransitionBoardRuleRecord& rule, TransitionBoardRuleRecord& stored);
    CoreResult DeleteTransitionBoardRules(std::wstring_view collectionId, const std::vector<std::wstring>& ruleIds);
    // Sets the switch and merges the rules into the collection's board by scene pair
    // under new ids (imported ids are never kept); any failure changes nothing.
    CoreResult ImportTransitionBoardRules(std::wstring_view collectionId, bool enabled,
                                          const std::vector<TransitionBoardRuleRecord>& rules);

    // ---- Multiviews, channels, channel layers, Auto Switchers, trigger scopes ----------
    // Names are trimmed and unique in their collection ignoring case; a collection keeps
    // at least one multiview and one channel of each kind.
    CoreResult CreateMultiview(std::wstring_view collectionId, std::wstring_view name, bool showPreview,
                               bool showProgram, bool showScenes, std::int32_t sceneSelectionMode,
                               std::int32_t gridMode, MultiviewRecord& out);
    CoreResult UpdateMultiview(std::wstring_view id, std::wstring_view name, bool showPreview, bool showProgram,
                               bool showScenes, std::int32_t sceneSelectionMode, std::int32_t gridMode);
    CoreResult DeleteMultiview(std::wstring_view id);
    // Replaces the scene list: distinct scenes of the multiview's collection, in order.
    CoreResult SetMultiviewScenes(std::wstring_view id, const std::vector<std::wstring>& sceneIds);
    // Only a custom multiview (its own scene list, scenes shown) takes sources.
    CoreResult AddMultiviewSource(std::wstring_view id, std::wstring_view sourceId);
    CoreResult RemoveMultiviewSource(std::wstring_view id, std::wstring_view sourceId);

    // `out` holds the new channel as soon as its id is made.
    CoreResult CreateOverlayChannel(std::wstring_view collectionId, std::wstring_view name,
                                    std::wstring_view channelId, std::int32_t overlayType,
                                    OverlayChannelRecord& out);
    CoreResult CreateUnderlayChannel(std::wstring_view collectionId, std::wstring_view name,
                                     std::wstring_view channelId, bool willOwnOverlay, UnderlayChannelRecord& out);
    // A changed channel letter moves the collection's assignments of the old letter along.
    CoreResult UpdateOverlayChannel(std::wstring_view id, std::wstring_view name, std::wstring_view channelId,
                                    std::int32_t overlayType);
    CoreResult UpdateUnderlayChannel(std::wstring_view id, std::wstring_view name, std::wstring_view channelId,
                                     bool willOwnOverlay);
    // Drops the channel's assignments and its designer layer.
    CoreResult DeleteOverlayChannel(std::wstring_view id);
    CoreResult DeleteUnderlayChannel(std::wstring_view id);
    CoreResult MoveOverlayChannel(std::wstring_view id, DomainMoveKind move);
    CoreResult MoveUnderlayChannel(std::wstring_view id, DomainMoveKind move);

    // The rotation is kept above -180 up to 180; a full-screen overlay layer stays the
    // whole canvas.
    CoreResult SetOverlayChannelLayerBounds(std::wstring_view layerId, double x, double y, double width,
                                            double height, double rotation);
    CoreResult SetUnderlayChannelLayerBounds(std::wstring_view layerId, double x, double y, double width,
                                             double height, double rotation);
    CoreResult SetOverlayChannelLayerSettings(std::wstring_view layerId, const ChannelLayerSettingsUpdate& update);
    CoreResult SetUnderlayChannelLayerSettings(std::wstring_view layerId, const ChannelLayerSettingsUpdate& update);
    // The layer of the active collection plays an active transition of that collection
    // (an empty id clears it); a duration, when given, is 1 to 60000 ms.
    CoreResult SetChannelLayerTransition(std::wstring_view collectionId, std::wstring_view layerId,
                                         std::wstring_view transitionId, bool underlay,
                                         std::optional<std::uint32_t> durationMs);

    // `created` receives the stored switcher. An id already in use is refused.
    CoreResult CreateAutoSwitcher(const AutoSwitcherRecord& switcher, AutoSwitcherRecord& created);
    CoreResult UpdateAutoSwitcher(std::wstring_view switcherId, const AutoSwitcherRecord& switcher,
                                  AutoSwitcherUpdateScope scope);
    // `itemId` receives the new item's id after an add, and is empty after any other edit.
    CoreResult EditAutoSwitcherItem(const AutoSwitcherItemEdit& edit, std::wstring& itemId);
    CoreResult DeleteAutoSwitcher(std::wstring_view switcherId);

    // Puts `triggers` (in the order the user sees) in the place of every trigger of the
    // scope; `savedTriggerId`, when given, receives the id of the last one.
    CoreResult ReplaceTriggersForScope(std::wstring_view collectionId, std::int32_t scopeKind,
                                       std::wstring_view scopeId, const std::vector<TriggerRecord>& triggers,
                                       std::wstring* savedTriggerId = nullptr);

    // ---- Collections -------------------------------------------------------------------
    // A new, inactive collection with its seed records: the first scene "Scene" (its
    // preview and program), the three dynamic source groups, every seed transition, the
    // multiview "Default Vizir Ivuv", overlay channels A to H, underlay channels 1 to 8,
    // both panel settings rows and the channels' designer layers. The name is checked but
    // stored as given; the brand colours are stored "#RRGGBB"; a duration of 0 keeps the
    // default of 300 ms. `collection` receives the stored record. Any failure leaves the
    // state as it was.
    CoreResult CreateCollection(const std::wstring& name, const std::wstring& brandPrimaryColor,
                                const std::wstring& brandSecondaryColor, const std::wstring& brandPrimaryTextColor,
                                const std::wstring& brandSecondaryTextColor, CollectionRecord& collection,
                                const CollectionProfileRecord& profile, bool generatePreconfiguredScenes,
                                std::uint32_t defaultTransitionDurationMs);
    // The default colours and profile, the preconfigured scenes and the default duration.
    CoreResult CreateCollection(const std::wstring& name, CollectionRecord& collection);

    // ---- Collection settings, activation and deletion -----------------------------------
    // Collections are found by exact id; each edit ends in the whole check and leaves the
    // state as it was on any failure.
    // Stores the name as given (it must not be blank) and the stored brand colours again
    // in their "#RRGGBB" form.
    CoreResult RenameCollection(const std::wstring& collectionId, const std::wstring& name);
    // What the collection editor edits: the name (as given), the brand colours
    // ("#RRGGBB"), the whole profile and, when not 0, the default transition duration (at
    // most 60000 ms). The functionality level cannot change; a Normal collection shows its
    // program scene in preview. A changed monitoring default is carried to the media
    // sources first.
    CoreResult UpdateCollection(const std::wstring& collectionId, const std::wstring& name,
                                const std::wstring& brandPrimaryColor, const std::wstring& brandSecondaryColor,
                                const std::wstring& brandPrimaryTextColor,
                                const std::wstring& brandSecondaryTextColor, const CollectionProfileRecord& profile,
                                std::uint32_t defaultTransitionDurationMs);
    // The monitoring default of the active collection, which must be `collectionId`.
    CoreResult SetCollectionMonitoringDefault(const std::wstring& collectionId, bool monitorNewInputs);
    // Caller holds the mutex; `collection` is a record of the state. When the value
    // changes, every enabled monitoring route of the collection's Video and DynamicMedia
    // sources is muted exactly when new inputs are not monitored, and loses its solo.
    void ApplyCollectionMonitoringDefault(CollectionRecord& collection, bool monitorNewInputs);
    // The replay switches, folder (trimmed) and length (1 to 600 s) of the active
    // collection. Switching the replay suite off moves a preview or program showing a
    // replay channel scene to the best other scene: visible before hidden, then the
    // lowest order, then model order.
    CoreResult UpdateActiveCollectionReplaySettings(bool replaySuiteEnabled, bool instantReplayEnabled,
                                                    const std::wstring& instantReplayOutputFolder,
                                                    std::int64_t instantReplayMaximumSeconds);
    // Makes the collection the only active one and its first layout in model order the
    // only active layout; a collection without a layout cannot become active.
    CoreResult SetActiveCollection(const std::wstring& collectionId);
    // Removes the collection with everything it owns (its scenes, items, sources with
    // their filters and dynamic content, layouts with their item states, channels, panel
    // rows, transitions, outputs, switchers, triggers and presets). Deleting the active
    // collection hands the role to the first other collection owning a layout; the last
    // collection cannot be deleted.
    CoreResult DeleteCollection(const std::wstring& collectionId);

    // ---- Collection duplication ---------------------------------------------------------
    // A complete, independent copy of the collection with everything it owns (layouts,
    // sources with their dynamic content, scenes with their folders, items and states,
    // channels and layers, multiviews, outputs, transitions, switchers, triggers, panels,
    // filters, drawing tool presets, scene tabs and shortcuts) under new ids, every
    // reference between them rewritten; the workspace's Replay sources are shared, not
    // copied. The copy is named "<name> Copy" (numbered while taken, ignoring case) and
    // becomes the only active collection, keeping its layouts' active flags (the first
    // layout when none is). `created` receives the new collection row. A non-null
    // `idMap` is emptied first and, on success only, receives every old-to-new id pair
    // but those of the collection, channels, layers, filters and media templates.
    CoreResult DuplicateCollection(const std::wstring& collectionId, CollectionRecord& created,
                                   std::map<std::wstring, std::wstring>* idMap);

    // ---- Collection and layout creation -------------------------------------------------
    // The first-run setup of an empty workspace: the active collection (a blank name
    // becomes "Default"; a non-zero seed, at most 60000 ms, replaces its transition
    // duration seed) with its three seed dynamic source groups and its active initial
    // layout, then the seed state, then the whole check. Any failure leaves the state
    // exactly as it was.
    CoreResult InitializeCollection(const CollectionRecord& collection, const LayoutRecord& layout,
                                    std::uint32_t transitionDurationSeedMs);
    // Normalizes the layout as an initial layout (a custom video preset it adds stays even
    // when the creation fails), then runs CreateLayout.
    CoreResult CreateInitialLayout(std::wstring_view collectionId, LayoutRecord layout, LayoutRecord& createdLayout);
    // An inactive layout of the collection with the given name, size, frame rate, presets
    // and direct render settings; every item of the collection gets a state on it, then the
    // seed state and the whole check run.
    CoreResult CreateLayout(std::wstring_view collectionId, const LayoutRecord& layout, LayoutRecord& createdLayout);
    // A size of 16 to 16384 on both sides; the layout type follows the size, and the video
    // preset is kept with its frame rate when it is a layout preset of that size, else
    // replaced by the first such preset at 30 fps, else by a new custom one.
    CoreResult NormalizeInitialLayoutLocked(LayoutRecord& layout);

    // ---- Layout edits ---------------------------------------------------------------------
    // Each takes the mutex (the name-taking CreateLayout through the template-taking one)
    // and leaves the state exactly as it was on any failure. Layout names may repeat.
    // A default layout (HD, 1920 x 1080 at 30/1, the default presets) with that name.
    CoreResult CreateLayout(std::wstring_view collectionId, std::wstring_view name, LayoutRecord& createdLayout);
    // Stores the name as given (not trimmed).
    CoreResult RenameLayout(std::wstring_view layoutId, std::wstring_view name);
    // The stored layout with `layout.id` takes the name, type, size, frame rate, presets and
    // direct render settings of `layout`; its collection, active flag and destinations stay.
    // The layout-bound geometries are then fitted to the new canvas.
    CoreResult UpdateLayout(const LayoutRecord& layout);
    // Removes the layout with its item and media template layout states. The active layout
    // hands the role to the first other layout of its collection and cannot go without one.
    CoreResult DeleteLayout(std::wstring_view layoutId);
    // Makes the layout, which must belong to the active collection (when one is active),
    // the only active layout of the workspace.
    CoreResult SetActiveLayout(std::wstring_view layoutId);
    // Replaces the layout's destinations by the trimmed ids in the given order, blanks and
    // repeats dropped; each must be an output profile of the layout's collection, and no two
    // may send to the same broadcast destination.
    CoreResult SetLayoutDestinationProfiles(std::wstring_view layoutId, const std::vector<std::wstring>& profileIds);

    // ---- Layout duplication ---------------------------------------------------------------
    // "<name> Copy", else "<name> Copy N" for the first free N up to 999, else a time stamp
    // after "Copy "; a blank name stands as "Layout" and the layout's own name is taken.
    CoreResult SuggestDuplicateLayoutName(std::wstring_view layoutId, std::wstring& name) const;
    // An inactive copy of the layout under the trimmed name (unique in its collection,
    // ignoring case), with its destinations, its item and media template layout states and
    // the channel designer layers; nothing else is copied.
    CoreResult DuplicateLayout(std::wstring_view layoutId, std::wstring_view name, LayoutRecord& layout);

    // ---- Layout packages --------------------------------------------------------------
    // The collection package of the layout's collection cut down to that layout: the
    // replay suite's scenes without their items, filters and triggers, and no multiviews,
    // channels, panel rows, transition board rules or drawing tool presets. Refused while a
    // trigger of the collection targets another of its layouts. The mutex is held only
    // while the collection package is copied.
    CoreResult BuildLayoutPackageSnapshot(std::wstring_view layoutId, DomainSnapshot& package) const;
    // BuildLayoutPackageSnapshot written as a layout package file (outside the mutex).
    CoreResult ExportLayoutPackage(std::wstring_view layoutId, const std::filesystem::path& path) const;
    // Merges the package's one layout into the collection (a new collection when the id is
    // empty) under fresh ids, inactive and named free in its collection; `layout` is the
    // imported layout, a default record on failure, which leaves the state as it was.
    CoreResult ImportLayoutPackageSnapshot(std::wstring_view collectionId, const DomainSnapshot& package,
                                           LayoutRecord& layout);
    // ImportLayoutPackageSnapshot of a layout package file (read outside the mutex).
    CoreResult ImportLayoutPackage(std::wstring_view collectionId, const std::filesystem::path& path,
                                   LayoutRecord& layout);

    // ---- Seed state (caller holds the mutex; no undo of its own) ------------------------
    // Completes every collection in place: the built-in render profiles, a layout, the
    // "Default" dynamic source group, a visible scene shown in preview and program, the
    // replay channel scenes of every layout, a multiview, the default channels, the saved
    // transitions, switchers and triggers, output defaults, item layout states, dense
    // scene orders and the channel designer layers. A run over its own result changes
    // nothing. A workspace without collections fails (after the render profile merge);
    // otherwise the first failing step ends the run and what ran before it stays.
    CoreResult EnsureSeedState();

    // ---- Seed state steps (caller holds the mutex; no undo of their own) ---------------
    // Adds the built-in render profiles and brings their catalog fields up to date (their
    // direct render settings stay as they are).
    CoreResult MergeSeedRenderProfilesLocked();
    // "Default Vizir Ivuv" for every collection without a multiview.
    CoreResult EnsureDefaultMultiviewsLocked();
    // Overlay channels "A" to "H", underlay channels "1" to "8" (existing channel ids count
    // ignoring case) and both panel settings rows of every collection.
    CoreResult EnsureDefaultChannelsLocked();
    // Every output names a render profile unless it uses direct settings, and carries audio
    // tracks exactly when it includes audio (a master track when it has none).
    void ApplyOutputProfileDefaultsLocked();
    // Creates or repairs the two shared Replay sources and, in the layout's collection, the
    // two channel scenes with one locked item each that fills the layout; other channel
    // scenes go, with what hangs on them.
    CoreResult EnsureReplayChannelScenesLocked(std::wstring_view layoutId);
    // Removes the Replay sources that no channel scene shows, with their items and filters.
    void RemoveStrayReplaySourcesLocked();

    // ---- Sources created in scenes, item stack moves ------------------------------------
    // A new source and its first item in the scene (id or name) as one edit: the item gets a
    // state on every layout of the collection and the transform on `layoutId` (all zero
    // keeps the default placement). Background scenes take only solid, gradient, image and
    // video sources, channel asset scenes only image and video sources (hidden and locked).
    // An empty requested id generates one.
    CoreResult CreateSourceInScene(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                   std::wstring_view providerKey, std::wstring_view name, bool visible,
                                   const std::vector<SourceSettingRecord>& settings, const DomainTransform& transform,
                                   SourceDefinitionRecord& source, SceneItemRecord& item,
                                   std::wstring_view requestedSourceId);
    // At the layout's origin at natural scale.
    CoreResult CreateSourceInScene(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                   std::wstring_view providerKey, std::wstring_view name, bool visible,
                                   const std::vector<SourceSettingRecord>& settings, SourceDefinitionRecord& source,
                                   SceneItemRecord& item);
    CoreResult CreateSourceInSceneLocked(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                         std::wstring_view providerKey, std::wstring_view name, bool visible,
                                         const std::vector<SourceSettingRecord>& settings,
                                         const DomainTransform& transform, SourceDefinitionRecord& source,
                                         SceneItemRecord& item, std::wstring_view requestedSourceId);
    // Puts the reduced level collection's background scene at the back of a user scene
    // that does not show it yet, reusing a Scene source of it when there is one.
    CoreResult AddDefaultNormalBackground(std::wstring_view sceneId);

    // ---- The reduced level's system scenes and standard sources -------------------------
    // Gives every collection of the reduced level its system scenes, standard sources,
    // overlay asset panel and intro and outro switchers: creates what is missing, repairs
    // what drifted and seeds starter scenes the first time. With `previous` (and not
    // `opening`) only the collections that differ from it are handled. Takes the mutex
    // step by step; a failure is returned at once and the changes made so far stay.
    CoreResult EnsureNormalWorkspaceScenes(bool opening, const DomainSnapshot* previous);
    // Moves the item among the items of its group (or the top level): 1 one step toward the
    // front, 2 one step back, 3 to the front, 4 to the back; other kinds only renumber. The
    // siblings keep the order values they held between them.
    CoreResult MoveSceneItem(std::wstring_view sceneIdOrName, std::wstring_view itemId, DomainMoveKind move);
    // Places the source shown, at the default placement.
    CoreResult AddSourceToScene(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                std::wstring_view sourceId, SceneItemRecord& item);

    // ---- Order upkeep (caller holds the mutex; never fails) ----------------------------
    // Each renumbers one list 0, 1, 2, ... after sorting its rows by the list's keys.
    void NormalizeOverlayChannelOrder(std::wstring_view collectionId);
    void NormalizeUnderlayChannelOrder(std::wstring_view collectionId);
    void NormalizeMultiviewOrder(std::wstring_view collectionId);
    void NormalizeDynamicSourceGroupOrder(std::wstring_view collectionId);
    // Scenes and scene groups of the collection share one numbering.
    void NormalizeSceneOrder(std::wstring_view collectionId);
    void NormalizeExcludedSceneOrder(SceneChannelPanelKind kind, std::wstring_view collectionId);
    void NormalizeFilterNodeOrder(FilterNodeOwnerKind ownerKind, std::wstring_view ownerId);
    // Every item of the scene, group members included, by order then id.
    void NormalizeSceneItemOrder(std::wstring_view sceneId);

    // ---- Per-layout item states (caller holds the mutex) -------------------------------
    SceneItemLayoutStateRecord* FindSceneItemLayoutState(std::wstring_view layoutId, std::wstring_view sceneItemId);
    const SceneItemLayoutStateRecord* FindSceneItemLayoutState(std::wstring_view layoutId,
                                                               std::wstring_view sceneItemId) const;
    // Adds the default state of the item on the layout when it has none.
    CoreResult EnsureSceneItemLayoutStateForLayout(std::wstring_view layoutId, std::wstring_view sceneItemId);
    // The same for every item of the scene on every layout of its collection.
    CoreResult EnsureSceneItemLayoutStatesForScene(std::wstring_view sceneId);
    // In the scene (every scene when empty), a group holding "singleActiveSource" keeps at
    // most one enabled member: the preferred one when it is enabled, else the first.
    void ApplySourceGroupVisibilityRulesLocked(std::wstring_view sceneId, std::wstring_view preferredItemId);

    // ---- Scene deletion, scene copies and source definition edits ----------------------
    // Deletes the scene with every row that exists only for it or names it: its items,
    // the Scene sources showing it and their items everywhere, the hidden scenes
    // mirroring it, the multilayer presets its items own, filters, panel rows, board
    // rules and multiview entries. Refused for channel scenes, the last user scene of a
    // collection, built-in asset scenes of the reduced level and anything an output shows.
    CoreResult DeleteScene(std::wstring_view sceneIdOrName);
    // `ownedSourceId`, when not empty, is one more source to remove with the scene.
    CoreResult DeleteSceneLocked(std::wstring_view sceneIdOrName, std::wstring ownedSourceId);
    // The dynamic content of the sources, with the template rows depending on it.
    void RemoveDynamicContentItemsForSourceDefinitionsLocked(const std::vector<std::wstring>& sourceIds);

    // ---- Shortcut bindings ------------------------------------------------------------
    // Whether every entity the binding names exists and belongs to its collection (the
    // caller holds the mutex for the session's own state).
    static CoreResult ValidateShortcutOwnership(const DomainSnapshot& snapshot, const ShortcutBindingRecord& binding);
    // Carries an edit of the binding list (the list before and after it) into every
    // snapshot of the history; a binding that does not fit a stored snapshot is left out
    // of it. Takes the mutex.
    void RebaseShortcutEdits(const std::vector<ShortcutBindingRecord>& before,
                             const std::vector<ShortcutBindingRecord>& after);

    // ---- Undo and redo of whole snapshots --------------------------------------------
    // Each takes the mutex. The history keeps at most 256 snapshots, never with a spotlight.
    // Pushes the snapshot from before a saved edit and forgets what could be redone.
    void RecordDomainMutation(const DomainSnapshot& before);
    // Undoes a recorded step that a later step of its caller could not complete: the
    // state becomes `snapshot` (the copy recorded before it), the newest recorded step
    // and what could be redone are forgotten, and the state's validation is the result
    // (the rollback stays also when it fails). Without a recorded step it fails with
    // code 10 and changes nothing.
    CoreResult RollbackRecordedDomainMutation(const DomainSnapshot& snapshot);
    // One step back or forward; the step stays taken when the state it reaches fails
    // validation, which is the result.
    CoreResult UndoDomainMutation();
    CoreResult RedoDomainMutation();
    // Applies a measured video size to the state (`changed` tells whether it altered
    // anything) and, afterwards, to every stored snapshot; never a step of its own.
    CoreResult ReconcileSourceVideoDimensions(const SourceGroups::SourceVideoDimensionsChange& change, bool& changed);
    void RebaseSourceVideoDimensionHistory(const SourceGroups::SourceVideoDimensionsChange& change);

    // A new single-source scene (name star-marked) showing the user scene live through a
    // Scene source, in the same scene group, with the scene's exclusions.
    CoreResult CloneScene(std::wstring_view sceneIdOrName, std::wstring_view newName, SceneRecord& created);
    // A copy of the scene (name "# "-marked) with copies of its items, their layout states
    // and item filters and its content folders; group-kind sources are copied, the other
    // sources shared.
    CoreResult DuplicateScene(std::wstring_view sceneIdOrName, std::wstring_view newName, SceneRecord& created);

    // Each edits a source of the active collection (or a shared Replay source, whose
    // names and settings are managed). The name is stored as given; names may repeat.
    CoreResult RenameSourceDefinition(std::wstring_view sourceId, std::wstring_view name);
    CoreResult SetSourceGroupSettings(std::wstring_view sourceId, std::wstring_view name, bool singleActiveSource);
    // Sets or clears the Hero mark ("behavior.gerro") or the spotlight
    // ("behavior.spotlight"), run-time marks that need no whole-workspace check.
    CoreResult SetSourceMetadataFlag(std::wstring_view sourceId, std::wstring_view flagKey, bool value);
    // Replaces the settings as a whole, keeping those other operations own (the marks,
    // visual filter sync, the video size, the asset role) and the flexy behaviour and
    // edge reference the caller leaves out; the active dynamic content is applied again.
    // `reconcileFlexyContainer` frees the items' geometry when the source stops being a
    // flexy container.
    CoreResult SetSourceDefinitionSettings(std::wstring_view sourceId, const std::vector<SourceSettingRecord>& settings,
                                           bool reconcileFlexyContainer);
    // The same replacement together with the transform of one of the source's items on
    // one layout, as one edit.
    CoreResult SetSourceDefinitionSettingsAndSceneItemTransform(std::wstring_view sourceId, std::wstring_view layoutId,
                                                                std::wstring_view sceneId, std::wstring_view itemId,
                                                                const std::vector<SourceSettingRecord>& settings,
                                                                const DomainTransform& transform);

    // ---- Broadcast accounts, output profiles, render profiles and preset options --------
    // Stores an account as the user edits it: an unchanged platform keeps the stored
    // provider state (sign-in tokens, handle, scope and token times).
    CoreResult UpsertBroadcastAccount(const BroadcastAccountRecord& record, BroadcastAccountRecord& out);
    // Stores the account with the provider state it carries (after sign-in or a refresh).
    CoreResult UpsertBroadcastAccountProviderState(const BroadcastAccountRecord& record, BroadcastAccountRecord& out);
    // The common body of both; the caller holds the mutex.
    CoreResult UpsertBroadcastAccountLocked(const BroadcastAccountRecord& record, bool preserveProviderState,
                                            BroadcastAccountRecord& out);
    // Refused while an output profile names the account, even when no account has the id.
    CoreResult DeleteBroadcastAccount(std::wstring_view id);
    // Writes the account over the record of the same id and platform in every undo and
    // redo state, so that a history step cannot bring back replaced provider state.
    void RebaseBroadcastAccountProviderState(const BroadcastAccountRecord& account);
    void ClearDomainMutationHistory();

    // ---- Output profile secrets --------------------------------------------------------
    // The non-empty secret ids of the state's output profiles and, with `includeHistory`,
    // of every undo and redo state; sorted, without repeats. Takes the mutex.
    std::vector<std::wstring> OutputProfileSecretIds(bool includeHistory) const;
    // ---- Source input secrets ----
    // The secret ids the state's sources refer to (SourceCredentials.h) and, with
    // `includeHistory`, those of every undo and redo state; sorted, without repeats.
    std::vector<std::wstring> SourceInputSecretIds(bool includeHistory) const;
    // Gives every undo and redo state the audio input's current filter chain.
    void RebaseInitializedAudioInputFilters(std::wstring_view ownerId);
    // ---- Scene and source notes in the history ----
    // Gives every undo and redo state that holds the owner its current note (a saved
    // note is no undo step, so no history step may take it back).
    void RebaseSceneSourceNote(std::int32_t ownerKind, std::wstring_view ownerId);

    // Creates (blank or unknown id) or replaces in place the normalised profile.
    CoreResult UpsertOutputProfile(const OutputProfileRecord& record, OutputProfileRecord& out);
    // Refused while a layout lists the profile; trigger references to it are dropped.
    CoreResult DeleteOutputProfile(std::wstring_view id);
    // "Broadcast Output <n>", free among the active collection's Broadcast profiles.
    CoreResult SuggestBroadcastOutputProfileName(std::wstring& name) const;

    // Whether a stored render profile may be edited or deleted (also asked when the
    // profiles are handed to the host).
    static CoreResult ValidateRenderProfileEdit(const RenderProfileRecord& profile);
    static CoreResult ValidateRenderProfileDelete(const DomainSnapshot& snapshot, const RenderProfileRecord& profile);
    // Creates or replaces a custom render profile.
    CoreResult UpsertRenderProfile(const RenderProfileRecord& record, RenderProfileRecord& out);
    CoreResult DeleteRenderProfile(std::wstring_view id);
    // Rewrites the built-in render profiles from the seed catalog; custom ones stay.
    CoreResult RefreshDefaultRenderProfiles(std::wstring& message);
    // Creates or replaces a custom preset option (kinds 2 to 6).
    CoreResult UpsertLayoutPresetOption(const CustomLayoutPresetRecord& record, CustomLayoutPresetRecord& out);
    // Refused for built-in options and for options a layout, render profile or output uses.
    CoreResult DeleteLayoutPresetOption(std::int32_t kind, std::wstring_view id);

private:
    // Holds the mutex; in debug builds it also catches a thread that enters twice.
    class StateLock
    {
    public:
        explicit StateLock(const WorkspaceSession& session);
        ~StateLock();
        StateLock(const StateLock&) = delete;
        StateLock& operator=(const StateLock&) = delete;

    private:
        const WorkspaceSession& session_;
    };

    CoreResult PrepareSaveLocked();
    // Runs `edit` under the mutex and keeps its changes only when it succeeds.
    template <typename Edit> CoreResult RunEdit(Edit&& edit);
    // The first scene or scene group in snapshot order with that id or name.
    SceneRecord* FindScene(std::wstring_view idOrName);
    SceneGroupRecord* FindSceneGroup(std::wstring_view idOrName);
    // Numbers the collection's scene panel: each top-level unit in order, every group
    // directly followed by its scenes.
    void ApplyFlattenedScenePanelOrder(std::wstring_view collectionId);

    FilterNodeRecord* FindFilterNode(std::wstring_view nodeId);
    SceneItemRecord* FindSceneItem(std::wstring_view sceneId, std::wstring_view itemId);
    // Points the dynamic sources of the collection that belong to `fromName` at `toName`.
    CoreResult MoveDynamicSourceGroupMembers(std::wstring_view collectionId, std::wstring_view fromName,
                                             std::wstring_view toName);
    SourceDefinitionRecord* FindSource(std::wstring_view sourceId);

    // Resolves one item of a geometry edit and applies the refusals every edit shares;
    // `stateIndex` receives the position of the item's state in the layout states.
    CoreResult ResolveGeometryTargetLocked(const SceneRecord& scene, std::wstring_view layoutId,
                                           std::wstring_view itemId, const ItemGeometryMessages& messages,
                                           const std::unordered_set<std::wstring>& layerAssigned, std::size_t& stateIndex);
    // The box limit of a box source and the presence of the item's source and layout.
    CoreResult CheckGeometrySourceLocked(std::wstring_view itemId, std::wstring_view layoutId, double scaleX,
                                         double scaleY, const ItemGeometryMessages& messages);
    // The scene (id or name) of a geometry edit, which must share the layout's collection.
    CoreResult ResolveGeometrySceneLocked(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                          const ItemGeometryMessages& messages, SceneRecord& scene);
    // Reconciles grouped geometry, re-fits centre-and-fit scenes and re-syncs transforms
    // after a geometry write, then checks the whole state; commits the guard on success.
    CoreResult FinishGeometryEditLocked(DomainMutationGuard& guard);
    // Runs one single-item geometry edit in its frame.
    template <typename Write>
    CoreResult EditItemGeometry(std::wstring_view sceneIdOrName, std::wstring_view layoutId, std::wstring_view itemId,
                                const ItemGeometryMessages& messages, bool checkSource, Write write);

    // Finds the scene (id or name), optionally checks the layout, and finds the item;
    // `item` is null on failure.
    CoreResult FindFlagTargetLocked(std::wstring_view sceneIdOrName, const std::wstring_view* layoutId,
                                    std::wstring_view itemId, const wchar_t* sceneMissing,
                                    const wchar_t* layoutForeign, const wchar_t* itemMissing, SceneItemRecord*& item);
    // Shared body of the enabled setters.
    CoreResult ApplySceneItemEnabledLocked(SceneItemRecord& item, bool enabled, bool honourLayerRoutes);
    // Shared body of the five render option setters.
    CoreResult SetSceneItemRenderOption(std::wstring_view sceneIdOrName, std::wstring_view itemId,
                                        std::uint32_t value, std::uint32_t highest, std::int32_t SceneItemRecord::*field,
                                        const wchar_t* invalid, const wchar_t* sceneMissing,
                                        const wchar_t* itemMissing);

    // ---- Steps of the seed state ----------------------------------------------------------
    // The seed catalog's layout for a collection without layouts.
    CoreResult EnsureInitialLayoutLocked(std::wstring_view collectionId, bool collectionActive);
    CoreResult EnsureDefaultDynamicSourceGroupLocked(std::wstring_view collectionId);
    // A "Scene" when the collection has no visible scene, and valid preview and program ids.
    CoreResult EnsureDefaultSceneLocked(CollectionRecord& collection);

    // ---- Steps of collection creation and the seed defaults -----------------------------
    // The default channels missing from one collection, their dense orders and both panel
    // settings rows.
    CoreResult EnsureDefaultChannelsForCollectionLocked(const std::wstring& collectionId);

    // ---- Steps of the replay channel scenes ---------------------------------------------
    CoreResult EnsureReplaySourceLocked(std::wstring_view name, std::wstring_view frameId, std::wstring& sourceId);
    // Repairs the channel scene (the known id first, else by name) or creates it.
    CoreResult EnsureManagedChannelSceneLocked(std::wstring_view collectionId, std::wstring_view name,
                                               std::wstring_view knownSceneId, std::wstring& sceneId);
    CoreResult EnsureManagedChannelItemLocked(const LayoutRecord& layout, std::wstring_view sceneId,
                                              std::wstring_view sourceId);
    void RemoveManagedChannelScenesLocked(const std::wstring& collectionId, std::vector<std::wstring> scenes);

    // ---- Steps of the reduced level's workspace, one collection at a time ---------------
    // Those without "Locked" take the mutex themselves.
    CoreResult EnsureNormalCollectionScenes(NormalWorkspaceRun& run);
    // The scene of the collection named `name` in `snapshot`, or a new one.
    CoreResult FindOrCreateNormalScene(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                       std::wstring_view name, std::wstring& sceneId, bool& created);
    // Under the mutex: sets the live scene's type (and lets `change` adjust it first), then
    // applies the scene type rules.
    template <typename Change>
    CoreResult SetNormalSceneTypeLocked(std::wstring_view sceneId, std::int32_t sceneType, Change change);
    CoreResult EnsureNormalAssetScenes(const NormalWorkspaceRun& run);
    CoreResult EnsureNormalGuestScreen(const NormalWorkspaceRun& run);
    void EnsureNormalIntroOutroSwitchersLocked(const NormalWorkspaceRun& run);
    void EnsureNormalOverlayAssetsLocked(const NormalWorkspaceRun& run);
    CoreResult CreateNormalStarterScenes(const NormalWorkspaceRun& run);
    CoreResult CreateNormalHostCameraScene(const NormalWorkspaceRun& run);
    CoreResult EnsureNormalMasterReferences(const NormalWorkspaceRun& run, const SceneRecord& master);
    void ApplyNormalMasterAudioLocked(const NormalWorkspaceRun& run, const SceneRecord& master);
    CoreResult EnsureNormalSystemExclusions(const NormalWorkspaceRun& run);

    // ---- Panel edits shared by the overlay and underlay forms --------------------------
    CoreResult AddPanelSceneLocked(SceneChannelPanelKind kind, std::wstring_view layoutId, std::wstring_view sceneId);
    CoreResult RemovePanelSceneLocked(SceneChannelPanelKind kind, std::wstring_view layoutId,
                                      std::wstring_view sceneId);
    CoreResult MovePanelSceneLocked(SceneChannelPanelKind kind, std::wstring_view layoutId, std::wstring_view sceneId,
                                    DomainMoveKind move);
    CoreResult ClearPanelScenesLocked(SceneChannelPanelKind kind, std::wstring_view layoutId);
    CoreResult AddExcludedSceneLocked(SceneChannelPanelKind kind, std::wstring_view layoutId,
                                      std::wstring_view sceneId, std::wstring_view itemSceneId);
    CoreResult RemoveExcludedSceneLocked(SceneChannelPanelKind kind, std::wstring_view layoutId,
                                         std::wstring_view sceneId, std::wstring_view itemSceneId);
    CoreResult SetPanelSettingsLocked(SceneChannelPanelKind kind, std::wstring_view collectionId,
                                      bool alsoAddSourceToMultiview, bool confirmAddSourceToMultiview);
    CoreResult SetPanelSceneTransitionsLocked(SceneChannelPanelKind kind, std::wstring_view layoutId,
                                              std::wstring_view sceneId, std::wstring_view inTransitionId,
                                              std::wstring_view outTransitionId,
                                              std::optional<std::uint32_t> inDurationMs,
                                              std::optional<std::uint32_t> outDurationMs);

    // Removes the sources with their source and audio input filter chains and their
    // dynamic content; the other rows keep their order.
    void DeleteSourceDefinitionsLocked(const std::vector<std::wstring>& sourceIds);
    // Deletes the unused sources of the active collection (of one type when given; the
    // Replay type deletes none), reporting a missing active collection with the keys.
    CoreResult DeleteUnusedSourceDefinitionsLocked(const wchar_t* noActiveLayoutKey, const wchar_t* noCollectionKey,
                                                   std::optional<std::uint32_t> sourceType, std::uint64_t& deleted);

    // Copies the dynamic content of `shared` (groups, items, template instances and their
    // field values, content and layout states) to the private copy, which already holds its
    // new id, then applies the copy's active content to its settings.
    CoreResult CopyPrivateSourceContentLocked(const SourceDefinitionRecord& shared,
                                              SourceDefinitionRecord& privateSource);

    // The whole replacement request under the mutex its caller holds.
    CoreResult ApplyMissingSourceFileReplacementsLocked(
        const std::vector<MissingSourceFileReplacementRecord>& replacements, std::uint64_t& applied);

    // The Auto Switcher update under the mutex its caller holds.
    CoreResult UpdateAutoSwitcherLocked(std::wstring_view switcherId, const AutoSwitcherRecord& switcher,
                                        AutoSwitcherUpdateScope scope);

    // ---- Dynamic content items ----------------------------------------------------------
    // After an item of `activated` became active: in every scene showing the source, the
    // items of its dynamic source group's members are shown or hidden by the group's
    // behaviour (1 shows only the activated source, 2 shows all, 0 changes nothing).
    void ApplyActivatedSourceGroupLocked(const SourceDefinitionRecord& activated);
    // The end of a payload or range change of `target`: its stamp, the source's settings
    // when it is active (`missingSourceKey` when the source is gone), the whole check and,
    // on success, the out record.
    CoreResult FinishDynamicContentItemEditLocked(DynamicContentItemRecord& target, const wchar_t* missingSourceKey,
                                                  DynamicContentItemRecord& item);

    // A new id with the prefix, empty when no random value could be had.
    std::wstring NewDomainId(const wchar_t* prefix) const;

    // ---- Secret references of the state and its history ---------------------------------
    // The ids `append` finds in the state and, with `includeHistory`, in every undo and
    // redo state; sorted, without repeats. Takes the mutex.
    std::vector<std::wstring> CollectSecretIds(bool includeHistory,
                                               void (*append)(const DomainSnapshot&, std::vector<std::wstring>&)) const;
    // ---- Steps of item duplicate and paste ----------------------------------------------
    // Copies of the nodes with new ids, owned by `ownerId`; `idFailure` is the message when
    // no id can be made (nothing is returned then).
    CoreResult CopyFilterNodesForOwner(const std::vector<FilterNodeRecord>& nodes, std::wstring_view ownerId,
                                       const wchar_t* idFailure, std::vector<FilterNodeRecord>& copies) const;
    // The end of a paste: the new item and its clipboard states for the layouts of the
    // scene's collection, default states for the others, the filter copies, the members
    // and the scene type rules; `pasted` takes the item as stored.
    CoreResult FinishSceneItemPasteLocked(const SceneRecord& scene, SceneItemRecord item,
                                          const std::vector<SceneItemLayoutStateRecord>& layoutStates,
                                          std::vector<FilterNodeRecord> filterCopies,
                                          const std::vector<SceneItemCopyRecord>& children, bool duplicateMembers,
                                          SceneItemRecord& pasted);

    SourceDurationCallback sourceDuration_;
    NaturalSizeCallback naturalSize_;
    LockedEditPermissionCallback lockedEditPermission_;
    DomainIdRandomSource* idRandom_;
    // Oldest first; at most 256 undo steps.
    std::vector<DomainSnapshot> undoStack_;
    std::vector<DomainSnapshot> redoStack_;
    mutable std::mutex mutex_;
    mutable std::atomic<std::thread::id> owner_{};
    DomainSnapshot state_;
    // The filter clipboard: the nodes of one copied chain per processing domain, with
    // empty ids and owners and orders 0, 1, 2, ...
    std::vector<FilterNodeRecord> visualFilterClipboard_;
    std::vector<FilterNodeRecord> audioFilterClipboard_;
    // Collection package import: the protected secret rows of the workspace.
    ProtectedSecretLookup protectedSecretExists_;
};

} // namespace Orvex::Native::Core
