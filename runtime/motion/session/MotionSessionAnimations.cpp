/*
 * Edits the list of animations held by a session's document. A public edit takes the session
 * mutex, resolves its id to a record and its target node, refuses when either is missing or the
 * node is locked, changes the document and ends in CommitDocumentEditLocked. All animations sit in
 * one flat vector; those that share a target node and a storyboard form a track, and Order ranks
 * records only inside their own track. Edits that add, remove or move records keep those ranks
 * usable, and pointers to records lead straight into the vector, so they stop being valid once it
 * grows or shrinks.
 */
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionAnimationCatalogs.h"
#include "runtime/motion/vocabulary/MotionAnimationParameters.h"
#include "runtime/motion/vocabulary/MotionText.h"

#include "foundation/text/CodePointCase.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace Orvex::Native::Motion
{
namespace
{

// Takes the key of a localized message, while Failure below takes the finished text; both report
// InvalidArgument.
MotionResult Refusal(std::wstring_view key)
{
    return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, key);
}

MotionResult Failure(std::wstring_view message)
{
    return MotionFailure(MotionErrorCode::InvalidArgument, std::wstring(message));
}

// These bits are tested against a preset's AllowedProperties mask, so their values have to agree
// with the preset catalog. Each is a separate power of two: a mask of 5 permits direction and
// delay and nothing else.
constexpr std::uint32_t kDirectionBit = 1;
constexpr std::uint32_t kEasingBit = 2;
constexpr std::uint32_t kDelayBit = 4;
constexpr std::uint32_t kDurationBit = 8;
constexpr std::uint32_t kSpeedBit = 16;
constexpr std::uint32_t kEnabledBit = 32;
constexpr std::uint32_t kReverseBit = 64;

// Bounds a value to 0 through 600, so -2 becomes 0 and 750 becomes 600. Speed passes through here
// as well and gets the same range.
double ClampSeconds(double value)
{
    // A NaN stays NaN.
    return value < 0.0 ? 0.0 : (value > 600.0 ? 600.0 : value);
}

// One message key for each way CheckAnimation can refuse, so every edit reports its own wording.
// Callers fill it by position, which makes the field order part of the contract.
struct AnimationCheckKeys
{
    std::wstring_view NotFound;
    std::wstring_view TargetNotFound;
    std::wstring_view Locked;
};

// The value of a RotationZ or OpacityPercent property when it counts.
std::optional<double> CountingPropertyNumber(const MotionTemplateDocumentNodeRecord& node,
                                             MotionTemplateElementPropertyKey key)
{
    // The first property with the key decides. A later duplicate is not consulted, even when the
    // first one yields no number.
    for (const MotionTemplateElementPropertyRecord& property : node.Properties)
    {
        if (property.Key != key)
            continue;
        if (property.ValueKind == kMotionElementValueBoolean)
            return property.Boolean ? 1.0 : 0.0;
        // An infinite or NaN number is treated as absent, so the caller's fallback applies instead
        // of spreading it into a keyframe.
        if (property.ValueKind == kMotionElementValueNumber)
            return std::isfinite(property.Number) ? std::optional<double>(property.Number) : std::nullopt;
        return ParseElementPropertyNumber(property.Text);
    }
    return std::nullopt;
}

// Decides membership of a track. Storyboards are compared character for character, which is why
// edits store the normalized spelling and not what the caller passed.
bool TrackMember(const MotionTemplateDocumentAnimationRecord& animation, const std::wstring& nodeId,
                 const std::wstring& storyboard)
{
    return animation.TargetNodeId == nodeId && animation.Storyboard == storyboard;
}

// Gives the rank that places a new record last in its track: one past the highest Order, or 0 for
// an empty track. Gaps are not filled, so ranks 0 and 4 lead to 5.
std::uint32_t NextTrackOrder(const std::vector<MotionTemplateDocumentAnimationRecord>& animations,
                             const std::wstring& nodeId, const std::wstring& storyboard)
{
    // Tells an empty track from one whose highest rank is 0; the first must give 0 and the second
    // 1.
    bool any = false;
    std::uint32_t highest = 0;
    for (const MotionTemplateDocumentAnimationRecord& animation : animations)
    {
        if (!TrackMember(animation, nodeId, storyboard))
            continue;
        highest = any ? std::max(highest, animation.Order) : animation.Order;
        any = true;
    }
    return any ? highest + 1 : 0;
}

} // namespace

