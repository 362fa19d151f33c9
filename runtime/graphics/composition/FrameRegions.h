#pragma once

#include "runtime/av/VideoFrameLayout.h"
#include "runtime/graphics/renderstate/SceneRecords.h"
#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Frames that are atlases of cards: the filter plan of such a frame (a leading placement
// crop split off, the cards moved into the cropped frame), one card as a crop-only
// source, the per-card key texts, and the runtime source an owner id stands for.
namespace Orvex::Native::Graphics::FrameRegions
{

inline constexpr std::wstring_view kPlacementCropPrefix = L"placement-crop:";

struct FilterPlan
{
    SceneRenderSource source;                       // without its placement crop node
    std::optional<SceneRenderSource> placementSource; // the placement crop node alone
    std::vector<Runtime::Av::VideoFrameRegion> regions; // in the plan's frame
    std::uint32_t width = 1;
    std::uint32_t height = 1;
};

FilterPlan BuildFilterPlan(const SceneRenderSource& source, const Runtime::Av::VideoFrameLayout& layout,
                           std::uint32_t width, std::uint32_t height);

// The source with one crop node that cuts the region out of a frame of that size.
SceneRenderSource CropSource(const SceneRenderSource& source, const Runtime::Av::VideoFrameRegion& region,
                             std::uint32_t frameWidth, std::uint32_t frameHeight);

// owner, U+001E, "card:", the id in decimal.
std::wstring Owner(std::wstring_view owner, std::uint64_t id);

// The key starts with the prefix and the id after it (read up to U+001F) is not among
// the active ids; an id without leading digits or beyond 64 bits counts as retired.
bool RetiredKey(std::wstring_view key, std::wstring_view prefix, const std::set<std::uint64_t>& activeIds);

// A state's source, or a synthetic per-item source of a live chat item, or nothing.
class RuntimeSource
{
public:
    RuntimeSource() = default;
    explicit RuntimeSource(const SceneRenderSource* borrowed) : borrowed_(borrowed) {}
    explicit RuntimeSource(SceneRenderSource owned)
        : owned_(std::make_shared<const SceneRenderSource>(std::move(owned))) {}

    const SceneRenderSource* get() const noexcept { return owned_ ? owned_.get() : borrowed_; }
    explicit operator bool() const noexcept { return get() != nullptr; }
    bool Owned() const noexcept { return owned_ != nullptr; }

private:
    const SceneRenderSource* borrowed_ = nullptr;
    std::shared_ptr<const SceneRenderSource> owned_;
};

inline constexpr std::int32_t kLiveChatSourceType = 82;

RuntimeSource ResolveRuntimeSource(const SceneRenderState& state, const std::wstring& id);

} // namespace Orvex::Native::Graphics::FrameRegions
