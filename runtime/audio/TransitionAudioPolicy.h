#pragma once

#include <cstdint>

// The audio side of a scene transition: its kind, progress and the gains of the
// scene being left and the scene being entered. A plain value; its owner serialises
// every call.
namespace Orvex::Native::Audio
{

enum class AudioTransitionKind : std::uint32_t
{
    Cut = 1,
    Fade = 2,
    Swipe = 3,
    Slide = 4,
    Move = 5,
    Stinger = 6,
    FadeToColour = 7,
    LumaWipe = 8,
    Browser = 10,
};

struct AudioTransitionSnapshot
{
    std::uint64_t generation = 0;
    bool active = false;
    bool manual = false;
    std::uint32_t kind = static_cast<std::uint32_t>(AudioTransitionKind::Fade);
    double progress = 0.0;
    float outgoingGain = 1.0f;
    float incomingGain = 0.0f;
    double splitPoint = 0.5;
    bool linearCrossfade = false;
    std::uint64_t completedCount = 0;
    std::uint64_t cancelledCount = 0;
};

class TransitionAudioPolicy
{
public:
    // Throws code 1 for a progress outside 0..1 (or not finite) or a split point that
    // is not finite; a transition still active is replaced and counted as cancelled.
    void Start(AudioTransitionKind kind, bool manual, double progress, double splitPoint, bool linearCrossfade);
    // Throws code 2 when idle, code 1 for a progress outside 0..1.
    void SetProgress(double progress);
    // Throws code 2 unless an active manual transition runs.
    void ReleaseManual();
    void Complete() noexcept;
    void Cancel() noexcept;
    AudioTransitionSnapshot Snapshot() const noexcept { return state_; }

private:
    void RecomputeGains() noexcept;

    AudioTransitionSnapshot state_;
};

} // namespace Orvex::Native::Audio
