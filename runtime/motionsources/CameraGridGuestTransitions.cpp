#include "runtime/motionsources/CameraGridGuestTransitions.h"

#include "runtime/graphics/composition/DynamicCameraGridLayout.h"

#include <algorithm>

namespace Orvex::Native::Motion::Sources
{

namespace
{

using Runtime::Providers::SourceProviderGuestOnScreenInputSnapshot;
using Runtime::Providers::SourceProviderGuestTransitionSetting;
using Runtime::Providers::SourceProviderResult;
using Phase = DynamicCameraGridGuestTransitionPhase;

constexpr double kCanvasWidth = 1920.0;
constexpr double kCanvasHeight = 1080.0;

double Progress(std::uint64_t now, std::uint64_t start, std::uint32_t durationMilliseconds, std::int32_t easing)
{
    const double p = std::min(1.0, (static_cast<double>(now - start) / 1'000'000.0) / durationMilliseconds);
    return EaseDynamicCameraGridProgress(p, easing);
}

// Starts (or, for a cut or no duration, ends) the guest's transition.
SourceProviderResult StartTransition(DynamicCameraGridLayoutTransitionState& state, const std::wstring& key, Phase phase,
                                     const SourceProviderGuestOnScreenInputSnapshot& input, std::uint32_t fromIndex,
                                     std::uint32_t fromCount, std::uint32_t toIndex, std::uint32_t toCount,
                                     const SourceProviderGuestTransitionSetting& setting,
                                     const Runtime::Providers::ISourceProviderTransitionPresetSource* presets,
                                     std::uint64_t now)
{
    Core::SavedSceneTransitionRecord preset;
    if (setting.durationMilliseconds != 0)
    {
        if (presets == nullptr || !presets->TryGetTransitionPreset(setting.transitionId, preset))
        {
            return Runtime::Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_NOT_FOUND,
                                                                  L"native.71b377580aefd1f8");
        }
        if (preset.transition_kind < 1 || preset.transition_kind > 5)
        {
            return Runtime::Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                                                  L"native.2f19b2b4553078cb");
        }
    }
    if (setting.durationMilliseconds == 0 || preset.transition_kind == 1)
    {
        state.activeTransitions.erase(key);
        return Runtime::Providers::OkProviderResult();
    }
    state.activeTransitions[key] = {phase, input, fromIndex, toIndex, fromCount, toCount, now,
                                    setting.durationMilliseconds, preset};
    return Runtime::Providers::OkProviderResult();
}

struct Placement
{
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    double opacity = 1.0;
};

void Place(MotionDesignerRenderElement& element, const Core::DynamicCameraGridSlotRect& anchor, const Placement& p)
{
    const double rx = p.width / std::max(anchor.Width, 1.0);
    const double ry = p.height / std::max(anchor.Height, 1.0);
    element.X = (element.X - anchor.X) * rx + p.x;
    element.Y = (element.Y - anchor.Y) * ry + p.y;
    element.Width *= rx;
    element.Height *= ry;
    element.RuntimeOffsetX *= rx;
    element.RuntimeOffsetY *= ry;
    const double o = std::clamp(p.opacity, 0.0, 1.0);
    element.Opacity *= o;
    element.ImageFillOpacity *= o;
}

void Rename(MotionDesignerRenderElement& element, const std::wstring& prefix)
{
    element.Id = prefix + element.Id;
    if (!element.LayerId.empty())
    {
        element.LayerId = prefix + element.LayerId;
    }
    if (!element.FitTargetId.empty())
    {
        element.FitTargetId = prefix + element.FitTargetId;
    }
}

// Where an entering (s = 1 - t) or leaving (s = t) guest is drawn; s 0 is its place.
Placement AwayPlacement(std::int32_t kind, std::int32_t direction, const Core::DynamicCameraGridSlotRect& slot, double s)
{
    Placement p{slot.X, slot.Y, slot.Width, slot.Height, 1.0};
    const auto offset = [&](double w, double h) {
        switch (direction)
        {
        case 2: p.x += w * s; break;
        case 3: p.y -= h * s; break;
        case 4: p.y += h * s; break;
        default: p.x -= w * s; break;
        }
    };
    switch (kind)
    {
    case 2: p.opacity = 1.0 - s; break;
    case 3: offset(slot.Width, slot.Height); break;
    case 4: offset(kCanvasWidth, kCanvasHeight); break;
    case 5: {
        const double k = 0.82 + 0.18 * (1.0 - s);
        p.width = slot.Width * k;
        p.height = slot.Height * k;
        p.x = slot.X + slot.Width / 2.0 - p.width / 2.0;
        p.y = slot.Y + slot.Height / 2.0 - p.height / 2.0;
        p.opacity = 1.0 - s;
        break;
    }
    default: break;
    }
    return p;
}

