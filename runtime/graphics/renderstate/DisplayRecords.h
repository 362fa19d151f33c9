#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a display, output or capture shows, how displays attach, where a guest's shared
// screen goes and the incremental updates of a scene edit.
namespace Orvex::Native::Graphics
{

// What a display, output or capture shows. `kind` is a display feed kind 1..13.
struct DisplayFeedDescriptor
{
    std::uint32_t kind = 0;
    std::wstring layoutId;
    std::wstring sceneId;
    std::wstring sourceId;
    std::wstring multiviewId;
    std::wstring channelLayerId;
    std::uint32_t flags = 0; // 2 asks for the simplified scene preview
    // ---- feed order (gfx38a) ----
    // Bit 31 set: the feed has an order among the displays, held in bits 8 to 30.
    std::uint32_t orderingWord = 0;
    // ---- end feed order (gfx38a) ----
    // The multiview row a Multiview feed shows; 0 for every other feed.
    std::uint32_t sceneRow = 0;

    bool operator==(const DisplayFeedDescriptor&) const = default;
};

// ---- feed order (gfx38a) ----
inline constexpr std::uint32_t kDisplayFeedOrderedBit = 0x80000000u;

inline bool HasDisplayFeedOrder(const DisplayFeedDescriptor& feed) noexcept
{
    return (feed.orderingWord & kDisplayFeedOrderedBit) != 0;
}

// The feed order of a feed that has one (see HasDisplayFeedOrder).
inline std::uint32_t DisplayFeedOrder(const DisplayFeedDescriptor& feed) noexcept
{
    return (feed.orderingWord >> 8) & 0x7FFFFFu;
}

inline std::uint32_t MakeDisplayFeedOrderingWord(std::uint32_t order) noexcept
{
    return kDisplayFeedOrderedBit | ((order & 0x7FFFFFu) << 8);
}
// ---- end feed order (gfx38a) ----

// Asks for the simplified scene preview of a feed.
inline constexpr std::uint8_t kDisplayFeedSimplifiedPreviewFlag = 2;

// How a display is attached to the graphics session.
struct DisplayAttachDescriptor
{
    std::uint64_t displayId = 0;  // 0 from the host; the session assigns it
    std::uint32_t surfaceKind = 0; // 4: a host view (Platform::Gpu::HeadlessView handle)
    void* nativeSurface = nullptr; // not owned
    std::uint64_t surfaceDetail = 0;
    std::uint64_t reserved = 0;
    std::uint32_t displayKind = 0;
    DisplayFeedDescriptor feed;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double contentsScale = 1.0; // the layer's contents scale; 1 is used when not above 0
    double secondScale = 1.0;   // kept and reported only
    double canvasCoverage = 1.0; // above 0 up to 1
    bool visible = true;
    std::wstring displayKey;
};

// Where a guest's shared screen appears.
struct GuestScreenRenderPlacement
{
    std::wstring sceneId;
    std::wstring routeText;
    std::wstring itemId;
    std::uint8_t mode = 0;

    bool operator==(const GuestScreenRenderPlacement&) const = default;
};

struct SceneEditRenderDeltaItem
{
    std::wstring itemId;
    double x = 0.0;
    double y = 0.0;
    double horizontalScale = 1.0;
    double verticalScale = 1.0;
    double rotationDegrees = 0.0;
    std::int32_t alignment = 5;
    double width = 0.0;
    double height = 0.0;
    std::wstring sceneId;
};

// An incremental update of the scene edit geometry between two full render states.
struct SceneEditRenderDelta
{
    std::uint64_t revision = 0;
    std::wstring layoutId;
    std::wstring sceneId;
    std::vector<std::wstring> selectedItemIds;
    bool basicFunctionality = false;
    bool noSceneEdit = true;
    std::vector<SceneEditRenderDeltaItem> items;
    bool sceneEditActive = false;
    std::wstring editSessionText;
};

// How an output shows the program picture.
struct GraphicsOutputTransform
{
    bool enabled = false;
    std::wstring id; // the key of the transform's composition
    std::uint32_t contentWidth = 0;
    std::uint32_t contentHeight = 0;
    std::uint32_t scaleMode = 0; // 0 one content pixel per target pixel, 1 fit, 2 fill, other stretch
    std::uint32_t paddingColor = 0xFF000000u;
    double cropLeft = 0.0; // fractions of the content
    double cropTop = 0.0;
    double cropRight = 0.0;
    double cropBottom = 0.0;
};

} // namespace Orvex::Native::Graphics
