#pragma once

#include "runtime/core/domain/SceneRecords.h"
#include "runtime/motion/MotionResult.h"
#include "runtime/motion/MotionSourceDescriptorRecords.h"
#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motion/library/MotionTemplateLibrary.h"
#include "runtime/motion/session/MotionBuiltInPreviewStore.h"
#include "runtime/motion/session/MotionDesignerCanvas.h"
#include "runtime/motion/session/MotionImageCaches.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Motion
{

// The size of the preview a saved package carries.
inline constexpr std::uint32_t kPackagePreviewWidth = 480;
inline constexpr std::uint32_t kPackagePreviewHeight = 270;

// Renders a document into encoded PNG bytes at the given size.
using MotionPreviewRenderer = std::function<MotionResult(const MotionTemplateDocumentSnapshot&, std::uint32_t,
                                                         std::uint32_t, std::vector<std::uint8_t>&)>;
// Decodes an image file into a BGRA frame; false with the reason in the text on failure.
using MotionImageFileDecoder =
    std::function<bool(const std::filesystem::path&, Sources::MotionDocumentBgraFrame&, std::wstring&)>;
// Reads an image file's pixel size; false with the reason in the text on failure.
using MotionImageFileDimensionReader =
    std::function<bool(const std::filesystem::path&, std::uint32_t&, std::uint32_t&, std::wstring&)>;

// What the application session hands the motion session. The image services come from
// the media area, which lies above this one; either may be absent.
struct MotionSessionConfig
{
    // Empty asks the session to resolve the runtime payload root.
    std::filesystem::path RuntimeRoot;
    MotionPreviewRenderer PreviewRenderer;
    // Where the built-in templates' previews are kept between data folders.
    MotionBuiltInPreviewStoreConfig BuiltInPreviews;
    MotionImageFileDecoder DecodeImageFile;
    MotionImageFileDimensionReader ReadImageDimensions;
};

// Where a source's instance settings are saved as a new library template.
struct MotionTemplateInstanceSaveDestination
{
    // A library kind in any spelling LibraryDirectoryNameForKind accepts.
    std::wstring LibraryKind;
    // A folder below the kind's root; empty for the root itself.
    std::wstring Category;
    std::wstring Name;
};

struct MotionTemplateCatalogSnapshot
{
    std::vector<MotionTemplatePackageRecord> Packages;
    MotionResult Status;
};

// Figures of one rendered designer frame.
struct MotionSessionRenderDiagnostics
{
    std::uint64_t BuildNanoseconds = 0;
    std::uint64_t FrameBytes = 0;
    std::uint64_t EffectCount = 0;
    std::uint64_t EffectNanoseconds = 0;
    std::uint64_t TransformStepCount = 0;
    std::uint64_t TransformNanoseconds = 0;
};

struct MotionSessionDiagnostics
{
    std::uint64_t DocumentCommandCount = 0;
    std::array<std::uint64_t, 79> DocumentCommandCountsByKind{};
    std::uint64_t DocumentSnapshotCount = 0;
    std::uint64_t DocumentSnapshotBytesTotal = 0;
    std::uint64_t DocumentSnapshotBytesLast = 0;
    std::uint64_t DocumentSnapshotBytesMax = 0;
    std::uint64_t DocumentDeltaCount = 0;
    std::uint64_t DocumentDeltaBytesTotal = 0;
    std::uint64_t HitTestCount = 0;
    std::uint64_t HitTestCountSecondary = 0;
    std::uint64_t DragBeginCount = 0;
    std::uint64_t DragUpdateCount = 0;
    std::uint64_t DragEndCount = 0;
    std::uint64_t DragMoveUpdateCount = 0;
    std::uint64_t DragResizeUpdateCount = 0;
    std::uint64_t DragRotateUpdateCount = 0;
    std::array<std::uint64_t, 11> DragUpdateCountsByRole{};
    std::uint64_t NudgeCount = 0;
    std::uint64_t DesignerFrameCount = 0;
    std::uint64_t DesignerFrameIncompleteCount = 0;
    std::uint64_t FrameBuildNanosecondsTotal = 0;
    std::uint64_t FrameBuildNanosecondsLast = 0;
    std::uint64_t FrameBuildNanosecondsMax = 0;
    std::uint64_t FrameBytesTotal = 0;
    std::uint64_t RenderStatePublicationCount = 0;
    std::uint64_t RenderStatePublicationIncompleteCount = 0;
    std::uint64_t CoalescedInteractiveUpdateCount = 0;
    std::uint64_t EffectCountTotal = 0;
    std::uint64_t EffectNanosecondsTotal = 0;
    std::uint64_t EffectNanosecondsLast = 0;
    std::uint64_t EffectNanosecondsMax = 0;
    std::uint64_t TransformStepCountTotal = 0;
    std::uint64_t TransformNanosecondsTotal = 0;
    std::uint64_t TransformNanosecondsLast = 0;
    std::uint64_t TransformNanosecondsMax = 0;
    std::uint64_t MutexAcquisitionCount = 0;
    std::uint64_t MutexWaitNanosecondsTotal = 0;
    std::uint64_t MutexWaitNanosecondsMax = 0;
    std::uint64_t MutexHoldCount = 0;
    std::uint64_t MutexHoldNanosecondsTotal = 0;
    std::uint64_t MutexHoldNanosecondsMax = 0;
    std::uint64_t UndoDepth = 0;
    std::uint64_t RedoDepth = 0;
    std::uint64_t UndoRetainedBytes = 0;
    std::uint64_t RedoRetainedBytes = 0;
    std::uint64_t HistoryRetainedBytes = 0;
};

// A host command's path text as a path; none for text that is not valid Unicode.
std::optional<std::filesystem::path> MotionCommandPath(std::wstring_view text);

// The weakly canonical form of the path; the path unchanged when the platform fails.
std::filesystem::path WeaklyCanonicalNoThrow(const std::filesystem::path& path);

// The ids of a line-feed separated list, trimmed, without blanks and repeats, in
// first-seen order.
std::vector<std::wstring> ParseMotionDocumentNodeIdList(std::wstring_view text);

// Writes the box (width and height at least 1) and, for an element, its X, Y, Width and
// Height properties.
void ApplyDesignerGeometryToNode(MotionTemplateDocumentNodeRecord& node, double x, double y, double width,
                                 double height);
// Writes the angle brought into (-180, 180] and, for an element, its RotationZ property.
void ApplyDesignerRotationToNode(MotionTemplateDocumentNodeRecord& node, double degrees);

// The node or a node below it is a fixed element of the subtitle template document.
bool MotionSubtreeContainsFixedSubtitleTemplateElement(const MotionTemplateDocumentSnapshot& document,
                                                       std::wstring_view nodeId);

// The effect belongs to a deleted node, or fits itself to or follows one.
bool EffectReferencesDeletedNode(const std::set<std::wstring, std::less<>>& deletedIds,
                                 const MotionTemplateDocumentEffectRecord& effect);

// The new id of a copied node in a duplication's id map; null when it was not copied.
const std::wstring* FindDuplicatedNodeId(const std::vector<std::pair<std::wstring, std::wstring>>& idMap,
                                         std::wstring_view sourceId);

// The document's header fields with all flags false and no records.
MotionTemplateDocumentDelta CreateDocumentDeltaEnvelope(const MotionTemplateDocumentSnapshot& document);

// Trimmed of blanks; "Field" when nothing is left. A data field's display name is the
// same text.
std::wstring NormalizeDataFieldKey(std::wstring_view text);
std::wstring DataFieldDisplayName(std::wstring_view text);
// No field's key equals the candidate, both lower-cased.
bool DataFieldKeyIsUnique(const std::vector<MotionTemplateDocumentDataFieldRecord>& fields,
                          std::wstring_view candidate);
// The subtitle template's SubtitleText field, bound to one of its fixed elements.
bool MotionDataFieldIsFixedSubtitleRuntimeText(const MotionTemplateDocumentSnapshot& document,
                                               std::wstring_view fieldId);

// Forces direction, easing, delay, duration, speed, enabled and reverse into what the
// record's preset allows; nothing for an unknown preset.
void NormalizeAnimationRecordPropertiesForPreset(MotionTemplateDocumentAnimationRecord& record);
// The node's present geometry, rotation and opacity as a keyframe.
MotionTemplateAnimationKeyframeRecord CaptureAnimationKeyframeForNode(const MotionTemplateDocumentSnapshot& document,
                                                                      const MotionTemplateDocumentNodeRecord& node);

// The motion area's one stateful object: the working designer document with its history,
// deltas, parked sibling documents, interaction state, id counters and caches.
class MotionSession
{
public:
    // Steady-clock time in nanoseconds; tests step it instead of sleeping.
    using SteadyClock = std::function<std::int64_t()>;
    // Makes a random identifier (prefix, "_", 32 hex digits); false when it cannot.
    using IdentityFactory = std::function<bool(std::wstring_view, std::wstring&)>;

    struct DesignerDragNodeStart
    {
        std::wstring NodeId;
        double X = 0.0;
        double Y = 0.0;
        double Width = 1.0;
        double Height = 1.0;
        double RotationDegrees = 0.0;

        bool operator==(const DesignerDragNodeStart&) const = default;
    };

    struct DesignerDragState
    {
        std::wstring NodeId;
        MotionTemplateDesignerDragRole Role = MotionTemplateDesignerDragRole::None;
        double PointerStartX = 0.0;
        double PointerStartY = 0.0;
        double BoxStartX = 0.0;
        double BoxStartY = 0.0;
        double BoxStartWidth = 1.0;
        double BoxStartHeight = 1.0;
        double CenterX = 0.0;
        double CenterY = 0.0;
        double StartAngleDegrees = 0.0;
        bool HasCropEffect = false;
        std::wstring CropEffectId;
        double CropStartLeft = 0.0;
        double CropStartTop = 0.0;
        double CropStartRight = 0.0;
        double CropStartBottom = 0.0;
        bool HistoryCaptured = false;
        std::vector<DesignerDragNodeStart> NodeStarts;

        bool operator==(const DesignerDragState&) const = default;
    };

    // The highest record numbers of a read project document, 0 where none.
    struct MotionTemplateDocumentPackageOrdinals
    {
        std::uint32_t MaxNodeOrdinal = 0;
        std::uint32_t MaxEffectOrdinal = 0;
        std::uint32_t MaxDataFieldOrdinal = 0;
        std::uint32_t MaxAnimationOrdinal = 0;
    };

    // Everything of the session that belongs to one designer document.
    struct DesignerDocumentState
    {
        MotionTemplateDocumentSnapshot Document;
        MotionTemplateDocumentSnapshot CommittedDocument;
        MotionTemplateDocumentDelta CurrentDelta;
        std::int64_t LastChangeTime = 0;
        double PreviewClockBaseSeconds = 0.0;
        double PreviewClockAnchorSeconds = -1.0;
        std::wstring LastChangeReason;
        std::vector<MotionTemplateDocumentSnapshot> UndoStack;
        std::vector<MotionTemplateDocumentSnapshot> RedoStack;
        std::uint64_t UndoBytes = 0;
        std::uint64_t RedoBytes = 0;
        std::optional<DesignerDragState> DragState;
        bool CropMode = false;
    };

    explicit MotionSession(MotionSessionConfig config);
    // The seams for tests; empty callables mean the steady clock and the secure random
    // source.
    MotionSession(MotionSessionConfig config, SteadyClock clock, IdentityFactory identity);
    ~MotionSession();
    MotionSession(const MotionSession&) = delete;
    MotionSession& operator=(const MotionSession&) = delete;

    const MotionSessionConfig& Config() const noexcept { return config_; }
    MotionTemplateCatalogSnapshot Snapshot() const;
    // Runs `read` on the catalog under the session lock, for a look-up that must not
    // copy the whole catalog (a source's every frame); `read` must not call back into
    // the session.
    template <typename Read> decltype(auto) ReadCatalog(Read&& read) const
    {
        std::lock_guard lock(sessionMutex_);
        return std::forward<Read>(read)(static_cast<const MotionTemplateCatalogSnapshot&>(catalog_));
    }

    // The template library and its catalog. Library writes take the library write
    // mutex, then the session mutex only briefly.
    MotionResult RefreshTemplateCatalog();
    std::vector<std::filesystem::path> ResolveTemplateRoots() const;
    MotionResult ReadTemplateLibraryPage(std::wstring_view kind, std::optional<std::wstring> folder,
                                         MotionTemplateLibraryPage& page) const;
    MotionResult CreateTemplateLibraryFolder(std::wstring_view kind, std::wstring_view name);
    // A copy of the first catalog record matching the id and/or the path.
    std::optional<MotionTemplatePackageRecord> FindTemplate(std::wstring_view templateId,
                                                            const std::filesystem::path& packagePath) const;
    bool TryGetTemplatePackagePath(std::wstring_view templateId, std::filesystem::path& path) const;
    MotionResult DeleteTemplateLibraryPackage(std::wstring_view templateId, const std::filesystem::path& packagePath);
    MotionResult OpenDocumentPackage(const std::filesystem::path& packagePath);

    // Saving the working document as a package: prepared under the session mutex,
    // written without it, committed only when the document did not change meanwhile.
    MotionResult SaveDocumentPackage(const std::filesystem::path& target, std::wstring_view title);
    MotionResult SaveDocumentPackageToLibrary(std::wstring_view kind, std::wstring_view folder, std::wstring_view title,
                                              bool replaceExisting, std::wstring_view expectedDocumentId);
    // The template id of the package at the target, trimmed, or a new
    // "motion-template_" id when no file is there.
    MotionResult ResolvePackageTemplateId(const std::filesystem::path& target, std::wstring& templateId) const;
    MotionResult RenderDocumentPreviewPng(const MotionTemplateDocumentSnapshot& document,
                                          std::vector<std::uint8_t>& png) const;

    // Stores the settings into the working document (with `markChanged` false only
    // into one without settings, as no edit), then synchronises the built-in templates
    // with the document's settings.
    MotionResult ApplyDocumentAuthoringRenderSettings(const MotionTemplateAuthoringRenderSettings& settings,
                                                      bool markChanged);
    // Rewrites every built-in folder whose packages differ from the built-in
    // definitions, removes retired built-in packages and earlier built-in folders, and
    // refreshes the catalog when anything changed. Takes the library write mutex; the
    // caller must not hold the session mutex.
    MotionResult SynchronizeBuiltInTemplateCatalog(const MotionTemplateAuthoringRenderSettings& settings);
    // The descriptor of a motion source kind (20, 25, 34 or 87) for the template id,
    // built under the session mutex, the chosen template's package read included. The
    // third text is not looked at. Failures are reported in the descriptor's Status.
    MotionSourceDescriptorSnapshot SourceDescriptor(std::uint32_t sourceType, const std::wstring& templateId,
                                                    const std::wstring& reserved) const;
    // Saves a source's template overrides into a package: over the user's own library
    // package, or as a new library package (for a built-in template or a destination).
    // Checks that every overridden property still holds the value the source expected.
    // `savedTemplateId` receives the id of the written template (the template's own id
    // when nothing had to be written). Takes the save mutex, then the library write
    // mutex; the session mutex only for the catalog lookups and update.
    MotionResult SaveInstanceSettings(std::wstring_view templateId,
                                      const std::vector<Core::SourceSettingRecord>& settings,
                                      std::wstring& savedTemplateId,
                                      const std::optional<MotionTemplateInstanceSaveDestination>& destination);
    Sources::MotionImageAssetCache* ImageAssetCache() noexcept { return imageAssetCache_.get(); }
    Sources::MotionRemoteImageCache* RemoteImageCache() noexcept { return remoteImageCache_.get(); }
    // The same cache for a caller that may outlive this session (its workers keep it).
    std::shared_ptr<Sources::MotionRemoteImageCache> SharedRemoteImageCache() const noexcept
    {
        return remoteImageCache_;
    }

    // History and deltas.
    MotionTemplateDocumentSnapshot DocumentSnapshot() const;
    MotionTemplateDocumentSnapshot DocumentSnapshotWithAnimationCatalog() const;
    void MarkDocumentChanged(MotionResult result, std::wstring reason);
    void CaptureCommittedDocument();
    void RefreshHistoryDiagnosticsLocked() const;
    void TrimDocumentHistoryLocked();
    void ClearDocumentHistory();
    // Makes a read document the working document with an empty history, after the id
    // counters are raised past its ordinals; refused when its widget kind differs from
    // the working document's.
    MotionResult AdoptReadDocument(MotionTemplateDocumentSnapshot document,
                                   const MotionTemplateDocumentPackageOrdinals& ordinals);
    // Reads the project document of a template package, validated and normalized, into
    // `snapshot` with revision 1; a failure leaves `snapshot` as it was. Reads no
    // session state and takes no lock.
    static MotionResult ReadDocumentPackageSnapshot(const std::filesystem::path& path,
                                                    MotionTemplateDocumentSnapshot& snapshot);
    // The same with the revision to stamp and the highest record numbers found (may be
    // null; untouched on failure).
    static MotionResult ReadDocumentPackageSnapshotInternal(const std::filesystem::path& path, std::uint64_t revision,
                                                            MotionTemplateDocumentSnapshot& snapshot,
                                                            MotionTemplateDocumentPackageOrdinals* ordinals);
    MotionResult UndoDocumentEdit();
    MotionResult RedoDocumentEdit();
    MotionTemplateDocumentDelta DocumentDelta();
    void CaptureDocumentDeltaForCommand(const MotionTemplateDocumentCommand& command);
    void CaptureDocumentDeltaForCommandLocked(const MotionTemplateDocumentCommand& command);
    void CaptureDocumentDeltaForSelectedNodeChange();
    void CaptureDocumentDeltaForSelectedNodeChangeLocked();

    // Preview clock and diagnostics.
    bool AdvancePreviewRenderClock(double renderSeconds, std::uint32_t frameRateNumerator,
                                   std::uint32_t frameRateDenominator);
    void CompletePreviewRenderClock();
    void StopPreviewForDocumentMutation();
    MotionSessionDiagnostics DiagnosticsSnapshot() const;
    void RecordDesignerFrameRender(bool complete);
    void RecordDesignerFrameRender(bool complete, const MotionSessionRenderDiagnostics& diagnostics);
    void RecordRenderStatePublication(bool complete);
    void RecordCoalescedInteractiveUpdate();
    void RecordCoalescedInteractiveUpdates(std::uint64_t count);

    // Preview playback of one animation, one image sequence or ticker element, or the template.
    MotionResult PlayPreviewAnimation(const std::wstring& targetId, bool loop);
    MotionResult PlayTemplatePreview(bool loop);
    MotionResult PausePreviewAnimation();
    MotionResult StopPreviewAnimation();
    const MotionTemplateDocumentAnimationRecord* ResolvePreviewAnimation(const std::wstring& targetId) const;
    const MotionTemplateDocumentNodeRecord* ResolvePreviewImageSequenceNode(const std::wstring& targetId) const;
    const MotionTemplateDocumentNodeRecord* ResolvePreviewTickerNode(const std::wstring& targetId) const;

    // The node and handle under the pointer; the selected node's handles come first.
    MotionTemplateDesignerHitTestResult HitTestDesignerCanvas(const MotionTemplateDesignerHitTestArgs& args) const;

    // A canvas drag: every update is computed from the state captured at the begin, and
    // the first applied update takes the drag's one history step.
    MotionResult BeginDesignerCanvasDrag(const MotionTemplateDesignerDragBeginArgs& args);
    MotionResult UpdateDesignerCanvasDrag(const MotionTemplateDesignerDragUpdateArgs& args);
    MotionResult EndDesignerCanvasDrag();
    std::optional<DesignerDragState> ActiveDesignerDrag() const;

    // Moves the primary selection one step (flag 1: 10 px, flag 2: 0.25 px) per axis
    // direction; every nudge is one history step.
    MotionResult NudgeSelectedDesignerNode(double dx, double dy, std::uint32_t flags);

    // The transform clipboard, shared by every designer document of the session.
    MotionResult CopySelectedDesignerTransform();
    MotionResult PasteSelectedDesignerTransform();
    // Flips the document's guides without a history step.
    MotionResult ToggleDesignerGuides();
    // The source clipboard: the selected element or group with its subtree, effects and
    // animations; every paste makes independent copies.
    MotionResult CopySelectedDesignerSource();
    MotionResult PasteSelectedDesignerSource();
    MotionResult ToggleSelectedMaskInvert(const std::wstring& effectId);
    MotionResult ClearSelectedMask(const std::wstring& effectId);
    // Crop mode makes resize drags move the crop edges of the element's Crop effect.
    MotionResult ToggleSelectedDesignerCropMode();
    bool DesignerCropMode() const;

    // Designer documents.
    std::wstring NormalizeDesignerDocumentKey(std::wstring_view key) const;
    MotionResult ResetDocument(std::wstring_view title, std::uint32_t width, std::uint32_t height,
                               std::wstring_view sourceTemplateId, const std::filesystem::path& packagePath);
    MotionResult ActivateDesignerDocument(std::wstring_view key, std::wstring_view kind, std::wstring_view title,
                                          std::uint32_t width, std::uint32_t height);
    void PersistActiveDesignerDocumentLocked();
    void LoadDesignerDocumentLocked(std::wstring_view key);
    bool IsDesignerDocumentActive(std::wstring_view key) const;

    // Identifiers; each consumes one number of its counter.
    MotionResult CreateDocumentId(std::wstring& id);
    std::wstring CreateNodeId();
    std::wstring CreateEffectId();
    std::wstring CreateDataFieldId();
    std::wstring CreateAnimationId();

    // Nodes.
    MotionTemplateDocumentNodeRecord& AddDocumentNode(MotionTemplateDocumentNodeKind kind, std::wstring name,
                                                      std::wstring parentId, std::wstring elementKind);
    std::wstring NextLayerName() const;
    MotionTemplateDocumentNodeRecord& EnsureDefaultLayer();
    std::wstring NextDocumentNodeName(const std::wstring& base) const;
    std::vector<std::wstring> NormalizeDocumentSelectionIds(const std::wstring& primaryId,
                                                            const std::vector<std::wstring>& ids) const;
    bool SetDocumentSelection(const std::wstring& primaryId, const std::vector<std::wstring>& ids);
    // Renumbers the children of one parent 0, 1, 2 ... by ZIndex, equal keys in list order.
    void NormalizeSiblingOrder(const std::wstring& parentId);
    MotionTemplateDocumentEffectRecord& AddNewNodeDefaultEffect(const MotionTemplateDocumentNodeRecord& node,
                                                                std::wstring_view kind);
    // Offers a new text, QR code or image element's content as a runtime data field.
    MotionResult ExposeDocumentNodeData(MotionTemplateDocumentNodeRecord& node);
    // One node of a duplication or paste: a new node under the parent with the source's
    // flags, binding, properties and geometry (24 further on both axes for the root)
    // and no effects; the pair of ids joins the map. Returns the new id.
    std::wstring DuplicateSingleDocumentNode(const MotionTemplateDocumentNodeRecord& source,
                                             const std::wstring& parentId, bool root,
                                             std::vector<std::pair<std::wstring, std::wstring>>& idMap);
    // Copies the root under the parent, then, pass by pass, every node of the list whose
    // parent has been copied; returns the new root id.
    std::wstring DuplicateDocumentSubtree(const std::vector<MotionTemplateDocumentNodeRecord>& nodes,
                                          const MotionTemplateDocumentNodeRecord& root, const std::wstring& parentId,
                                          std::vector<std::pair<std::wstring, std::wstring>>& idMap);

    // Deletion, duplication and stacking order; each success is one history step.
    MotionResult DeleteDocumentNodes(const std::wstring& idList);
    MotionResult DuplicateDocumentNode(const std::wstring& id);
    MotionResult MoveDocumentNode(const std::wstring& id, int delta);
    MotionResult MoveDocumentNodeToEdge(const std::wstring& id, bool toBack);
    // Drops a node onto another in the layer tree.
    MotionResult MoveDocumentNodeRelativeToTarget(const std::wstring& sourceId, const std::wstring& targetId);

    // Effects; each success is one history step.
    MotionResult AddDocumentEffect(const std::wstring& kind, const std::wstring& nodeId);
    MotionResult ToggleDocumentEffect(const std::wstring& effectId);
    MotionResult MoveDocumentEffect(const std::wstring& effectId, int direction);
    MotionResult DuplicateDocumentEffect(const std::wstring& effectId);
    MotionResult RemoveDocumentEffect(const std::wstring& effectId);
    MotionResult ResetDocumentEffect(const std::wstring& effectId);
    MotionResult RenameDocumentEffect(const std::wstring& effectId, const std::wstring& name);
    // Edits of one property of one effect within 750 ms coalesce.
    MotionResult UpdateEffectProperty(const std::wstring& effectId, MotionTemplateEffectPropertyKey key,
                                      const std::wstring& value);
    MotionTemplateDocumentEffectRecord* FindDocumentEffect(const std::wstring& effectId);
    // Renumbers one node's effects 0, 1, 2 ... by Order, then name.
    void NormalizeEffectOrder(const std::wstring& nodeId);

    // Data fields; each success is one history step.
    MotionResult AddDataField(const std::wstring& key, const std::wstring& defaultValue);
    MotionResult RemoveDataField(const std::wstring& id);
    MotionResult ToggleDataFieldVisibility(const std::wstring& id);
    MotionResult UpdateDataField(const std::wstring& id, const std::wstring& key, const std::wstring& defaultValue);
    MotionResult ExposeSelectedNodeData(const std::wstring& nodeId);
    MotionResult BindSelectedNodeData(const std::wstring& fieldId, const std::wstring& nodeId);
    MotionTemplateDocumentDataFieldRecord* FindDocumentDataField(const std::wstring& id);
    // Renumbers the fields 0, 1, 2 ... by Order, then key.
    void NormalizeDataFieldOrder();

    // Animations; each success is one history step (property edits of one animation
    // and property within 750 ms coalesce).
    MotionResult AddAnimation(const std::wstring& targetId, const std::wstring& storyboard, const std::wstring& preset,
                              std::uint32_t durationMilliseconds);
    MotionResult DuplicateAnimation(const std::wstring& id, const std::wstring& storyboard, bool wholeTrack);
    MotionResult RemoveAnimation(const std::wstring& id);
    MotionResult MoveAnimation(const std::wstring& id, int step);
    MotionResult CaptureAnimationKeyframe(const std::wstring& id, bool start);
    MotionResult ClearAnimationKeyframes(const std::wstring& id);
    MotionResult UpdateAnimationProperty(const std::wstring& id, const std::wstring& property,
                                         const std::wstring& value);
    MotionTemplateDocumentAnimationRecord* FindDocumentAnimation(const std::wstring& id);
    // Renumbers every storyboard track of one node 0, 1, 2 ... by Order, then name.
    void NormalizeAnimationOrder(const std::wstring& targetNodeId);

    // Structure edits of the node tree; each successful one is one history step.
    MotionResult ToggleDocumentNodeLock(const std::wstring& id);
    MotionResult ToggleDocumentNodeVisibility(const std::wstring& id);
    MotionResult SetDocumentNodesVisibility(const std::wstring& idList, bool visible);
    MotionResult SetDocumentNodesLock(const std::wstring& idList, bool locked);
    // Raises the revision without a history step.
    MotionResult SelectDocumentNode(const std::wstring& primaryId, const std::wstring& idList);
    MotionResult RenameDocumentNode(const std::wstring& id, const std::wstring& name);
    MotionResult AlignDocumentNode(const std::wstring& id, MotionTemplateDocumentCommandKind mode);
    MotionResult GroupDocumentNodes(const std::wstring& name, const std::wstring& idList);
    MotionResult RemoveDocumentNodeFromGroup(const std::wstring& id);
    MotionResult UngroupDocumentNode(const std::wstring& id);

    // The subtitle template document, scaled to the canvas (0 means 1920 and 1080).
    MotionResult ResetSubtitleTemplateDocument(std::wstring_view title, std::uint32_t width, std::uint32_t height);

    // Checks, counts and carries out one host command; refusals change nothing. Saves,
    // library writes and the PNG export run outside the session mutex.
    MotionResult ExecuteDocumentCommand(const MotionTemplateDocumentCommand& command);
    // Adds one to the command count and, for kinds up to 78, to the kind's own counter.
    void RecordDocumentCommandDispatchLocked(MotionTemplateDocumentCommandKind kind) const;
    bool DocumentHasLayer() const;
    MotionResult ExecuteSaveDocumentPackageCommand(const MotionTemplateDocumentCommand& command);
    MotionResult ExecuteSaveDocumentPackageToLibraryCommand(const MotionTemplateDocumentCommand& command);
    // Imports a package file into a library folder (76), exports a library template to a
    // file outside the library (77) or duplicates one in its folder (78). Holds the
    // library write mutex throughout; reads and writes run without the session mutex.
    MotionResult ExecuteLibraryPackageCommand(const MotionTemplateDocumentCommand& command);
    // Saves the target element's appearance as a style package (81) or applies a style
    // package to it (82). Takes the library write mutex, then the session mutex.
    MotionResult ExecuteElementStyleCommand(const MotionTemplateDocumentCommand& command);
    // Sets one property of an element (the selected one for an empty id) with its
    // checks, then keeps geometry, base effects, frame count, binding and the bound
    // field's default in step; edits of one key of one node within 750 ms coalesce.
    // Turns a layered PSD file into a template package (in the library's "Imported PSD"
    // folder when no target is given) and opens it as the working document.
    MotionResult ImportPsdDocument(const std::filesystem::path& psdPath, const std::filesystem::path& targetPath,
                                   const std::wstring& title);
    MotionResult UpdateSelectedElementProperty(std::uint32_t key, const std::wstring& value,
                                               const std::wstring& nodeId);

private:
    class MutexDiagnosticsScope;
    // Inline commands, run under the session mutex.
    MotionResult NewDocumentLocked(const MotionTemplateDocumentCommand& command);
    MotionResult OpenCatalogTemplateLocked(const MotionTemplateDocumentCommand& command);
    MotionResult SetCanvasSizeLocked(std::uint32_t width, std::uint32_t height);
    MotionResult AddLayerLocked(const MotionTemplateDocumentCommand& command);
    MotionResult AddElementLocked(const MotionTemplateDocumentCommand& command, bool automation);
    MotionResult AddGroupLocked(const MotionTemplateDocumentCommand& command, bool automation);
    MotionResult SetMasterClockPausedLocked(std::wstring_view text);
    // Commands that take their own locks.
    MotionResult ExportDocumentPreviewPng(const MotionTemplateDocumentCommand& command);
    MotionResult ExecuteLibraryWriteCommand(const MotionTemplateDocumentCommand& command);
    bool ResolveElementImageDimensionsLocked(const std::wstring& source, std::uint32_t& width,
                                             std::uint32_t& height) const;
    MotionResult ApplyElementStyleLocked(const MotionTemplateDocumentSnapshot& style,
                                         MotionTemplateDocumentNodeRecord& target);
    friend class MutexDiagnosticsScope;

    std::int64_t Now() const;
    MotionTemplateDocumentEffectRecord& AddSubtitleTemplateEffect(const std::wstring& nodeId, std::wstring_view kind,
                                                                  std::wstring_view name);
    void SetSubtitleTemplateElementProperty(MotionTemplateDocumentNodeRecord& node,
                                            MotionTemplateElementPropertyRecord record);
    MotionResult IdentityFailureLocked();
    MotionResult RecordDesignerChangeLocked();
    // The node of the trimmed id, or of the primary selection when the id is blank.
    MotionTemplateDocumentNodeRecord* ResolveTargetNodeLocked(const std::wstring& id);
    MotionResult CommitStructureEditLocked();
    MotionResult SetDocumentNodesFlag(const std::wstring& idList, bool value, bool visibility);
    const MotionTemplateDocumentNodeRecord* ResolvePreviewElementOfKind(const std::wstring& targetId,
                                                                        std::wstring_view kind) const;
    void StartOrResumePreviewLocked(const std::wstring& targetId, double length);
    MotionResult PreviewCommandSucceededLocked();
    DesignerDocumentState CaptureParkedStateLocked() const;
    // The drag's history capture and preview stop, once per drag.
    void CaptureDragHistoryOnceLocked(DesignerDragState& drag);
    MotionResult CommitDocumentEditLocked(std::wstring reason);
    struct PendingDocumentPackageSave
    {
        MotionTemplateDocumentSnapshot Document;
        std::filesystem::path PackagePath;
        std::wstring Title;
        std::wstring TemplateId;
        std::wstring DocumentId;
        std::uint64_t Revision = 0;
    };
    MotionResult SaveDocumentPackageCore(const std::filesystem::path& target, std::wstring_view title,
                                         std::wstring_view expectedDocumentId);
    MotionResult PrepareDocumentPackageSaveLocked(const std::filesystem::path& target, std::wstring_view title,
                                                  PendingDocumentPackageSave& pending) const;
    MotionResult CommitDocumentPackageSaveLocked(const PendingDocumentPackageSave& pending);

    MotionSessionConfig config_;
    std::unique_ptr<Sources::MotionImageAssetCache> imageAssetCache_;
    std::shared_ptr<Sources::MotionRemoteImageCache> remoteImageCache_;
    SteadyClock clock_;
    IdentityFactory identity_;
    mutable std::recursive_mutex sessionMutex_;
    // Serialises package saving and the library commands; taken before the session mutex.
    std::mutex libraryWriteMutex_;
    std::mutex saveMutex_;
    std::optional<MotionTemplateAuthoringRenderSettings> lastBuiltInAuthoringSettings_;
    MotionTemplateCatalogSnapshot catalog_;
    MotionTemplateDocumentSnapshot document_;
    MotionTemplateDocumentSnapshot committedDocument_;
    MotionTemplateDocumentDelta currentDelta_;
    std::int64_t lastChangeTime_ = 0;
    double previewClockBaseSeconds_ = 0.0;
    double previewClockAnchorSeconds_ = -1.0;
    std::wstring lastChangeReason_;
    std::vector<MotionTemplateDocumentSnapshot> undoStack_;
    std::vector<MotionTemplateDocumentSnapshot> redoStack_;
    std::uint64_t undoBytes_ = 0;
    std::uint64_t redoBytes_ = 0;
    std::wstring activeDesignerDocumentKey_;
    std::map<std::wstring, DesignerDocumentState> designerDocuments_;
    std::optional<DesignerDragState> dragState_;
    bool cropMode_ = false;
    std::optional<MotionTemplateDocumentNodeRecord> transformClipboard_;
    std::vector<MotionTemplateDocumentNodeRecord> sourceClipboardNodes_;
    std::vector<MotionTemplateDocumentEffectRecord> sourceClipboardEffects_;
    std::vector<MotionTemplateDocumentAnimationRecord> sourceClipboardAnimations_;
    std::int64_t nextNodeNumber_ = 1;
    std::int64_t nextEffectNumber_ = 1;
    std::int64_t nextDataFieldNumber_ = 1;
    std::int64_t nextAnimationNumber_ = 1;
    mutable MotionSessionDiagnostics diagnostics_;
};

} // namespace Orvex::Native::Motion