Placement ShiftPlacement(std::int32_t kind, const Core::DynamicCameraGridSlotRect& from,
                         const Core::DynamicCameraGridSlotRect& to, double t)
{
    if (kind == 2)
    {
        return {to.X, to.Y, to.Width, to.Height, t};
    }
    return {from.X + (to.X - from.X) * t, from.Y + (to.Y - from.Y) * t, from.Width + (to.Width - from.Width) * t,
            from.Height + (to.Height - from.Height) * t, 1.0};
}

// Appends the guest's elements in slot `index` at `rect`, renamed and placed.
SourceProviderResult AppendPlacedCopy(MotionDesignerRenderSnapshot& snapshot, const DynamicCameraGridSlotInputs& slotInputs,
                                      const DynamicCameraGridActiveGuestTransition& transition,
                                      const Core::DynamicCameraGridSlotRect& rect, const std::wstring& prefix,
                                      const Placement& placement)
{
    const std::size_t first = snapshot.Elements.size();
    SourceProviderResult appended = AppendDynamicCameraGridSlotRenderElements(
        slotInputs, rect, transition.fromSlotIndex, transition.input, snapshot, true);
    if (appended.Failed())
    {
        return appended;
    }
    for (std::size_t i = first; i < snapshot.Elements.size(); ++i)
    {
        Rename(snapshot.Elements[i], prefix);
        Place(snapshot.Elements[i], rect, placement);
    }
    return Runtime::Providers::OkProviderResult();
}

} // namespace

std::wstring DynamicCameraGridGuestKey(const SourceProviderGuestOnScreenInputSnapshot& input)
{
    if (input.id.empty())
    {
        return {};
    }
    return (input.kind == 1 ? L"host:" : L"guest:") + input.id;
}

double EaseDynamicCameraGridProgress(double p, std::int32_t easing)
{
    double eased = p;
    switch (easing)
    {
    case 2: eased = p * p; break;
    case 3: eased = 1.0 - (1.0 - p) * (1.0 - p); break;
    case 4: eased = p < 0.5 ? 2.0 * p * p : 1.0 - (2.0 - 2.0 * p) * (2.0 - 2.0 * p) / 2.0; break;
    default: break;
    }
    return std::clamp(eased, 0.0, 1.0);
}

SourceProviderResult PrepareDynamicCameraGridGuestTransitions(
    DynamicCameraGridLayoutTransitionState& state, const DynamicCameraGridGuestAssignment& assignment,
    const Runtime::Providers::SourceProviderGuestTransitionSettings& settings,
    const Runtime::Providers::ISourceProviderTransitionPresetSource* presets, std::uint64_t now,
    std::vector<DynamicCameraGridActiveGuestTransition>& active, std::vector<SourceProviderGuestOnScreenInputSnapshot>& exiting)
{
    active.clear();
    exiting.clear();
    if (!state.initialized)
    {
        state.initialized = true;
        state.assignedGuests = assignment;
        return Runtime::Providers::OkProviderResult();
    }
    std::erase_if(state.activeTransitions, [now](const auto& entry) {
        const DynamicCameraGridActiveGuestTransition& t = entry.second;
        if (t.durationMilliseconds == 0)
        {
            return true;
        }
        if (t.startNanoseconds >= now)
        {
            return false;
        }
        return Progress(now, t.startNanoseconds, t.durationMilliseconds, t.preset.easing) >= 1.0;
    });
    SourceProviderResult result = Runtime::Providers::OkProviderResult();
    const auto start = [&](const std::wstring& key, Phase phase, const SourceProviderGuestOnScreenInputSnapshot& input,
                           std::uint32_t fromIndex, std::uint32_t fromCount, std::uint32_t toIndex, std::uint32_t toCount,
                           const SourceProviderGuestTransitionSetting& setting) {
        result = StartTransition(state, key, phase, input, fromIndex, fromCount, toIndex, toCount, setting, presets, now);
        return result.Succeeded();
    };
    bool ok = true;
    for (const auto& [key, old] : state.assignedGuests)
    {
        const auto current = assignment.find(key);
        if (current == assignment.end())
        {
            ok = start(key, Phase::Exit, old.input, old.slotIndex, old.slotCount, old.slotIndex, old.slotCount, settings.exit);
        }
        else if (current->second.slotIndex != old.slotIndex || current->second.slotCount != old.slotCount)
        {
            ok = start(key, Phase::Shift, current->second.input, old.slotIndex, old.slotCount, current->second.slotIndex,
                       current->second.slotCount, settings.shift);
        }
        else if (const auto running = state.activeTransitions.find(key); running != state.activeTransitions.end())
        {
            running->second.input = current->second.input;
        }
        if (!ok)
        {
            return result;
        }
    }
    for (const auto& [key, guest] : assignment)
    {
        if (!state.assignedGuests.contains(key) &&
            !start(key, Phase::Enter, guest.input, guest.slotIndex, guest.slotCount, guest.slotIndex, guest.slotCount,
                   settings.enter))
        {
            return result;
        }
    }
    state.assignedGuests = assignment;
    for (const auto& [key, transition] : state.activeTransitions)
    {
        active.push_back(transition);
        if (transition.phase == Phase::Exit)
        {
            exiting.push_back(transition.input);
        }
    }
    return Runtime::Providers::OkProviderResult();
}

