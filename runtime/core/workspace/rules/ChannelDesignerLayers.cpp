/*
 * Keeps the layer lists of overlay and underlay channels in step with the channels themselves. The
 * entry point first removes layers that no longer fit their channel, for both kinds, then walks
 * the channels to repair the first matching layer or append a new one. That order matters: a layer
 * filed under the wrong collection is gone before the second step looks, so its channel can get a
 * fresh one in the same call. One set of templates serves both kinds, with a table of member
 * pointers standing in for the differently named box fields.
 */
#include "runtime/core/workspace/rules/ChannelDesignerLayers.h"

#include "runtime/core/workspace/PanelRows.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Orvex::Native::Core
{
namespace
{

constexpr std::uint32_t kFullAlpha = 255;

// The two layer kinds differ only in the names of their box fields and in the full-frame
// rule, which only overlay channels have.
template <typename Layer> struct LayerBox
{
    double Layer::*x;
    double Layer::*y;
    double Layer::*width;
    double Layer::*height;
    double Layer::*rotation;
};

// EnsureLayers deduces its layer type from both the list and this table, so pairing a list with
// the table of the other kind does not compile.
constexpr LayerBox<OverlayChannelLayerRecord> kOverlayBox{
    &OverlayChannelLayerRecord::overlay_x, &OverlayChannelLayerRecord::overlay_y,
    &OverlayChannelLayerRecord::overlay_width, &OverlayChannelLayerRecord::overlay_height,
    &OverlayChannelLayerRecord::overlay_rotation};
constexpr LayerBox<UnderlayChannelLayerRecord> kUnderlayBox{
    &UnderlayChannelLayerRecord::underlay_x, &UnderlayChannelLayerRecord::underlay_y,
    &UnderlayChannelLayerRecord::underlay_width, &UnderlayChannelLayerRecord::underlay_height,
    &UnderlayChannelLayerRecord::underlay_rotation};

// The channel type picks the overload, so EnsureLayers can ask without knowing which kind it works
// on.
bool IsFullFrame(const OverlayChannelRecord& channel) noexcept
{
    return channel.overlay_type == kOverlayChannelTypeFullScreen;
}

bool IsFullFrame(const UnderlayChannelRecord&) noexcept
{
    return false;
}

// Whitespace alone counts as empty: "  Fade " gives "Fade", while "   " gives the fallback.
std::wstring TextOr(std::wstring_view value, const wchar_t* fallback)
{
    const std::wstring_view trimmed = TrimWhitespaceView(value);
    return trimmed.empty() ? std::wstring(fallback) : std::wstring(trimmed);
}

// Degrees in (-180, 180]; 0 for a value that is not finite.
double NormalizedRotation(double degrees) noexcept
{
    if (!std::isfinite(degrees))
    {
        return 0.0;
    }
    // fmod keeps the sign of its input, so r lies strictly between -360 and 360 and a single turn
    // is enough to correct it: 270 becomes -90, 540 becomes 180, and -180 becomes 180.
    double r = std::fmod(degrees, 360.0);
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

// Takes the first active default transition in storage order. With none the result is empty and is
// stored like that; EnsureLayers fills empty ids, so a later call tries again.
std::wstring DefaultLayerTransition(const DomainSnapshot& snapshot, std::wstring_view collectionId)
{
    const auto found = std::find_if(snapshot.saved_scene_transitions.begin(), snapshot.saved_scene_transitions.end(),
                                    [&](const SavedSceneTransitionRecord& transition) {
                                        return transition.collection_id == collectionId && transition.is_active &&
                                               transition.is_default;
                                    });
    return found == snapshot.saved_scene_transitions.end() ? std::wstring() : found->id;
}

template <typename Channel, typename Layer>
void DropOrphanLayers(std::vector<Layer>& layers, const std::vector<Channel>& channels)
{
    std::erase_if(layers,
                  [&](const Layer& layer)
                  {
                      const auto channel = std::find_if(channels.begin(), channels.end(),
                                                        [&](const Channel& candidate)
                                                        { return candidate.id == layer.channel_entity_id; });
                      // An empty collection id is refused on its own, since two empty ids would
                      // otherwise compare equal and keep the layer.
                      return channel == channels.end() || layer.collection_id.empty() ||
                             layer.collection_id != channel->collection_id;
                  });
}

// At both call sites `channels` and `layers` are lists inside `snapshot`, so nothing here may grow
// the channel list during the loop or hold a layer reference across the push_back.
template <typename Channel, typename Layer>
CoreResult EnsureLayers(DomainSnapshot& snapshot, const std::vector<Channel>& channels, std::vector<Layer>& layers,
                        const LayerBox<Layer>& box, const wchar_t* prefix, const wchar_t* idFailure,
                        DomainIdRandomSource& random)
{
    for (const Channel& channel : channels)
    {
        const LayoutRecord* layout = FirstLayoutForCollection(snapshot, channel.collection_id);
        // Without a layout there is no size to build from; a layer the channel already has then
        // stays as it is, not normalised.
        if (layout == nullptr)
        {
            continue;
        }
        const bool fullFrame = IsFullFrame(channel);
        const auto found = std::find_if(layers.begin(), layers.end(),
                                        [&](const Layer& layer) {
                                            return layer.channel_entity_id == channel.id &&
                                                   layer.collection_id == channel.collection_id;
                                        });
        // Only the first match is repaired. Further layers of the same channel stay in the list
        // unchanged.
        if (found != layers.end())
        {
            Layer& layer = *found;
            layer.collection_id = channel.collection_id;
            layer.effect = TextOr(layer.effect, L"Cut");
            layer.stinger_input = TextOr(layer.stinger_input, L"None");
            layer.alpha = std::min(layer.alpha, kFullAlpha);
            layer.*box.rotation = NormalizedRotation(layer.*box.rotation);
            if (layer.transition_id.empty())
            {
                layer.transition_id = DefaultLayerTransition(snapshot, channel.collection_id);
            }
            // The box follows the layer's own stored size, not the layout's, and this comes after
            // the rotation step so that 0 wins.
            if (fullFrame)
            {
                layer.*box.x = 0.0;
                layer.*box.y = 0.0;
                layer.*box.width = static_cast<double>(layer.width);
                layer.*box.height = static_cast<double>(layer.height);
                layer.*box.rotation = 0.0;
            }
            continue;
        }
        Layer layer;
        layer.id = GenerateDomainId(prefix, random);
        // Tested before the append, so a layer without an id does not enter the list.
        if (layer.id.empty())
        {
            return CoreFailure(CoreErrorCode::InternalError, idFailure);
        }
        layer.channel_entity_id = channel.id;
        layer.collection_id = channel.collection_id;
        layer.name = TextOr(layout->name, L"Layer");
        layer.width = std::max<std::uint32_t>(layout->width, 1);
        layer.height = std::max<std::uint32_t>(layout->height, 1);
        layer.effect = L"Cut";
        layer.effect_duration = 2000;
        layer.duration = 3000;
        layer.duration_unit = 1;
        layer.stinger_input = L"None";
        layer.stinger_cut_point = 0;
        layer.stinger_cut_point_unit = 1;
        layer.alpha = kFullAlpha;
        layer.*box.x = 0.0;
        layer.*box.y = 0.0;
        // Integer halves: a 1920 by 1080 layer gets a 960 by 540 box at 0, 0. A width of 1 halves
        // to 0 and is raised to 1.
        layer.*box.width = fullFrame ? layer.width : std::max<std::uint32_t>(layer.width / 2, 1);
        layer.*box.height = fullFrame ? layer.height : std::max<std::uint32_t>(layer.height / 2, 1);
        layer.*box.rotation = 0.0;
        layer.transition_id = DefaultLayerTransition(snapshot, channel.collection_id);
        layer.transition_duration_ms = CollectionDurationSeed(snapshot, channel.collection_id);
        layers.push_back(std::move(layer));
    }
    return CoreOk();
}

} // namespace

CoreResult EnsureDorezuzOvezorovLayers(DomainSnapshot& snapshot, DomainIdRandomSource& random)
{
    // Both lists are cleaned before either is filled, so a failure on an overlay id still leaves
    // the underlay orphans removed, with no underlay layer made or repaired.
    DropOrphanLayers(snapshot.overlay_channel_layers, snapshot.overlay_channels);
    DropOrphanLayers(snapshot.underlay_channel_layers, snapshot.underlay_channels);
    if (CoreResult result =
            EnsureLayers(snapshot, snapshot.overlay_channels, snapshot.overlay_channel_layers, kOverlayBox, L"ocl",
                         L"Core domain could not generate an overlay channel layer id.", random);
        result.Failed())
    {
        return result;
    }
    return EnsureLayers(snapshot, snapshot.underlay_channels, snapshot.underlay_channel_layers, kUnderlayBox, L"ucl",
                        L"Core domain could not generate an underlay channel layer id.", random);
}

} // namespace Orvex::Native::Core