// Brings a record into line with its preset: a property the preset does not permit is put back to
// a fixed or default value, and a permitted one is kept within its limits. PresetId must be set
// beforehand, because the permissions are looked up through it; an unknown preset leaves the
// record untouched.
void NormalizeAnimationRecordPropertiesForPreset(MotionTemplateDocumentAnimationRecord& record)
{
    const MotionTemplateAnimationPresetDescriptor* preset = FindAnimationPresetDescriptor(record.PresetId);
    if (preset == nullptr)
        return;
    const std::uint32_t allowed = preset->AllowedProperties;
    // A permitted direction survives if it can be normalized, but its stored spelling is not
    // rewritten here. Easing follows the same rule.
    if ((allowed & kDirectionBit) == 0 || NormalizeAnimationDirection(record.Direction).empty())
        record.Direction = preset->DefaultDirection;
    if ((allowed & kEasingBit) == 0 || NormalizeAnimationEasing(record.Easing).empty())
        record.Easing = preset->DefaultEasing;
    record.DelaySeconds = (allowed & kDelayBit) != 0 ? ClampSeconds(record.DelaySeconds) : 0.0;
    // Only a duration the record may choose is clamped; otherwise the preset's own default is
    // taken as it is.
    record.DurationSeconds =
        (allowed & kDurationBit) != 0 ? ClampSeconds(record.DurationSeconds) : preset->DefaultDurationSeconds;
    record.Speed = (allowed & kSpeedBit) != 0 ? ClampSeconds(record.Speed) : 1.0;
    if ((allowed & kEnabledBit) == 0)
        record.Enabled = true;
    if ((allowed & kReverseBit) == 0)
        record.Reverse = false;
}

// Turns the node's present placement, rotation and opacity into a keyframe. It reads the document
// and changes nothing, so it can also supply base values for a parameter update.
MotionTemplateAnimationKeyframeRecord CaptureAnimationKeyframeForNode(const MotionTemplateDocumentSnapshot& document,
                                                                      const MotionTemplateDocumentNodeRecord& node)
{
    const bool element = node.Kind == MotionTemplateDocumentNodeKind::Element;
    MotionTemplateAnimationKeyframeRecord keyframe;
    keyframe.X = node.X;
    keyframe.Y = node.Y;
    // A width that is not above zero falls back to 320 for an element and to the document's width
    // for any other node, with 1 standing in when the document's width is 0. Height works the same
    // way with 96.
    keyframe.Width = node.Width > 0.0 ? node.Width : (element ? 320.0 : (document.Width == 0 ? 1.0 : document.Width));
    keyframe.Height =
        node.Height > 0.0 ? node.Height : (element ? 96.0 : (document.Height == 0 ? 1.0 : document.Height));
    // A RotationZ property that yields a number takes precedence over the rotation stored on the
    // node itself.
    keyframe.RotationDegrees =
        CountingPropertyNumber(node, MotionTemplateElementPropertyKey::RotationZ).value_or(node.RotationDegrees);
    // The property is a percentage and the keyframe wants a fraction: 45 becomes 0.45, and a
    // missing property counts as 100, which is fully opaque.
    const double opacity =
        CountingPropertyNumber(node, MotionTemplateElementPropertyKey::OpacityPercent).value_or(100.0) / 100.0;
    // Percentages outside 0 to 100 are cut off, so 150 gives 1.5 and then 1.
    keyframe.Opacity = opacity < 0.0 ? 0.0 : (opacity > 1.0 ? 1.0 : opacity);
    return keyframe;
}

// Returns a pointer into document_.Animations, or null when nothing matches. It takes no lock
// itself, so the caller must hold sessionMutex_ for as long as it uses the pointer.
MotionTemplateDocumentAnimationRecord* MotionSession::FindDocumentAnimation(const std::wstring& id)
{
    if (id.empty())
        return nullptr;
    for (MotionTemplateDocumentAnimationRecord& animation : document_.Animations)
    {
        if (animation.Id == id)
            return &animation;
    }
    return nullptr;
}

