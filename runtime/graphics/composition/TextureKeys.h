#pragma once

#include "runtime/graphics/renderstate/SceneRecords.h"

#include <set>
#include <string>
#include <string_view>

// Keys of the backend's texture cache. Fields are joined by U+001F; layout-scoped keys
// are "layout-texture" US layoutId US innerKey, group keys sourceId US "group" US itemId.
namespace Orvex::Native::Graphics
{

inline constexpr wchar_t kTextureKeySeparator = L'\x1F';

// "layout-texture" US layoutId US sourceId, or empty when either id is empty.
std::wstring LayoutScopedSourceFrameId(const std::wstring& sourceId, const std::wstring& layoutId);

} // namespace Orvex::Native::Graphics

namespace Orvex::Native::Graphics::Composition
{

// The key itself when the layout id is empty, else scoped by the layout.
std::wstring LayoutScopedTextureKey(const std::wstring& layoutId, const std::wstring& key);

// The key of the group canvas texture drawn for a group item.
std::wstring SourceGroupTextureKey(const SceneRenderScene& scene, const SceneRenderItem& groupItem);

// The key under which the frames of an item's source are found.
std::wstring ResolveSceneItemFrameSourceId(const SceneRenderSource* source, const std::wstring& sourceId,
                                           const std::wstring& layoutId);

// A cached texture is kept only while its key is active for one of the live ids.
bool TextureKeyIsActiveForSource(const std::wstring& key, const std::set<std::wstring>& activeIds);

// The cached texture belongs to the source and goes when the source's textures are removed.
bool TextureKeyReferencesSource(const std::wstring& key, std::wstring_view sourceId) noexcept;

} // namespace Orvex::Native::Graphics::Composition
