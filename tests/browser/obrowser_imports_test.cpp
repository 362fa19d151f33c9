/*
 * Feeds small handwritten bookmark pages to the HTML bookmark importer and compares the resulting
 * state, counters and message key with what is expected. The helpers write a page to a temporary
 * folder, build PNG headers and Base64 text for icons, and look a bookmark up by address. The
 * tests cover placement and titles, repeated imports, malformed pages, a full state, and the size
 * limit for reading a file. A refused import is expected to leave the bookmarks as they were and
 * to set the count to zero.
 */
#include "browser-common/OBrowserBookmarkImport.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

using namespace Orvex::Native::Core::OBrowser;

// Writes pages into a temporary folder that lives as long as this object. The counter gives a new
// name per call (bookmarks0.html, bookmarks1.html), so one test can write several pages without
// overwriting an earlier one.
class BookmarkFile
{
public:
    std::filesystem::path Write(const std::string& html)
    {
        const std::filesystem::path path = folder_.Path() / ("bookmarks" + std::to_string(count_++) + ".html");
        // Binary mode keeps bytes such as 0xFF and line ends unchanged. The unnamed stream closes
        // at the end of the statement, so the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary) << html;
        return path;
    }

private:
    Orvex::Tests::TemporaryFolder folder_;
    int count_ = 0;
};

// A 16 x 16 PNG header (the importer checks the signature, IHDR and size only).
std::string PngBytes(std::uint32_t width, std::uint32_t height)
{
    // The length is given because the text contains zero bytes: 8 signature bytes, 4 for the chunk
    // length and 4 for IHDR make 16.
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (const std::uint32_t value : {width, height})
    {
        // PNG stores numbers with the highest byte first, so 129 becomes 00 00 00 81.
        for (int shift = 24; shift >= 0; shift -= 8)
        {
            png.push_back(static_cast<char>((value >> shift) & 0xFF));
        }
    }
    png.append(16, '\0');
    return png;
}

// Turns three bytes into four characters through a 24-bit number. The bytes 89 50 4E give the
// indexes 34, 21, 1 and 14, which is "iVBO". A last group of one or two bytes is padded with "=":
// the 40 bytes of PngBytes make 14 groups, the last ending in "==".
std::string Base64(const std::string& bytes)
{
    static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3)
    {
        // The cast to unsigned char matters for bytes from 0x80 up: where char is signed they
        // would be extended with ones and spoil the other bits of the group.
        std::uint32_t chunk = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
        {
            chunk |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        if (i + 2 < bytes.size())
        {
            chunk |= static_cast<unsigned char>(bytes[i + 2]);
        }
        out.push_back(kAlphabet[(chunk >> 18) & 63]);
        out.push_back(kAlphabet[(chunk >> 12) & 63]);
        out.push_back(i + 1 < bytes.size() ? kAlphabet[(chunk >> 6) & 63] : '=');
        out.push_back(i + 2 < bytes.size() ? kAlphabet[chunk & 63] : '=');
    }
    return out;
}

// Returns the first exact match or null. The pointer leads into the state's list, so it must not
// be used after that list changes.
const Bookmark* Find(const OBrowserState& state, std::wstring_view url)
{
    for (const Bookmark& b : state.bookmarks)
    {
        if (b.url == url)
        {
            return &b;
        }
    }
    return nullptr;
}