// Renumbers every track of one node from 0 without gaps, so ranks 1, 3, 3 become 0, 1, 2. Only
// Order is written and the records keep their places in the list, so pointers to them stay valid.
// The caller must hold sessionMutex_.
void MotionSession::NormalizeAnimationOrder(const std::wstring& targetNodeId)
{
    // The node's distinct storyboards are gathered first, because each one is a track with its own
    // numbering.
    std::vector<std::wstring> storyboards;
    for (const MotionTemplateDocumentAnimationRecord& animation : document_.Animations)
    {
        if (animation.TargetNodeId == targetNodeId &&
            std::find(storyboards.begin(), storyboards.end(), animation.Storyboard) == storyboards.end())
            storyboards.push_back(animation.Storyboard);
    }
    for (const std::wstring& storyboard : storyboards)
    {
        // Sorting pointers instead of records leaves the document's list order alone.
        std::vector<MotionTemplateDocumentAnimationRecord*> track;
        for (MotionTemplateDocumentAnimationRecord& animation : document_.Animations)
        {
            if (TrackMember(animation, targetNodeId, storyboard))
                track.push_back(&animation);
        }
        // Equal ranks are settled by display name, and equal names by list position through the
        // stable sort, so the same input gives the same numbering each time.
        std::stable_sort(track.begin(), track.end(),
                         [](const auto* left, const auto* right)
                         {
                             if (left->Order != right->Order)
                                 return left->Order < right->Order;
                             return left->DisplayName < right->DisplayName;
                         });
        for (std::size_t index = 0; index < track.size(); ++index)
            track[index]->Order = static_cast<std::uint32_t>(index);
    }
}

namespace
{

// The outcome of CheckAnimation. Both pointers are set on success and null on refusal, so callers
// test Animation and read Result only when it is null.
struct CheckedAnimation
{
    MotionTemplateDocumentAnimationRecord* Animation = nullptr;
    const MotionTemplateDocumentNodeRecord* Target = nullptr;
    MotionResult Result;
};

// The gate that edits of an existing animation pass through. It accepts the possibly null pointer
// from FindDocumentAnimation and tests for a missing record, a missing target and a locked target,
// in that order, since each test needs what the one before it established.
CheckedAnimation CheckAnimation(MotionTemplateDocumentSnapshot& document,
                                MotionTemplateDocumentAnimationRecord* animation, const AnimationCheckKeys& keys)
{
    CheckedAnimation checked;
    if (animation == nullptr)
    {
        checked.Result = Refusal(keys.NotFound);
        return checked;
    }
    // An animation with an empty target id is reported as having no target, without a search.
    const MotionTemplateDocumentNodeRecord* target =
        animation->TargetNodeId.empty() ? nullptr : FindDocumentNode(document, animation->TargetNodeId);
    if (target == nullptr)
    {
        checked.Result = Refusal(keys.TargetNotFound);
        return checked;
    }
    if (DesignerNodeLockedInHierarchy(document, *target))
    {
        checked.Result = Refusal(keys.Locked);
        return checked;
    }
    checked.Animation = animation;
    checked.Target = target;
    return checked;
}

} // namespace

// Appends a new animation to the end of its track, on the selected node when targetId is empty.
// Every refusal comes before the push, so a refused call leaves the list as it was.
MotionResult MotionSession::AddAnimation(const std::wstring& targetId, const std::wstring& storyboard,
                                         const std::wstring& preset, std::uint32_t durationMilliseconds)
{
    std::lock_guard lock(sessionMutex_);
    const std::wstring& nodeId = targetId.empty() ? document_.SelectedNodeId : targetId;
    const MotionTemplateDocumentNodeRecord* node = nodeId.empty() ? nullptr : FindDocumentNode(document_, nodeId);
    if (node == nullptr)
        return Refusal(L"native.08ad2b06697de543");
    if (DesignerNodeLockedInHierarchy(document_, *node))
        return Refusal(L"native.MotionSession.3c85d2558509");
    MotionTemplateDocumentAnimationRecord record;
    // The number is spent even when the add is refused below.
    record.Id = CreateAnimationId();
    record.TargetNodeId = node->Id;
    record.Storyboard = NormalizeAnimationStoryboard(storyboard);
    record.PresetId = NormalizeAnimationPresetId(preset);
    // An empty result from normalizing means the name was not recognized.
    if (record.Storyboard.empty())
        return Failure(L"Motion template animation storyboard is not in the native MT1 storyboard catalog.");
    // The preset has to suit both the storyboard and the kind of node; passing one test does not
    // imply the other.
    if (record.PresetId.empty() || !AnimationPresetAllowedForStoryboard(record.Storyboard, record.PresetId) ||
        !AnimationPresetAllowedForTarget(record.PresetId, *node))
        return Failure(L"Motion template animation preset is invalid for the selected native storyboard.");
    record.DisplayName = AnimationPresetDisplayName(record.PresetId);
    record.Direction = AnimationDefaultDirection(record.PresetId);
    record.Easing = AnimationDefaultEasing(record.PresetId);
    // Zero asks for the preset's default duration. Any other value is turned into seconds and held
    // between 0.016 and 600, so 1500 gives 1.5 and 5 gives 0.016.
    if (durationMilliseconds != 0)
        record.DurationSeconds = std::clamp(static_cast<double>(durationMilliseconds) / 1000.0, 0.016, 600.0);
    else if (const MotionTemplateAnimationPresetDescriptor* descriptor = FindAnimationPresetDescriptor(record.PresetId))
        record.DurationSeconds = descriptor->DefaultDurationSeconds;
    record.Speed = 1.0;
    record.Enabled = true;
    // Runs after the requested duration is set, so a preset that does not permit a duration gets
    // its own default back.
    NormalizeAnimationRecordPropertiesForPreset(record);
    // The rank is worked out before the record joins the list, so the record does not count
    // itself.
    record.Order = NextTrackOrder(document_.Animations, record.TargetNodeId, record.Storyboard);
    document_.Animations.push_back(std::move(record));
    return CommitDocumentEditLocked({});
}

