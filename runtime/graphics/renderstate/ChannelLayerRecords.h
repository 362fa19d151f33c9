#pragma once

#include "SceneRecords.h"
#include "TransitionRecords.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Overlay and underlay channel layers, multiviews and multilayer presets of the render
// state.
namespace Orvex::Native::Graphics
{

enum class ChannelLayerRenderKind : std::int32_t
{
    Overlay = 1,  // drawn above the program
    Underlay = 2, // drawn below it
};

// A program scene and a channel scene that must not be shown together.
struct ChannelItemSceneExclusion
{
    std::wstring sceneId;     // the program scene
    std::wstring itemSceneId; // the channel scene excluded while it is shown
};

// The in and out transitions of one channel scene.
struct ChannelLayerSceneTransitionDefinition
{
    std::wstring sceneId;
    SceneRenderVisibilityTransitionStart inTransition;
    SceneRenderVisibilityTransitionStart outTransition;
};

// One overlay or underlay channel layer on one layout.
struct ChannelLayerRenderDefinition
{
    std::vector<ChannelItemSceneExclusion> sceneExclusions;
    std::wstring layerId;
    std::wstring channelEntityId;
    std::wstring channelId;
    std::wstring layoutId;
    ChannelLayerRenderKind kind = ChannelLayerRenderKind::Overlay;
    std::int64_t channelDisplayOrder = 0;
    std::uint32_t layoutWidth = 1;
    std::uint32_t layoutHeight = 1;
    std::int32_t alpha = 255;
    // The layer's own transition.
    std::int32_t transitionKind = 1;
    std::int32_t transitionDurationMs = 0;
    std::int32_t transitionDirection = 1;
    bool transitionSwipeIn = true;
    std::uint32_t transitionColor = 0xFF000000u;
    double transitionSwitchPoint = 0.5;
    std::int32_t transitionLumaWipePattern = 1;
    std::wstring transitionLumaImagePath;
    GraphicsTransitionEffectParameters transitionEffect;
    std::wstring transitionId;
    std::optional<SceneRenderVisibilityTransitionStart> transitionStart;
    double stingerPoint = 0.5;
    std::shared_ptr<const GraphicsStingerVideoClip> stingerClip;
    SceneRenderVisibilityTransition visibilityTransition;
    // The layer rectangle in layout pixels; the rotation in degrees.
    double placementX = 0.0;
    double placementY = 0.0;
    double placementWidth = 0.0;
    double placementHeight = 0.0;
    double placementRotation = 0.0;
    std::vector<std::wstring> sceneIds; // the channel's scenes, in channel scene order
    std::vector<ChannelLayerSceneTransitionDefinition> sceneTransitions;
};

struct MultiviewRenderScene
{
    std::wstring sceneId;
    std::int64_t displayOrder = 0;
};

struct MultiviewRenderSource
{
    std::wstring sourceId;
    std::wstring sourceName;
    std::int64_t displayOrder = 0;
};

struct MultiviewRenderDefinition
{
    std::wstring id;
    std::wstring collectionId;
    std::wstring name;
    bool showPreview = false;
    bool showProgram = false;
    bool showScenes = false;
    std::int32_t gridMode = 0;
    std::int64_t displayOrder = 0;
    std::vector<MultiviewRenderScene> scenes;
    std::vector<MultiviewRenderSource> sources;
};

// The render state of one multilayer preset.
struct MultilayerPresetRenderState
{
    std::wstring targetId;
    std::wstring presetId;
    std::wstring selection;
    std::int32_t durationMs = 0;
    SceneRenderVisibilityTransitionStart firstTransition;  // of the preset's changing layers
    std::uint32_t firstTransitionParameter = 0;             // its easing
    SceneRenderVisibilityTransitionStart secondTransition; // of the other layers
    std::uint32_t secondTransitionParameter = 0;
};

} // namespace Orvex::Native::Graphics
