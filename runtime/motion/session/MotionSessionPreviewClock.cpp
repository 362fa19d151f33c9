/*
 * Turns render timestamps into a preview position and gathers render figures for the session. The
 * position is the time since an anchor plus a base, both reset by the play, pause and stop
 * commands. A render tick calls AdvancePreviewRenderClock; when a preview without looping reaches
 * its end, CompletePreviewRenderClock stops it and publishes the change. The Record methods only
 * add to diagnostics_, which DiagnosticsSnapshot returns as a copy.
 */
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/session/MotionSessionMutexScope.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Motion
{
namespace
{

// Samples 5, 9 and 4 leave total 18, last 4 and max 9.
void AddSample(std::uint64_t& total, std::uint64_t& last, std::uint64_t& max, std::uint64_t sample)
{
    total += sample;
    last = sample;
    max = std::max(max, sample);
}

} // namespace

// Returns true while the preview is still running. False covers both a preview at its end and one
// that cannot advance, so the completion method checks the state again for itself. Revision is not
// raised for a tick.
bool MotionSession::AdvancePreviewRenderClock(double renderSeconds, std::uint32_t frameRateNumerator,
                                              std::uint32_t frameRateDenominator)
{
    MutexDiagnosticsScope scope(*this);
    if (document_.MasterClockPaused || !std::isfinite(renderSeconds) || document_.PreviewState != 1)
        return false;
    // A negative anchor means no tick has come since the last command; this tick becomes time
    // zero.
    if (previewClockAnchorSeconds_ < 0.0)
        previewClockAnchorSeconds_ = renderSeconds;
    // With anchor 10.0, base 0.5 and a tick at 10.25, the position is 0.75. A tick earlier than
    // the anchor counts as no time passed.
    double position = std::max(renderSeconds - previewClockAnchorSeconds_, 0.0) + previewClockBaseSeconds_;
    position = std::max(position, 0.0);
    if (frameRateNumerator != 0 && frameRateDenominator != 0)
    {
        const double frame = static_cast<double>(frameRateDenominator) / static_cast<double>(frameRateNumerator);
        // Snaps down to a whole frame: at 30/1, position 0.75 is 22.5 frames, so frame 22 gives
        // about 0.733.
        if (frame > 0.0 && std::isfinite(frame))
            position = std::floor(position / frame) * frame;
    }
    // The floor keeps fmod from dividing by zero. Looping with length 2, position 5 shows 1.
    const double length = std::max(document_.PreviewDurationSeconds, 0.001);
    if (document_.PreviewLoops)
    {
        document_.PreviewTimeSeconds = std::fmod(position, length);
        return true;
    }
    if (position < length)
    {
        document_.PreviewTimeSeconds = position;
        return true;
    }
    document_.PreviewTimeSeconds = length;
    return false;
}

void MotionSession::CompletePreviewRenderClock()
{
    MutexDiagnosticsScope scope(*this);
    if (document_.MasterClockPaused || document_.PreviewState != 1 || document_.PreviewLoops ||
        document_.PreviewTimeSeconds < document_.PreviewDurationSeconds)
        return;
    StopPreviewForDocumentMutation();
    ++document_.Revision;
    currentDelta_ = CreateDocumentDeltaEnvelope(document_);
    currentDelta_.PreviewChanged = true;
}

// Takes no lock, so the caller must already be guarding the session. Base and anchor go back with
// the document fields, or the next tick would continue from old times.
void MotionSession::StopPreviewForDocumentMutation()
{
    document_.PreviewState = 0;
    document_.PreviewTargetId.clear();
    document_.PreviewTimeSeconds = 0.0;
    document_.PreviewDurationSeconds = 0.0;
    document_.PreviewLoops = false;
    previewClockBaseSeconds_ = 0.0;
    previewClockAnchorSeconds_ = -1.0;
}

MotionSessionDiagnostics MotionSession::DiagnosticsSnapshot() const
{
    MutexDiagnosticsScope scope(*this);
    RefreshHistoryDiagnosticsLocked();
    return diagnostics_;
}

void MotionSession::RecordDesignerFrameRender(bool complete)
{
    RecordDesignerFrameRender(complete, MotionSessionRenderDiagnostics{});
}

// Incomplete frames count in DesignerFrameCount too, and their timings are added as well.
void MotionSession::RecordDesignerFrameRender(bool complete, const MotionSessionRenderDiagnostics& frame)
{
    MutexDiagnosticsScope scope(*this);
    MotionSessionDiagnostics& figures = diagnostics_;
    ++figures.DesignerFrameCount;
    if (!complete)
        ++figures.DesignerFrameIncompleteCount;
    figures.FrameBytesTotal += frame.FrameBytes;
    AddSample(figures.FrameBuildNanosecondsTotal, figures.FrameBuildNanosecondsLast, figures.FrameBuildNanosecondsMax,
              frame.BuildNanoseconds);
    figures.EffectCountTotal += frame.EffectCount;
    AddSample(figures.EffectNanosecondsTotal, figures.EffectNanosecondsLast, figures.EffectNanosecondsMax,
              frame.EffectNanoseconds);
    figures.TransformStepCountTotal += frame.TransformStepCount;
    AddSample(figures.TransformNanosecondsTotal, figures.TransformNanosecondsLast, figures.TransformNanosecondsMax,
              frame.TransformNanoseconds);
}

void MotionSession::RecordRenderStatePublication(bool complete)
{
    MutexDiagnosticsScope scope(*this);
    ++diagnostics_.RenderStatePublicationCount;
    if (!complete)
        ++diagnostics_.RenderStatePublicationIncompleteCount;
}

void MotionSession::RecordCoalescedInteractiveUpdate()
{
    RecordCoalescedInteractiveUpdates(1);
}

void MotionSession::RecordCoalescedInteractiveUpdates(std::uint64_t count)
{
    MutexDiagnosticsScope scope(*this);
    diagnostics_.CoalescedInteractiveUpdateCount += count;
}

} // namespace Orvex::Native::Motion
