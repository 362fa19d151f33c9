/*
 * Exercises the PDF services beneath the source: opening and caching documents, rasterizing pages
 * with highlights, previews, text selection and navigation. Tests write small PDF files into a
 * scratch folder, pass their paths to the services and compare result codes, message keys and
 * output. The order of checks matters as much as their outcome, so some calls combine two faults
 * to see which is reported. Highlight parsing and rectangle arithmetic are tested without files.
 * Navigation returns a list of setting changes, which is empty when nothing would change.
 */
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/media/sources/PdfDocument.h"

#include "tests/media/support/MediaTestSupport.h"
#include "tests/media/support/PdfFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Media::Sources::PdfDocument;
using namespace Orvex::Tests::Media;
namespace fs = std::filesystem;

// Cuts each wide character to a char, so it suits ASCII text. It serves failure messages and the
// path handed to the external tool.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Counts the documents the built-in engine opens.
class CountingEngine final : public PdfEngine
{
public:
    // The counter belongs to the caller and must outlive the engine, which keeps just a pointer to
    // it.
    explicit CountingEngine(int* opened) : inner_(MakeBuiltInPdfEngine()), opened_(opened) {}
    std::unique_ptr<PdfEngineDocument> Open(const fs::path& path) override
    {
        // Counted before the inner engine runs, so a failed open would count as well.
        ++*opened_;
        return inner_->Open(path);
    }

private:
    std::unique_ptr<PdfEngine> inner_;
    int* opened_;
};

class PdfFixture : public testing::Test
{
protected:
    std::wstring Pdf(const std::string& name, const std::vector<PdfPageLayout>& pages)
    {
        const fs::path path = folder.Path() / name;
        WritePdf(path, pages);
        return path.wstring();
    }

    std::wstring Letter(const std::string& name, std::size_t count = 1)
    {
        const fs::path path = folder.Path() / name;
        WriteBlankPdf(path, count);
        return path.wstring();
    }

    ScratchFolder folder;
    PdfServices services;
};

TEST_F(PdfFixture, InspectsPageSizes)
{
    std::wstring json = L"untouched";
    ASSERT_TRUE(services.InspectPdfDocument(Letter("letter.pdf"), json).Succeeded());
    EXPECT_EQ(json, L"{\"pages\":[{\"width\":612,\"height\":792}]}");

    PdfPageLayout a4;
    a4.width = 595.276;
    a4.height = 841.89;
    ASSERT_TRUE(services.InspectPdfDocument(Pdf("two.pdf", {a4, PdfPageLayout{}}), json).Succeeded());
    // The sizes pass through single precision: 595.276 comes back as 595.276001 and 841.89 as
    // 841.8900146, the nearest floats written with ten significant digits. Whole numbers such as
    // 612 are exact and print without decimals.
    EXPECT_EQ(json, L"{\"pages\":[{\"width\":595.276001,\"height\":841.8900146},{\"width\":612,\"height\":792}]}");

    // The process-wide services answer the same.
    std::wstring viaCache;
    ASSERT_TRUE(InspectPdfDocument(folder.Path().wstring() + L"/letter.pdf", viaCache).Succeeded());
    EXPECT_EQ(viaCache, L"{\"pages\":[{\"width\":612,\"height\":792}]}");
}

