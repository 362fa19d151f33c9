#pragma once

// The checks the source creating and placing edits share: the render context a source
// placed in a scene renders in, and the judgement of a new source's type and settings.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/media/providers/SourceProviderRenderContext.h"
#include "runtime/session/RuntimeResult.h"

#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace Providers
{
class SourceProviderCatalog;
} // namespace Providers

// The render context of a source placed in the scene: the named layout's, else that of
// the first layout of the scene's collection (the scene named by id, or by id or name in
// the first active layout's collection), else the first active layout's.
Providers::SourceProviderRuntimeRenderContext SourceProviderRenderContextForScene(const Core::DomainSnapshot& snapshot,
                                                                                  std::wstring_view sceneId,
                                                                                  std::wstring_view layoutId);

// A new source's type is in the registry under its exact name and is not guest media;
// a provider-backed type has its provider judge the requested settings in `context`
// under an id no stored source can have. Other types need no catalog.
RuntimeResult JudgeNewSource(Providers::SourceProviderCatalog* catalog, const std::wstring& typeName,
                             const std::wstring& name, bool hiddenInMixer,
                             const std::vector<Core::SourceSettingRecord>& settings,
                             const Providers::SourceProviderRuntimeRenderContext& context);

// Whether a source of that type may be dropped into the scene: asset scenes and
// scenes of type 3 take none, the system's sound and music scenes only audio sources,
// its video scene only video, every other scene any type.
bool SceneAcceptsDroppedSourceType(const Core::SceneRecord& scene, std::uint32_t sourceType) noexcept;

} // namespace Orvex::Native::Runtime
