#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

// The PDF library behind the PDF services: opens documents, measures and renders
// pages and lists the boxes of their characters. Called only with the PDF cache's
// lock held, so implementations need no locking of their own.
namespace Orvex::Native::Media::Sources::PdfDocument
{

// One character's box in page points, origin at the top-left corner of the page as
// displayed.
struct PdfCharBox
{
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

class PdfEnginePage
{
public:
    virtual ~PdfEnginePage() = default;
    // Renders the page scaled to sizeX x sizeY pixels, shifted by (startX, startY),
    // into a width x height BGRA buffer (rows of width x 4 bytes) that already holds
    // the paper colour. Annotations are drawn; text is anti-aliased.
    virtual bool Render(int startX, int startY, int sizeX, int sizeY, std::uint32_t width, std::uint32_t height,
                        std::uint8_t* bgra) = 0;
    // Every character with a box, in the library's text order; false when the page's
    // text cannot be read. Spaces are not listed.
    virtual bool CharBoxes(std::vector<PdfCharBox>& boxes) = 0;
};

class PdfEngineDocument
{
public:
    virtual ~PdfEngineDocument() = default;
    virtual std::uint32_t PageCount() const = 0;
    // The page's size in points as displayed (rotation applied); false on failure.
    virtual bool PageSize(std::uint32_t page, float& width, float& height) const = 0;
    virtual std::unique_ptr<PdfEnginePage> LoadPage(std::uint32_t page) = 0;
};

class PdfEngine
{
public:
    virtual ~PdfEngine() = default;
    // Null when the file is not a PDF, is damaged or needs a password.
    virtual std::unique_ptr<PdfEngineDocument> Open(const std::filesystem::path& path) = 0;
};

// Makes the engine once per cache; null means the engine is unavailable.
using PdfEngineLoader = std::function<std::unique_ptr<PdfEngine>()>;

// The engine built into the runtime.
std::unique_ptr<PdfEngine> MakeBuiltInPdfEngine();

} // namespace Orvex::Native::Media::Sources::PdfDocument