// Copies one animation, or with wholeTrack all animations on the source's track, to a storyboard.
// A single copy lands right behind its source on the same storyboard and last on a different one;
// a track is appended behind whatever the destination already holds.
MotionResult MotionSession::DuplicateAnimation(const std::wstring& id, const std::wstring& storyboard, bool wholeTrack)
{
    std::lock_guard lock(sessionMutex_);
    const CheckedAnimation checked = CheckAnimation(
        document_, FindDocumentAnimation(id),
        {L"native.4daf14c8510ccdea", L"native.MotionSession.7b39afab5fca", L"native.MotionSession.f80abb5d8069"});
    if (checked.Animation == nullptr)
        return checked.Result;
    // Taken by value because the pushes below can reallocate the list and leave checked.Animation
    // dangling.
    const MotionTemplateDocumentAnimationRecord source = *checked.Animation;
    // An empty storyboard stands for the source's own. Together with wholeTrack that is refused
    // below, since a track cannot be copied onto itself.
    const std::wstring destination = storyboard.empty() ? source.Storyboard : NormalizeAnimationStoryboard(storyboard);
    if (destination.empty() || !AnimationPresetAllowedForStoryboard(destination, source.PresetId))
        return Refusal(L"motion.animation.copy.invalidEvent");
    if (wholeTrack)
    {
        if (destination == source.Storyboard)
            return Refusal(L"motion.animation.copy.different");
        // Ends up one past the highest rank on the destination. If ranks 0 and 1 are taken there,
        // the copies receive 2, 3 and so on.
        std::uint32_t next = 0;
        // Copies are collected apart from the list, because pushing into it during the loop would
        // invalidate the iteration. It also means one unsuitable preset refuses the whole track
        // before anything is added.
        std::vector<MotionTemplateDocumentAnimationRecord> copies;
        for (const MotionTemplateDocumentAnimationRecord& animation : document_.Animations)
        {
            if (animation.TargetNodeId != source.TargetNodeId)
                continue;
            if (animation.Storyboard == destination)
                next = std::max(next, animation.Order + 1);
            if (animation.Storyboard == source.Storyboard)
            {
                if (!AnimationPresetAllowedForStoryboard(destination, animation.PresetId))
                    return Refusal(L"motion.animation.copy.invalidTrackEvent");
                copies.push_back(animation);
            }
        }
        // The list need not be in rank order, so the copies are sorted before new ranks are handed
        // out; this preserves the sequence of the source track.
        std::stable_sort(copies.begin(), copies.end(),
                         [](const auto& left, const auto& right) { return left.Order < right.Order; });
        for (MotionTemplateDocumentAnimationRecord& copy : copies)
        {
            copy.Id = CreateAnimationId();
            copy.Storyboard = destination;
            copy.Order = next++;
            document_.Animations.push_back(std::move(copy));
        }
        return CommitDocumentEditLocked({});
    }
    MotionTemplateDocumentAnimationRecord copy = source;
    copy.Storyboard = destination;
    copy.Id = CreateAnimationId();
    copy.DisplayName =
        source.DisplayName.empty() ? AnimationPresetDisplayName(source.PresetId) : source.DisplayName + L" Copy";
    if (destination != source.Storyboard)
    {
        // On another storyboard there is no source to follow, so the copy goes last.
        copy.Order = NextTrackOrder(document_.Animations, source.TargetNodeId, destination);
    }
    else
    {
        // Makes room directly behind the source. With ranks 0, 1, 2 and the source at 1, the copy
        // takes 2 and the record that had 2 moves to 3.
        copy.Order = source.Order + 1;
        for (MotionTemplateDocumentAnimationRecord& animation : document_.Animations)
        {
            if (TrackMember(animation, source.TargetNodeId, destination) && animation.Order >= copy.Order)
                ++animation.Order;
        }
    }
    document_.Animations.push_back(std::move(copy));
    // Uses the node id from the copied source, since the push above may have moved the original
    // record.
    NormalizeAnimationOrder(source.TargetNodeId);
    return CommitDocumentEditLocked({});
}

