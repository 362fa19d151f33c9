// The measure of panel job results: what a result keeps alive is counted from lengths
// alone and bounded, so that a result too large for the host ends its job instead.

#include "runtime/abi/jobs/CaptureWorkspacePanelOperation.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace Orvex::Native::Runtime;

namespace
{

OrvexRuntimeTextView View(const char16_t* text, std::uint64_t length)
{
    return OrvexRuntimeTextView{sizeof(OrvexRuntimeTextView), 0, text, length};
}

// The text of the length error `measure` throws, or empty when it throws none.
template <typename Measure> std::string LengthError(Measure measure)
{
    try
    {
        measure();
    }
    catch (const std::length_error& error)
    {
        return error.what();
    }
    return {};
}

TEST(PanelResultMeasure, AReplayExportJobCountsItsTextsAndEveryWrittenFile)
{
    std::vector<OrvexRuntimeReplayExportFileView> files(2);
    files[0].file_path = View(u"a.mp4", 4);
    files[1].file_path = View(u"b.mp4", 4);
    files[1].event_id = View(u"e", 1);
    OrvexRuntimeReplayExportJobSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    snapshot.status_text = View(u"Run", 3);
    snapshot.current_file_path = View(u"/x", 2);
    snapshot.files = files.data();
    snapshot.file_count = files.size();
    EXPECT_EQ(PanelResultBytes(snapshot), 160u + 6 * 5 + 2 * 320 + 6 * 9);

    // A text without data counts nothing, whatever its length says.
    snapshot.status_text = View(nullptr, 99);
    EXPECT_EQ(PanelResultBytes(snapshot), 160u + 6 * 2 + 2 * 320 + 6 * 9);

    snapshot.files = nullptr;
    EXPECT_EQ(LengthError([&] { (void)PanelResultBytes(snapshot); }), "Panel rows too large");
    std::vector<OrvexRuntimeReplayExportFileView> many(65537);
    snapshot.files = many.data();
    snapshot.file_count = many.size();
    EXPECT_EQ(LengthError([&] { (void)PanelResultBytes(snapshot); }), "Panel rows too large");
    // Rows of 320 bytes fill 16 MiB before the row limit: 52,428 rows and two texts fit.
    snapshot.file_count = 52428;
    EXPECT_EQ(LengthError([&] { (void)PanelResultBytes(snapshot); }), "");
    snapshot.file_count = 52429;
    EXPECT_EQ(LengthError([&] { (void)PanelResultBytes(snapshot); }), "Panel view too large");
}

TEST(PanelResultMeasure, TextsAndTotalsStayWithinTheirLimits)
{
    const char16_t unit = u'a';
    struct Case
    {
        const char* name;
        std::uint64_t units;
        std::string error;
    };
    const Case cases[] = {
        {"a text that brings the total just under 16 MiB", 2796197, ""},
        {"one unit more exceeds 16 MiB", 2796198, "Panel view too large"},
        {"a text over 4,194,304 units fails before the total", 4194305, "Panel text too large"},
    };
    for (const Case& entry : cases)
    {
        PanelViewBytes bytes(sizeof(OrvexRuntimeOwnedString));
        const OrvexRuntimeOwnedString text{sizeof(OrvexRuntimeOwnedString), 0, &unit, entry.units, nullptr};
        EXPECT_EQ(LengthError([&] { bytes.Text(text); }), entry.error) << entry.name;
        if (entry.error.empty())
        {
            EXPECT_EQ(bytes.Bytes(), 16777214u) << entry.name;
        }
    }
    PanelViewBytes rows(32);
    std::vector<char> table(1);
    EXPECT_EQ(LengthError([&] { rows.Rows(table.data(), 41943, 400, 41943); }), "Panel view too large");
    EXPECT_EQ(LengthError([&] { rows.Rows(table.data(), 41942, 400, 41943); }), "");
}

} // namespace
