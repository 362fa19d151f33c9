#pragma once

#include "foundation/json/Json.h"
#include "runtime/core/domain/SceneRecords.h"
#include "runtime/media/providers/SourceProviderResult.h"
#include "runtime/media/sources/PdfEngine.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// The PDF services of the runtime: page inspection, rasterization with highlights,
// page previews, text selection for highlights, and page and highlight navigation of
// PDF sources. Every call into the PDF engine happens under one process-wide lock.
namespace Orvex::Native::Media::Sources::PdfDocument
{

inline constexpr std::uint32_t kMaximumPdfPages = 10'000;
inline constexpr std::size_t kMaximumOpenPdfDocuments = 5;
inline constexpr std::uint64_t kPdfRasterCacheBytes = 100'663'296; // 96 MiB
inline constexpr std::size_t kMaximumHighlightJsonLength = 524'288;
inline constexpr std::size_t kMaximumHighlights = 512;
inline constexpr std::size_t kMaximumHighlightRects = 128;

// Normalised page coordinates: fractions of the page as displayed, from the top left.
struct Rect
{
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

struct Highlight
{
    std::wstring id; // 1 to 80 of A-Z, a-z, 0-9, "_" and "-"
    std::uint32_t page = 0;
    std::uint32_t color = 0; // 0xRRGGBB
    std::uint32_t alpha = 0; // meaningful with hasAlpha
    bool hasAlpha = false;
    std::vector<Rect> rects; // 1 to 128; exactly one for an area
};

// What to rasterize.
struct Draft
{
    std::wstring path;
    std::wstring highlightsJson;
    std::wstring focusedHighlightId; // empty: none
    std::uint32_t page = 0;
};

// BGRA, rows of width x 4 bytes, top row first. Never changed once made.
struct Raster
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

struct PreviewImage
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::byte> png;
};

enum class Navigation : std::uint32_t
{
    PreviousPage = 0,
    NextPage = 1,
    JumpToPage = 2,
    PreviousHighlight = 3,
    NextHighlight = 4,
    FocusHighlight = 5,
};

// A wide stream in the classic locale writing at most 10 significant digits.
std::wostringstream JsonStream();

// Appends one highlight per object of the list; false (the whole list invalid) on the
// first violation. An empty text is an empty list.
bool ParseHighlights(std::wstring_view json, std::uint32_t pageCount, std::vector<Highlight>& highlights);

// A rectangle of fractions within the page, clamped to it; false when it is not one.
bool ReadRect(const Core::Security::JsonValue& object, Rect& rect);

// The square window a focused highlight zooms to; the whole page without one.
Rect FocusViewport(const Highlight* focused);

Rect UnionRect(const Rect& a, const Rect& b);

// The services over one document and raster cache. The process uses one (Cache());
// tests make their own over an engine of their choosing.
class PdfServices
{
public:
    explicit PdfServices(PdfEngineLoader loader = MakeBuiltInPdfEngine);
    ~PdfServices();
    PdfServices(const PdfServices&) = delete;
    PdfServices& operator=(const PdfServices&) = delete;

    // {"pages":[{"width":612,"height":792}]}; `json` is replaced on success only.
    Runtime::Providers::SourceProviderResult InspectPdfDocument(std::wstring_view path, std::wstring& json);
    // One page with its highlights, its longer side `longEdge` (1 to 4096) pixels.
    Runtime::Providers::SourceProviderResult Rasterize(const Draft& draft, std::uint32_t longEdge,
                                                       std::shared_ptr<const Raster>& raster);
    // A PNG of one page, its longer side 32 to 2048 pixels.
    Runtime::Providers::SourceProviderResult RenderPdfPreview(std::wstring_view path, std::uint32_t page,
                                                              std::uint32_t longEdge, std::wstring_view highlightsJson,
                                                              PreviewImage& preview);
    // {"rects":[...]}: the line rectangles of the characters inside the selection.
    Runtime::Providers::SourceProviderResult SelectPdfText(std::wstring_view path, std::uint32_t page,
                                                           std::wstring_view selectionJson, std::wstring& json);
    // The page and focus settings a navigation step gives; empty when nothing changes.
    Runtime::Providers::SourceProviderResult NavigatePdfSource(const Core::SourceDefinitionRecord& source,
                                                               Navigation navigation, std::uint32_t page,
                                                               std::wstring_view highlightId,
                                                               std::vector<Core::SourceSettingRecord>& changes);
    // Opens (or finds) the document and reports its page count.
    Runtime::Providers::SourceProviderResult CheckDocument(std::wstring_view path, std::uint32_t& pageCount);

    // How many rasters the cache holds and their cost.
    std::size_t CachedRasterCount() const;
    std::uint64_t CachedRasterBytes() const;

private:
    struct Document;
    struct RasterKey;
    struct CachedRaster;

    Runtime::Providers::SourceProviderResult FindDocument(std::wstring_view path, Document*& document);
    void SaveRaster(RasterKey key, std::shared_ptr<const Raster> raster);

    mutable std::mutex mutex_;
    PdfEngineLoader loader_;
    std::unique_ptr<PdfEngine> engine_;
    bool loadAttempted_ = false;
    std::list<Document> documents_;   // most recently used first
    std::list<CachedRaster> rasters_; // most recently used first
    std::uint64_t rasterBytes_ = 0;
};

// The process-wide services, made on first use.
PdfServices& Cache();

Runtime::Providers::SourceProviderResult InspectPdfDocument(std::wstring_view path, std::wstring& json);
Runtime::Providers::SourceProviderResult RenderPdfPreview(std::wstring_view path, std::uint32_t page,
                                                          std::uint32_t longEdge, std::wstring_view highlightsJson,
                                                          PreviewImage& preview);
Runtime::Providers::SourceProviderResult SelectPdfText(std::wstring_view path, std::uint32_t page,
                                                       std::wstring_view selectionJson, std::wstring& json);
Runtime::Providers::SourceProviderResult NavigatePdfSource(const Core::SourceDefinitionRecord& source,
                                                           Navigation navigation, std::uint32_t page,
                                                           std::wstring_view highlightId,
                                                           std::vector<Core::SourceSettingRecord>& changes);

} // namespace Orvex::Native::Media::Sources::PdfDocument
