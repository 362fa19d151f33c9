#pragma once

#include "runtime/av/MediaFrameOrigin.h"
#include "runtime/core/filters/FilterProviderRecords.h"
#include "runtime/graphics/renderstate/SceneRecords.h"
#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Planning rules for the visual filters that provider modules implement: which nodes run
// and in which order, the key of each provider instance, the values handed to it, the
// auxiliary textures and audio levels a filter reads, the face rectangles of the
// selected-face blur and the instance keys still in use.
namespace Orvex::Native::Graphics::ProviderVisualFilters
{

inline constexpr std::uint32_t kProviderVisualCatalogFlag = 2;
inline constexpr std::uint32_t kRunsOnlyWithInputCatalogFlag = 4;

enum TextureRequestKind : std::uint32_t
{
    TextureRequestSource = 1,
    TextureRequestFile = 2,
};

// An auxiliary input a provider filter asks for.
struct TextureRequest
{
    std::wstring Name;  // the catalog parameter that names the input
    std::wstring Value; // a source id or a file path
    std::uint32_t Kind = TextureRequestSource;

    bool operator==(const TextureRequest&) const = default;
};

inline constexpr std::size_t kMaximumTextureRequests = 3;

bool IsProviderNode(const SceneRenderFilterNode& node) noexcept;
bool IsExecutable(const SceneRenderFilterNode& node) noexcept;
// False when a filter that runs only with an input has none set this frame.
bool RequiresFrameEvaluation(const SceneRenderFilterNode& node);
std::vector<const SceneRenderFilterNode*> OrderedExecutable(const std::vector<SceneRenderFilterNode>& nodes);

// Scope US node id; scopes are "source:" + source or scene id, or "item:" + item id.
std::wstring RuntimeKey(std::wstring_view scope, const SceneRenderFilterNode& node);

// The text of the first parameter of that name when it is a text, else empty.
std::wstring TextValue(const SceneRenderFilterNode& node, std::wstring_view name);

std::vector<Core::FilterProviderParameterValue> ParameterValues(const SceneRenderFilterNode& node);
// Same names, kinds and values position by position; a NaN never equals anything.
bool ParametersEqual(const std::vector<SceneRenderFilterParameter>& a,
                     const std::vector<SceneRenderFilterParameter>& b) noexcept;

// Throws std::invalid_argument beyond three requests.
std::vector<TextureRequest> TextureRequests(const SceneRenderFilterNode& node);

// The levels of the source named by "audio_source", each within 0..1.
std::optional<std::pair<float, float>> ResolveAudioLevels(const SceneRenderFilterNode& node,
                                                          const SceneRenderState& state);

// Copies of the enabled provider selected-face blurs of the source, in chain order.
std::vector<SceneRenderFilterNode> SelectedFaceFilters(const SceneRenderSource& source);

// Four bounds (left, top, right, bottom) per rectangle to blur; the whole frame when the
// face data of the frame cannot be found, nothing when no face is selected.
std::vector<float> SelectedFaceBounds(const SceneRenderFilterNode& node, const Core::MediaFrameOrigin& origin);

// The keys of every provider instance the state can still need, disabled ones included.
std::set<std::wstring> ActiveRuntimeKeys(const SceneRenderState& state);

} // namespace Orvex::Native::Graphics::ProviderVisualFilters
