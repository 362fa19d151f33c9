/*
 * Validates the overlay and underlay channels of a snapshot and the designer layers attached to
 * them. One set of templates serves both sides; a table of messages and the record types passed in
 * supply the differences. For each side there is a step for the channels, one for the number of
 * layers per channel and one for the layers themselves. A step stops at the first broken rule and
 * returns it, or returns an empty outcome when the rules hold.
 */
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/outputs/SavedSceneTransitionRules.h"
#include "runtime/core/workspace/rules/RecordRules.h"
#include "runtime/core/workspace/validation/ValidationSteps.h"

#include <cmath>

namespace Orvex::Native::Core::Validation
{
namespace
{

// The messages of one side; the overlay and underlay checks differ only in these and in
// the overlay-only type and full-screen rules.
struct ChannelSide
{
    // The pointers refer to string literals, so they stay valid for the whole run and nobody frees
    // them.
    const wchar_t* idEmpty;
    const wchar_t* missingCollection;
    const wchar_t* nameNormalized;
    const wchar_t* letterNormalized;
    const wchar_t* entityDuplicated;
    const wchar_t* letterDuplicated;
    const wchar_t* nameDuplicated;
    const wchar_t* orderDuplicated;
    // The messages from here on belong to the layer steps; those above belong to the channel step.
    const wchar_t* layerCount;
    const wchar_t* layerMissingChannel;
    const wchar_t* layerMissingCollection;
    const wchar_t* layerForeignCollection;
    const wchar_t* layerDuplicated;
};

// Filled by position, so the order must match the members of ChannelSide. As the members share one
// type, two swapped lines would still compile and report the wrong rule.
constexpr ChannelSide kOverlaySide = {
    L"Core overlay channel id cannot be empty.",
    L"Core overlay channel references a missing collection.",
    L"Core overlay channel name must be non-empty and normalized.",
    L"Core overlay channel id must be normalized.",
    L"Core overlay channel entity id is duplicated.",
    L"Core overlay channel id is duplicated in its collection.",
    L"Core overlay channel name is duplicated in its collection.",
    L"Core overlay channel order is duplicated in its collection.",
    L"Core overlay channel requires exactly one shared designer layer for its collection.",
    L"Core overlay channel layer references a missing channel.",
    L"Core overlay channel layer references a missing collection.",
    L"Core overlay channel layer must belong to its channel collection.",
    L"Core overlay channel layer id is duplicated.",
};

constexpr ChannelSide kUnderlaySide = {
    L"Core underlay channel id cannot be empty.",
    L"Core underlay channel references a missing collection.",
    L"Core underlay channel name must be non-empty and normalized.",
    L"Core underlay channel id must be normalized.",
    L"Core underlay channel entity id is duplicated.",
    L"Core underlay channel id is duplicated in its collection.",
    L"Core underlay channel name is duplicated in its collection.",
    L"Core underlay channel order is duplicated in its collection.",
    L"Core underlay channel requires exactly one shared designer layer for its collection.",
    L"Core underlay channel layer references a missing channel.",
    L"Core underlay channel layer references a missing collection.",
    L"Core underlay channel layer must belong to its channel collection.",
    L"Core underlay channel layer id is duplicated.",
};

// For records that break a rule themselves. References to a record that does not exist use Plain
// with NotFound instead, so callers can tell the two apart.
RuleFailure Conflict(const wchar_t* message, std::wstring detail)
{
    return Plain(CoreErrorCode::InvalidState, message, std::move(detail));
}

// Checks the channel at index alone first, then against the channels after it. The caller must run
// it for each index, because a clash with an earlier channel is found only from that earlier
// channel's turn.
template <typename Channel>
RuleOutcome CheckChannel(const DomainSnapshot& snapshot, const std::vector<Channel>& channels, std::size_t index,
                         const ChannelSide& side)
{
    const Channel& channel = channels[index];
    if (IsBlank(channel.id))
    {
        return Conflict(side.idEmpty, channel.collection_id);
    }
    if (!CollectionExists(snapshot, channel.collection_id))
    {
        return Plain(CoreErrorCode::NotFound, side.missingCollection, channel.collection_id);
    }
    if (!IsNonEmptyNormalized(channel.name))
    {
        return Conflict(side.nameNormalized, channel.id);
    }
    // The normalizer writes its result here; the stored value passes only if it is already in that
    // form, so validation reports a difference and does not repair it.
    std::wstring letter;
    if (RuleOutcome failure = Forward(NormalizeSceneChannelId(channel.channel_id, letter)))
    {
        // The normalizer is given only the channel letter, so the detail is replaced with the
        // record's id to show which channel failed.
        failure->forwarded->detail = channel.id;
        return failure;
    }
    if (letter != channel.channel_id)
    {
        return Conflict(side.letterNormalized, channel.id);
    }
    // Only overlay channels have a type to check, so this block is left out when the template is
    // built for underlay channels.
    if constexpr (std::is_same_v<Channel, OverlayChannelRecord>)
    {
        if (RuleOutcome failure = Forward(ValidateOverlayChannelType(channel.overlay_type, channel.id)))
        {
            return failure;
        }
    }
    // Starting after index compares each pair once: three channels give 0-1, 0-2 and 1-2.
    for (std::size_t j = index + 1; j < channels.size(); ++j)
    {
        const Channel& later = channels[j];
        // Tested before the collection filter because entity ids must be unique across
        // collections, while letter, name and order need only be unique within one.
        if (later.id == channel.id)
        {
            return Conflict(side.entityDuplicated, channel.id);
        }
        if (later.collection_id != channel.collection_id)
        {
            continue;
        }
        if (EqualIgnoreCase(later.channel_id, channel.channel_id))
        {
            return Conflict(side.letterDuplicated, channel.channel_id);
        }
        if (EqualIgnoreCase(later.name, channel.name))
        {
            return Conflict(side.nameDuplicated, channel.name);
        }
        // Only equality counts here, so gaps are allowed: orders 0, 5 and 9 pass.
        if (later.display_order == channel.display_order)
        {
            return Conflict(side.orderDuplicated, channel.id);
        }
    }
    return std::nullopt;
}

// Walks the channels, so it notices a channel with too few or too many layers, but not a layer
// whose channel is missing; CheckLayers covers that case.
template <typename Channel, typename Layer>
RuleOutcome CheckLayerCounts(const DomainSnapshot& snapshot, const std::vector<Channel>& channels,
                             const std::vector<Layer>& layers, const ChannelSide& side)
{
    for (const Channel& channel : channels)
    {
        // The expected number depends on whether the collection has a layout, not on how many:
        // three layouts still mean one shared layer, and no layout means the channel must have
        // none.
        const std::size_t expected = FirstLayoutForCollection(snapshot, channel.collection_id) != nullptr ? 1 : 0;
        std::size_t actual = 0;
        for (const Layer& layer : layers)
        {
            // The conditional operator binds last, so 1 is added only when both ids match. A layer
            // that names this channel but another collection is not counted.
            actual += layer.channel_entity_id == channel.id && layer.collection_id == channel.collection_id ? 1 : 0;
        }
        if (actual != expected)
        {
            return Conflict(side.layerCount, channel.id);
        }
    }
    return std::nullopt;
}

// A common shape for the geometry of both sides, whose records use differently prefixed members.
// It lets CheckLayerSettings hold a single set of bounds rules.
struct LayerBounds
{
    double x;
    double y;
    double width;
    double height;
    double rotation;
};

// The overload is chosen by the layer's type; the values are listed in the member order of
// LayerBounds.
LayerBounds BoundsOf(const OverlayChannelLayerRecord& layer)
{
    return {layer.overlay_x, layer.overlay_y, layer.overlay_width, layer.overlay_height, layer.overlay_rotation};
}

LayerBounds BoundsOf(const UnderlayChannelLayerRecord& layer)
{
    return {layer.underlay_x, layer.underlay_y, layer.underlay_width, layer.underlay_height, layer.underlay_rotation};
}

// The rules every designer layer of either side obeys.
template <typename Layer> RuleOutcome CheckLayerSettings(const DomainSnapshot& snapshot, const Layer& layer)
{
    // Tested first because the failures below use this id as their detail; with a blank id there
    // is nothing to show.
    if (IsBlank(layer.id))
    {
        return Conflict(L"Core channel layer id cannot be empty.", {});
    }
    if (!IsNonEmptyNormalized(layer.name))
    {
        return Conflict(L"Core channel layer name must be non-empty and normalized.", layer.id);
    }
    if (layer.width == 0 || layer.height == 0)
    {
        return Conflict(L"Core channel layer canvas dimensions must be non-zero.", layer.id);
    }
    // The form is checked before the list of known effects, so stray blanks get their own message
    // instead of being reported as an unknown effect.
    if (!IsNonEmptyNormalized(layer.effect))
    {
        return Conflict(L"Core channel layer effect must be non-empty and normalized.", layer.id);
    }
    if (!IsKnownChannelLayerEffect(layer.effect))
    {
        return Conflict(L"Core channel layer effect is not approved by the copied DorezuzOvezorov contract.", layer.id);
    }
    // Both time units accept the same two codes; 0 is rejected, so a unit left at zero does not
    // pass.
    const auto unitValid = [](std::int32_t unit) { return unit == 1 || unit == 2; };
    if (!unitValid(layer.duration_unit) || !unitValid(layer.stinger_cut_point_unit))
    {
        return Conflict(L"Core channel layer time unit is not supported.", layer.id);
    }
    if (!IsNonEmptyNormalized(layer.stinger_input))
    {
        return Conflict(L"Core channel layer stinger input must be non-empty and normalized.", layer.id);
    }
    if (!IsKnownChannelLayerStingerInput(layer.stinger_input))
    {
        return Conflict(L"Core channel layer stinger input is not approved by the copied DorezuzOvezorov contract.",
                        layer.id);
    }
    // The limit is inclusive: 255 passes and 256 fails.
    if (layer.alpha > 255)
    {
        return Conflict(L"Core channel layer alpha is outside the approved range.", layer.id);
    }
    // The id must be stored in trimmed form: one with outer blanks fails here even if its trimmed
    // text would name an existing transition. The snapshot lookup runs only once the text tests
    // pass.
    if (layer.transition_id.empty() || TrimWhitespaceView(layer.transition_id) != layer.transition_id ||
        !SavedSceneTransitionExists(snapshot, layer.transition_id, true))
    {
        return Conflict(L"Core channel layer transition id must reference an active native saved scene transition.",
                        layer.id);
    }
    // The finite tests are needed beside the size tests, because NaN < 1.0 is false and a NaN
    // width would otherwise pass. Position and rotation need only be finite, so negative values
    // are allowed; a width of 1.0 passes and 0.5 fails.
    const LayerBounds bounds = BoundsOf(layer);
    if (!std::isfinite(bounds.x) || !std::isfinite(bounds.y) || !std::isfinite(bounds.width) ||
        !std::isfinite(bounds.height) || !std::isfinite(bounds.rotation) || bounds.width < 1.0 || bounds.height < 1.0)
    {
        return Conflict(L"Core channel layer bounds must be finite positive geometry.", layer.id);
    }
    return std::nullopt;
}

// Resolves a layer's references before its settings, since the later rules read the channel found
// here. The finder is a parameter because each side looks up its own channel type.
template <typename Layer, typename FindChannel>
RuleOutcome CheckLayers(const DomainSnapshot& snapshot, const std::vector<Layer>& layers, const ChannelSide& side,
                        const FindChannel& findChannel)
{
    for (std::size_t i = 0; i < layers.size(); ++i)
    {
        const Layer& layer = layers[i];
        const auto* channel = findChannel(snapshot, layer.channel_entity_id);
        if (channel == nullptr)
        {
            return Plain(CoreErrorCode::NotFound, side.layerMissingChannel, layer.channel_entity_id);
        }
        if (!CollectionExists(snapshot, layer.collection_id))
        {
            return Plain(CoreErrorCode::NotFound, side.layerMissingCollection, layer.collection_id);
        }
        // The layer stores its own collection id beside the channel's, and the two must agree;
        // CheckLayerCounts relies on the same pairing when it counts.
        if (channel->collection_id != layer.collection_id)
        {
            return Conflict(side.layerForeignCollection, layer.id);
        }
        if (RuleOutcome failure = CheckLayerSettings(snapshot, layer))
        {
            return failure;
        }
        // The block reads overlay members that underlay layers name differently, so it must be
        // compiled for overlay layers only.
        if constexpr (std::is_same_v<Layer, OverlayChannelLayerRecord>)
        {
            // Compares exactly, with no tolerance: on a 1920 by 1080 canvas the bounds must be 0,
            // 0, 1920, 1080 with rotation 0, and a width of 1919.5 fails.
            if (channel->overlay_type == kOverlayChannelTypeFullScreen &&
                !(layer.overlay_x == 0.0 && layer.overlay_y == 0.0 &&
                  layer.overlay_width == static_cast<double>(layer.width) &&
                  layer.overlay_height == static_cast<double>(layer.height) && layer.overlay_rotation == 0.0))
            {
                return Conflict(L"Core full-screen overlay channel layer must occupy the whole shared designer canvas.",
                                layer.id);
            }
        }
        // Looks only at later layers, as pairs with earlier ones were compared on their turn. Ids
        // must be unique across the whole list of this side, not just within a channel.
        for (std::size_t j = i + 1; j < layers.size(); ++j)
        {
            if (layers[j].id == layer.id)
            {
                return Conflict(side.layerDuplicated, layer.id);
            }
        }
    }
    return std::nullopt;
}

// Supplies the index loop CheckChannel depends on; an empty list passes.
template <typename Channel>
RuleOutcome CheckChannels(const DomainSnapshot& snapshot, const std::vector<Channel>& channels, const ChannelSide& side)
{
    for (std::size_t i = 0; i < channels.size(); ++i)
    {
        if (RuleOutcome failure = CheckChannel(snapshot, channels, i, side))
        {
            return failure;
        }
    }
    return std::nullopt;
}

} // namespace

RuleOutcome CheckOverlayChannels(ValidationContext& context)
{
    return CheckChannels(context.snapshot, context.snapshot.overlay_channels, kOverlaySide);
}

RuleOutcome CheckUnderlayChannels(ValidationContext& context)
{
    return CheckChannels(context.snapshot, context.snapshot.underlay_channels, kUnderlaySide);
}

// Complements CheckOverlayChannelLayers: this step finds channels without their layer, the other
// finds layers without their channel.
RuleOutcome CheckOverlayLayerCounts(ValidationContext& context)
{
    return CheckLayerCounts(context.snapshot, context.snapshot.overlay_channels,
                            context.snapshot.overlay_channel_layers, kOverlaySide);
}

RuleOutcome CheckOverlayChannelLayers(ValidationContext& context)
{
    return CheckLayers(context.snapshot, context.snapshot.overlay_channel_layers, kOverlaySide, FindOverlayChannelById);
}

// Uses the same counting rule as the overlay side, over the underlay lists and messages.
RuleOutcome CheckUnderlayLayerCounts(ValidationContext& context)
{
    return CheckLayerCounts(context.snapshot, context.snapshot.underlay_channels,
                            context.snapshot.underlay_channel_layers, kUnderlaySide);
}

RuleOutcome CheckUnderlayChannelLayers(ValidationContext& context)
{
    return CheckLayers(context.snapshot, context.snapshot.underlay_channel_layers, kUnderlaySide,
                       FindUnderlayChannelById);
}

} // namespace Orvex::Native::Core::Validation