// Separates two kinds of failure. Paths that do not lead to a usable file give code 4 and leave
// the output string as it was; files that exist but cannot be accepted as a document give code 1.
TEST_F(PdfFixture, UnavailableFilesAndInvalidDocuments)
{
    std::ofstream(folder.Path() / "empty.pdf").flush();
    std::ofstream(folder.Path() / "text.pdf") << "not a pdf at all";
    // Joined from pieces because a wide string built from one literal would end at the first NUL.
    // The path must be refused as a whole, not cut to the part before it.
    const std::wstring withNul = std::wstring(L"/tmp/a") + L'\0' + L"b.pdf";
    // A folder and a zero-length file count as unavailable here, not as damaged documents.
    for (const std::wstring& path : {std::wstring(L"relative.pdf"), std::wstring(), withNul, folder.Path().wstring(),
                                     (folder.Path() / "missing.pdf").wstring(), (folder.Path() / "empty.pdf").wstring()})
    {
        std::wstring json = L"kept";
        const auto result = services.InspectPdfDocument(path, json);
        EXPECT_EQ(result.code, 4u);
        EXPECT_EQ(result.messageKey, L"pdfSource.status.documentUnavailable");
        EXPECT_EQ(json, L"kept");
    }

    const std::wstring source = Letter("plain.pdf");
    const fs::path locked = folder.Path() / "locked.pdf";
    const CommandOutput encrypted = RunCommand("/usr/bin/qpdf", {"--encrypt", "user-secret", "owner-secret", "256",
                                                                 "--", Narrow(source), locked.string()});
    // Stops the test if the tool failed. Without locked.pdf the loop below would see a missing
    // file and report code 4 instead of 1, hiding the real cause.
    ASSERT_EQ(encrypted.exitCode, 0) << encrypted.standardError;
    // Three ways to be invalid: no PDF content, a password needed to open it, and one page over
    // the limit of 10,000. The check after the loop shows that exactly 10,000 pages are still
    // accepted.
    for (const std::wstring& path : {(folder.Path() / "text.pdf").wstring(), locked.wstring(),
                                     Letter("many.pdf", 10'001)})
    {
        std::wstring json;
        const auto result = services.InspectPdfDocument(path, json);
        EXPECT_EQ(result.code, 1u);
        EXPECT_EQ(result.messageKey, L"pdfSource.status.documentInvalid");
        EXPECT_EQ(result.message, L"The PDF cannot be opened. It may be protected or damaged.");
    }
    std::uint32_t pages = 0;
    ASSERT_TRUE(services.CheckDocument(Letter("most.pdf", 10'000), pages).Succeeded());
    EXPECT_EQ(pages, 10'000u);
}

TEST_F(PdfFixture, UnavailableEngineStaysUnavailable)
{
    int loads = 0;
    // The loader returns null, which stands for an engine that cannot be loaded. The services must
    // remember this: two attempts on a good file both give code 9, yet the loader runs once.
    PdfServices unavailable([&loads]() -> std::unique_ptr<PdfEngine> {
        ++loads;
        return nullptr;
    });
    const std::wstring letter = Letter("letter.pdf");
    std::wstring json;
    std::uint32_t pages = 0;
    EXPECT_EQ(unavailable.InspectPdfDocument((folder.Path() / "missing.pdf").wstring(), json).code, 4u);
    EXPECT_EQ(loads, 0); // file checks come first
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const auto result = unavailable.CheckDocument(letter, pages);
        EXPECT_EQ(result.code, 9u);
        EXPECT_EQ(result.messageKey, L"pdfSource.status.engineUnavailable");
    }
    EXPECT_EQ(loads, 1);
}

// The open count reveals cache hits: a call that leaves it unchanged was served by a document
// already held. The cache drops the least recently used of its five entries.
TEST_F(PdfFixture, KeepsFiveDocumentsAndReopensChangedFiles)
{
    int opened = 0;
    PdfServices counting([&opened] { return std::make_unique<CountingEngine>(&opened); });
    std::vector<std::wstring> paths;
    for (int i = 0; i < 6; ++i)
    {
        paths.push_back(Letter("d" + std::to_string(i) + ".pdf"));
    }
    std::uint32_t pages = 0;
    // Fills the cache with d0 to d4, which takes five opens.
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_TRUE(counting.CheckDocument(paths[i], pages).Succeeded());
    }
    ASSERT_TRUE(counting.CheckDocument(paths[0], pages).Succeeded()); // used again: d1 is now the oldest
    EXPECT_EQ(opened, 5);
    ASSERT_TRUE(counting.CheckDocument(paths[5], pages).Succeeded()); // evicts d1
    // d0 was used again before d5 came in, so it is still held and the count stays at 6. Dropping
    // by age of opening would have removed d0 instead and made this a seventh open.
    ASSERT_TRUE(counting.CheckDocument(paths[0], pages).Succeeded());
    EXPECT_EQ(opened, 6);
    ASSERT_TRUE(counting.CheckDocument(paths[1], pages).Succeeded());
    EXPECT_EQ(opened, 7);

    // A rewritten file (new size and write time) is opened afresh.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The pause above keeps the new write time apart from the old one. The page count of 3 proves
    // that the new content is read and not the cached single page.
    WriteBlankPdf(fs::path(paths[1]), 3);
    ASSERT_TRUE(counting.CheckDocument(paths[1], pages).Succeeded());
    EXPECT_EQ(pages, 3u);
    EXPECT_EQ(opened, 8);
}

TEST_F(PdfFixture, RasterSizesAndCache)
{
    const std::wstring letter = Letter("letter.pdf");
    std::shared_ptr<const Raster> raster;
    ASSERT_TRUE(services.Rasterize({letter, L"", L"", 0}, 1024, raster).Succeeded());
    // The longer edge gets the requested 1024, and the width is 1024 x 612 / 792 = 791.3, rounded
    // to 791. Each pixel takes four bytes, the fourth being alpha.
    EXPECT_EQ(raster->width, 791u);
    EXPECT_EQ(raster->height, 1024u);
    EXPECT_EQ(raster->pixels.size(), 791u * 1024u * 4u);
    EXPECT_EQ(raster->pixels[0], 0xFF); // white paper, opaque
    EXPECT_EQ(raster->pixels[3], 0xFF);

    std::shared_ptr<const Raster> again;
    ASSERT_TRUE(services.Rasterize({letter, L"", L"", 0}, 1024, again).Succeeded());
    // Compares pointers, not pixels: an equal request must return the same object without
    // rendering again.
    EXPECT_EQ(again.get(), raster.get()); // the cached raster itself
    EXPECT_EQ(services.CachedRasterCount(), 1u);

    // The edge must be from 1 to 4096, and the page index below the page count. Both faults share
    // one message key, while a broken highlight list has its own.
    EXPECT_EQ(services.Rasterize({letter, L"", L"", 0}, 4097, raster).messageKey, L"pdfSource.status.invalidPage");
    EXPECT_EQ(services.Rasterize({letter, L"", L"", 0}, 0, raster).code, 1u);
    EXPECT_EQ(services.Rasterize({letter, L"", L"", 1}, 64, raster).messageKey, L"pdfSource.status.invalidPage");
    EXPECT_EQ(services.Rasterize({letter, L"[{", L"", 0}, 64, raster).messageKey,
              L"pdfSource.status.invalidHighlight");

    PdfPageLayout banner;
    banner.width = 2000;
    banner.height = 100;
    // At a longer edge of 1 the height would be 100 / 2000 = 0.05, which rounds to 0. It is raised
    // to 1 so that the raster is never empty.
    ASSERT_TRUE(services.Rasterize({Pdf("banner.pdf", {banner}), L"", L"", 0}, 1, raster).Succeeded());
    EXPECT_EQ(raster->width, 1u);
    EXPECT_EQ(raster->height, 1u); // never 0
}

TEST_F(PdfFixture, Previews)
{
    const std::wstring letter = Letter("letter.pdf");
    PreviewImage preview;
    // These lie just outside the accepted range for previews, which is narrower than that for
    // rasters: 32 passes below, 31 does not.
    for (const std::uint32_t edge : {31u, 2049u})
    {
        EXPECT_EQ(services.RenderPdfPreview(letter, 0, edge, L"", preview).messageKey, L"pdfSource.status.invalidPage");
    }
    // The size is checked before the file.
    EXPECT_EQ(services.RenderPdfPreview((folder.Path() / "missing.pdf").wstring(), 0, 31, L"", preview).code, 1u);
    ASSERT_TRUE(services.RenderPdfPreview(letter, 0, 32, L"", preview).Succeeded());
    EXPECT_EQ(preview.height, 32u);
    // 32 x 612 / 792 = 24.7, rounded to 25.
    EXPECT_EQ(preview.width, 25u);
    // A PNG file begins with an eight-byte signature whose second byte is the letter P, so a
    // longer result with that letter is taken as an encoded image.
    ASSERT_GT(preview.png.size(), 8u);
    EXPECT_EQ(static_cast<unsigned char>(preview.png[1]), 'P');
}

// The colour is black, so painting over white paper with alpha a leaves 255 - a in each colour
// channel. The extra text is placed after the colour and must begin with a comma.
std::wstring AreaHighlight(const std::wstring& id, double x, double y, double w, double h,
                           const std::wstring& extra = L"")
{
    return L"{\"id\":\"" + id + L"\",\"name\":\"n\",\"page\":0,\"kind\":\"area\",\"rects\":[{\"x\":" +
           std::to_wstring(x) + L",\"y\":" + std::to_wstring(y) + L",\"width\":" + std::to_wstring(w) +
           L",\"height\":" + std::to_wstring(h) + L"}],\"color\":\"#000000\"" + extra + L"}";
}

// The blue channel of the pixel at a fraction of the raster.
std::uint8_t BlueAt(const Raster& raster, double fx, double fy)
{
    // Both fractions must stay below 1, as 1.0 would give an index one past the last column or
    // row.
    const auto x = static_cast<std::size_t>(fx * raster.width);
    const auto y = static_cast<std::size_t>(fy * raster.height);
    return raster.pixels[(y * raster.width + x) * 4];
}

// Reads the alpha back from the blue channel. Without an opacity of its own, a highlight is
// painted with alpha 88, or 108 when focused. An opacity in percent replaces this: 50 x 255 / 100
// = 127.5, rounded to 128.
TEST_F(PdfFixture, HighlightsArePaintedWithTheirAlphaAndFocus)
{
    const std::wstring letter = Letter("letter.pdf");
    const std::wstring list = L"[" + AreaHighlight(L"a", 0.1, 0.1, 0.2, 0.2) + L"," +
                              AreaHighlight(L"b", 0.6, 0.6, 0.2, 0.2) + L"," +
                              AreaHighlight(L"hidden", 0.1, 0.6, 0.2, 0.2, L",\"opacity\":0") + L"," +
                              AreaHighlight(L"half", 0.6, 0.1, 0.2, 0.2, L",\"opacity\":50") + L"]";
    std::shared_ptr<const Raster> raster;
    // The rectangle of b runs from 0.6 to 0.8. Widened by 1.25 it gives a window of 0.25 around
    // 0.7, so the sample at 0.5 of the raster falls on the middle of b.
    ASSERT_TRUE(services.Rasterize({letter, list, L"b", 0}, 400, raster).Succeeded());
    // Focused on b: the viewport zooms onto b, whose centre is the raster's centre.
    EXPECT_EQ(BlueAt(*raster, 0.5, 0.5), 255 - 108);

    // With no focus the raster shows the whole page, so raster fractions equal page fractions. The
    // first four samples hit the rectangle centres, and 0.5 lies between them on bare paper.
    ASSERT_TRUE(services.Rasterize({letter, list, L"", 0}, 400, raster).Succeeded());
    EXPECT_EQ(BlueAt(*raster, 0.2, 0.2), 255 - 88); // a, not focused
    EXPECT_EQ(BlueAt(*raster, 0.7, 0.7), 255 - 88);
    EXPECT_EQ(BlueAt(*raster, 0.2, 0.7), 255);       // opacity 0 paints nothing
    EXPECT_EQ(BlueAt(*raster, 0.7, 0.2), 255 - 128); // opacity 50 is alpha 128
    EXPECT_EQ(BlueAt(*raster, 0.5, 0.5), 255);

    // A focused id on another page focuses nothing; white space makes another key.
    const std::shared_ptr<const Raster> unfocused = raster;
    // The cache key uses the highlight text as written, so a trailing space causes a second
    // render. Its pixels must still match the first.
    ASSERT_TRUE(services.Rasterize({letter, list + L" ", L"", 0}, 400, raster).Succeeded());
    EXPECT_NE(raster.get(), unfocused.get());
    EXPECT_EQ(raster->pixels, unfocused->pixels);
}

TEST(PdfHighlightListTest, Validation)
{
    std::vector<Highlight> highlights;
    EXPECT_TRUE(ParseHighlights(L"", 3, highlights));
    EXPECT_TRUE(ParseHighlights(L"[]", 3, highlights));
    EXPECT_TRUE(highlights.empty());
    EXPECT_FALSE(ParseHighlights(L"{}", 3, highlights));

    // Wraps the given fields into a list of one highlight with a good rectangle, so a rejection
    // comes from the fields under test.
    const auto item = [](std::wstring fields) {
        return L"[{" + fields + L",\"rects\":[{\"x\":0.1,\"y\":0.2,\"width\":0.5,\"height\":0.1}]}]";
    };
    const std::wstring valid = L"\"id\":\"intro\",\"name\":\"Intro\",\"page\":0,\"kind\":\"area\"";
    ASSERT_TRUE(ParseHighlights(item(valid + L",\"color\":\"#00A0FF\",\"opacity\":40"), 3, highlights));
    ASSERT_EQ(highlights.size(), 1u);
    EXPECT_EQ(highlights[0].color, 0x00A0FFu);
    // 40 percent of 255 is 102.
    EXPECT_EQ(highlights[0].alpha, 102u);
    EXPECT_TRUE(highlights[0].hasAlpha);

    highlights.clear();
    // Null counts as absent: the area default colour applies and no alpha is set. The text kind
    // below has a different default colour.
    ASSERT_TRUE(ParseHighlights(item(valid + L",\"color\":null,\"opacity\":null"), 3, highlights));
    EXPECT_EQ(highlights[0].color, 0xFFB400u);
    EXPECT_FALSE(highlights[0].hasAlpha);
    highlights.clear();
    ASSERT_TRUE(ParseHighlights(item(L"\"id\":\"t\",\"name\":\"x\",\"page\":2,\"kind\":\"text\""), 3, highlights));
    EXPECT_EQ(highlights[0].color, 0xFFDB00u);

    // Each entry breaks one rule: ids have at most 80 characters and no spaces or dots, names are
    // not blank, pages lie within the three given, kinds are case-sensitive, colours need a hash
    // and six digits, opacity is a whole number up to 100, an area has one rectangle, and ids do
    // not repeat. For the last entry, substr strips the outer brackets from two equal lists to
    // join their items into one.
    const std::wstring invalid[] = {
        item(L"\"id\":\"" + std::wstring(81, L'a') + L"\",\"name\":\"n\",\"page\":0,\"kind\":\"area\""),
        item(L"\"id\":\"a b\",\"name\":\"n\",\"page\":0,\"kind\":\"area\""),
        item(L"\"id\":\"a.b\",\"name\":\"n\",\"page\":0,\"kind\":\"area\""),
        item(L"\"id\":\"a\",\"name\":\"   \",\"page\":0,\"kind\":\"area\""),
        item(L"\"id\":\"a\",\"name\":\"n\",\"page\":3,\"kind\":\"area\""),
        item(L"\"id\":\"a\",\"name\":\"n\",\"page\":-1,\"kind\":\"area\""),
        item(L"\"id\":\"a\",\"name\":\"n\",\"page\":0,\"kind\":\"Area\""),
        item(valid + L",\"color\":\"#FFF\""),
        item(valid + L",\"color\":\"red\""),
        item(valid + L",\"opacity\":50.5"),
        item(valid + L",\"opacity\":101"),
        L"[{\"id\":\"a\",\"name\":\"n\",\"page\":0,\"kind\":\"area\",\"rects\":[{\"x\":0,\"y\":0,\"width\":0.1,"
        L"\"height\":0.1},{\"x\":0,\"y\":0,\"width\":0.1,\"height\":0.1}]}]",
        L"[" + item(valid).substr(1, item(valid).size() - 2) + L"," + item(valid).substr(1, item(valid).size() - 2) +
            L"]",
    };
    for (const std::wstring& text : invalid)
    {
        std::vector<Highlight> out;
        EXPECT_FALSE(ParseHighlights(text, 3, out)) << Narrow(text);
    }
}

TEST(PdfHighlightListTest, Rectangles)
{
    const auto read = [](const char* json, Rect& rect) {
        // ReadRect runs only if the text parses, so a false result covers both bad JSON and a bad
        // rectangle. The samples below are well-formed JSON, which leaves the rectangle as the
        // cause.
        Core::Security::JsonValue value;
        std::wstring error;
        return Core::Security::ParseJson(json, value, error, 1024) && ReadRect(value, rect);
    };
    Rect rect;
    // 0.2 + 0.800001 passes the page edge by 0.000001, which is tolerated, and the width is
    // trimmed to 0.8. An excess of 0.000002 is rejected below.
    ASSERT_TRUE(read(R"({"x":0.2,"y":0,"width":0.800001,"height":1})", rect));
    EXPECT_DOUBLE_EQ(rect.width, 0.8);
    EXPECT_TRUE(read(R"({"x":0,"y":0,"width":1,"height":1})", rect));
    // The others fail for a start at the far edge, a zero width, a negative position, a number
    // given as text and a missing height.
    for (const char* json : {R"({"x":0.2,"y":0,"width":0.800002,"height":0.5})", R"({"x":1,"y":0,"width":0.1,"height":0.5})",
                             R"({"x":0,"y":0,"width":0,"height":0.5})", R"({"x":-0.1,"y":0,"width":0.1,"height":0.5})",
                             R"({"x":"0","y":0,"width":0.1,"height":0.5})", R"({"x":0,"y":0,"width":0.1})"})
    {
        EXPECT_FALSE(read(json, rect)) << json;
    }
    // The union spans from the smallest left and top to the largest right and bottom: x from 0.1
    // to 0.4 and y from 0.1 to 0.3, hence 0.3 by 0.2.
    const Rect joined = UnionRect({0.1, 0.2, 0.1, 0.1}, {0.3, 0.1, 0.1, 0.05});
    EXPECT_DOUBLE_EQ(joined.x, 0.1);
    EXPECT_DOUBLE_EQ(joined.y, 0.1);
    EXPECT_DOUBLE_EQ(joined.width, 0.3);
    EXPECT_DOUBLE_EQ(joined.height, 0.2);

    Highlight focused;
    focused.rects = {{0.4, 0.45, 0.1, 0.05}};
    const Rect viewport = FocusViewport(&focused);
    EXPECT_DOUBLE_EQ(viewport.width, 0.15); // 0.1 x 1.25 is below the smallest window
    // The centre 0.45 minus half the window, 0.075, gives 0.375. No push is needed, as the window
    // ends at 0.525.
    EXPECT_DOUBLE_EQ(viewport.x, 0.375);
    EXPECT_DOUBLE_EQ(FocusViewport(nullptr).width, 1.0);
}

TEST_F(PdfFixture, TextSelection)
{
    PdfPageLayout page;
    // The second and third lines share a height but stand far apart, so they must stay two
    // rectangles and not merge into one wide one.
    page.lines = {{72, 100, 20, "Hello World"}, {72, 200, 20, "Second line"}, {400, 200, 20, "Column"}};
    PdfPageLayout scanned;
    // A page with a filled shape and no text, for which selecting succeeds with an empty list.
    scanned.filledRects = {{100, 100, 200, 200}};
    const std::wstring path = Pdf("text.pdf", {page, scanned});

    std::wstring json = L"kept";
    // 0.2 of the page height is 158 points, which takes in the line at 100 but not the two at 200.
    ASSERT_TRUE(services.SelectPdfText(path, 0, L"{\"x\":0,\"y\":0,\"width\":1,\"height\":0.2}", json).Succeeded());
    // Counts opening braces: one for the outer object and one for each rectangle.
    EXPECT_EQ(std::count(json.begin(), json.end(), L'{'), 2) << Narrow(json); // the object and one rectangle
    EXPECT_EQ(json.rfind(L"{\"rects\":[{\"x\":0.", 0), 0u);
    ASSERT_TRUE(services.SelectPdfText(path, 0, L"{\"x\":0,\"y\":0,\"width\":1,\"height\":1}", json).Succeeded());
    EXPECT_EQ(std::count(json.begin(), json.end(), L'{'), 4) << Narrow(json); // three line rectangles
    ASSERT_TRUE(services.SelectPdfText(path, 1, L"{\"x\":0,\"y\":0,\"width\":1,\"height\":1}", json).Succeeded());
    EXPECT_EQ(json, L"{\"rects\":[]}");

    // The file is missing on purpose. Getting invalidHighlight and not documentUnavailable shows
    // that the selection is checked before the file.
    const std::wstring missing = (folder.Path() / "missing.pdf").wstring();
    for (const std::wstring& selection :
         {std::wstring(1025, L' '), std::wstring(L"[0.1]"), std::wstring(L"{\"x\":0,\"y\":0,\"width\":0,\"height\":1}"),
          std::wstring(L"{\"x\":1,\"y\":0,\"width\":0.5,\"height\":1}")})
    {
        const auto result = services.SelectPdfText(missing, 0, selection, json);
        EXPECT_EQ(result.messageKey, L"pdfSource.status.invalidHighlight");
    }
    EXPECT_EQ(services.SelectPdfText(path, 2, L"{\"x\":0,\"y\":0,\"width\":1,\"height\":1}", json).messageKey,
              L"pdfSource.status.invalidPage");
}

TEST_F(PdfFixture, TooManyLinesToSelect)
{
    PdfPageLayout page;
    page.height = 1000;
    for (int line = 0; line < 130; ++line)
    {
        // The last line sits at 10 + 129 x 7.5 = 977.5, inside the page height of 1000, so all 130
        // lines are on the page. A selection with this many lines is refused as a whole, not
        // shortened.
        page.lines.push_back({72, 10.0 + line * 7.5, 4, "w"});
    }
    std::wstring json;
    const auto result =
        services.SelectPdfText(Pdf("lines.pdf", {page}), 0, L"{\"x\":0,\"y\":0,\"width\":1,\"height\":1}", json);
    EXPECT_EQ(result.code, 1u);
    EXPECT_EQ(result.messageKey, L"pdfSource.status.textSelectionLarge");
}

// Builds the stored form of a source with the four settings that navigation works from.
Core::SourceDefinitionRecord PdfSource(const std::wstring& path, std::int64_t page, const std::wstring& highlights,
                                       const std::wstring& focused)
{
    Core::SourceDefinitionRecord source;
    source.source_type_value = static_cast<std::uint32_t>(Core::SourceType::PdfDocument);
    source.settings = {{L"filePath", Core::SettingValue::Text(path)},
                       {L"pdfHighlights", Core::SettingValue::Text(highlights)},
                       {L"pdfFocusedHighlight", Core::SettingValue::Text(focused)},
                       {L"pdfPage", Core::SettingValue::Int64(page)}};
    return source;
}

TEST_F(PdfFixture, PageNavigation)
{
    const std::wstring ten = Letter("ten.pdf", 10);
    std::vector<Core::SourceSettingRecord> changes;
    // Runs one navigation on the ten-page file without highlights. The change list is shared
    // between calls, so each check sees the result of the latest call.
    const auto step = [&](std::int64_t page, Navigation navigation, std::uint32_t jump = 0,
                          const std::wstring& focused = L"") {
        return services.NavigatePdfSource(PdfSource(ten, page, L"", focused), navigation, jump, L"", changes);
    };
    // A stored page beyond the end is first brought to the last index, 9, and then moved, which
    // gives 8. A page change always comes as two entries here, the page and then the focus.
    ASSERT_TRUE(step(50, Navigation::PreviousPage).Succeeded());
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].key, L"pdfPage");
    EXPECT_EQ(changes[0].value.int64Value, 8);
    EXPECT_EQ(changes[1].key, L"pdfFocusedHighlight");
    // From 50 the step ends at 9, the last page. This is still a change, because the stored value
    // was 50; starting from 9 the same step changes nothing.
    ASSERT_TRUE(step(50, Navigation::NextPage).Succeeded());
    EXPECT_EQ(changes.at(0).value.int64Value, 9);
    ASSERT_TRUE(step(9, Navigation::NextPage).Succeeded());
    EXPECT_TRUE(changes.empty());
    ASSERT_TRUE(step(0, Navigation::PreviousPage).Succeeded());
    EXPECT_TRUE(changes.empty());
    ASSERT_TRUE(step(0, Navigation::PreviousPage, 0, L"x").Succeeded());
    ASSERT_EQ(changes.size(), 2u); // the same page, the focus cleared
    EXPECT_EQ(changes[0].value.int64Value, 0);
    EXPECT_TRUE(changes[1].value.textValue.empty());
    ASSERT_TRUE(step(4, Navigation::JumpToPage, 4).Succeeded());
    EXPECT_TRUE(changes.empty());
    // A jump is not clamped as a step is: index 10 in a ten-page file is refused.
    EXPECT_EQ(step(4, Navigation::JumpToPage, 10).messageKey, L"pdfSource.status.invalidPage");
    EXPECT_EQ(step(4, static_cast<Navigation>(6)).messageKey, L"pdfSource.status.invalidHighlight");
    EXPECT_EQ(step(4, Navigation::NextHighlight).messageKey, L"pdfSource.status.invalidHighlight");

    Core::SourceDefinitionRecord image = PdfSource(ten, 0, L"", L"");
    // Any other source type is refused, even though its settings name a readable PDF.
    image.source_type_value = 1;
    EXPECT_EQ(services.NavigatePdfSource(image, Navigation::NextPage, 0, L"", changes).messageKey,
              L"pdfSource.status.invalidPage");
}

// Highlight steps follow a sorted order, not the list order, and wrap around at both ends. The
// list is a, b, c with a and c on page 2 and b on page 0.
TEST_F(PdfFixture, HighlightNavigation)
{
    const std::wstring three = Letter("three.pdf", 3);
    const auto highlight = [](const wchar_t* id, int page) {
        return std::wstring(L"{\"id\":\"") + id + L"\",\"name\":\"n\",\"page\":" + std::to_wstring(page) +
               L",\"kind\":\"text\",\"rects\":[{\"x\":0.1,\"y\":0.1,\"width\":0.1,\"height\":0.1}]}";
    };
    const std::wstring list = L"[" + highlight(L"a", 2) + L"," + highlight(L"b", 0) + L"," + highlight(L"c", 2) + L"]";
    std::vector<Core::SourceSettingRecord> changes;
    const auto go = [&](const std::wstring& from, Navigation navigation, std::int64_t page = 0,
                        const std::wstring& id = L"") {
        const auto result =
            services.NavigatePdfSource(PdfSource(three, page, list, from), navigation, 0, id, changes);
        EXPECT_TRUE(result.Succeeded()) << Narrow(result.message);
        // Two entries mean a change, with the focused id in the second. Other sizes give a marker
        // that is no id in the list, so a missing change fails the comparison.
        return changes.size() == 2 ? changes[1].value.textValue : std::wstring(L"(none)");
    };
    // Visited by page, list order within a page: b, a, c.
    EXPECT_EQ(go(L"b", Navigation::NextHighlight), L"a");
    // The stored page is 0 although a lies on page 2: the step starts from the focused id, not
    // from the page.
    EXPECT_EQ(go(L"a", Navigation::NextHighlight), L"c");
    EXPECT_EQ(go(L"c", Navigation::NextHighlight), L"b");
    EXPECT_EQ(go(L"b", Navigation::PreviousHighlight), L"c");
    EXPECT_EQ(changes.at(0).value.int64Value, 2);
    // With nothing focused, the stored page sets the starting point. From page 1, which has no
    // highlights, next finds a on page 2 and previous finds b on page 0.
    EXPECT_EQ(go(L"", Navigation::NextHighlight, 1), L"a");
    EXPECT_EQ(go(L"", Navigation::PreviousHighlight, 1), L"b");
    EXPECT_EQ(go(L"", Navigation::FocusHighlight, 0, L"c"), L"c");
    EXPECT_EQ(services.NavigatePdfSource(PdfSource(three, 0, list, L""), Navigation::FocusHighlight, 0, L"zz", changes)
                  .messageKey,
              L"pdfSource.status.invalidHighlight");
}

} // namespace