// Deletes the animation and renumbers what remains on its node, so removing the middle of 0, 1, 2
// leaves 0, 1.
MotionResult MotionSession::RemoveAnimation(const std::wstring& id)
{
    std::lock_guard lock(sessionMutex_);
    const CheckedAnimation checked =
        CheckAnimation(document_, FindDocumentAnimation(id),
                       {L"native.MotionSession.4cf384048ddf", L"native.MotionSession.5cdf66149d46",
                        L"native.MotionSession.408be936cac3"});
    if (checked.Animation == nullptr)
        return checked.Result;
    // Copied before the erase, after which checked.Animation no longer points at this record.
    const std::wstring nodeId = checked.Animation->TargetNodeId;
    std::erase_if(document_.Animations,
                  [&](const MotionTemplateDocumentAnimationRecord& animation) { return animation.Id == id; });
    NormalizeAnimationOrder(nodeId);
    return CommitDocumentEditLocked({});
}

// Moves an animation one place within its track. Only the sign of step matters: a negative value
// goes towards the front, and zero or any positive value goes towards the back, so 5 still moves
// one place.
MotionResult MotionSession::MoveAnimation(const std::wstring& id, int step)
{
    std::lock_guard lock(sessionMutex_);
    const CheckedAnimation checked =
        CheckAnimation(document_, FindDocumentAnimation(id),
                       {L"native.MotionSession.0fd9a121cb07", L"native.MotionSession.bc33a1c37ef0",
                        L"native.MotionSession.8ac5b8f05cd6"});
    if (checked.Animation == nullptr)
        return checked.Result;
    const std::wstring nodeId = checked.Animation->TargetNodeId;
    const std::wstring storyboard = checked.Animation->Storyboard;
    std::vector<MotionTemplateDocumentAnimationRecord*> track;
    for (MotionTemplateDocumentAnimationRecord& animation : document_.Animations)
    {
        if (TrackMember(animation, nodeId, storyboard))
            track.push_back(&animation);
    }
    std::stable_sort(track.begin(), track.end(),
                     [](const auto* left, const auto* right) { return left->Order < right->Order; });
    // Matches by address, which works because the track holds pointers into the same list that the
    // check searched.
    const auto found = std::find(track.begin(), track.end(), checked.Animation);
    if (found == track.end())
        return Refusal(L"native.9821f218d254398e");
    const std::size_t index = static_cast<std::size_t>(found - track.begin());
    // The first record cannot go further forward nor the last further back; both cases are refused
    // without touching a rank.
    if (step < 0 ? index == 0 : index + 1 >= track.size())
        return Refusal(L"native.8aa873915532f2b3");
    // The move is an exchange of ranks with the neighbour. In a track ranked 0, 1, 2, moving the
    // middle one forward gives it 0 and its neighbour 1.
    std::swap(checked.Animation->Order, track[step < 0 ? index - 1 : index + 1]->Order);
    NormalizeAnimationOrder(nodeId);
    return CommitDocumentEditLocked({});
}

