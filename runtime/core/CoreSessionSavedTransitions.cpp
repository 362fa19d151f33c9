// The core session's edits of a collection's saved scene transitions and of the
// transition a channel layer plays.

#include "runtime/core/CoreSession.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/scenes/SavedTransitionControl.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>

namespace Orvex::Native::Core
{

namespace
{

// Edits saved scene transitions by handing a refusal for a closed session, an optional check and a
// workspace call to RunDomainEdit or RunCheckedDomainEdit. The checks read a snapshot of the
// domain and decide whether the transition may be touched, while the workspace call makes the
// change. Create and update limit themselves to the active collection only when asked, and
// default, quick and delete do so when the caller names an expected collection. The duration edit
// needs its check to run before its workspace call, because the check prepares the record that the
// call writes.
constexpr NotOpenRefusal kSavedTransitions{EditSubject::SavedSceneTransitions, EditVerb::BeChanged};
// This refusal and the next carry a finished message key instead of a subject and a verb.
constexpr NotOpenRefusal kChannelLayerTransition =
    NotOpenRefusal::Key(L"automation.sceneChannel.layerTransitionUnavailable");
constexpr NotOpenRefusal kTransitionDuration = NotOpenRefusal::Key(L"native.259c8ef115213e74");

// Edits confined to the active collection name it, and never by an empty id.
bool NamesActiveCollection(const DomainSnapshot& snapshot, std::wstring_view collectionId)
{
    // Without the test for empty, an empty id would count as a match whenever the active id is
    // empty as well.
    return !collectionId.empty() && collectionId == ActiveCollectionId(snapshot);
}

// The rule for the default, quick and delete edits, refused with `key`.
auto ControlCheck(std::wstring_view transitionId, std::wstring_view expectedCollectionId, const wchar_t* key)
{
    // The views and the key pointer are copied, but not the text behind them, so the returned
    // check must not outlive the caller's strings. The callers here build it inside the call that
    // uses it.
    return [transitionId, expectedCollectionId, key](const DomainSnapshot& previous) {
        return CanControlSavedSceneTransition(previous, transitionId, expectedCollectionId)
                   ? CoreOk()
                   : Localization::Failure(CoreErrorCode::NotFound, key);
    };
}

} // namespace

// Callers that name no collection are not restricted. Otherwise the named collection must be the
// active one and must own the transition: with B active, a request that expects A is refused even
// if A holds that transition.
bool CanControlSavedSceneTransition(const DomainSnapshot& snapshot, std::wstring_view transitionId,
                                    std::wstring_view expectedCollectionId)
{
    // This answers true without looking for the transition, so an unknown id gets past this check
    // and is left to the workspace call.
    if (expectedCollectionId.empty())
    {
        return true;
    }
    const CollectionRecord* active = FindActiveCollection(snapshot);
    if (active == nullptr || active->id != expectedCollectionId)
    {
        return false;
    }
    // Id, collection and active flag must all match on the same record; an inactive transition
    // counts as not found.
    return std::any_of(snapshot.saved_scene_transitions.begin(), snapshot.saved_scene_transitions.end(),
                       [&](const SavedSceneTransitionRecord& transition) {
                           return transition.is_active && transition.id == transitionId &&
                                  transition.collection_id == expectedCollectionId;
                       });
}

// There is no check beforehand, so the workspace alone judges the ids. An absent duration is
// passed on as absent, which keeps it distinct from a duration of 0.
CoreResult CoreSession::SetChannelLayerTransition(std::wstring_view collectionId, std::wstring_view layerId,
                                                  std::wstring_view transitionId, bool underlay,
                                                  std::optional<std::uint32_t> durationMs)
{
    return RunDomainEdit(kChannelLayerTransition, [&](WorkspaceSession& workspace) {
        return workspace.SetChannelLayerTransition(collectionId, layerId, transitionId, underlay, durationMs);
    });
}

CoreResult CoreSession::CreateSavedSceneTransition(const SavedSceneTransitionRecord& record,
                                                   SavedSceneTransitionRecord& created, bool activeCollectionOnly)
{
    return RunCheckedDomainEdit(
        kSavedTransitions,
        [&](const DomainSnapshot& previous) {
            // The collection is taken from the record itself. Without activeCollectionOnly, the
            // record goes to the workspace with whatever collection it names.
            if (activeCollectionOnly && !NamesActiveCollection(previous, record.collection_id))
            {
                return Localization::Failure(
                    CoreErrorCode::NotFound,
                    L"automation.transition.savedEditor.unavailable.CoreSession.CreateSavedSceneTransition");
            }
            return CoreOk();
        },
        [&](WorkspaceSession& workspace) { return workspace.CreateSavedSceneTransition(record, created); });
}

// With activeCollectionOnly, three things must hold in turn: the record names the active
// collection, the transition is stored there and active, and its kind stays the same. Without the
// flag, the workspace update alone decides.
CoreResult CoreSession::UpdateSavedSceneTransition(std::wstring_view transitionId,
                                                   const SavedSceneTransitionRecord& record, bool activeCollectionOnly)
{
    return RunCheckedDomainEdit(
        kSavedTransitions,
        [&](const DomainSnapshot& previous) {
            if (!activeCollectionOnly)
            {
                return CoreOk();
            }
            if (!NamesActiveCollection(previous, record.collection_id))
            {
                return Localization::Failure(
                    CoreErrorCode::NotFound,
                    L"automation.transition.savedEditor.unavailable.CoreSession.UpdateSavedSceneTransition");
            }
            const auto& transitions = previous.saved_scene_transitions;
            // The record's collection was just shown to be the active one, so comparing with it
            // keeps the search inside the active collection.
            const auto stored = std::find_if(transitions.begin(), transitions.end(),
                                             [&](const SavedSceneTransitionRecord& transition) {
                                                 return transition.is_active && transition.id == transitionId &&
                                                        transition.collection_id == record.collection_id;
                                             });
            if (stored == transitions.end())
            {
                // The error code is the same as for a wrong collection, but the key differs, so
                // the two cases can be told apart.
                return Localization::Failure(
                    CoreErrorCode::NotFound,
                    L"automation.transition.savedEditor.unavailable.CoreSession.UpdateSavedSceneTransition2");
            }
            // A restricted update may change a transition's values but not its kind; a different
            // kind is refused as an invalid argument, not as a missing transition.
            if (stored->transition_kind != record.transition_kind)
            {
                return Localization::Failure(
                    CoreErrorCode::InvalidArgument,
                    L"automation.transition.savedEditor.invalid.CoreSession.UpdateSavedSceneTransition");
            }
            return CoreOk();
        },
        [&](WorkspaceSession& workspace) { return workspace.UpdateSavedSceneTransition(transitionId, record); });
}

CoreResult CoreSession::SetSavedSceneTransitionDuration(std::wstring_view transitionId, std::uint32_t durationMs)
{
    // Shared by the two lambdas below: the check fills it and the edit reads it. If the edit ran
    // first, it would write a default record.
    SavedSceneTransitionRecord changed;
    return RunCheckedDomainEdit(
        kTransitionDuration,
        [&](const DomainSnapshot& previous) {
            // Inactive transitions and those of other collections are found too; the
            // workspace update decides what they accept.
            const auto& transitions = previous.saved_scene_transitions;
            const auto found = std::find_if(
                transitions.begin(), transitions.end(),
                [&](const SavedSceneTransitionRecord& transition) { return transition.id == transitionId; });
            if (found == transitions.end())
            {
                return Localization::Failure(CoreErrorCode::NotFound, L"native.259c8ef115213e74.CoreSession.context1");
            }
            // The workspace update takes a whole record, so the stored one is copied and only its
            // duration is replaced. The other fields keep their values.
            changed = *found;
            changed.duration_ms = static_cast<std::int32_t>(durationMs);
            return CoreOk();
        },
        [&](WorkspaceSession& workspace) { return workspace.UpdateSavedSceneTransition(transitionId, changed); });
}

CoreResult CoreSession::SetSavedSceneTransitionDefault(std::wstring_view transitionId,
                                                       std::wstring_view expectedCollectionId)
{
    return RunCheckedDomainEdit(
        kSavedTransitions,
        ControlCheck(transitionId, expectedCollectionId,
                     L"automation.transition.savedUnavailable.CoreSession.SetSavedSceneTransitionDefault"),
        [&](WorkspaceSession& workspace) { return workspace.SetSavedSceneTransitionDefault(transitionId); });
}

// The shared check looks only at the transition and its collection; the quick flag and its
// duration go to the workspace unexamined.
CoreResult CoreSession::SetSavedSceneTransitionQuick(std::wstring_view transitionId, bool quick,
                                                     std::uint32_t quickDurationMs,
                                                     std::wstring_view expectedCollectionId)
{
    return RunCheckedDomainEdit(
        kSavedTransitions,
        ControlCheck(transitionId, expectedCollectionId,
                     L"automation.transition.savedUnavailable.CoreSession.SetSavedSceneTransitionQuick"),
        [&](WorkspaceSession& workspace) {
            return workspace.SetSavedSceneTransitionQuick(transitionId, quick, quickDurationMs);
        });
}

// With an empty expectedCollectionId the delete is not tied to the active collection, and the
// workspace decides what happens to the id.
CoreResult CoreSession::DeleteSavedSceneTransition(std::wstring_view transitionId,
                                                   std::wstring_view expectedCollectionId)
{
    return RunCheckedDomainEdit(
        kSavedTransitions,
        ControlCheck(transitionId, expectedCollectionId,
                     L"automation.transition.savedUnavailable.CoreSession.DeleteSavedSceneTransition"),
        [&](WorkspaceSession& workspace) { return workspace.DeleteSavedSceneTransition(transitionId); });
}

} // namespace Orvex::Native::Core
