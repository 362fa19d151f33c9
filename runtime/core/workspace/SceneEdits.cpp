/*
 * Creates and renames scenes, and reads and saves the notes attached to scenes, source definitions
 * and dynamic content items. The editing members run their work inside RunEdit: they check the
 * arguments first, change state_ next and finish with ValidateState. Notes are reached through an
 * owner kind and an owner id, and the same lookup serves the live state and the snapshots held for
 * undo and redo. A note saved on its own can afterwards be copied into those snapshots by
 * RebaseSceneSourceNote.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/workspace/CollectionDefaults.h"
#include "runtime/core/workspace/SceneExclusionRows.h"
#include "runtime/core/workspace/SceneNameMarks.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/RecordRules.h"

#include <algorithm>
#include <utility>

namespace Orvex::Native::Core
{
namespace
{

// Upper bound for the auto-arrange margin and padding of a new scene. Larger values are lowered to
// it, not refused: 3000 is stored as 2047, while 40 stays 40.
constexpr std::uint32_t kMaximumAutoArrangeSpacing = 2047;

// Matches the exact id and yields null when there is none. The pointer is const or not depending
// on the container passed in, and it points into that container, so growing the container can
// invalidate it.
template <typename Records> auto* FindById(Records& records, std::wstring_view id)
{
    const auto found = std::find_if(records.begin(), records.end(), [&](const auto& record) { return record.id == id; });
    return found == records.end() ? nullptr : &*found;
}

// The note inside its owner record, or null.
const SceneSourceNoteRecord* FindNote(const DomainSnapshot& snapshot, std::int32_t ownerKind,
                                      std::wstring_view ownerId)
{
    // Null covers two cases, an owner that does not exist and a kind that is not supported.
    // Callers pass the same kind to MissingNoteOwner to tell them apart.
    switch (ownerKind)
    {
    case kSceneSourceNoteOwnerScene:
        if (auto* scene = FindById(snapshot.scenes, ownerId))
        {
            return &scene->note;
        }
        return nullptr;
    case kSceneSourceNoteOwnerSourceDefinition:
        if (auto* source = FindById(snapshot.source_definitions, ownerId))
        {
            return &source->note;
        }
        return nullptr;
    case kSceneSourceNoteOwnerDynamicContentItem:
        if (auto* item = FindById(snapshot.dynamic_content_items, ownerId))
        {
            return &item->note;
        }
        return nullptr;
    default:
        return nullptr;
    }
}

// The as_const selects the const overload; without it this function would call itself forever.
// Casting const away is valid because the snapshot arrived here as non-const.
SceneSourceNoteRecord* FindNote(DomainSnapshot& snapshot, std::int32_t ownerKind, std::wstring_view ownerId)
{
    return const_cast<SceneSourceNoteRecord*>(FindNote(std::as_const(snapshot), ownerKind, ownerId));
}

// The failure key of a note owner that was not found, by owner kind: the read keys and
// the save keys differ.
struct NoteOwnerKeys
{
    const wchar_t* dynamicContent;
    const wchar_t* source;
    const wchar_t* scene;
    const wchar_t* unsupported;
};

// The keys are matched to the fields by position: dynamic content, source, scene, unsupported. All
// four have the same type, so a swapped pair would still compile and report the wrong message.
constexpr NoteOwnerKeys kReadNoteKeys{L"native.8d3cec3b84eea189", L"native.WorkspaceSession.77c45125fc76",
                                      L"native.8b595167a8fc6b0e", L"native.25518dca1a2ab886"};
constexpr NoteOwnerKeys kSaveNoteKeys{L"native.WorkspaceSession.fe61b06216cc", L"native.WorkspaceSession.1936358ea3af",
                                      L"native.WorkspaceSession.a7d4bde21a81", L"native.WorkspaceSession.9cbd77897c13"};

// Called once FindNote has returned null. A supported kind means that the id was unknown, hence
// NotFound; any other kind is an InvalidArgument.
CoreResult MissingNoteOwner(std::int32_t ownerKind, const NoteOwnerKeys& keys)
{
    switch (ownerKind)
    {
    case kSceneSourceNoteOwnerDynamicContentItem:
        return Localization::Failure(CoreErrorCode::NotFound, keys.dynamicContent);
    case kSceneSourceNoteOwnerSourceDefinition:
        return Localization::Failure(CoreErrorCode::NotFound, keys.source);
    case kSceneSourceNoteOwnerScene:
        return Localization::Failure(CoreErrorCode::NotFound, keys.scene);
    default:
        return Localization::Failure(CoreErrorCode::InvalidArgument, keys.unsupported);
    }
}

} // namespace

CoreResult SceneNameAlreadyExistsFailure()
{
    return Localization::Failure(CoreErrorCode::InvalidState, L"scene.clone.nameTaken");
}

// Shared check for names and keys. The field name travels with the failure as its detail, so the
// caller can tell which value was blank.
CoreResult WorkspaceSession::RequireNonEmpty(std::wstring_view value, std::wstring_view fieldName)
{
    if (IsBlank(value))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core domain value cannot be empty.",
                           std::wstring(fieldName));
    }
    return CoreOk();
}

// The first match in stored order wins when several scenes fit the key. The pointer leads into
// state_.scenes and must not be kept across an insertion there.
SceneRecord* WorkspaceSession::FindScene(std::wstring_view idOrName)
{
    const auto found = std::find_if(state_.scenes.begin(), state_.scenes.end(),
                                    [&](const SceneRecord& scene) { return SameIdOrName(idOrName, scene.id, scene.name); });
    return found == state_.scenes.end() ? nullptr : &*found;
}

// Short form for an ordinary scene: no transition, all four preview flags on and drops accepted.
// The remaining options keep the defaults of SceneCreateOptions.
CoreResult WorkspaceSession::CreateScene(std::wstring_view collectionId, std::wstring_view name, SceneRecord& created)
{
    SceneCreateOptions options;
    options.accept_drop = true;
    return RunEdit([&] {
        return CreateSceneLocked(collectionId, name, kSceneTypeOrdinary, L"", true, true, true, true, created, options);
    });
}

CoreResult WorkspaceSession::CreateScene(std::wstring_view collectionId, std::wstring_view name,
                                         std::uint32_t sceneType, std::wstring_view transitionId,
                                         bool allowCardPreview, bool allowHoverPreview, bool allowSourceCardPreview,
                                         bool allowSourceHoverPreview, SceneRecord& created,
                                         const SceneCreateOptions& options)
{
    return RunEdit([&] {
        return CreateSceneLocked(collectionId, name, sceneType, transitionId, allowCardPreview, allowHoverPreview,
                                 allowSourceCardPreview, allowSourceHoverPreview, created, options);
    });
}

// Takes no lock itself, so it has to be called from within RunEdit, as both CreateScene overloads
// do. The arguments are checked and the id is generated before created is touched.
CoreResult WorkspaceSession::CreateSceneLocked(std::wstring_view collectionId, std::wstring_view name,
                                               std::uint32_t sceneType, std::wstring_view transitionId,
                                               bool allowCardPreview, bool allowHoverPreview,
                                               bool allowSourceCardPreview, bool allowSourceHoverPreview,
                                               SceneRecord& created, const SceneCreateOptions& options)
{
    if (CoreResult result = RequireNonEmpty(name, L"scene.name"); result.Failed())
    {
        return result;
    }
    // The managed channel type is the highest number that passes this test and is then refused by
    // the next one. Unknown numbers and the reserved type thus get different messages.
    if (sceneType > static_cast<std::uint32_t>(kSceneTypeManagedChannel))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core scene create received an invalid scene type.");
    }
    if (sceneType == static_cast<std::uint32_t>(kSceneTypeManagedChannel))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core Darara Didir scene type is reserved.");
    }
    if (IsManagedReplaySceneName(name))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.0a169a7200f508ce");
    }
    const CollectionRecord* collection = FindCollectionById(state_, collectionId);
    if (collection == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core scene collection was not found.",
                           std::wstring(collectionId));
    }
    // A blank transition id means that the scene has no transition of its own. Anything else must
    // name an active saved transition of the same collection; one that belongs to another
    // collection is reported as not found.
    const std::wstring transition = TrimWhitespace(transitionId);
    if (!transition.empty())
    {
        const bool found = std::any_of(state_.saved_scene_transitions.begin(), state_.saved_scene_transitions.end(),
                                       [&](const SavedSceneTransitionRecord& saved) {
                                           return saved.is_active && saved.collection_id == collectionId &&
                                                  saved.id == transition;
                                       });
        if (!found)
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core scene transition was not found.", transition);
        }
    }

    std::wstring id = NewDomainId(L"scn");
    if (id.empty())
    {
        return CoreFailure(CoreErrorCode::InternalError, L"Core domain could not generate a scene id.");
    }
    // Starts from a fresh record so that nothing the caller left in created reaches the stored
    // scene.
    created = SceneRecord{};
    created.id = std::move(id);
    created.collection_id = collection->id;
    created.name = std::wstring(name);
    // Counted before the scene is added, so a collection with three scenes gives the new one order
    // 3. Scenes inside groups count too, while the groups themselves do not.
    created.display_order = std::count_if(state_.scenes.begin(), state_.scenes.end(), [&](const SceneRecord& scene) {
        return scene.collection_id == collectionId;
    });
    created.scene_type = static_cast<std::int32_t>(sceneType);
    created.allow_card_preview = allowCardPreview;
    created.allow_hover_preview = allowHoverPreview;
    created.allow_source_card_preview = allowSourceCardPreview;
    created.allow_source_hover_preview = allowSourceHoverPreview;
    created.transition_id = transition;
    created.transition_duration_ms = collection->transition_duration_seed_ms;
    created.flexy = options.flexy;
    created.center_and_fit = options.center_and_fit;
    created.accept_drop = options.accept_drop;
    created.auto_arrange = options.auto_arrange;
    created.auto_arrange_margin = std::min(options.auto_arrange_margin, kMaximumAutoArrangeSpacing);
    created.auto_arrange_padding = std::min(options.auto_arrange_padding, kMaximumAutoArrangeSpacing);
    ApplySceneSpotlightDefaults(state_, created, collection->transition_duration_seed_ms);
    // The collection found above is read-only, so its id is kept here to find the writable record
    // further down.
    const std::wstring collectionKey = collection->id;
    state_.scenes.push_back(created);

    // AppendOwnExclusionRow does not look for an existing row. That is fine here because the scene
    // id was generated just now and no list can name it yet.
    if (options.exclude_from_overlays)
    {
        AppendOwnExclusionRow(state_, SceneChannelPanelKind::Overlay, collectionKey, created.id);
    }
    if (options.exclude_from_underlays)
    {
        AppendOwnExclusionRow(state_, SceneChannelPanelKind::Underlay, collectionKey, created.id);
    }
    CollectionRecord* owner = FindById(state_.collections, collectionKey);
    // The first scene of a collection fills both the preview and the program slot. Later scenes
    // leave a slot alone once it holds an id.
    if (owner->preview_scene_id.empty())
    {
        owner->preview_scene_id = created.id;
    }
    if (owner->program_scene_id.empty())
    {
        owner->program_scene_id = created.id;
    }
    return ValidateState();
}

// Managed channel scenes keep their names, and no scene may take a managed replay name. Both are
// refused before the stored name is changed.
CoreResult WorkspaceSession::RenameScene(std::wstring_view sceneIdOrName, std::wstring_view newName)
{
    return RunEdit([&] {
        if (CoreResult result = RequireNonEmpty(newName, L"scene.name"); result.Failed())
        {
            return result;
        }
        SceneRecord* scene = FindScene(sceneIdOrName);
        if (scene == nullptr)
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core scene was not found for rename.",
                               std::wstring(sceneIdOrName));
        }
        if (scene->scene_type == kSceneTypeManagedChannel)
        {
            return CoreFailure(CoreErrorCode::InvalidState, L"Darara Didir channel scene names are managed by Orvex.");
        }
        if (IsManagedReplaySceneName(newName))
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.WorkspaceSession.420752ace85a");
        }
        // The stored name is built from the old and the new name together, so it can differ from
        // the text passed in. It is therefore checked for blankness once more before it replaces
        // the old one.
        std::wstring stored = PreserveSceneNameMark(scene->name, newName);
        if (CoreResult result = RequireNonEmpty(stored, L"scene.name"); result.Failed())
        {
            return result;
        }
        scene->name = std::move(stored);
        return ValidateState();
    });
}

// The note is copied out while the lock is held, so the caller never works on a reference into
// state_. On failure the caller's record is left unchanged.
CoreResult WorkspaceSession::ReadSceneSourceNote(std::int32_t ownerKind, std::wstring_view ownerId,
                                                 SceneSourceNoteRecord& note) const
{
    if (IsBlank(ownerId))
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.5d563c5a495da543");
    }
    const StateLock lock(*this);
    const SceneSourceNoteRecord* stored = FindNote(state_, ownerKind, ownerId);
    if (stored == nullptr)
    {
        return MissingNoteOwner(ownerKind, kReadNoteKeys);
    }
    note = *stored;
    return CoreOk();
}

CoreResult WorkspaceSession::SetSceneSourceNote(std::int32_t ownerKind, std::wstring_view ownerId,
                                                const SceneSourceNoteRecord& note)
{
    return RunEdit([&] {
        if (IsBlank(ownerId))
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.192c397bcf3b6e78");
        }
        if (CoreResult result = ValidateSceneSourceNote(note); result.Failed())
        {
            return result;
        }
        SceneSourceNoteRecord* stored = FindNote(state_, ownerKind, ownerId);
        if (stored == nullptr)
        {
            return MissingNoteOwner(ownerKind, kSaveNoteKeys);
        }
        // A locked note refuses changes to its plain or rich text but accepts changes to its other
        // fields, the lock flag included. With "abc" locked, saving "abd" fails even if the same
        // call clears the flag; saving "abc" with the flag cleared succeeds, and a following save
        // of "abd" then goes through.
        if (stored->is_locked &&
            (stored->plain_text != note.plain_text || stored->rich_text_rtf_base64 != note.rich_text_rtf_base64))
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.bf6ae795622f809c");
        }
        *stored = note;
        return ValidateState();
    });
}

} // namespace Orvex::Native::Core

namespace Orvex::Native::Core
{

// Writes the current note of one owner into the undo and redo snapshots, so that stepping through
// them does not bring back an older note text. It does nothing when the owner is absent from the
// current state.
void WorkspaceSession::RebaseSceneSourceNote(std::int32_t ownerKind, std::wstring_view ownerId)
{
    const StateLock lock(*this);
    const SceneSourceNoteRecord* current = FindNote(std::as_const(state_), ownerKind, ownerId);
    if (current == nullptr)
    {
        return;
    }
    const SceneSourceNoteRecord note = *current;
    for (std::vector<DomainSnapshot>* stack : {&undoStack_, &redoStack_})
    {
        for (DomainSnapshot& step : *stack)
        {
            // A snapshot may lack the owner, for instance one taken before the scene was created.
            // Such a step is skipped and stays without the note.
            if (SceneSourceNoteRecord* held = FindNote(step, ownerKind, ownerId))
            {
                *held = note;
            }
        }
    }
}

} // namespace Orvex::Native::Core