// Stores the target node's present state as the start or the end keyframe. The opposite end is
// left as it was, so the two are captured by separate calls.
MotionResult MotionSession::CaptureAnimationKeyframe(const std::wstring& id, bool start)
{
    std::lock_guard lock(sessionMutex_);
    const CheckedAnimation checked =
        CheckAnimation(document_, FindDocumentAnimation(id),
                       {L"native.MotionSession.fddf4df59660", L"native.MotionSession.a4479ff4b17a",
                        L"native.MotionSession.0dff7a131ce6"});
    if (checked.Animation == nullptr)
        return checked.Result;
    const MotionTemplateAnimationKeyframeRecord keyframe = CaptureAnimationKeyframeForNode(document_, *checked.Target);
    if (start)
    {
        // The flag and the keyframe are written together, because the flag is what marks the
        // stored values as set.
        checked.Animation->HasStartKeyframe = true;
        checked.Animation->StartKeyframe = keyframe;
    }
    else
    {
        checked.Animation->HasEndKeyframe = true;
        checked.Animation->EndKeyframe = keyframe;
    }
    return CommitDocumentEditLocked({});
}

// Drops both ends at once. The values are reset along with the flags, so no old placement stays in
// the document behind a cleared flag.
MotionResult MotionSession::ClearAnimationKeyframes(const std::wstring& id)
{
    std::lock_guard lock(sessionMutex_);
    const CheckedAnimation checked =
        CheckAnimation(document_, FindDocumentAnimation(id),
                       {L"native.MotionSession.72914f3b21ad", L"native.MotionSession.ceae7ad0f9be",
                        L"native.MotionSession.1387ca174f46"});
    if (checked.Animation == nullptr)
        return checked.Result;
    checked.Animation->HasStartKeyframe = false;
    checked.Animation->HasEndKeyframe = false;
    checked.Animation->StartKeyframe = {};
    checked.Animation->EndKeyframe = {};
    return CommitDocumentEditLocked({});
}

