#pragma once

// The small conversions between stored transitions and what plays them: an Auto
// Switcher item's own transition as a saved one, the key of a stinger clip prepared
// for a show or hide, and which overlay or underlay channel of a collection is first.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/graphics/GraphicsSession.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Orvex::Native::Runtime
{

// An active saved transition with the override's settings and the given id (an Auto
// Switcher item passes its own id); collection, default and quick fields stay unset.
Core::SavedSceneTransitionRecord
TransitionOverrideAsTransitionRecord(const Core::SceneTransitionOverrideRecord& override, std::wstring_view id);

// Everything a prepared stinger clip depends on: the transition and its media, the
// duration (`durationMilliseconds` when not 0, else the transition's, else 300), the
// cut point, the matte and the layout's frame rate, so that a clip made at another
// rate or size is never reused.
std::wstring VisibilityStingerClipCacheKey(const Core::SavedSceneTransitionRecord& transition,
                                           std::uint32_t durationMilliseconds,
                                           const Graphics::GraphicsSessionSnapshot& graphics);

// The collection's channel that comes first: lowest display order, then channel id,
// then record id, texts compared code unit by code unit. Empty when it has none.
std::wstring FirstOverlayChannelId(const Core::DomainSnapshot& domain, std::wstring_view collectionId);
std::wstring FirstUnderlayChannelId(const Core::DomainSnapshot& domain, std::wstring_view collectionId);

} // namespace Orvex::Native::Runtime