SourceProviderResult ApplyDynamicCameraGridGuestTransitions(MotionDesignerRenderSnapshot& snapshot,
                                                            const std::vector<DynamicCameraGridActiveGuestTransition>& transitions,
                                                            const DynamicCameraGridSlotInputs& slotInputs,
                                                            std::uint32_t participantCap, std::uint64_t now)
{
    const std::uint32_t cap = std::max<std::uint32_t>(participantCap, 1);
    for (const DynamicCameraGridActiveGuestTransition& transition : transitions)
    {
        const auto count = [cap](std::uint32_t slots) { return std::min(std::max<std::uint32_t>(slots, 1), cap); };
        Core::DynamicCameraGridSettings grid = *slotInputs.grid;
        grid.ParticipantCount = count(transition.fromSlotCount);
        const std::vector<Core::DynamicCameraGridSlotRect> fromLayout =
            Core::BuildDynamicCameraGridSlotLayout(grid, 1920, 1080);
        grid.ParticipantCount = count(transition.toSlotCount);
        const std::vector<Core::DynamicCameraGridSlotRect> toLayout = Core::BuildDynamicCameraGridSlotLayout(grid, 1920, 1080);
        if (transition.fromSlotIndex >= fromLayout.size() || transition.toSlotIndex >= toLayout.size())
        {
            continue;
        }
        const Core::DynamicCameraGridSlotRect& from = fromLayout[transition.fromSlotIndex];
        const Core::DynamicCameraGridSlotRect& to = toLayout[transition.toSlotIndex];
        double t = 1.0;
        if (transition.durationMilliseconds != 0)
        {
            t = now <= transition.startNanoseconds
                    ? 0.0
                    : Progress(now, transition.startNanoseconds, transition.durationMilliseconds, transition.preset.easing);
        }
        const std::int32_t kind = transition.preset.transition_kind;
        const std::int32_t direction = transition.preset.direction;
        Placement placement;
        switch (transition.phase)
        {
        case Phase::Enter: placement = AwayPlacement(kind, direction, to, 1.0 - t); break;
        case Phase::Exit: placement = AwayPlacement(kind, direction, from, t); break;
        case Phase::Shift: placement = ShiftPlacement(kind, from, to, t); break;
        }
        if (transition.phase == Phase::Shift && kind == 2)
        {
            SourceProviderResult copied = AppendPlacedCopy(
                snapshot, slotInputs, transition, from, L"dynamic-camera-grid-shift-origin::" + transition.input.id + L"::",
                {from.X, from.Y, from.Width, from.Height, 1.0 - t});
            if (copied.Failed())
            {
                return copied;
            }
        }
        if (transition.phase == Phase::Exit)
        {
            SourceProviderResult copied = AppendPlacedCopy(
                snapshot, slotInputs, transition, from, L"dynamic-camera-grid-exit::" + transition.input.id + L"::", placement);
            if (copied.Failed())
            {
                return copied;
            }
            continue;
        }
        const std::wstring prefix = DynamicCameraGridSlotPrefix(transition.toSlotIndex);
        const auto isSlot = [&](const MotionDesignerRenderElement& e) { return e.Id.starts_with(prefix); };
        const auto firstElement = std::find_if(snapshot.Elements.begin(), snapshot.Elements.end(), isSlot);
        if (firstElement == snapshot.Elements.end())
        {
            continue;
        }
        const auto lastElement = std::find_if(snapshot.Elements.rbegin(), snapshot.Elements.rend(), isSlot).base();
        for (auto element = firstElement; element != lastElement; ++element)
        {
            Place(*element, to, placement);
        }
    }
    return Runtime::Providers::OkProviderResult();
}

} // namespace Orvex::Native::Motion::Sources