TEST(OBrowserImports, BookmarkFilesLandUnderTheBarAndOtherAndImportOnce)
{
    BookmarkFile files;
    const std::string icon = "data:image/png;base64," + Base64(PngBytes(16, 16));
    const auto path = files.Write(
        "<!DOCTYPE NETSCAPE-Bookmark-file-1><!-- a comment with <DL> inside -->\n"
        "<DL><p>\n"
        "  <DT><H3 PERSONAL_TOOLBAR_FOLDER=\"TRUE\">Bookmarks bar</H3>\n"
        "  <DL><p>\n"
        "    <DT><A HREF=\"https://bar.test/\" ICON=\"" +
        icon +
        "\">Bar &amp; more&#39;s &#x41;&nbsp;x &unknown; &#0; &lt</A>\n"
        "    <DT><h3 personal_toolbar_folder=\"true\">Deeper</h3>\n"
        "    <DL><p><DT><a href='https://deep.test/' title='a>b'>Deep</a></DL><p>\n"
        "  </DL><p>\n"
        "  <DT><A HREF=\"https://top.test/\">" +
        std::string(600, 't') +
        "</A>\n"
        "  <DT><A HREF=\"javascript:alert(1)\">Script</A>\n"
        "  <DT><A HREF=\"ftp://files.test/\">Files</A>\n"
        "  <DT><H3></H3><DL><p><DT><A HREF=\"https://jpeg.test/\" ICON=\"data:image/jpeg;base64,AAAA\">J</A>"
        "<DT><A HREF=\"https://wide.test/\" ICON=\"data:image/png;base64," +
        Base64(PngBytes(129, 16)) +
        "\">W</A></DL>\n"
        "</DL>\n");
    OBrowserState state;
    std::size_t imported = 0;
    std::size_t icons = 0;
    ASSERT_TRUE(ImportBookmarkHtml(path, state, imported, icons).Succeeded());
    // Seven entries arrive: the links bar, deep, top, jpeg and wide, the folder "Deeper", and the
    // folder with the empty heading, which becomes "Imported". The script and ftp links are left
    // out, and the toolbar heading maps to the existing bar instead of adding a folder.
    EXPECT_EQ(imported, 7u);
    // One icon counts: the JPEG and the PNG that is 129 pixels wide are refused, while their links
    // still arrive.
    EXPECT_EQ(icons, 1u);
    const Bookmark* bar = Find(state, L"https://bar.test/");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parent, L"bar");
    // Known names and the codes &#39; and &#x41; are decoded; an unknown name, code 0 and a
    // reference without its semicolon stay as written.
    EXPECT_EQ(bar->title, L"Bar & more's A\u00a0x &unknown; &#0; &lt");
    EXPECT_FALSE(bar->favicon.empty());
    const Bookmark* deep = Find(state, L"https://deep.test/");
    ASSERT_NE(deep, nullptr);
    // The toolbar mark on a folder inside the bar has no effect, so its link sits in "Deeper" and
    // not directly in the bar.
    EXPECT_NE(deep->parent, L"bar");
    const Bookmark* top = Find(state, L"https://top.test/");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->parent, L"other");
    EXPECT_EQ(top->title.size(), 512u);
    EXPECT_EQ(Find(state, L"ftp://files.test/"), nullptr);
    EXPECT_TRUE(Find(state, L"https://jpeg.test/")->favicon.empty());
    EXPECT_TRUE(Find(state, L"https://wide.test/")->favicon.empty());
    EXPECT_EQ(std::count_if(state.bookmarks.begin(), state.bookmarks.end(),
                            [](const Bookmark& b) { return b.folder && b.title == L"Imported"; }),
              1);

    const OBrowserState first = state;
    ASSERT_TRUE(ImportBookmarkHtml(path, state, imported, icons).Succeeded());
    EXPECT_EQ(imported, 0u);
    EXPECT_EQ(icons, 0u);
    // Comparing the written form covers the whole state, so a repeated import may not change
    // titles, order or icons either.
    EXPECT_EQ(WriteState(state), WriteState(first));
}

