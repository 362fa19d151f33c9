/*
 * Builds the strings under which textures are cached and decides, from a key alone, whether its
 * texture still has a live owner. The builders share two joiners, one for the layout scope and one
 * for the group marker, so drawing a group canvas and looking up an item's frames lead to the same
 * key. The two tests at the end take keys apart again by prefix and field position, so a change of
 * field order in a builder has to be repeated in both.
 */
#include "TextureKeys.h"

#include "ReplayFrameSources.h"
#include "SourceSettings.h"

namespace Orvex::Native::Graphics
{

namespace
{

constexpr std::wstring_view kLayoutTexturePrefix = L"layout-texture";
// The separators on both sides are part of the marker, so an id that merely contains the word does
// not match. The first hex escape stops at the g, which is no hex digit; a word starting with a to
// f would be swallowed by it.
constexpr std::wstring_view kGroupMarker = L"\x1Fgroup\x1F";

constexpr std::int32_t kSourceTypeGroup = 15;
constexpr std::int32_t kSourceTypeReplay = 21;
constexpr std::int32_t kSourceTypeDynamicCameraGrid = 25;
constexpr std::int32_t kSourceTypeInstantReplay = 33;
constexpr std::int32_t kSourceTypeVirtualSet = 85;
constexpr std::int32_t kSourceTypeMultilayer = 86;

// The layout id must hold no separator, because the key tests find the inner key by counting
// fields.
std::wstring JoinLayoutKey(std::wstring_view layoutId, std::wstring_view key)
{
    std::wstring joined;
    joined.reserve(kLayoutTexturePrefix.size() + layoutId.size() + key.size() + 2);
    joined.append(kLayoutTexturePrefix).push_back(kTextureKeySeparator);
    joined.append(layoutId).push_back(kTextureKeySeparator);
    joined.append(key);
    return joined;
}

std::wstring GroupKey(std::wstring_view sourceId, std::wstring_view itemId)
{
    std::wstring key(sourceId);
    key.append(kGroupMarker).append(itemId);
    return key;
}

// The field that starts at `from` and runs to the next separator or the end.
std::wstring_view FieldAt(std::wstring_view key, std::size_t from) noexcept
{
    const std::size_t end = key.find(kTextureKeySeparator, from);
    return key.substr(from, end == std::wstring_view::npos ? std::wstring_view::npos : end - from);
}

// The position after the `count`-th separator at or after `from`, or npos.
std::size_t SkipFields(std::wstring_view key, std::size_t from, int count) noexcept
{
    std::size_t at = from;
    for (int index = 0; index < count; ++index)
    {
        const std::size_t separator = key.find(kTextureKeySeparator, at);
        if (separator == std::wstring_view::npos)
        {
            return std::wstring_view::npos;
        }
        at = separator + 1;
    }
    return at;
}

bool Contains(const std::set<std::wstring>& ids, std::wstring_view id)
{
    return ids.find(std::wstring(id)) != ids.end();
}

// For layout-texture US L1 US cam US group US item7 with cam and item7 live, the marker test lets
// the key pass, the whole-key and leading-id matches fail, and the field after L1 gives cam, so
// the key is active.
bool KeyIsActive(std::wstring_view key, const std::set<std::wstring>& activeIds)
{
    // This rejection has to come before the accepting tests: an unscoped group key starts with its
    // source id, so a live source would otherwise keep the canvas of a removed item.
    const std::size_t marker = key.find(kGroupMarker);
    if (marker != std::wstring_view::npos && !Contains(activeIds, FieldAt(key, marker + kGroupMarker.size())))
    {
        return false;
    }
    if (Contains(activeIds, key))
    {
        return true;
    }
    for (const std::wstring& id : activeIds)
    {
        // The character after the id must end it, so cam accepts cam:2 but not camera. An empty id
        // is skipped because it is a prefix of any key.
        if (!id.empty() && id.size() < key.size() && key.compare(0, id.size(), id) == 0 &&
            (key[id.size()] == L':' || key[id.size()] == kTextureKeySeparator))
        {
            return true;
        }
    }
    const std::size_t first = key.find(kTextureKeySeparator);
    if (first == std::wstring_view::npos || first == 0)
    {
        return false;
    }
    const std::wstring_view prefix = key.substr(0, first);
    const std::wstring_view rest = key.substr(first + 1);
    if (prefix == L"designer-frame")
    {
        return KeyIsActive(rest, activeIds);
    }
    if (prefix == L"provider-visual")
    {
        return Contains(activeIds, rest);
    }
    if (prefix == L"scene-zoom-input" || prefix == L"scene-zoom-output")
    {
        // Three fields lie between the prefix and the id. The id is all that follows them,
        // separators included, so a composite id is compared whole.
        const std::size_t at = SkipFields(key, first + 1, 3);
        return at != std::wstring_view::npos && at < key.size() && Contains(activeIds, key.substr(at));
    }
    if (prefix == L"scene-filter" || prefix == L"item-filter-visual" || prefix == kLayoutTexturePrefix ||
        prefix == L"source-filter")
    {
        const std::size_t second = SkipFields(key, first + 1, 1);
        if (second == std::wstring_view::npos)
        {
            return false;
        }
        std::size_t at = second;
        if (prefix == L"source-filter" && FieldAt(key, first + 1) == kLayoutTexturePrefix)
        {
            // Here second points at the layout id, so one more skip is needed: source-filter US
            // layout-texture US L1 US cam yields cam.
            at = SkipFields(key, second, 1);
            if (at == std::wstring_view::npos)
            {
                return false;
            }
        }
        return Contains(activeIds, FieldAt(key, at));
    }
    return false;
}

} // namespace

std::wstring LayoutScopedSourceFrameId(const std::wstring& sourceId, const std::wstring& layoutId)
{
    if (sourceId.empty() || layoutId.empty())
    {
        return {};
    }
    return JoinLayoutKey(layoutId, sourceId);
}

} // namespace Orvex::Native::Graphics

