#pragma once

// The last source facts a refresh lays over a built render state: how many displays show
// and how many consumers need each source, and the sources that run under a preview id
// outside the workspace (a source being configured, a poster), drawn under that id.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/graphics/renderstate/SceneRenderState.h"
#include "runtime/session/SourceDemand.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Orvex::Native::Runtime
{

struct RenderSourcePreview
{
    std::wstring previewId;
    std::wstring providerKey;
    std::uint32_t sourceType = 0;
    std::vector<Core::SourceSettingRecord> settings;
};

// A source absent from a count map keeps its value; a preview whose id is already a
// render source is not added again.
void ApplyRenderSourceCountersAndPreviews(const SourceCountMap& showing, const SourceCountMap& active,
                                          const std::vector<RenderSourcePreview>& previews,
                                          Graphics::SceneRenderState& state);

// The sources guest individual recordings draw, as (source id, display name): each id
// not yet a render source becomes one, shown and active once, named "Guest session
// recording" when it has no name.
void AppendGuestRecordingRenderSources(const std::vector<std::pair<std::wstring, std::wstring>>& recordings,
                                       Graphics::SceneRenderState& state);

} // namespace Orvex::Native::Runtime
