/*
 * Applies edits to the layer records of overlay and underlay channels held in the session state:
 * box, effect settings and saved transition. Each public WorkspaceSession method passes RunEdit a
 * lambda that hands the matching record vectors to a shared template helper and, if that succeeds,
 * returns the outcome of ValidateState. The helpers finish their own checks before the first
 * write, so a refusal from a helper leaves the layer record as it was. Overloaded accessors,
 * overloaded fit checks and a table of messages per kind let one template serve both record types.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/RecordRules.h"

#include <algorithm>
#include <cmath>

// The edits of the designer layer every overlay and underlay channel owns: its box on
// the canvas, its effect settings and its saved transition.
namespace Orvex::Native::Core
{
namespace
{

// Longest accepted transition duration, inclusive: 60000 ms is one minute, and 60001 is refused.
constexpr std::uint32_t kLongestLayerTransitionMs = 60000;

// Failure messages that differ between overlay and underlay layers, so that the shared templates
// can report the right kind. The tables below fill it by position, and since the members share one
// type, a swapped pair would still compile and report the wrong reason.
struct LayerKindTexts
{
    const wchar_t* boundsInvalid;
    const wchar_t* boundsLayerMissing;
    const wchar_t* boundsOwnerMissing;
    const wchar_t* boundsCrossCollection;
    const wchar_t* settingsLayerMissing;
    const wchar_t* settingsOwnerMissing;
    const wchar_t* settingsCrossCollection;
    const wchar_t* transitionMissing;
};

// The message for a full-screen mismatch is not part of the table, because only the overlay
// version of FitsChannel can refuse a box.
constexpr LayerKindTexts kOverlayLayerTexts{
    L"Core overlay channel layer bounds must be finite positive geometry.",
    L"Core overlay channel layer was not found for bounds update.",
    L"Core overlay channel layer owner was not found for bounds update.",
    L"Core overlay channel layer bounds cannot cross collection ownership.",
    L"Core overlay channel layer was not found for settings update.",
    L"Core overlay channel layer owner was not found for settings update.",
    L"Core overlay channel layer settings cannot cross collection ownership.",
    L"Core overlay channel layer transition id was not found in the native saved transition catalog.",
};

constexpr LayerKindTexts kUnderlayLayerTexts{
    L"Core underlay channel layer bounds must be finite positive geometry.",
    L"Core underlay channel layer was not found for bounds update.",
    L"Core underlay channel layer owner was not found for bounds update.",
    L"Core underlay channel layer bounds cannot cross collection ownership.",
    L"Core underlay channel layer was not found for settings update.",
    L"Core underlay channel layer owner was not found for settings update.",
    L"Core underlay channel layer settings cannot cross collection ownership.",
    L"Core underlay channel layer transition id was not found in the native saved transition catalog.",
};

// Carries the five numbers of a bounds edit through checking and normalizing before they reach a
// record. Callers fill it by position as {x, y, width, height, rotation}, so the member order must
// stay in step with them.
struct LayerBox
{
    double x;
    double y;
    double width;
    double height;
    double rotation;
};

// The two record types name their box fields differently, so these overloads give SetLayerBounds
// one spelling for both. They return references because the template assigns through them;
// returning by value would break those writes.
double& BoxX(OverlayChannelLayerRecord& layer) { return layer.overlay_x; }
double& BoxY(OverlayChannelLayerRecord& layer) { return layer.overlay_y; }
double& BoxWidth(OverlayChannelLayerRecord& layer) { return layer.overlay_width; }
double& BoxHeight(OverlayChannelLayerRecord& layer) { return layer.overlay_height; }
double& BoxRotation(OverlayChannelLayerRecord& layer) { return layer.overlay_rotation; }
double& BoxX(UnderlayChannelLayerRecord& layer) { return layer.underlay_x; }
double& BoxY(UnderlayChannelLayerRecord& layer) { return layer.underlay_y; }
double& BoxWidth(UnderlayChannelLayerRecord& layer) { return layer.underlay_width; }
double& BoxHeight(UnderlayChannelLayerRecord& layer) { return layer.underlay_height; }
double& BoxRotation(UnderlayChannelLayerRecord& layer) { return layer.underlay_rotation; }

// Position may be negative, and the smallest accepted width or height is exactly 1.0. The finite
// tests are needed besides the size tests, since an infinite width would pass ">= 1.0" and a NaN
// position would otherwise go unnoticed.
bool UsableBox(const LayerBox& box) noexcept
{
    return std::isfinite(box.x) && std::isfinite(box.y) && std::isfinite(box.width) && std::isfinite(box.height) &&
           std::isfinite(box.rotation) && box.width >= 1.0 && box.height >= 1.0;
}

// Degrees above -180 up to and including 180.
double NormalizeLayerRotation(double rotation) noexcept
{
    // fmod keeps the sign of its input and yields a value strictly between -360 and 360, so one
    // correction by a full turn is enough. For example 270 becomes -90, 540 becomes 180, and -540
    // first becomes -180 and then 180.
    double r = std::fmod(rotation, 360.0);
    if (r > 180.0)
    {
        r -= 360.0;
    }
    else if (r <= -180.0)
    {
        r += 360.0;
    }
    return r;
}

// Returns a pointer into the vector itself, or null when no record has the id; with duplicates the
// first one wins. The pointer is good only until the vector reallocates or the record is moved or
// erased.
template <typename Record> Record* FindById(std::vector<Record>& records, std::wstring_view id)
{
    const auto found =
        std::find_if(records.begin(), records.end(), [&](const Record& record) { return record.id == id; });
    return found == records.end() ? nullptr : &*found;
}

// A full-screen overlay channel's layer stays the whole canvas.
bool FitsChannel(const OverlayChannelRecord& channel, const OverlayChannelLayerRecord& layer, const LayerBox& box)
{
    // The comparison is exact, with no tolerance. For a layer whose own width and height are 1920
    // and 1080, only x 0, y 0, 1920 by 1080 and rotation 0 passes; a width of 1919.5 is refused.
    // Other overlay types accept each box that got this far.
    return channel.overlay_type != kOverlayChannelTypeFullScreen ||
           (box.x == 0.0 && box.y == 0.0 && box.width == static_cast<double>(layer.width) &&
            box.height == static_cast<double>(layer.height) && box.rotation == 0.0);
}

// Underlay layers have no full-screen rule. This overload exists so that SetLayerBounds can make
// the same call for both kinds.
bool FitsChannel(const UnderlayChannelRecord&, const UnderlayChannelLayerRecord&, const LayerBox&) { return true; }

// Copies the update into out with its text fields trimmed, then checks the copy. out is written
// even when a check fails, so a caller must use it only after success.
CoreResult NormalizeChannelLayerSettings(const ChannelLayerSettingsUpdate& input, ChannelLayerSettingsUpdate& out)
{
    out = input;
    out.effect = TrimWhitespace(input.effect);
    out.stinger_input = TrimWhitespace(input.stinger_input);
    out.transition_id = TrimWhitespace(input.transition_id);
    if (out.effect.empty() || !IsKnownChannelLayerEffect(out.effect))
    {
        return CoreFailure(CoreErrorCode::InvalidState,
                           L"Core channel layer effect is not an approved copied DorezuzOvezorov effect.");
    }
    const auto knownUnit = [](std::int32_t unit) { return unit == 1 || unit == 2; };
    if (!knownUnit(out.duration_unit) || !knownUnit(out.stinger_cut_point_unit))
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core channel layer time unit is not supported.");
    }
    // The trimmed text must be exactly "None", with that capitalization; an empty value is refused
    // too.
    if (out.stinger_input != L"None")
    {
        return CoreFailure(CoreErrorCode::InvalidState,
                           L"Core channel layer stinger input is not available in the copied DorezuzOvezorov contract.");
    }
    // The cast lets one comparison cover both ends: a negative alpha wraps to a huge unsigned
    // number and is refused, which leaves 0 to 255.
    if (static_cast<std::uint32_t>(out.alpha) >= 256)
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core channel layer alpha is outside the approved range.");
    }
    return CoreOk();
}

// Finds the layer by id alone, then follows its channel_entity_id to the owning channel and
// requires both to be in the same collection. The box is taken by value because its rotation is
// normalized here before it is stored.
template <typename Layer, typename Channel>
CoreResult SetLayerBounds(std::vector<Layer>& layers, std::vector<Channel>& channels, const LayerKindTexts& texts,
                          std::wstring_view layerId, LayerBox box)
{
    if (!UsableBox(box))
    {
        return CoreFailure(CoreErrorCode::InvalidState, texts.boundsInvalid);
    }
    Layer* layer = FindById(layers, layerId);
    if (layer == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, texts.boundsLayerMissing);
    }
    const Channel* channel = FindById(channels, layer->channel_entity_id);
    if (channel == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, texts.boundsOwnerMissing);
    }
    if (layer->collection_id != channel->collection_id)
    {
        return CoreFailure(CoreErrorCode::InvalidState, texts.boundsCrossCollection);
    }
    // Must come before the fit check: a rotation of 360 becomes 0 and is then accepted for a
    // full-screen channel, which needs a rotation of exactly 0.
    box.rotation = NormalizeLayerRotation(box.rotation);
    if (!FitsChannel(*channel, *layer, box))
    {
        return CoreFailure(CoreErrorCode::InvalidState,
                           L"Core full-screen overlay channel layer must remain the whole native layout canvas.");
    }
    BoxX(*layer) = box.x;
    BoxY(*layer) = box.y;
    BoxWidth(*layer) = box.width;
    BoxHeight(*layer) = box.height;
    BoxRotation(*layer) = box.rotation;
    return CoreOk();
}

// The session methods pass the state as snapshot and vectors from that same state as layers and
// channels, so a write through layer is also visible through snapshot.
template <typename Layer, typename Channel>
CoreResult SetLayerSettings(const DomainSnapshot& snapshot, std::vector<Layer>& layers,
                            const std::vector<Channel>& channels, const LayerKindTexts& texts,
                            std::wstring_view layerId, const ChannelLayerSettingsUpdate& update)
{
    ChannelLayerSettingsUpdate settings;
    if (CoreResult result = NormalizeChannelLayerSettings(update, settings); result.Failed())
    {
        // Only failures from the settings check carry the layer id as detail; the later ones
        // return just their message.
        result.detail = std::wstring(layerId);
        return result;
    }
    Layer* layer = FindById(layers, layerId);
    if (layer == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, texts.settingsLayerMissing);
    }
    // The channels are const here, while FindById takes a mutable vector, hence the direct search.
    const auto channel = std::find_if(channels.begin(), channels.end(),
                                      [&](const Channel& candidate) { return candidate.id == layer->channel_entity_id; });
    if (channel == channels.end())
    {
        return CoreFailure(CoreErrorCode::NotFound, texts.settingsOwnerMissing);
    }
    if (layer->collection_id != channel->collection_id)
    {
        return CoreFailure(CoreErrorCode::InvalidState, texts.settingsCrossCollection);
    }
    // Only a transition of the layer's own collection: one of another collection would
    // outlive a copy or a deletion of this collection.
    if (!HasCollectionTransition(snapshot, layer->collection_id, settings.transition_id))
    {
        return CoreFailure(CoreErrorCode::InvalidState, texts.transitionMissing);
    }
    // Settings are replaced as a whole from the trimmed copy, not from the caller's update. The
    // layer's transition_duration_ms is not among them; SetLayerTransition writes that one.
    layer->effect = settings.effect;
    layer->effect_duration = settings.effect_duration;
    layer->duration = settings.duration;
    layer->duration_unit = settings.duration_unit;
    layer->stinger_input = settings.stinger_input;
    layer->stinger_cut_point = settings.stinger_cut_point;
    layer->stinger_cut_point_unit = settings.stinger_cut_point_unit;
    // The cast cannot change the value, since alpha was already limited to 0 to 255.
    layer->alpha = static_cast<std::uint32_t>(settings.alpha);
    layer->transition_id = settings.transition_id;
    return CoreOk();
}

// Works only on the active collection. Unlike the bounds and settings edits, it matches the layer
// by id and collection together and does not look up the owning channel.
template <typename Layer>
CoreResult SetLayerTransition(const DomainSnapshot& snapshot, std::vector<Layer>& layers,
                              std::wstring_view collectionId, std::wstring_view layerId,
                              std::wstring_view transitionId, std::optional<std::uint32_t> durationMs)
{
    const bool collectionActive =
        std::any_of(snapshot.collections.begin(), snapshot.collections.end(),
                    [&](const CollectionRecord& collection) { return collection.is_active && collection.id == collectionId; });
    const bool transitionFound = HasCollectionTransition(snapshot, collectionId, transitionId);
    const auto layer = std::find_if(layers.begin(), layers.end(), [&](const Layer& candidate)
                                    { return candidate.id == layerId && candidate.collection_id == collectionId; });
    // An inactive collection, an unavailable transition and an unmatched layer share one NotFound
    // failure, so a caller cannot tell them apart.
    if (!collectionActive || !transitionFound || layer == layers.end())
    {
        return Localization::Failure(
            CoreErrorCode::NotFound,
            L"automation.sceneChannel.layerTransitionUnavailable.WorkspaceSession.SetChannelLayerTransition");
    }
    layer->transition_id = std::wstring(transitionId);
    // Without a duration the layer keeps the one it already has.
    if (durationMs)
    {
        layer->transition_duration_ms = *durationMs;
    }
    return CoreOk();
}

} // namespace

CoreResult WorkspaceSession::SetOverlayChannelLayerBounds(std::wstring_view layerId, double x, double y,
                                                          double width, double height, double rotation)
{
    return RunEdit(
        [&]
        {
            // The lambda captures the arguments by reference, the layerId view included, so it may
            // run only while this call is still in progress.
            if (CoreResult result = SetLayerBounds(state_.overlay_channel_layers, state_.overlay_channels,
                                                   kOverlayLayerTexts, layerId, {x, y, width, height, rotation});
                result.Failed())
            {
                return result;
            }
            return ValidateState();
        });
}

CoreResult WorkspaceSession::SetUnderlayChannelLayerBounds(std::wstring_view layerId, double x, double y,
                                                           double width, double height, double rotation)
{
    return RunEdit(
        [&]
        {
            if (CoreResult result = SetLayerBounds(state_.underlay_channel_layers, state_.underlay_channels,
                                                   kUnderlayLayerTexts, layerId, {x, y, width, height, rotation});
                result.Failed())
            {
                return result;
            }
            return ValidateState();
        });
}

CoreResult WorkspaceSession::SetOverlayChannelLayerSettings(std::wstring_view layerId,
                                                            const ChannelLayerSettingsUpdate& update)
{
    return RunEdit(
        [&]
        {
            if (CoreResult result = SetLayerSettings(state_, state_.overlay_channel_layers, state_.overlay_channels,
                                                     kOverlayLayerTexts, layerId, update);
                result.Failed())
            {
                return result;
            }
            return ValidateState();
        });
}

CoreResult WorkspaceSession::SetUnderlayChannelLayerSettings(std::wstring_view layerId,
                                                             const ChannelLayerSettingsUpdate& update)
{
    return RunEdit(
        [&]
        {
            if (CoreResult result = SetLayerSettings(state_, state_.underlay_channel_layers, state_.underlay_channels,
                                                     kUnderlayLayerTexts, layerId, update);
                result.Failed())
            {
                return result;
            }
            return ValidateState();
        });
}

CoreResult WorkspaceSession::SetChannelLayerTransition(std::wstring_view collectionId, std::wstring_view layerId,
                                                       std::wstring_view transitionId, bool underlay,
                                                       std::optional<std::uint32_t> durationMs)
{
    return RunEdit(
        [&]
        {
            // Checked before the lookups, so a bad duration is reported as InvalidState even if
            // the layer does not exist. 0 is refused; leaving the duration out is the way to keep
            // the stored one.
            if (durationMs && (*durationMs < 1 || *durationMs > kLongestLayerTransitionMs))
            {
                return Localization::Failure(
                    CoreErrorCode::InvalidState,
                    L"sceneChannel.transitionDuration.invalid.WorkspaceSession.SetChannelLayerTransition");
            }
            CoreResult result = underlay ? SetLayerTransition(state_, state_.underlay_channel_layers, collectionId,
                                                              layerId, transitionId, durationMs)
                                         : SetLayerTransition(state_, state_.overlay_channel_layers, collectionId,
                                                              layerId, transitionId, durationMs);
            // Every stored layer plays a transition: clearing it is refused rather than
            // leaving a state that every later edit would fail on.
            return result.Failed() ? result : ValidateState();
        });
}

} // namespace Orvex::Native::Core
