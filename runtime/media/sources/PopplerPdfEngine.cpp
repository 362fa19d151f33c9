// The PDF engine over Poppler's C++ interface; the only unit that sees Poppler.
#include "runtime/media/sources/PdfEngine.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace Orvex::Native::Media::Sources::PdfDocument
{

namespace
{

// Poppler reports every parse problem of a damaged file on standard error; the
// services report their own results instead.
void QuietPopplerErrors(const std::string&, void*) {}

// The page box is given without rotation; landscape and seascape are the quarter turns, for which
// callers swap width and height to get the displayed size.
bool Rotated(const poppler::page& page)
{
    const auto orientation = page.orientation();
    return orientation == poppler::page::landscape || orientation == poppler::page::seascape;
}

// Owns one Poppler page. The page reads from its document, so it must be released before the
// PopplerDocument that made it.
class PopplerPage final : public PdfEnginePage
{
public:
    explicit PopplerPage(std::unique_ptr<poppler::page> page) : page_(std::move(page)) {}

    // Turns the wanted pixel size into a resolution for each axis, lets Poppler render just the
    // requested window, and copies that into the caller's buffer. On false the buffer is
    // untouched.
    bool Render(int startX, int startY, int sizeX, int sizeY, std::uint32_t width, std::uint32_t height,
                std::uint8_t* bgra) override
    {
        poppler::rectf box = page_->page_rect();
        double pageWidth = box.width();
        double pageHeight = box.height();
        // A 595 x 842 point page turned by a quarter is displayed as 842 x 595, and sizeX and
        // sizeY refer to that displayed shape.
        if (Rotated(*page_))
        {
            std::swap(pageWidth, pageHeight);
        }
        // Written as negated comparisons so that NaN sizes fail too; the sizes are divisors below.
        if (!(pageWidth > 0) || !(pageHeight > 0) || sizeX <= 0 || sizeY <= 0)
        {
            return false;
        }
        poppler::page_renderer renderer;
        renderer.set_image_format(poppler::image::format_argb32);
        renderer.set_paper_color(0xFFFFFFFFu);
        renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
        renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
        // A point is 1/72 inch: a page 612 points wide drawn at sizeX 1224 needs 144 dpi. Separate
        // values let the two axes round differently.
        const double xres = 72.0 * sizeX / pageWidth;
        const double yres = 72.0 * sizeY / pageHeight;
        // Poppler wants the window's corner within the scaled page, the opposite sign of a shift:
        // startX -100 starts the window at column 100.
        const poppler::image image = renderer.render_page(page_.get(), xres, yres, -startX, -startY,
                                                          static_cast<int>(width), static_cast<int>(height));
        // The copy below assumes 4 bytes a pixel, which lie in memory as B, G, R, A on
        // little-endian machines.
        if (!image.is_valid() || image.format() != poppler::image::format_argb32)
        {
            return false;
        }
        // Poppler may return fewer rows or columns at the page's edge; the rest keeps
        // the paper colour already in the buffer.
        const auto rows = std::min<std::uint32_t>(height, static_cast<std::uint32_t>(image.height()));
        const auto columns = std::min<std::uint32_t>(width, static_cast<std::uint32_t>(image.width()));
        const char* source = image.const_data();
        for (std::uint32_t row = 0; row < rows; ++row)
        {
            // Copied row by row because Poppler's rows may be longer than the buffer's width x 4
            // bytes. Offsets are computed as size_t so they don't wrap at 32 bits.
            std::memcpy(bgra + std::size_t{row} * width * 4, source + std::size_t{row} * image.bytes_per_row(),
                        std::size_t{columns} * 4);
        }
        return true;
    }

    // Replaces whatever the list held. A page without text gives an empty list and still true.
    bool CharBoxes(std::vector<PdfCharBox>& boxes) override
    {
        boxes.clear();
        for (const poppler::text_box& text : page_->text_list())
        {
            // A text box covers a run of characters, so it is split into one box for each.
            const std::size_t count = text.text().size();
            for (std::size_t index = 0; index < count; ++index)
            {
                const poppler::rectf box = text.char_bbox(index);
                boxes.push_back({box.left(), box.top(), box.right(), box.bottom()});
            }
        }
        return true;
    }

private:
    std::unique_ptr<poppler::page> page_;
};

// Owns the Poppler document. Pages are created anew on each request, and page indexes start at 0.
class PopplerDocument final : public PdfEngineDocument
{
public:
    explicit PopplerDocument(std::unique_ptr<poppler::document> document) : document_(std::move(document)) {}

    std::uint32_t PageCount() const override
    {
        const int pages = document_->pages();
        // A negative count becomes 0 instead of wrapping to a huge unsigned number.
        return pages > 0 ? static_cast<std::uint32_t>(pages) : 0;
    }

    // Loads the page just to measure it and frees it on return; a page that cannot be created
    // leaves width and height as they were.
    bool PageSize(std::uint32_t index, float& width, float& height) const override
    {
        const std::unique_ptr<poppler::page> page(document_->create_page(static_cast<int>(index)));
        if (!page)
        {
            return false;
        }
        const poppler::rectf box = page->page_rect();
        // Sizes travel as single precision, as the page size interface gives them.
        width = static_cast<float>(box.width());
        height = static_cast<float>(box.height());
        // Same swap as in Render, so a size measured here has the proportions Render expects.
        if (Rotated(*page))
        {
            std::swap(width, height);
        }
        return true;
    }

    std::unique_ptr<PdfEnginePage> LoadPage(std::uint32_t index) override
    {
        // Poppler hands over a raw pointer that the caller owns, null when the page cannot be
        // created.
        std::unique_ptr<poppler::page> page(document_->create_page(static_cast<int>(index)));
        if (!page)
        {
            return nullptr;
        }
        return std::make_unique<PopplerPage>(std::move(page));
    }

private:
    std::unique_ptr<poppler::document> document_;
};

class PopplerEngine final : public PdfEngine
{
public:
    std::unique_ptr<PdfEngineDocument> Open(const std::filesystem::path& path) override
    {
        std::unique_ptr<poppler::document> document(poppler::document::load_from_file(path.string()));
        // No password is supplied, so a document that needs one is still locked here and is
        // released again.
        if (!document || document->is_locked())
        {
            return nullptr;
        }
        return std::make_unique<PopplerDocument>(std::move(document));
    }
};

} // namespace

std::unique_ptr<PdfEngine> MakeBuiltInPdfEngine()
{
    static std::once_flag quiet;
    // The error function is global to Poppler, so it is set once for the process however many
    // engines are made.
    std::call_once(quiet, [] { poppler::set_debug_error_function(QuietPopplerErrors, nullptr); });
    return std::make_unique<PopplerEngine>();
}

} // namespace Orvex::Native::Media::Sources::PdfDocument
