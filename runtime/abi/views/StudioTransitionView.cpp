/*
 * Copies the session's studio transition state into a fresh owner, then fills an interface record
 * whose texts point into that owner. PrepareStudioTransitionView runs the copy first and resets
 * the record only after it succeeds; PopulateStudioTransitionSnapshot then does the field
 * conversions. The record takes the owner last, so from then on the texts live exactly as long as
 * the record's owner.
 */
#include "runtime/abi/views/StudioTransitionView.h"

#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/abi/views/ViewRecordFields.h"
#include "runtime/session/ApplicationSession.h"

#include <memory>

namespace Orvex::Native::Runtime
{

namespace
{

// Kinds outside cut (1) to browser (10) read as a fade.
std::uint32_t TransitionKindView(Core::StudioTransitionKind kind) noexcept
{
    // The kind is tested as a signed number, so a negative value fails the lower bound: 10 stays
    // 10, while 0, 11 and -1 all become 2.
    const auto value = static_cast<std::int32_t>(kind);
    return value >= 1 && value <= 10 ? static_cast<std::uint32_t>(value) : 2u;
}

} // namespace

void PopulateStudioTransitionSnapshot(OwnedStudioTransitionSnapshot& owner,
                                      OrvexRuntimeStudioTransitionSnapshot& record)
{
    // Must be open before the first MakeTextView below, which stores its text in the owner of the
    // current scope.
    RuntimeAbiTextScope scope(owner.texts);
    const Core::StudioTransitionSnapshot& state = owner.state;
    record.studioModeEnabled = Flag(state.enabled);
    record.transitionActive = Flag(state.active);
    record.transitionManual = Flag(state.manual);
    record.studioModeFlag = Flag(state.available);
    record.autoTransitionEnabled = Flag(state.autoTransitionEnabled);
    record.duplicateScene = Flag(state.duplicateScene);
    record.duplicateSources = Flag(state.duplicateSources);
    record.swapPreviewProgramScenesAfterTransition = Flag(state.swapPreviewProgramScenesAfterTransition);
    record.selectedTransitionKind = TransitionKindView(state.selectedKind);
    record.activeTransitionKind = TransitionKindView(state.activeKind);
    record.selectedDurationMilliseconds = state.selectedDurationMilliseconds;
    record.activeDurationMilliseconds = state.activeDurationMilliseconds;
    record.progress = state.progress;
    record.previewSceneId = MakeTextView(state.previewSceneId);
    record.programSceneId = MakeTextView(state.programSceneId);
    // The running transition goes from its program scene to its preview scene.
    record.transitionPreviewSceneId = MakeTextView(state.toSceneId);
    record.transitionProgramSceneId = MakeTextView(state.fromSceneId);
    record.revision = state.revision;
}

OrvexRuntimeStatus PrepareStudioTransitionView(const ApplicationSession& session,
                                               OrvexRuntimeStudioTransitionSnapshot& record)
{
    auto owner = std::make_unique<OwnedStudioTransitionSnapshot>();
    if (RuntimeResult copied = session.CopyStudioTransitionSnapshot(owner->state); copied.Failed())
    {
        return ToStatus(copied);
    }
    // This overwrites an earlier owner pointer without disposing it, so the record passed in must
    // not own anything.
    record = OrvexRuntimeStudioTransitionSnapshot{};
    record.size = sizeof(OrvexRuntimeStudioTransitionSnapshot);
    PopulateStudioTransitionSnapshot(*owner, record);
    // Released only after filling: if a text conversion throws, the unique_ptr still frees the
    // owner and the record's owner is null.
    record.owner = owner.release();
    return OkStatus();
}

} // namespace Orvex::Native::Runtime
