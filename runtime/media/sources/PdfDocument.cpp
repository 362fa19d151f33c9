/*
 * Reads PDF files through an engine loaded on demand: it reports page sizes, draws pages with
 * highlights, finds the text areas inside a selection and works out where navigation leads.
 * Operations on a file lock mutex_ and call FindDocument, which returns an entry from a small list
 * of open documents. Drawing goes through Rasterize, which answers from a raster cache or parses
 * the highlights, picks a viewport, renders, paints and stores the result. Highlight and selection
 * coordinates are fractions of the page from 0 to 1. The free functions at the end share one
 * PdfServices instance.
 */
#include "runtime/media/sources/PdfDocument.h"

#include "foundation/image/PngWriter.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"
#include "foundation/text/WideClasses.h"
#include "runtime/core/registries/SourceTypeRegistry.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <system_error>
#include <unordered_set>

namespace Orvex::Native::Media::Sources::PdfDocument
{

namespace Providers = Runtime::Providers;
using Core::Security::JsonValue;
using Providers::SourceProviderResult;

namespace
{

// The device box that normalised coordinates are mapped through, as the page is drawn.
constexpr double kDeviceUnits = 100'000.0;
constexpr std::size_t kMaximumSelectionLength = 1024;
constexpr std::int32_t kMaximumPageCharacters = 250'000;
// Counts rectangles after neighbouring characters were merged, not single characters.
constexpr std::size_t kMaximumSelectionRects = 128;

SourceProviderResult Failure(OrvexRuntimeStatusCode code, std::wstring_view key)
{
    return Providers::MakeLocalizedProviderResult(code, key);
}

SourceProviderResult DocumentUnavailable()
{
    return Failure(4, L"pdfSource.status.documentUnavailable");
}

SourceProviderResult DocumentInvalid()
{
    return Failure(1, L"pdfSource.status.documentInvalid");
}

SourceProviderResult EngineUnavailable()
{
    return Failure(9, L"pdfSource.status.engineUnavailable");
}

SourceProviderResult InvalidPage()
{
    return Failure(1, L"pdfSource.status.invalidPage");
}

SourceProviderResult InvalidHighlight()
{
    return Failure(1, L"pdfSource.status.invalidHighlight");
}

SourceProviderResult RenderFailed()
{
    return Failure(8, L"pdfSource.status.renderFailed");
}

SourceProviderResult TextUnavailable(OrvexRuntimeStatusCode code)
{
    return Failure(code, L"pdfSource.status.textUnavailable");
}

// Encodes every code unit as UTF-8; false for one that is not a scalar value.
bool ToUtf8(std::wstring_view text, std::string& out)
{
    out.clear();
    out.reserve(text.size());
    for (const wchar_t unit : text)
    {
        if (!Core::Text::Detail::AppendUtf8Scalar(static_cast<std::uint32_t>(unit), out))
        {
            return false;
        }
    }
    return true;
}

// Returns null both for a missing key and for another type, so a caller that got a value may
// dereference the matching accessor unchecked: 4 goes with String(), 2 with Integer() and 6 with
// ArrayValue().
const JsonValue* Member(const JsonValue& object, std::string_view key, int type)
{
    const JsonValue* value = object.Find(key);
    return value != nullptr && value->Type() == type ? value : nullptr;
}

// Takes integers as well as floating-point numbers, since a plain 0 or 1 is a valid fraction.
// `out` is written before the range check, so it must not be used when the result is false.
bool ReadFraction(const JsonValue& object, std::string_view key, double& out)
{
    const JsonValue* value = object.Find(key);
    if (value == nullptr)
    {
        return false;
    }
    if (const double* number = value->Number())
    {
        out = *number;
    }
    else if (const std::int64_t* integer = value->Integer())
    {
        out = static_cast<double>(*integer);
    }
    else
    {
        return false;
    }
    return std::isfinite(out) && out >= 0.0 && out <= 1.0;
}

bool IsIdCharacter(char c)
{
    return Core::Text::IsAsciiAlphanumeric(c) || c == '_' || c == '-';
}

// Turns "#FFDB00" into 0xFFDB00, one hex digit at a time. `color` is written only on success.
bool ParseColor(const std::string& text, std::uint32_t& color)
{
    if (text.size() != 7 || text[0] != '#')
    {
        return false;
    }
    std::uint32_t value = 0;
    for (std::size_t index = 1; index < 7; ++index)
    {
        const char c = text[index];
        if (!Core::Text::IsAsciiHexDigit(c))
        {
            return false;
        }
        const std::uint32_t digit =
            Core::Text::IsAsciiDigit(c) ? static_cast<std::uint32_t>(c - '0')
                                        : static_cast<std::uint32_t>(Core::Text::AsciiLower(c) - 'a' + 10);
        value = value * 16 + digit;
    }
    color = value;
    return true;
}

// Expects a fresh `highlight`, because rectangles are appended to it. Fields may be partly filled
// when it returns false; ParseHighlights then rejects the complete list.
bool ParseOneHighlight(const JsonValue& element, std::uint32_t pageCount, std::unordered_set<std::wstring>& seen,
                       Highlight& highlight)
{
    // An id has 1 to 80 ASCII letters, digits, underscores or hyphens. It must be unique within
    // the list because focus and navigation find a highlight by its id alone.
    const JsonValue* id = Member(element, "id", 4);
    if (id == nullptr || id->String()->empty() || id->String()->size() > 80 ||
        !std::all_of(id->String()->begin(), id->String()->end(), IsIdCharacter) ||
        !Core::Text::TryUtf8ToWide(*id->String(), highlight.id) || !seen.insert(highlight.id).second)
    {
        return false;
    }
    // The name is checked but not kept in the highlight: at most 1024 bytes as UTF-8, at most 256
    // wide units, and not just white space.
    const JsonValue* name = Member(element, "name", 4);
    std::wstring wideName;
    if (name == nullptr || name->String()->size() > 1024 || !Core::Text::TryUtf8ToWide(*name->String(), wideName) ||
        wideName.size() > 256 || Core::Text::TrimWideSpace(wideName).empty())
    {
        return false;
    }
    // Pages count from zero, so a three-page document accepts 0 to 2. A list written for a longer
    // document is therefore refused.
    const JsonValue* page = Member(element, "page", 2);
    if (page == nullptr || *page->Integer() < 0 || *page->Integer() >= static_cast<std::int64_t>(pageCount))
    {
        return false;
    }
    highlight.page = static_cast<std::uint32_t>(*page->Integer());
    const JsonValue* kind = Member(element, "kind", 4);
    if (kind == nullptr || (*kind->String() != "text" && *kind->String() != "area"))
    {
        return false;
    }
    const bool area = *kind->String() == "area";
    const JsonValue* rects = Member(element, "rects", 6);
    // An area is exactly one rectangle, while a text highlight may have several, for example one
    // per line.
    if (rects == nullptr || rects->ArrayValue()->empty() || rects->ArrayValue()->size() > kMaximumHighlightRects ||
        (area && rects->ArrayValue()->size() != 1))
    {
        return false;
    }
    // The default colour depends on the kind. A colour or opacity value of type 0 is treated like
    // a missing key, but any other unusable value rejects the highlight.
    highlight.color = area ? 0xFFB400u : 0xFFDB00u;
    if (const JsonValue* color = element.Find("color"); color != nullptr && color->Type() != 0)
    {
        if (color->String() == nullptr || !ParseColor(*color->String(), highlight.color))
        {
            return false;
        }
    }
    if (const JsonValue* opacity = element.Find("opacity"); opacity != nullptr && opacity->Type() != 0)
    {
        const std::int64_t* value = opacity->Integer();
        if (value == nullptr || *value < 0 || *value > 100)
        {
            return false;
        }
        // Converts percent to 0..255 with rounding: 50 gives (12750 + 50) / 100 = 128, and 100
        // gives 255. hasAlpha keeps an explicit 0 apart from no opacity at all.
        highlight.alpha = static_cast<std::uint32_t>((*value * 255 + 50) / 100);
        highlight.hasAlpha = true;
    }
    for (const JsonValue& object : *rects->ArrayValue())
    {
        Rect rect;
        if (!ReadRect(object, rect))
        {
            return false;
        }
        highlight.rects.push_back(rect);
    }
    return true;
}

// Snaps a fraction to a grid of 100,000 steps: 0.12345678 becomes 12346.
long RoundDevice(double fraction)
{
    return std::lround(fraction * kDeviceUnits);
}

// Blends one highlight rectangle onto the raster, in the mapping the page was drawn
// with (the page scaled to sizeX x sizeY pixels and shifted by startX, startY).
void PaintRect(Raster& raster, const Rect& rect, std::uint32_t color, std::uint32_t alpha, int startX, int startY,
               int sizeX, int sizeY)
{
    const long dx1 = RoundDevice(rect.x);
    const long dy1 = RoundDevice(rect.y);
    const long dx2 = RoundDevice(rect.x + rect.width);
    const long dy2 = RoundDevice(rect.y + rect.height);
    // A rectangle narrower than a grid step can round to nothing: x 0.1 with width 0.000001 gives
    // 10000 for both edges, and nothing is painted.
    if (dx1 == dx2 || dy1 == dy2)
    {
        return;
    }
    // With a page 800 pixels wide shifted by -100, device 25000 lands on pixel position 0.25 * 800
    // - 100 = 100.
    const auto toPixel = [](long device, int size, int start) {
        return static_cast<double>(device) / kDeviceUnits * size + start;
    };
    // Pixels whose centres lie inside the rectangle.
    const auto first = [](double edge) { return static_cast<long>(std::ceil(edge - 0.5)); };
    // The ranges are half-open: edges at 100.0 and 101.0 give 100 and 101, which is one pixel, so
    // rectangles sharing an edge do not blend a pixel twice. Clipping to the raster is essential,
    // because in a zoomed viewport much of the page lies outside it.
    const long left = std::max<long>(0, first(toPixel(std::min(dx1, dx2), sizeX, startX)));
    const long right = std::min<long>(raster.width, first(toPixel(std::max(dx1, dx2), sizeX, startX)));
    const long top = std::max<long>(0, first(toPixel(std::min(dy1, dy2), sizeY, startY)));
    const long bottom = std::min<long>(raster.height, first(toPixel(std::max(dy1, dy2), sizeY, startY)));
    const std::uint32_t channel[3] = {color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF}; // B, G, R
    for (long y = top; y < bottom; ++y)
    {
        // Rows are packed without padding, four bytes to a pixel.
        std::uint8_t* pixel = raster.pixels.data() + (static_cast<std::size_t>(y) * raster.width + left) * 4;
        for (long x = left; x < right; ++x, pixel += 4)
        {
            for (int c = 0; c < 3; ++c)
            {
                // Weighted average with 127 added for rounding. White blue-channel 255 under
                // colour 0 at alpha 88 gives (255 * 167 + 127) / 255 = 167. The fourth byte is
                // left as it was.
                pixel[c] = static_cast<std::uint8_t>((pixel[c] * (255 - alpha) + channel[c] * alpha + 127) / 255);
            }
        }
    }
}

void WriteRects(std::wostringstream& out, const std::vector<Rect>& rects)
{
    out << L"{\"rects\":[";
    for (std::size_t index = 0; index < rects.size(); ++index)
    {
        const Rect& r = rects[index];
        out << (index == 0 ? L"" : L",") << L"{\"x\":" << r.x << L",\"y\":" << r.y << L",\"width\":" << r.width
            << L",\"height\":" << r.height << L"}";
    }
    out << L"]}";
}

} // namespace

// Path, write time and size together identify one state of a file. The handle comes from the
// engine and must be released before it.
struct PdfServices::Document
{
    std::filesystem::path path;
    std::filesystem::file_time_type lastWriteTime;
    std::uint64_t fileSize = 0;
    std::unique_ptr<PdfEngineDocument> handle;
    std::uint32_t pageCount = 0;
};

// Holds what decides the finished picture. Anything new that influences Rasterize must be added
// here, or an outdated image would be returned. The highlights are compared as raw text, so a
// difference in spacing alone makes another entry.
struct PdfServices::RasterKey
{
    std::filesystem::path path;
    std::filesystem::file_time_type lastWriteTime;
    std::uint64_t fileSize = 0;
    std::uint32_t page = 0;
    std::uint32_t longEdge = 0;
    std::wstring highlightsJson;
    std::wstring focusedHighlightId;

