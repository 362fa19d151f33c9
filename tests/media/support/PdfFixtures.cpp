/*
 * Writes small PDF files by hand, without a PDF library. WritePdf first builds the body of each
 * object as a string, then joins them while noting byte offsets, and ends with the cross reference
 * table and trailer that need those offsets. Object numbers follow from the order of the list, so
 * references are computed before the objects they name exist.
 */
#include "tests/media/support/PdfFixtures.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace Orvex::Tests::Media
{

namespace
{

// The classic locale guarantees a decimal point and no digit grouping. The stream keeps six
// significant digits, so 1234.567 is written as 1234.57.
std::string Number(double value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

// Brackets delimit a PDF string and the backslash escapes, so these three get a backslash in
// front: a(b becomes a\(b.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        if (c == '(' || c == ')' || c == '\\')
        {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    return out;
}

} // namespace

void WritePdf(const std::filesystem::path& path, const std::vector<PdfPageLayout>& pages)
{
    // Objects: 1 catalog, 2 page tree, 3 font, then a page and its content per page.
    std::vector<std::string> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (std::size_t i = 0; i < pages.size(); ++i)
    {
        // Page i is object 4 + 2i and its content 5 + 2i, so the second page is object 6 with
        // content 7. The push order below must keep to this.
        kids += std::to_string(4 + 2 * i) + " 0 R ";
    }
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (std::size_t i = 0; i < pages.size(); ++i)
    {
        const PdfPageLayout& page = pages[i];
        std::string content;
        for (const auto& rect : page.filledRects)
        {
            // PDF measures y upwards from the bottom, and a rectangle starts at its lower edge. At
            // y 100 and height 50 on a 792 point page, that edge is 792 - 100 - 50 = 642.
            content += Number(rect[0]) + " " + Number(page.height - rect[1] - rect[3]) + " " + Number(rect[2]) + " " +
                       Number(rect[3]) + " re f\n";
        }
        for (const PdfTextLine& line : page.lines)
        {
            content += "BT /F1 " + Number(line.fontSize) + " Tf " + Number(line.x) + " " +
                       Number(page.height - line.y) + " Td (" + Escaped(line.text) + ") Tj ET\n";
        }
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + Number(page.width) + " " +
                          Number(page.height) + "] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                          std::to_string(5 + 2 * i) + " 0 R >>");
        // The length covers the content alone; the line break before endstream is not part of it.
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                          "\nendstream");
    }
    std::string file = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i)
    {
        // Noted before the object is appended, so the offset points at its "N 0 obj" line.
        offsets.push_back(file.size());
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = file.size();
    // One more than the objects, because entry 0 heads the free list: a single page has 5 objects
    // and 6 entries.
    file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets)
    {
        char entry[24];
        // Each entry must be exactly 20 bytes long, blank and line break included, since readers
        // find entries by multiplication.
        std::snprintf(entry, sizeof(entry), "%010zu 00000 n \n", offset);
        file += entry;
    }
    file += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";
    // Binary mode keeps line breaks as single bytes; otherwise the offsets could be wrong.
    std::ofstream(path, std::ios::binary) << file;
}

// A count of 0 gives a file whose page tree is empty.
void WriteBlankPdf(const std::filesystem::path& path, std::size_t count, double width, double height)
{
    PdfPageLayout page;
    page.width = width;
    page.height = height;
    WritePdf(path, std::vector<PdfPageLayout>(count, page));
}

} // namespace Orvex::Tests::Media
