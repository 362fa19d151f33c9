/*
 * Starts, resumes, pauses and stops the preview of an animation, an Image Sequence element, a
 * Ticker element or the whole template. PlayPreviewAnimation resolves the target id, works out a
 * length in seconds from the record found and passes it to StartOrResumePreviewLocked.
 * PreviewState is 0 when stopped, 1 when playing and 2 when paused. Each start or pause stores the
 * current position as the clock base and clears the anchor, which AdvancePreviewRenderClock then
 * sets on its next tick. Commands that succeed end in PreviewCommandSucceededLocked.
 */
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionAnimationParameters.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "runtime/motion/vocabulary/MotionText.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace Orvex::Native::Motion
{
namespace
{

using ElementKey = MotionTemplateElementPropertyKey;

// Returns the first match, so a later duplicate of a key has no effect. The pointer refers into
// node.Properties and lasts only as long as that list is unchanged.
const MotionTemplateElementPropertyRecord* FindProperty(const MotionTemplateDocumentNodeRecord& node, ElementKey key)
{
    for (const MotionTemplateElementPropertyRecord& property : node.Properties)
    {
        if (property.Key == key)
            return &property;
    }
    return nullptr;
}

// A boolean gives 1 or 0, a number its value when finite, a text its parsed value.
std::optional<double> PropertyNumber(const MotionTemplateDocumentNodeRecord& node, ElementKey key)
{
    const MotionTemplateElementPropertyRecord* property = FindProperty(node, key);
    if (property == nullptr)
        return std::nullopt;
    switch (property->ValueKind)
    {
    case kMotionElementValueBoolean:
        return property->Boolean ? 1.0 : 0.0;
    case kMotionElementValueNumber:
        if (std::isfinite(property->Number))
            return property->Number;
        return std::nullopt;
    default:
        // Parsed text is not checked for a finite value here, which is why the callers test their
        // numbers again.
        return ParseElementPropertyNumber(property->Text);
    }
}

// Absent or unreadable texts loop.
bool PropertyLoops(const MotionTemplateDocumentNodeRecord& node, ElementKey key)
{
    const MotionTemplateElementPropertyRecord* property = FindProperty(node, key);
    if (property == nullptr)
        return true;
    switch (property->ValueKind)
    {
    case kMotionElementValueNumber:
        return property->Number != 0.0;
    case kMotionElementValueBoolean:
        return property->Boolean;
    default:
        return ParseElementPropertyBool(property->Text).value_or(true);
    }
}

} // namespace

// A disabled animation is passed over like an unknown id, so the caller goes on to try the id as
// an element.
const MotionTemplateDocumentAnimationRecord* MotionSession::ResolvePreviewAnimation(const std::wstring& targetId) const
{
    for (const MotionTemplateDocumentAnimationRecord& animation : document_.Animations)
    {
        if (animation.Id == targetId && animation.Enabled)
            return &animation;
    }
    return nullptr;
}

// The node must be a visible element whose normalized kind equals kind exactly, so kind has to be
// given in its normalized spelling. The pointer refers into document_, so use it only while the
// session lock is held.
const MotionTemplateDocumentNodeRecord* MotionSession::ResolvePreviewElementOfKind(const std::wstring& targetId,
                                                                                   std::wstring_view kind) const
{
    if (targetId.empty())
        return nullptr;
    const MotionTemplateDocumentNodeRecord* node = FindDocumentNode(document_, targetId);
    if (node == nullptr || node->Kind != MotionTemplateDocumentNodeKind::Element || !node->Visible ||
        NormalizeMotionTemplateElementKind(node->ElementKind) != kind)
        return nullptr;
    return node;
}

const MotionTemplateDocumentNodeRecord*
MotionSession::ResolvePreviewImageSequenceNode(const std::wstring& targetId) const
{
    return ResolvePreviewElementOfKind(targetId, L"Image Sequence");
}

const MotionTemplateDocumentNodeRecord* MotionSession::ResolvePreviewTickerNode(const std::wstring& targetId) const
{
    return ResolvePreviewElementOfKind(targetId, L"Ticker");
}

// Resumes only when the same target is paused; anything else, including play on a target already
// playing, starts from zero. Expects sessionMutex_ to be held. The caller sets PreviewLoops
// afterwards, as it is not touched here.
void MotionSession::StartOrResumePreviewLocked(const std::wstring& targetId, double length)
{
    if (document_.PreviewState == 2 && document_.PreviewTargetId == targetId)
    {
        document_.PreviewState = 1;
        const double position = std::max(document_.PreviewTimeSeconds, 0.0);
        // The length may have changed during the pause. Paused at 3 seconds with a new length of
        // 2, the preview starts over instead of resuming past its end.
        document_.PreviewTimeSeconds = position < length ? position : 0.0;
    }
    else
    {
        document_.PreviewState = 1;
        document_.PreviewTargetId = targetId;
        document_.PreviewTimeSeconds = 0.0;
    }
    document_.PreviewDurationSeconds = length;
    // Time already played moves into the base and the anchor is cleared, so the time spent paused
    // is not counted.
    previewClockBaseSeconds_ = document_.PreviewTimeSeconds;
    previewClockAnchorSeconds_ = -1.0;
}

// Raises Revision, the same counter a package save compares when it commits, so a preview command
// during a save counts as a document change there.
MotionResult MotionSession::PreviewCommandSucceededLocked()
{
    document_.LastResult = OkMotionResult();
    ++document_.Revision;
    return document_.LastResult;
}

// An empty id means the whole template. Otherwise an enabled animation is tried first, then an
// Image Sequence, then a Ticker, so an animation wins if ids coincide.
MotionResult MotionSession::PlayPreviewAnimation(const std::wstring& targetId, bool loop)
{
    std::lock_guard lock(sessionMutex_);
    if (targetId.empty())
        return PlayTemplatePreview(loop);
    if (const MotionTemplateDocumentAnimationRecord* animation = ResolvePreviewAnimation(targetId))
    {
        const MotionTemplateDocumentNodeRecord* target =
            animation->TargetNodeId.empty() ? nullptr : FindDocumentNode(document_, animation->TargetNodeId);
        // An animation without a target node, or whose node is missing or hidden, fails here and
        // is not tried as an element.
        if (target == nullptr || !target->Visible)
            return MotionFailure(MotionErrorCode::InvalidArgument,
                                 L"Motion Template preview animation target is not visible in the native document.");
        // Duration 2 at speed 0.5 with delay 1 gives 2 / 0.5 + 1 = 5 seconds. The sign of the
        // speed does not matter, and the 0.01 floor keeps speed 0 from dividing by zero.
        const double length = std::max(0.0, animation->DurationSeconds / std::max(std::abs(animation->Speed), 0.01)) +
                              std::max(0.0, animation->DelaySeconds);
        StartOrResumePreviewLocked(animation->Id, length);
        document_.PreviewLoops = loop;
        return PreviewCommandSucceededLocked();
    }
    if (const MotionTemplateDocumentNodeRecord* node = ResolvePreviewImageSequenceNode(targetId))
    {
        double frames = std::round(PropertyNumber(*node, ElementKey::ImageSequenceFrameCount).value_or(1.0));
        frames = std::min(frames, 10000.0);
        // Written as a negated comparison so that NaN also ends up as one frame.
        if (!(frames >= 2.0))
            frames = 1.0;
        double rate = PropertyNumber(*node, ElementKey::ImageSequenceFrameRate).value_or(30.0);
        if (!std::isfinite(rate) || rate <= 0.0)
            rate = 30.0;
        // Either side can turn looping on: passing false does not stop an element whose own
        // property loops, and an absent property counts as looping.
        const bool loops = loop || PropertyLoops(*node, ElementKey::ImageSequenceLoop);
        // 48 frames at rate 24 give 2 seconds; the floor keeps very high rates from giving a
        // length near zero.
        StartOrResumePreviewLocked(node->Id, std::max(frames / rate, 0.001));
        document_.PreviewLoops = loops;
        return PreviewCommandSucceededLocked();
    }
    if (const MotionTemplateDocumentNodeRecord* node = ResolvePreviewTickerNode(targetId))
    {
        double speed = PropertyNumber(*node, ElementKey::TickerSpeed).value_or(80.0);
        double gap = PropertyNumber(*node, ElementKey::TickerGap).value_or(32.0);
        double size = PropertyNumber(*node, ElementKey::Size).value_or(48.0);
        const MotionTemplateElementPropertyRecord* textProperty = FindProperty(*node, ElementKey::Text);
        // The placeholder text is used only when the property is absent. A property that is
        // present but blank stays blank and counts as the minimum text width of 1.
        const std::wstring text = TrimWhitespace(textProperty != nullptr ? std::wstring_view(textProperty->Text)
                                                                         : std::wstring_view(L"Ticker text"));
        if (!std::isfinite(size) || size <= 0.0)
            size = 48.0;
        if (!std::isfinite(speed) || speed <= 0.0)
            speed = 80.0;
        // Unlike size and speed, a gap of zero is valid and kept.
        if (!std::isfinite(gap) || gap < 0.0)
            gap = 32.0;
        // The text width is an estimate from its length, not a measurement. For width 400 and 10
        // characters at size 48, travel is 400 + 264 = 664; with gap 32 and speed 80 the pass
        // takes 696 / 80 = 8.7 seconds.
        const double travel =
            std::max(node->Width, 1.0) + std::max(static_cast<double>(text.size()) * size * 0.55, 1.0);
        const bool loops = loop || PropertyLoops(*node, ElementKey::TickerLoop);
        // Held between 1 second and 10 minutes, so extreme speeds or texts still give a usable
        // preview.
        StartOrResumePreviewLocked(node->Id, std::clamp((gap + travel) / speed, 1.0, 600.0));
        document_.PreviewLoops = loops;
        return PreviewCommandSucceededLocked();
    }
    return MotionFailure(MotionErrorCode::InvalidArgument,
                         L"Motion Template preview requires an enabled animation, selected Image Sequence element, or "
                         L"selected Ticker element in the native document.");
}

// The template preview is the one with an empty PreviewTargetId, so a paused element preview does
// not count as resumable here and playback begins at zero.
MotionResult MotionSession::PlayTemplatePreview(bool loop)
{
    std::lock_guard lock(sessionMutex_);
    const double length = BuildMotionTemplateDesignerPreviewTimeline(document_.Animations).TotalSeconds;
    // The negated test also refuses a NaN length.
    if (!(length > 0.0))
        return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.5ae9b2d566f8c044");
    if (document_.PreviewState == 2 && document_.PreviewTargetId.empty())
    {
        const double position = std::max(document_.PreviewTimeSeconds, 0.0);
        document_.PreviewTimeSeconds = position < length ? position : 0.0;
    }
    else
    {
        document_.PreviewTargetId.clear();
        document_.PreviewTimeSeconds = 0.0;
    }
    document_.PreviewState = 1;
    document_.PreviewDurationSeconds = length;
    document_.PreviewLoops = loop;
    previewClockBaseSeconds_ = document_.PreviewTimeSeconds;
    previewClockAnchorSeconds_ = -1.0;
    return PreviewCommandSucceededLocked();
}

MotionResult MotionSession::PausePreviewAnimation()
{
    std::lock_guard lock(sessionMutex_);
    if (document_.PreviewState == 0)
        return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.2db6e83325f34605");
    document_.PreviewState = 2;
    // Freezes the position reached at the last tick as the base for a later resume.
    previewClockBaseSeconds_ = document_.PreviewTimeSeconds;
    previewClockAnchorSeconds_ = -1.0;
    return PreviewCommandSucceededLocked();
}

// Succeeds even when nothing is playing, and raises the revision then too.
MotionResult MotionSession::StopPreviewAnimation()
{
    std::lock_guard lock(sessionMutex_);
    StopPreviewForDocumentMutation();
    return PreviewCommandSucceededLocked();
}

} // namespace Orvex::Native::Motion