    bool operator==(const RasterKey&) const = default;
};

// The raster is shared and constant, so a caller may keep using it after the cache has dropped it.
// The cost is stored so that eviction subtracts exactly what was added.
struct PdfServices::CachedRaster
{
    RasterKey key;
    std::shared_ptr<const Raster> raster;
    std::uint64_t cost = 0;
};

// The classic locale guarantees a decimal point and no digit grouping, which JSON needs. Ten
// significant digits keep 0.123456789 intact, where the default of six would write 0.123457.
std::wostringstream JsonStream()
{
    std::wostringstream stream;
    stream.imbue(std::locale::classic());
    stream.precision(10);
    return stream;
}

bool ReadRect(const JsonValue& object, Rect& rect)
{
    if (!ReadFraction(object, "x", rect.x) || !ReadFraction(object, "y", rect.y) ||
        !ReadFraction(object, "width", rect.width) || !ReadFraction(object, "height", rect.height))
    {
        return false;
    }
    // The small tolerance accepts sums that pass 1 only through rounding; the excess is trimmed
    // below, so 0.7 plus 0.3000005 ends at width 0.3.
    if (!(rect.width > 0) || !(rect.height > 0) || rect.x + rect.width > 1.000001 || rect.y + rect.height > 1.000001)
    {
        return false;
    }
    rect.width = std::min(rect.width, 1.0 - rect.x);
    rect.height = std::min(rect.height, 1.0 - rect.y);
    // Trimming can use up the size: x 1.0 with width 0.0000005 passes the tolerance but is left
    // with width 0, and is refused here.
    return rect.width > 0 && rect.height > 0;
}

// Empty text means no highlights and succeeds. One bad element fails the whole list; `highlights`
// may then hold the earlier elements, so callers discard it on false.
bool ParseHighlights(std::wstring_view json, std::uint32_t pageCount, std::vector<Highlight>& highlights)
{
    if (json.empty())
    {
        return true;
    }
    if (json.size() > kMaximumHighlightJsonLength)
    {
        return false;
    }
    std::string utf8;
    JsonValue root;
    std::wstring error;
    if (!ToUtf8(json, utf8) || !Core::Security::ParseJson(utf8, root, error, kMaximumHighlightJsonLength) ||
        root.ArrayValue() == nullptr || root.ArrayValue()->size() > kMaximumHighlights)
    {
        return false;
    }
    std::unordered_set<std::wstring> seen;
    for (const JsonValue& element : *root.ArrayValue())
    {
        Highlight highlight;
        if (!ParseOneHighlight(element, pageCount, seen, highlight))
        {
            return false;
        }
        highlights.push_back(std::move(highlight));
    }
    return true;
}

// Returns the part of the page to show, in page fractions: the full page without a focus,
// otherwise a window around the bounds of the focused rectangles.
Rect FocusViewport(const Highlight* focused)
{
    if (focused == nullptr || focused->rects.empty())
    {
        return {0, 0, 1, 1};
    }
    double left = focused->rects.front().x;
    double top = focused->rects.front().y;
    double right = left + focused->rects.front().width;
    double bottom = top + focused->rects.front().height;
    for (const Rect& rect : focused->rects)
    {
        left = std::min(left, rect.x);
        top = std::min(top, rect.y);
        right = std::max(right, rect.x + rect.width);
        bottom = std::max(bottom, rect.y + rect.height);
    }
    const double width = right - left;
    const double height = bottom - top;
    // Adds a quarter as margin and keeps the side between 0.15 and 1. Bounds at 0.4, 0.4 sized 0.2
    // by 0.1 give side 0.25 and origin 0.375, 0.325. One side for both axes keeps the page's
    // proportions, and the clamps below keep the window on the page.
    const double side = std::clamp(std::max(width, height) * 1.25, 0.15, 1.0);
    const double x = std::clamp(left + (width - side) / 2, 0.0, 1.0 - side);
    const double y = std::clamp(top + (height - side) / 2, 0.0, 1.0 - side);
    return {x, y, side, side};
}

Rect UnionRect(const Rect& a, const Rect& b)
{
    const double x = std::min(a.x, b.x);
    const double y = std::min(a.y, b.y);
    const double right = std::max(a.x + a.width, b.x + b.width);
    const double bottom = std::max(a.y + a.height, b.y + b.height);
    return {x, y, right - x, bottom - y};
}

// The loader is only stored here; it runs when FindDocument first needs the engine.
PdfServices::PdfServices(PdfEngineLoader loader) : loader_(std::move(loader)) {}

// Open documents hold handles made by the engine, so they must be released before it.
PdfServices::~PdfServices()
{
    rasters_.clear();
    documents_.clear();
    engine_.reset();
}

// Call with mutex_ held. The returned pointer refers to an entry owned by documents_ and is good
// only while the lock is held, since a later lookup may evict that entry.
SourceProviderResult PdfServices::FindDocument(std::wstring_view path, Document*& document)
{
    document = nullptr;
    if (path.empty() || path.find(L'\0') != std::wstring_view::npos)
    {
        return DocumentUnavailable();
    }
    const std::filesystem::path requested = Core::Paths::FromWideText(path);
    // A path without a root directory would depend on the process's current directory, so it is
    // refused.
    if (!requested.has_root_directory())
    {
        return DocumentUnavailable();
    }
    std::error_code error;
    // Resolves links and dot segments, so different spellings of one file share a cache entry. It
    // reports an error when the file does not exist.
    const std::filesystem::path canonical = std::filesystem::canonical(requested, error);
    if (error || !std::filesystem::is_regular_file(std::filesystem::status(canonical, error)) || error)
    {
        return DocumentUnavailable();
    }
    const std::uintmax_t size = std::filesystem::file_size(canonical, error);
    if (error || size == 0)
    {
        return DocumentUnavailable();
    }
    const std::filesystem::file_time_type written = std::filesystem::last_write_time(canonical, error);
    if (error)
    {
        return DocumentUnavailable();
    }
    if (!engine_)
    {
        // Loading is tried once per instance. After a failure, later calls report the engine as
        // unavailable without running the loader again.
        if (loadAttempted_)
        {
            return EngineUnavailable();
        }
        loadAttempted_ = true;
        engine_ = loader_ ? loader_() : nullptr;
        if (!engine_)
        {
            return EngineUnavailable();
        }
    }
    for (auto entry = documents_.begin(); entry != documents_.end(); ++entry)
    {
        // Size and write time are read anew on each call, so a changed file does not match its old
        // entry and is opened again.
        if (entry->path == canonical && entry->lastWriteTime == written && entry->fileSize == size)
        {
            // Moves the list node to the front without copying it. The list thus stays ordered by
            // last use, and the back is what gets evicted.
            documents_.splice(documents_.begin(), documents_, entry);
            document = &documents_.front();
            return Providers::OkProviderResult();
        }
    }
    Document opened;
    opened.path = canonical;
    opened.lastWriteTime = written;
    opened.fileSize = size;
    opened.handle = engine_->Open(canonical);
    if (opened.handle)
    {
        const std::uint32_t pages = opened.handle->PageCount();
        // A page count of zero or above the limit is stored as 0, which the next check reports as
        // an invalid document.
        opened.pageCount = pages >= 1 && pages <= kMaximumPdfPages ? pages : 0;
    }
    if (!opened.handle || opened.pageCount == 0)
    {
        return DocumentInvalid();
    }
    documents_.push_front(std::move(opened));
    if (documents_.size() > kMaximumOpenPdfDocuments)
    {
        documents_.pop_back();
    }
    // Taken after the eviction, which removes from the back and leaves the new front entry alone.
    document = &documents_.front();
    return Providers::OkProviderResult();
}

// Call with mutex_ held and only after a failed lookup, because it does not look for an existing
// equal key.
void PdfServices::SaveRaster(RasterKey key, std::shared_ptr<const Raster> raster)
{
    // Pixel bytes plus four for each character of highlight text: 1024 by 768 pixels without
    // highlights cost 3,145,728.
    const std::uint64_t cost = raster->pixels.size() + 4ull * key.highlightsJson.size();
    // An image larger than the whole budget is not cached. Without this check the loop below would
    // empty the cache and still not make room.
    if (cost > kPdfRasterCacheBytes)
    {
        return;
    }
    while (!rasters_.empty() && rasterBytes_ + cost > kPdfRasterCacheBytes)
    {
        rasterBytes_ -= rasters_.back().cost;
        rasters_.pop_back();
    }
    rasters_.push_front({std::move(key), std::move(raster), cost});
    rasterBytes_ += cost;
}

SourceProviderResult PdfServices::CheckDocument(std::wstring_view path, std::uint32_t& pageCount)
{
    std::lock_guard lock(mutex_);
    Document* document = nullptr;
    SourceProviderResult found = FindDocument(path, document);
    pageCount = found.Succeeded() ? document->pageCount : 0;
    return found;
}

std::size_t PdfServices::CachedRasterCount() const
{
    std::lock_guard lock(mutex_);
    return rasters_.size();
}

std::uint64_t PdfServices::CachedRasterBytes() const
{
    std::lock_guard lock(mutex_);
    return rasterBytes_;
}

SourceProviderResult PdfServices::InspectPdfDocument(std::wstring_view path, std::wstring& json)
{
    std::lock_guard lock(mutex_);
    Document* document = nullptr;
    if (SourceProviderResult found = FindDocument(path, document); found.Failed())
    {
        return found;
    }
    std::wostringstream out = JsonStream();
    out << L"{\"pages\":[";
    for (std::uint32_t page = 0; page < document->pageCount; ++page)
    {
        float width = 0;
        float height = 0;
        // One page without a usable size fails the whole request, and `json` is then left
        // untouched. Writing !(width > 0) refuses zero and negative sizes.
        if (!document->handle->PageSize(page, width, height) || !std::isfinite(width) || !std::isfinite(height) ||
            !(width > 0) || !(height > 0))
        {
            return InvalidPage();
        }
        out << (page == 0 ? L"" : L",") << L"{\"width\":" << static_cast<double>(width) << L",\"height\":"
            << static_cast<double>(height) << L"}";
    }
    out << L"]}";
    json = std::move(out).str();
    return Providers::OkProviderResult();
}

SourceProviderResult PdfServices::Rasterize(const Draft& draft, std::uint32_t longEdge,
                                            std::shared_ptr<const Raster>& raster)
{
    std::lock_guard lock(mutex_);
    Document* document = nullptr;
    if (SourceProviderResult found = FindDocument(draft.path, document); found.Failed())
    {
        return found;
    }
    if (longEdge < 1 || longEdge > 4096 || draft.page >= document->pageCount)
    {
        return InvalidPage();
    }
    // Uses the resolved path and file state from the document, not the path as the caller wrote
    // it.
    RasterKey key{document->path,        document->lastWriteTime, document->fileSize,           draft.page,
                  longEdge,              draft.highlightsJson,    draft.focusedHighlightId};
    for (auto entry = rasters_.begin(); entry != rasters_.end(); ++entry)
    {
        if (entry->key == key)
        {
            rasters_.splice(rasters_.begin(), rasters_, entry);
            raster = rasters_.front().raster;
            return Providers::OkProviderResult();
        }
    }
    // Highlights are parsed only after a cache miss. An entry with an equal key exists only
    // because the same text was accepted for the same file state.
    std::vector<Highlight> highlights;
    if (!ParseHighlights(draft.highlightsJson, document->pageCount, highlights))
    {
        return InvalidHighlight();
    }
    const std::unique_ptr<PdfEnginePage> page = document->handle->LoadPage(draft.page);
    float pageWidth = 0;
    float pageHeight = 0;
    if (!page || !document->handle->PageSize(draft.page, pageWidth, pageHeight) || !std::isfinite(pageWidth) ||
        !std::isfinite(pageHeight) || !(pageWidth > 0) || !(pageHeight > 0))
    {
        return InvalidPage();
    }
    const Highlight* focused = nullptr;
    if (!draft.focusedHighlightId.empty())
    {
        for (const Highlight& highlight : highlights)
        {
            // A focused highlight on another page does not zoom this one; the full page is drawn
            // instead.
            if (highlight.page == draft.page && highlight.id == draft.focusedHighlightId)
            {
                focused = &highlight;
                break;
            }
        }
    }
    const Rect viewport = FocusViewport(focused);
    // The longer side becomes longEdge: a 612 by 792 page at 1024 gives 791 by 1024 pixels. The
    // minimum of 1 below keeps a very narrow page from rounding to zero width.
    const double scale = longEdge / std::max<double>(pageWidth, pageHeight);
    auto made = std::make_shared<Raster>();
    made->width = static_cast<std::uint32_t>(std::max<long>(1, std::lround(pageWidth * scale)));
    made->height = static_cast<std::uint32_t>(std::max<long>(1, std::lround(pageHeight * scale)));
    // Starts out opaque white, so areas the engine leaves alone look like paper. Beginning the
    // product with size_t avoids 32-bit overflow.
    made->pixels.assign(std::size_t{made->width} * made->height * 4, 0xFF);
    // Size and offset of the full page as if drawn at the zoomed scale. A raster 800 wide with a
    // viewport of width 0.25 at x 0.375 gives sizeX 3200 and startX -1200, so the raster shows
    // just that window.
    const int sizeX = static_cast<int>(std::lround(made->width / viewport.width));
    const int sizeY = static_cast<int>(std::lround(made->height / viewport.height));
    const int startX = static_cast<int>(std::lround(sizeX * -viewport.x));
    const int startY = static_cast<int>(std::lround(sizeY * -viewport.y));
    if (!page->Render(startX, startY, sizeX, sizeY, made->width, made->height, made->pixels.data()))
    {
        return RenderFailed();
    }
    // Highlights are painted over the drawn page, in list order.
    for (const Highlight& highlight : highlights)
    {
        if (highlight.page != draft.page)
        {
            continue;
        }
        // The focused highlight is a little stronger by default, 108 against 88 of 255. An
        // explicit opacity replaces either value.
        std::uint32_t alpha = highlight.id == draft.focusedHighlightId ? 108 : 88;
        if (highlight.hasAlpha)
        {
            alpha = highlight.alpha;
        }
        if (alpha == 0)
        {
            continue;
        }
        for (const Rect& rect : highlight.rects)
        {
            PaintRect(*made, rect, highlight.color, alpha, startX, startY, sizeX, sizeY);
        }
    }
    // The caller gets its share before `made` is moved into the cache, and keeps the image even
    // when SaveRaster declines to store it.
    raster = made;
    SaveRaster(std::move(key), std::move(made));
    return Providers::OkProviderResult();
}

SourceProviderResult PdfServices::RenderPdfPreview(std::wstring_view path, std::uint32_t page, std::uint32_t longEdge,
                                                   std::wstring_view highlightsJson, PreviewImage& preview)
{
    if (longEdge < 32 || longEdge > 2048)
    {
        return InvalidPage();
    }
    Draft draft;
    draft.path = path;
    draft.highlightsJson = highlightsJson;
    draft.page = page;
    std::shared_ptr<const Raster> raster;
    if (SourceProviderResult rendered = Rasterize(draft, longEdge, raster); rendered.Failed())
    {
        return rendered;
    }
    std::vector<std::byte> png;
    // Encoding runs after Rasterize has released mutex_, so it does not hold up other requests.
    // The shared raster stays valid even if it is evicted meanwhile.
    const auto encoded = Core::Image::EncodeBgra8(std::as_bytes(std::span(raster->pixels)), raster->width,
                                                  raster->height, raster->width * 4, png);
    if (!encoded.succeeded)
    {
        return RenderFailed();
    }
    preview.width = raster->width;
    preview.height = raster->height;
    preview.png = std::move(png);
    return Providers::OkProviderResult();
}

SourceProviderResult PdfServices::SelectPdfText(std::wstring_view path, std::uint32_t pageIndex,
                                                std::wstring_view selectionJson, std::wstring& json)
{
    std::string utf8;
    JsonValue root;
    std::wstring error;
    Rect selection;
    // The selection is checked before the lock is taken and any file is touched.
    if (selectionJson.size() > kMaximumSelectionLength || !ToUtf8(selectionJson, utf8) ||
        !Core::Security::ParseJson(utf8, root, error, kMaximumSelectionLength) || !ReadRect(root, selection))
    {
        return InvalidHighlight();
    }
    std::lock_guard lock(mutex_);
    Document* document = nullptr;
    if (SourceProviderResult found = FindDocument(path, document); found.Failed())
    {
        return found;
    }
    float pageWidth = 0;
    float pageHeight = 0;
    const std::unique_ptr<PdfEnginePage> page =
        pageIndex < document->pageCount ? document->handle->LoadPage(pageIndex) : nullptr;
    if (!page || !document->handle->PageSize(pageIndex, pageWidth, pageHeight) || !(pageWidth > 0) ||
        !(pageHeight > 0))
    {
        return InvalidPage();
    }
    std::vector<PdfCharBox> boxes;
    if (!page->CharBoxes(boxes))
    {
        return TextUnavailable(8);
    }
    if (boxes.size() > static_cast<std::size_t>(kMaximumPageCharacters))
    {
        return TextUnavailable(9);
    }
    // Uses the same grid as highlight painting: 153 points on a page 612 wide become 25000, which
    // is 0.25.
    const auto device = [](double points, float size) { return std::lround(points / size * kDeviceUnits); };
    std::vector<Rect> rects;
    for (const PdfCharBox& box : boxes)
    {
        const long ax = device(box.left, pageWidth);
        const long ay = device(box.top, pageHeight);
        const long bx = device(box.right, pageWidth);
        const long by = device(box.bottom, pageHeight);
        // The smaller edge is taken as the start, so it does not matter in which order a box gives
        // its edges. Clamping to the page can leave an outside character with no size, and it is
        // skipped below.
        const double x0 = std::clamp(std::min(ax, bx) / kDeviceUnits, 0.0, 1.0);
        const double x1 = std::clamp(std::max(ax, bx) / kDeviceUnits, 0.0, 1.0);
        const double y0 = std::clamp(std::min(ay, by) / kDeviceUnits, 0.0, 1.0);
        const double y1 = std::clamp(std::max(ay, by) / kDeviceUnits, 0.0, 1.0);
        const Rect character{x0, y0, x1 - x0, y1 - y0};
        if (!(character.width > 0) || !(character.height > 0))
        {
            continue;
        }
        // A character counts as selected when its centre lies in the selection, borders included,
        // so one that is merely touched at its edge is left out.
        const double centreX = x0 + character.width / 2;
        const double centreY = y0 + character.height / 2;
        if (centreX < selection.x || centreX > selection.x + selection.width || centreY < selection.y ||
            centreY > selection.y + selection.height)
        {
            continue;
        }
        if (!rects.empty())
        {
            Rect& last = rects.back();
            const double height = std::min(character.height, last.height);
            // Joins a character to the last rectangle when they share at least 55 percent of the
            // smaller height and the horizontal gap is no wider than that height. With spans 0.100
            // to 0.120 and 0.101 to 0.121 the overlap is 0.019 against a needed 0.011. The gap is
            // negative when they overlap sideways. Only the last rectangle is tried, so the result
            // depends on the order of the boxes.
            const double overlap = std::min(character.y + character.height, last.y + last.height) -
                                   std::max(character.y, last.y);
            const double gap = std::max(character.x, last.x) - std::min(character.x + character.width,
                                                                         last.x + last.width);
            if (overlap >= 0.55 * height && gap <= height)
            {
                last = UnionRect(last, character);
                continue;
            }
        }
        if (rects.size() >= kMaximumSelectionRects)
        {
            return Failure(1, L"pdfSource.status.textSelectionLarge");
        }
        rects.push_back(character);
    }
    std::wostringstream out = JsonStream();
    // A selection that contains no characters still succeeds, with an empty rects array.
    WriteRects(out, rects);
    json = std::move(out).str();
    return Providers::OkProviderResult();
}

// Works out the new settings but does not apply them; that is left to the caller. Success with
// empty `changes` means the source is already where the navigation leads.
SourceProviderResult PdfServices::NavigatePdfSource(const Core::SourceDefinitionRecord& source, Navigation navigation,
                                                    std::uint32_t page, std::wstring_view highlightId,
                                                    std::vector<Core::SourceSettingRecord>& changes)
{
    changes.clear();
    if (source.source_type_value != static_cast<std::uint32_t>(Core::SourceType::PdfDocument))
    {
        return InvalidPage();
    }
    std::wstring filePath;
    std::wstring highlightsJson;
    std::wstring focusedId;
    std::int64_t storedPage = 0;
    for (const Core::SourceSettingRecord& setting : source.settings)
    {
        if (setting.key == L"filePath")
        {
            filePath = setting.value.textValue;
        }
        else if (setting.key == L"pdfHighlights")
        {
            highlightsJson = setting.value.textValue;
        }
        else if (setting.key == L"pdfFocusedHighlight")
        {
            focusedId = setting.value.textValue;
        }
        else if (setting.key == L"pdfPage")
        {
            storedPage = std::clamp<std::int64_t>(setting.value.int64Value, 0, kMaximumPdfPages);
        }
    }
    std::lock_guard lock(mutex_);
    Document* document = nullptr;
    if (SourceProviderResult found = FindDocument(filePath, document); found.Failed())
    {
        return found;
    }
    const std::int64_t count = document->pageCount;
    // The document may have fewer pages than when the page was stored, so moves start from a valid
    // page. The stored value is kept for the comparison at the end.
    const std::int64_t bounded = std::min<std::int64_t>(storedPage, count - 1);
    std::int64_t target = 0;
    std::wstring focus;
    switch (navigation)
    {
    // Page moves leave `focus` empty, so they also clear a focused highlight. Previous and next
    // stop at the ends of the document, while a jump outside it is refused.
    case Navigation::PreviousPage:
        target = bounded > 0 ? bounded - 1 : 0;
        break;
    case Navigation::NextPage:
        target = bounded + 1 < count ? bounded + 1 : bounded;
        break;
    case Navigation::JumpToPage:
        if (page >= count)
        {
            return InvalidPage();
        }
        target = page;
        break;
    case Navigation::PreviousHighlight:
    case Navigation::NextHighlight:
    case Navigation::FocusHighlight:
    {
        std::vector<Highlight> highlights;
        if (!ParseHighlights(highlightsJson, document->pageCount, highlights) || highlights.empty())
        {
            return InvalidHighlight();
        }
        // Next and previous follow page order. The stable sort keeps highlights of one page in
        // their list order.
        std::stable_sort(highlights.begin(), highlights.end(),
                         [](const Highlight& a, const Highlight& b) { return a.page < b.page; });
        const auto current = std::find_if(highlights.begin(), highlights.end(),
                                          [&focusedId](const Highlight& h) { return h.id == focusedId; });
        const Highlight* chosen = nullptr;
        if (navigation == Navigation::NextHighlight)
        {
            if (current != highlights.end())
            {
                // Stepping past the last highlight continues with the first, and stepping back
                // from the first continues with the last.
                chosen = std::next(current) != highlights.end() ? &*std::next(current) : &highlights.front();
            }
            else
            {
                // Without a known focus the search starts at the current page. With highlights on
                // pages 1, 3 and 5 and page 3 showing, the one on page 3 is chosen.
                const auto after = std::find_if(highlights.begin(), highlights.end(),
                                                [bounded](const Highlight& h) { return h.page >= bounded; });
                chosen = after != highlights.end() ? &*after : &highlights.front();
            }
        }
        else if (navigation == Navigation::PreviousHighlight)
        {
            if (current != highlights.end())
            {
                chosen = current != highlights.begin() ? &*std::prev(current) : &highlights.back();
            }
            else
            {
                // Searching backwards finds the last highlight at or before the current page: from
                // page 4 it picks page 3 out of 1, 3 and 5, and from page 0 it wraps to page 5.
                const auto before = std::find_if(highlights.rbegin(), highlights.rend(),
                                                 [bounded](const Highlight& h) { return h.page <= bounded; });
                chosen = before != highlights.rend() ? &*before : &highlights.back();
            }
        }
        else
        {
            const auto named = std::find_if(highlights.begin(), highlights.end(),
                                            [highlightId](const Highlight& h) { return h.id == highlightId; });
            if (named == highlights.end())
            {
                return InvalidHighlight();
            }
            chosen = &*named;
        }
        // `chosen` points into the local list, so page and id are copied out before the list goes
        // out of scope.
        target = chosen->page;
        focus = chosen->id;
        break;
    }
    default:
        return InvalidHighlight();
    }
    // Compared with the stored page, not the bounded one: a stored page 9 in a five-page document
    // leads to target 4 on a next-page move, and the corrected value is written.
    if (target == storedPage && focus == focusedId)
    {
        return Providers::OkProviderResult();
    }
    // Page and focus are written together, so a new page is not combined with the focus of an
    // earlier one.
    changes.push_back({L"pdfPage", Core::SettingValue::Int64(target)});
    changes.push_back({L"pdfFocusedHighlight", Core::SettingValue::Text(std::move(focus))});
    return Providers::OkProviderResult();
}

// Created on first use, which the language makes safe across threads. Sharing one instance lets
// the functions below reuse the same open documents and rasters under one mutex.
PdfServices& Cache()
{
    static PdfServices services;
    return services;
}

SourceProviderResult InspectPdfDocument(std::wstring_view path, std::wstring& json)
{
    return Cache().InspectPdfDocument(path, json);
}

SourceProviderResult RenderPdfPreview(std::wstring_view path, std::uint32_t page, std::uint32_t longEdge,
                                      std::wstring_view highlightsJson, PreviewImage& preview)
{
    return Cache().RenderPdfPreview(path, page, longEdge, highlightsJson, preview);
}

SourceProviderResult SelectPdfText(std::wstring_view path, std::uint32_t page, std::wstring_view selectionJson,
                                   std::wstring& json)
{
    return Cache().SelectPdfText(path, page, selectionJson, json);
}

SourceProviderResult NavigatePdfSource(const Core::SourceDefinitionRecord& source, Navigation navigation,
                                       std::uint32_t page, std::wstring_view highlightId,
                                       std::vector<Core::SourceSettingRecord>& changes)
{
    return Cache().NavigatePdfSource(source, navigation, page, highlightId, changes);
}

} // namespace Orvex::Native::Media::Sources::PdfDocument
