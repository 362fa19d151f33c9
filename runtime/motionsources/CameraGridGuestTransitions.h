#pragma once

#include "runtime/core/domain/TransitionRecords.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/providers/SourceProviderGuestServices.h"
#include "runtime/motion/MotionDesignerRenderRecords.h"
#include "runtime/motionsources/CameraGridSlotElements.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Guests entering, leaving and moving between the slots of one camera grid layout: the
// per-layout bookkeeping that starts a transition when a guest's slot changes, and the
// playback that moves, scales and fades the guest's slot elements at a moment.
namespace Orvex::Native::Motion::Sources
{

struct DynamicCameraGridAssignedGuest
{
    Runtime::Providers::SourceProviderGuestOnScreenInputSnapshot input;
    std::uint32_t slotIndex = 0;
    std::uint32_t slotCount = 0;
};

enum class DynamicCameraGridGuestTransitionPhase : std::int32_t
{
    Enter = 1,
    Exit = 2,
    Shift = 3,
};

struct DynamicCameraGridActiveGuestTransition
{
    DynamicCameraGridGuestTransitionPhase phase = DynamicCameraGridGuestTransitionPhase::Enter;
    Runtime::Providers::SourceProviderGuestOnScreenInputSnapshot input;
    std::uint32_t fromSlotIndex = 0;
    std::uint32_t toSlotIndex = 0;
    std::uint32_t fromSlotCount = 0;
    std::uint32_t toSlotCount = 0;
    std::uint64_t startNanoseconds = 0;
    std::uint32_t durationMilliseconds = 0;
    Core::SavedSceneTransitionRecord preset;
};

// Guest key -> assignment or transition, in key order.
using DynamicCameraGridGuestAssignment = std::map<std::wstring, DynamicCameraGridAssignedGuest>;

struct DynamicCameraGridLayoutTransitionState
{
    bool initialized = false;
    DynamicCameraGridGuestAssignment assignedGuests;
    std::map<std::wstring, DynamicCameraGridActiveGuestTransition> activeTransitions;
};

// "host:" + id for a host input, "guest:" + id otherwise; empty for an empty id.
std::wstring DynamicCameraGridGuestKey(const Runtime::Providers::SourceProviderGuestOnScreenInputSnapshot& input);

// p in 0..1 eased: 2 in, 3 out, 4 in and out, any other value linear.
double EaseDynamicCameraGridProgress(double p, std::int32_t easing);

// Compares the layout's new assignment with the last one and starts, replaces or ends
// each guest's transition; the layout's first frame starts none. `active` receives the
// running transitions in key order and `exiting` the inputs of the leaving guests.
Runtime::Providers::SourceProviderResult PrepareDynamicCameraGridGuestTransitions(
    DynamicCameraGridLayoutTransitionState& state, const DynamicCameraGridGuestAssignment& assignment,
    const Runtime::Providers::SourceProviderGuestTransitionSettings& settings,
    const Runtime::Providers::ISourceProviderTransitionPresetSource* presets, std::uint64_t nowNanoseconds,
    std::vector<DynamicCameraGridActiveGuestTransition>& active,
    std::vector<Runtime::Providers::SourceProviderGuestOnScreenInputSnapshot>& exiting);

// Draws the running transitions onto the layout's snapshot at `nowNanoseconds`: entering
// and moving guests' slot groups are placed, leaving guests and the old place of a
// fading move are appended over the slots. `participantCap` is at least 1.
Runtime::Providers::SourceProviderResult ApplyDynamicCameraGridGuestTransitions(
    MotionDesignerRenderSnapshot& snapshot, const std::vector<DynamicCameraGridActiveGuestTransition>& transitions,
    const DynamicCameraGridSlotInputs& slotInputs, std::uint32_t participantCap, std::uint64_t nowNanoseconds);

} // namespace Orvex::Native::Motion::Sources