// Sets one property given by name and text, along one of three routes: the preset, a preset
// parameter, or a row of the plain property table. Each route checks the value before writing, so
// a refusal leaves the animation unchanged.
MotionResult MotionSession::UpdateAnimationProperty(const std::wstring& id, const std::wstring& property,
                                                    const std::wstring& value)
{
    std::lock_guard lock(sessionMutex_);
    const CheckedAnimation checked =
        CheckAnimation(document_, FindDocumentAnimation(id),
                       {L"native.MotionSession.28df2811264e", L"native.MotionSession.1fe81d3f399d",
                        L"native.MotionSession.00ca54f09314"});
    if (checked.Animation == nullptr)
        return checked.Result;
    MotionTemplateDocumentAnimationRecord& animation = *checked.Animation;
    // Trimming and lowercasing lets " DelaySeconds " match; in return, every name compared below
    // must be written in lower case.
    const std::wstring name = Core::Text::LowerCodePoints(TrimWhitespace(property));

    // Ties the accepted names of a property to its permission bit and to the text used when the
    // preset does not permit it.
    struct PlainProperty
    {
        std::wstring_view Name;
        std::wstring_view Alias;
        std::uint32_t Bit;
        std::wstring_view PresetRefusal;
    };
    // Where a property has no shorter form, the alias simply repeats the name.
    static constexpr PlainProperty kPlain[] = {
        {L"direction", L"direction", kDirectionBit,
         L"Motion template animation direction is not valid for the selected native preset."},
        {L"easing", L"easing", kEasingBit,
         L"Motion template animation easing is not valid for the selected native preset."},
        {L"delayseconds", L"delay", kDelayBit,
         L"Motion template animation delay is not valid for the selected native preset."},
        {L"durationseconds", L"duration", kDurationBit,
         L"Motion template animation duration is not valid for the selected native preset."},
        {L"speed", L"speed", kSpeedBit,
         L"Motion template animation speed is not valid for the selected native preset."},
        {L"enabled", L"enabled", kEnabledBit,
         L"Motion template animation enabled state is not valid for the selected native preset."},
        {L"reverse", L"reverse", kReverseBit,
         L"Motion template animation reverse state is not valid for the selected native preset."},
    };
    // Names the record and the property for the commit. It carries the name as the caller gave it,
    // so "delay" and "delayseconds" produce different reasons for the same field.
    const std::wstring reason = L"animation:" + animation.Id + L":" + name;

    if (name == L"preset" || name == L"presetid")
    {
        const std::wstring preset = NormalizeAnimationPresetId(value);
        if (preset.empty() || !AnimationPresetAllowedForStoryboard(animation.Storyboard, preset) ||
            !AnimationPresetAllowedForTarget(preset, *checked.Target))
            return Failure(L"Motion template animation preset is invalid for the animation's native storyboard.");
        // Parameters are looked up by preset, so those of the former preset are dropped. Choosing
        // the same preset again keeps them.
        if (preset != animation.PresetId)
            animation.Parameters.clear();
        animation.PresetId = preset;
        animation.DisplayName = AnimationPresetDisplayName(preset);
        // Must follow the assignment of PresetId, through which the permissions and defaults are
        // found.
        NormalizeAnimationRecordPropertiesForPreset(animation);
        return CommitDocumentEditLocked(reason);
    }
    constexpr std::wstring_view kParameterPrefix = L"parameter.";
    if (name.starts_with(kParameterPrefix))
    {
        // What follows the prefix is looked up among the parameters of the current preset, so the
        // same name can be valid for one animation and unknown for another.
        const MotionAnimationParameterDescriptor* parameter =
            FindMotionAnimationParameter(animation.PresetId, std::wstring_view(name).substr(kParameterPrefix.size()));
        const std::optional<double> number = ParseWholeFiniteNumber(value);
        // The null test comes first because the range check dereferences the descriptor.
        if (parameter == nullptr || !number || !IsValidMotionAnimationParameter(*parameter, *number))
            return Refusal(L"motion.animation.parameter.invalid");
        // A parameter tied to a keyframe field is given the node's present state as its base; the
        // others pass an empty record.
        const MotionTemplateAnimationKeyframeRecord base =
            parameter->KeyframeField != MotionAnimationKeyframeField::None
                ? CaptureAnimationKeyframeForNode(document_, *checked.Target)
                : MotionTemplateAnimationKeyframeRecord{};
        SetMotionAnimationParameter(animation, *parameter, *number, base);
        return CommitDocumentEditLocked(reason);
    }
    const auto plain = std::find_if(std::begin(kPlain), std::end(kPlain),
                                    [&](const PlainProperty& row) { return row.Name == name || row.Alias == name; });
    if (plain == std::end(kPlain))
        return Failure(L"Motion template animation property is not in the native MT1 animation property catalog.");
    // A property the preset does not permit is refused openly here, whereas normalizing a record
    // would quietly reset it.
    if (!AnimationPresetAllowsProperty(animation.PresetId, plain->Bit))
        return Failure(plain->PresetRefusal);
    switch (plain->Bit)
    {
    case kDirectionBit:
    {
        std::wstring direction = NormalizeAnimationDirection(value);
        if (direction.empty())
            return Failure(L"Motion template animation direction is not in the native MT1 direction catalog.");
        // The normalized spelling is stored, not the caller's text.
        animation.Direction = std::move(direction);
        break;
    }
    case kEasingBit:
    {
        std::wstring easing = NormalizeAnimationEasing(value);
        if (easing.empty())
            return Failure(L"Motion template animation easing is not in the native MT1 easing catalog.");
        animation.Easing = std::move(easing);
        break;
    }
    case kDelayBit:
    case kDurationBit:
    case kSpeedBit:
    {
        const std::optional<double> number = ParseElementPropertyNumber(value);
        if (!number)
            return Refusal(plain->Bit == kDelayBit      ? L"native.26ad72ab7f56c3f8"
                           : plain->Bit == kDurationBit ? L"native.4ace09e74ec74a83"
                                                        : L"native.f6619e408b5c9149");
        // Picks the field to write, with speed as the remaining case; a further numeric bit would
        // need its own branch here and in the refusal above.
        double& target = plain->Bit == kDelayBit      ? animation.DelaySeconds
                         : plain->Bit == kDurationBit ? animation.DurationSeconds
                                                      : animation.Speed;
        // A number out of range is accepted and cut to the limits, so 900 is stored as 600; only
        // text that yields no number is refused.
        target = ClampSeconds(*number);
        break;
    }
    // Of the table's rows, only enabled and reverse arrive here. A new row without a case of its
    // own would be read as a boolean and written to Reverse.
    default:
    {
        const std::optional<bool> flag = ParseElementPropertyBool(value);
        if (!flag)
            return Refusal(plain->Bit == kEnabledBit ? L"native.77422e3fd5e76ce7" : L"native.5fc318af41ed825d");
        (plain->Bit == kEnabledBit ? animation.Enabled : animation.Reverse) = *flag;
        break;
    }
    }
    return CommitDocumentEditLocked(reason);
}

} // namespace Orvex::Native::Motion