namespace Orvex::Native::Graphics::Composition
{

std::wstring LayoutScopedTextureKey(const std::wstring& layoutId, const std::wstring& key)
{
    return layoutId.empty() ? key : JoinLayoutKey(layoutId, key);
}

// Matches what ResolveSceneItemFrameSourceId returns for a group source in the same layout whose
// id and referenceItemId equal the item's sourceId and id. Change both together, or the drawn
// canvas is not found.
std::wstring SourceGroupTextureKey(const SceneRenderScene& scene, const SceneRenderItem& groupItem)
{
    return LayoutScopedTextureKey(scene.layoutId, GroupKey(groupItem.sourceId, groupItem.id));
}

std::wstring ResolveSceneItemFrameSourceId(const SceneRenderSource* source, const std::wstring& sourceId,
                                           const std::wstring& layoutId)
{
    if (source == nullptr)
    {
        return sourceId;
    }
    const std::int32_t type = source->sourceType;
    if (type == kSourceTypeGroup || type == kSourceTypeVirtualSet || type == kSourceTypeMultilayer)
    {
        return LayoutScopedTextureKey(layoutId, GroupKey(source->id, source->referenceItemId));
    }
    // With a displayed scene the key comes from the caller's id; frameSourceId counts only for the
    // cases below.
    if (!source->displayedSceneId.empty())
    {
        return LayoutScopedTextureKey(layoutId, sourceId);
    }
    const std::wstring& id = source->frameSourceId.empty() ? sourceId : source->frameSourceId;
    if (type == kSourceTypeReplay || type == kSourceTypeInstantReplay)
    {
        // The caller's id and the layout play no part for replays. A missing or unrecognised
        // setting falls back to kReplayProgramSourceId.
        std::wstring frameId = SourceSettings::Text(*source, L"sourceFrameId", std::wstring());
        return IsReplayFrameSourceId(frameId) ? frameId : std::wstring(kReplayProgramSourceId);
    }
    // Without a layout the grid falls through to the plain id, since the scoped form would be
    // empty.
    if (type == kSourceTypeDynamicCameraGrid && !layoutId.empty())
    {
        return LayoutScopedSourceFrameId(id, layoutId);
    }
    return id;
}

bool TextureKeyIsActiveForSource(const std::wstring& key, const std::set<std::wstring>& activeIds)
{
    return KeyIsActive(key, activeIds);
}

// Compares views without building strings. For designer-frame keys it is stricter than the
// activity test: the rest must equal the id, and a nested key is not taken apart.
bool TextureKeyReferencesSource(const std::wstring& key, std::wstring_view sourceId) noexcept
{
    if (sourceId.empty())
    {
        return false;
    }
    if (key == sourceId)
    {
        return true;
    }
    const std::wstring_view view = key;
    const std::size_t first = view.find(kTextureKeySeparator);
    if (first != std::wstring_view::npos && first > 0)
    {
        const std::wstring_view prefix = view.substr(0, first);
        if (prefix == L"designer-frame")
        {
            return view.substr(first + 1) == sourceId;
        }
        if (prefix == L"scene-zoom-input" || prefix == L"scene-zoom-output")
        {
            return view.substr(view.rfind(kTextureKeySeparator) + 1) == sourceId;
        }
    }
    if (first == kLayoutTexturePrefix.size() && view.substr(0, first) == kLayoutTexturePrefix)
    {
        const std::size_t second = view.find(kTextureKeySeparator, first + 1);
        if (second != std::wstring_view::npos && second + 1 < view.size())
        {
            const std::wstring_view inner = view.substr(second + 1);
            if (inner == sourceId)
            {
                return true;
            }
            // A group canvas belongs to its source too: for cam, the inner key cam US group US
            // item7 matches, while camera fails because the marker must follow the id at once.
            return inner.size() > sourceId.size() && inner.substr(0, sourceId.size()) == sourceId &&
                   inner.substr(sourceId.size(), kGroupMarker.size()) == kGroupMarker;
        }
    }
    return false;
}

} // namespace Orvex::Native::Graphics::Composition
