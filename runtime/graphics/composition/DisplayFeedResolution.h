#pragma once

#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <cstdint>
#include <string>

namespace Orvex::Native::Graphics
{

// What a display feed resolved to in one render state.
struct DisplayRenderState
{
    std::uint64_t FrameNumber = 0;
    std::uint64_t StateRevision = 0;
    std::uint32_t FeedKind = 0;
    std::wstring LayoutId; // for channel layer feeds the channel id
    std::wstring SceneId;
    std::wstring SourceId; // the scope kind for scope feeds, the document for designer canvas feeds
    std::wstring MultiviewId;
    std::wstring ChannelLayerId;
    std::uint32_t SceneCount = 0;
    std::uint32_t VisibleItemCount = 0;
    std::uint64_t DisplayRenderNanoseconds = 0;
    std::uint64_t SceneRenderNanoseconds = 0;
    std::uint64_t OverlayRenderNanoseconds = 0;
    bool Resolved = false;
};

} // namespace Orvex::Native::Graphics

namespace Orvex::Native::Graphics::Composition
{

// Feed kinds 1 preview, 2 program, 3 scene, 4 source, 5 multiview, 6 replay, 7 scope,
// 8 and 13 a source id as given, 9 overlay and 10 underlay channel layer, 11 transition
// preview, 12 designer canvas; anything else resolves nothing.
DisplayRenderState ResolveDisplayFeed(const DisplayFeedDescriptor& descriptor, const SceneRenderState& state);
// The same into `result`, whose texts keep their storage (a steady caller allocates nothing).
void ResolveDisplayFeed(const DisplayFeedDescriptor& descriptor, const SceneRenderState& state,
                        DisplayRenderState& result);

// The scene of that id: on the active layout first, else the first of any layout;
// null for an empty id or none.
const SceneRenderScene* FindScene(const SceneRenderState& state, const std::wstring& sceneId);

// The first scene of that id on the layout, with no fallback to other layouts; an empty
// layout id falls back to the form above.
const SceneRenderScene* FindScene(const SceneRenderState& state, const std::wstring& layoutId,
                                  const std::wstring& sceneId);

// The first source of that id; null for an empty id or none.
const SceneRenderSource* FindSource(const SceneRenderState& state, const std::wstring& sourceId);

// The multiview of that id; for an empty id the best of all: of the state's collection,
// then the lowest display order, then the lowest id.
const MultiviewRenderDefinition* FindMultiview(const SceneRenderState& state, const std::wstring& multiviewId);

// The overlay layer (underlay for feed kind 10) of that id, on the channel when one is given.
const ChannelLayerRenderDefinition* FindChannelLayer(const SceneRenderState& state, std::uint32_t feedKind,
                                                     const std::wstring& channelId, const std::wstring& layerId);

// Group, virtual set and multilayer sources.
bool IsSourceGroup(const SceneRenderSource* source) noexcept;

} // namespace Orvex::Native::Graphics::Composition
