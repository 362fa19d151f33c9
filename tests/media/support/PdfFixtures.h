#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Orvex::Tests::Media
{

// One line of Helvetica text, placed by its baseline's left end in points from the
// page's top-left corner.
struct PdfTextLine
{
    double x = 72;
    double y = 72;
    double fontSize = 12;
    std::string text;
};

struct PdfPageLayout
{
    double width = 612;
    double height = 792;
    std::vector<PdfTextLine> lines;
    // Black rectangles (x, y, width, height in points from the top-left corner).
    std::vector<std::vector<double>> filledRects;
};

// Writes a small, valid PDF with the given pages (every object, a correct cross
// reference table).
void WritePdf(const std::filesystem::path& path, const std::vector<PdfPageLayout>& pages);

// `count` Letter pages without content.
void WriteBlankPdf(const std::filesystem::path& path, std::size_t count, double width = 612, double height = 792);

} // namespace Orvex::Tests::Media
