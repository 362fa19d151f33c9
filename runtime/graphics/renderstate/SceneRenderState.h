#pragma once

#include "ChannelLayerRecords.h"
#include "DisplayRecords.h"
#include "MotionDesignerRecords.h"
#include "SceneRecords.h"
#include "SharedList.h"
#include "TransitionRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Orvex::Native::Graphics
{

// The studio transition state of a render state. The trailing values carry the output
// settings of a transition preview: width and height in the first, pixel format and
// colour space in the second, colour range and transfer function in the third (each
// pair low word first); a width or height of 0 means not configured.
struct SceneRenderTransitionState
{
    std::uint64_t sequence = 0;
    bool running = false;
    bool option = false;
    std::int32_t kind = 2; // 1..10
    std::wstring fromSceneId;
    std::wstring toSceneId;
    std::uint64_t previewSize = 0;
    std::uint64_t previewFormat = 0;
    std::uint64_t previewColor = 0;
};

// The output settings of a transition preview, as the transition state carries them.
struct TransitionPreviewRenderSettings
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t pixelFormat = 0;
    std::uint32_t colorSpace = 0;
    std::uint32_t colorRange = 0;
    std::uint32_t transferFunction = 0;
};

inline TransitionPreviewRenderSettings TransitionPreviewSettingsOf(const SceneRenderTransitionState& state) noexcept
{
    const auto low = [](std::uint64_t value) { return static_cast<std::uint32_t>(value & 0xFFFFFFFFu); };
    const auto high = [](std::uint64_t value) { return static_cast<std::uint32_t>(value >> 32); };
    return {low(state.previewSize),   high(state.previewSize),  low(state.previewFormat),
            high(state.previewFormat), low(state.previewColor), high(state.previewColor)};
}

inline void SetTransitionPreviewSettings(SceneRenderTransitionState& state,
                                         const TransitionPreviewRenderSettings& settings) noexcept
{
    const auto pack = [](std::uint32_t low, std::uint32_t high) {
        return static_cast<std::uint64_t>(low) | (static_cast<std::uint64_t>(high) << 32);
    };
    state.previewSize = pack(settings.width, settings.height);
    state.previewFormat = pack(settings.pixelFormat, settings.colorSpace);
    state.previewColor = pack(settings.colorRange, settings.transferFunction);
}

// One preview guide: a kind such as "action-safe", whether it is drawn and its colour.
struct SceneRenderPreviewGuide
{
    std::wstring kind;
    bool enabled = false;
    std::uint32_t color = 0x66FFFFFFu;
};

// The sixteen preview guide kinds, in the order a render state holds them.
inline constexpr const wchar_t* kSceneRenderPreviewGuideKinds[16] = {
    L"action-safe",       L"title-safe",      L"smpte-ebu",   L"smpte-ebu-4-3",  L"ninety-eighty", L"ninety-eighty-4-3",
    L"horizontal-center", L"vertical-center", L"square-1-1",  L"vertical-9-16",  L"grid-10",       L"grid-3",
    L"grid-4",            L"grid-16",         L"grid-32",     L"grid-64"};

// The complete input of a rendered frame. Built whole by the projection and handed to
// the graphics session; afterwards only read. The four large lists keep their elements
// in shared immutable storage, so copying a state per frame shares every scene and
// source and a write copies only what it changes.
struct SceneRenderState
{
    // The pending edit of a source's canvas.
    struct SourceCanvasEditTarget
    {
        SceneRenderItem item;
        double anchorX = 0.0; // shift in half bounds sizes
        double anchorY = 0.0;
        double boundsScaleX = 1.0;
        double boundsScaleY = 1.0;
        double rotationDelta = 0.0; // degrees
        bool active = false;
    };

    std::uint64_t generation = 0;
    bool generationSet = false;
    std::uint64_t workspaceRevision = 0; // the workspace model revision the state was built from
    std::uint64_t sceneEditRevision = 0;
    std::uint64_t frameNumber = 0;     // set by the render thread per frame
    double frameTimeSeconds = 0.0;     // the clock of timed generated sources
    bool frameTimeFixed = false;       // the frame time is not derived from the frame number
    std::wstring collectionId;
    bool simplifiedScenePreview = false;
    std::wstring appearanceTheme = L"dark";
    bool previewBackgroundCheckerboard = false;
    bool previewBackgroundForAllTypes = true;
    std::vector<std::uint32_t> checkerboardSourceTypes;
    std::wstring layoutId;
    std::wstring previewSceneId;
    std::wstring programSceneId;
    std::wstring editLayoutId;
    std::wstring editSceneId;
    std::uint32_t canvasWidth = 1;
    std::uint32_t canvasHeight = 1;
    std::uint32_t frameRateNumerator = 60;
    std::uint32_t frameRateDenominator = 1;
    ResolvedLayoutRenderColorConfig colorProfile;
    bool studioMode = false;
    bool separatePreviewScene = false;
    bool previewCompositionDisabled = false; // the preview never shares the program's composition
    std::unordered_map<std::wstring, SourceCanvasEditTarget> canvasEditTargets;
    bool displayPointerInputEnabled = false;
    bool sceneEditActive = false;
    std::uint32_t canvasColor = 0xFF1F2937u;
    std::uint32_t previewAreaColor = 0xFF166534u;
    std::uint32_t programAreaColor = 0xFF9A3412u;
    bool hideOverflow = false;
    bool overflowAlwaysVisible = false;
    bool showOverflowEvenWhenSourceInvisible = false;
    bool drawSafeAreas = true;
    bool showPixelAlignmentGuides = true;
    bool multiviewShowSceneNames = true;
    bool multiviewDrawSafeAreas = true;
    SceneRenderTransitionState transition;
    std::optional<GuestScreenRenderPlacement> guestScreenPlacement;
    std::optional<SceneRenderVisibilityTransitionStart> visibilityTransitionStart;
    std::vector<MultilayerPresetRenderState> multilayerPresets;
    bool virtualSetPreview = false; // a virtual set editor preview replaced the preview scene
    std::vector<SceneRenderPreviewGuide> previewGuides;
    SharedList<SceneRenderSource> sources;
    SharedList<SceneRenderScene> scenes;
    std::unordered_set<std::wstring> identifierSet = EmptySet();
    std::unordered_map<std::wstring, std::uint64_t> sourceMotionAppearances = EmptyMap();
    SharedList<MultiviewRenderDefinition> multiviews;
    SharedList<ChannelLayerRenderDefinition> channelLayers;
    std::vector<std::wstring> editSelection;
    bool basicFunctionality = false;
    bool noSceneEdit = true;
    MotionDesignerRenderState motionDesigner;
    // ---- frame facts (gfx38a) ----
    // Set on the copy drawn for a display that shows an uncommitted arrangement.
    bool arrangementPreview = false;
    // ---- end frame facts (gfx38a) ----

private:
    static std::unordered_set<std::wstring> EmptySet()
    {
        std::unordered_set<std::wstring> set;
        set.max_load_factor(1.0f);
        return set;
    }
    static std::unordered_map<std::wstring, std::uint64_t> EmptyMap()
    {
        std::unordered_map<std::wstring, std::uint64_t> map;
        map.max_load_factor(1.0f);
        return map;
    }
};

// A studio transition kind as the render state carries it: 1..10 kept, anything else 2.
constexpr std::int32_t NormalizeSceneTransitionKind(std::int64_t kind) noexcept
{
    return kind >= 1 && kind <= 10 ? static_cast<std::int32_t>(kind) : 2;
}

} // namespace Orvex::Native::Graphics