TEST(OBrowserImports, MalformedBookmarkFilesFailAndLeaveTheStateAlone)
{
    BookmarkFile files;
    std::string nested;
    for (int i = 0; i < 34; ++i)
    {
        nested += "<DL>";
    }
    for (int i = 0; i < 34; ++i)
    {
        nested += "</DL>";
    }
    std::string deepest;
    for (int i = 0; i < 33; ++i)
    {
        deepest += "<DL>";
    }
    for (int i = 0; i < 33; ++i)
    {
        deepest += "</DL>";
    }
    struct Case
    {
        const char* name;
        std::string html;
        // Whether the page is accepted. The accepted row with 33 lists holds no links, so the
        // checks for zero imports and one kept bookmark apply to all rows.
        bool imports;
    };
    const Case cases[] = {
        {"34 nested lists", nested, false},
        {"33 nested lists", deepest, true},
        {"a list end that closes nothing", "<DL></DL></DL>", false},
        {"cut off inside a tag", "<DL><DT><A HREF=\"https://a.test/", false},
        {"an unclosed comment", "<DL><!-- </DL>", false},
        {"no list", "<A HREF=\"https://a.test/\">A</A>", false},
        {"a list left open", "<DL><DT><A HREF=\"https://a.test/\">A</A>", false},
        {"malformed text", "<DL><DT><A HREF=\"https://a.test/\">\xff</A></DL>", false},
    };
    for (const Case& row : cases)
    {
        OBrowserState state;
        state.bookmarks.push_back({L"kept", L"bar", L"Kept", L"https://kept.test/", false, 0, L""});
        // The counters start at 5, so a refused import has to reset the import count and cannot
        // pass by leaving it alone.
        std::size_t imported = 5;
        std::size_t icons = 5;
        const auto result = ImportBookmarkHtml(files.Write(row.html), state, imported, icons);
        EXPECT_EQ(result.Succeeded(), row.imports) << row.name;
        if (!row.imports)
        {
            EXPECT_EQ(result.messageKey, L"oBrowser.import.failed") << row.name;
        }
        EXPECT_EQ(imported, 0u) << row.name;
        EXPECT_EQ(state.bookmarks.size(), 1u) << row.name;
    }
    OBrowserState state;
    std::size_t imported = 0;
    std::size_t icons = 0;
    // Write creates an empty page, and the added "-missing" turns its path into one that does not
    // exist.
    EXPECT_TRUE(ImportBookmarkHtml(files.Write("").string() + "-missing", state, imported, icons).Failed());
}

TEST(OBrowserImports, AFullStateTakesItsLastEntryAndThenRefuses)
{
    BookmarkFile files;
    OBrowserState state;
    // The addresses differ, so none of the 4999 counts as a duplicate. One more link brings the
    // list to its limit of 5000, and the next import has to fail without adding anything.
    for (int i = 0; i < 4999; ++i)
    {
        state.bookmarks.push_back(
            {L"b" + std::to_wstring(i), L"other", L"B", L"https://s.test/" + std::to_wstring(i), false, i, L""});
    }
    std::size_t imported = 0;
    std::size_t icons = 0;
    ASSERT_TRUE(
        ImportBookmarkHtml(files.Write("<DL><DT><A HREF=\"https://new.test/\">N</A></DL>"), state, imported, icons)
            .Succeeded());
    EXPECT_EQ(imported, 1u);
    EXPECT_TRUE(
        ImportBookmarkHtml(files.Write("<DL><DT><A HREF=\"https://more.test/\">M</A></DL>"), state, imported, icons)
            .Failed());
    EXPECT_EQ(state.bookmarks.size(), 5000u);
}

TEST(OBrowserImports, ImportFilesAreReadWithinTheirLimit)
{
    BookmarkFile files;
    const auto path = files.Write("12345");
    std::string bytes = "old";
    // The limit is inclusive: five bytes pass with a limit of 5 and fail with 4. The old content
    // is replaced on success and emptied on failure.
    EXPECT_TRUE(ReadImportFile(path, 5, bytes).Succeeded());
    EXPECT_EQ(bytes, "12345");
    EXPECT_TRUE(ReadImportFile(path, 4, bytes).Failed());
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(EncodePngFavicon(PngBytes(128, 1)).size() % 4, 0u);
    EXPECT_TRUE(EncodePngFavicon(PngBytes(0, 16)).empty());
    // The cut leaves 32 bytes, one less than the 33 that the PNG signature and a complete IHDR
    // chunk take.
    EXPECT_TRUE(EncodePngFavicon(PngBytes(16, 16).substr(0, 32)).empty());
}

} // namespace
