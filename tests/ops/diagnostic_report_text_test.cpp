// Report texts: layout, redaction of values, areas and labels, bounds, the UTC time
// text and the atomic writer.

#include "tests/ops/operations_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace Orvex::Tests::Ops
{
namespace
{

using RuntimeOps::OperationsFact;
using RuntimeOps::OperationsSnapshot;

using DiagnosticReportText = OperationsServiceTest;

OperationsSnapshot WithFacts(std::vector<OperationsFact> facts)
{
    OperationsSnapshot snapshot;
    snapshot.facts = std::move(facts);
    return snapshot;
}

// Treats a line feed as the end of a line, not as a separator: "a\n\n" gives "a" and an empty
// line, with nothing after the last line feed.
std::vector<std::wstring> TextLines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    while (start < text.size())
    {
        const std::size_t end = text.find(L'\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

TEST_F(DiagnosticReportText, NoFactsGiveExactlyTheFourHeaderLines)
{
    const std::wstring text = Start().BuildDiagnosticReportContent({}, false);
    const std::vector<std::wstring> lines = TextLines(text);
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[0], L"OrvexStudio Diagnostic Report");
    // The time differs on each run, so only the label and the closing Z are checked.
    EXPECT_TRUE(lines[1].starts_with(L"GeneratedUtc: ") && lines[1].ends_with(L"Z")) << lines[1];
    EXPECT_EQ(lines[2], L"Redaction: credentials, private values, local paths and URL secrets are not emitted.");
    EXPECT_EQ(lines[3], L"");
    // The first line feed ends the redaction line and the second ends the blank fourth line, which
    // separates the header from the facts.
    EXPECT_TRUE(text.ends_with(L"\n\n"));
}

TEST_F(DiagnosticReportText, FactsAreRedactedByTheirPairValueAndPathSigns)
{
    RuntimeOps::OperationsService& service = Start();
    // The first four rows separate the signs: the area and label pair alone, a word in the label,
    // a word in the value, and a near miss that stays. Then come paths: a home folder and a link
    // are hidden, a path under /Volumes is not. A path in the area hides only the area. In the
    // last row 300 and 5000 characters are cut to 256 and 4096, each followed by three dots.
    const struct
    {
        OperationsFact fact;
        std::wstring line;
    } cases[] = {
        {{L"Broadcast accounts", L"Name", L"Channel One"}, L"[Broadcast accounts] Name: <redacted>"},
        {{L"Output", L"Stream Token", L"abc"}, L"[Output] Stream Token: <redacted>"},
        {{L"Output", L"Key", L"my PassWord"}, L"[Output] Key: <redacted>"},
        {{L"Output", L"Document", L"passport"}, L"[Output] Document: passport"},
        {{L"Media", L"File", L"/home/me/Videos/clip.mov"}, L"[Media] File: <redacted path>"},
        {{L"Media", L"Link", L"https://example.invalid/a"}, L"[Media] Link: <redacted path>"},
        {{L"Media", L"Other volume", L"/Volumes/Media/clip.mov"}, L"[Media] Other volume: /Volumes/Media/clip.mov"},
        {{L"D:\\Capture", L"Files", L"2"}, L"[<redacted label>] Files: 2"},
        {{L"Text", L"Lines", L"one\ttwo\nthree"}, L"[Text] Lines: one two three"},
        {{L"Text", std::wstring(300, L'l'), std::wstring(5000, L'v')},
         L"[Text] " + std::wstring(256, L'l') + L"...: " + std::wstring(4096, L'v') + L"..."},
    };
    std::vector<OperationsFact> facts;
    for (const auto& item : cases)
    {
        facts.push_back(item.fact);
    }
    const std::vector<std::wstring> lines = TextLines(service.BuildDiagnosticReportContent(WithFacts(facts), false));
    // One line for each fact after the four header lines, so the line feed in "two\nthree" did not
    // start a new line.
    ASSERT_EQ(lines.size(), 4 + std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(lines[4 + i], cases[i].line) << i;
    }
}

TEST_F(DiagnosticReportText, ReportsStayWithinTheirLineAndCharacterBounds)
{
    RuntimeOps::OperationsService& service = Start();
    // 600 facts are 88 more than the 512 a health snapshot lists. The omission line comes on top
    // of these, which makes 4 + 512 + 1 lines; the full report still holds all 600.
    std::vector<OperationsFact> many(600, OperationsFact{L"Area", L"Label", L"value"});
    const std::wstring omitted = L"[Diagnostics] Additional facts omitted to keep this report bounded.";
    const std::vector<std::wstring> health = TextLines(service.BuildDiagnosticReportContent(WithFacts(many), true));
    EXPECT_EQ(health[0], L"OrvexStudio Health Snapshot");
    ASSERT_EQ(health.size(), 4U + 512U + 1U);
    EXPECT_EQ(health.back(), omitted);
    EXPECT_EQ(TextLines(service.BuildDiagnosticReportContent(WithFacts(many), false)).size(), 4U + 600U);

    // One long fact that would cross the character bound ends the report before it,
    // although the short fact after it would still fit.
    std::vector<OperationsFact> big(63, OperationsFact{L"A", L"B", std::wstring(4096, L'x')});
    // A line here is "[A] B: ", 4096 characters and a line feed, 4104 in all. 63 of them take
    // 258552 of the 262144 characters, so a 64th, at 262656, cannot fit, while the 13 characters
    // of the short fact could.
    big.push_back(OperationsFact{L"A", L"B", std::wstring(4096, L'y')});
    big.push_back(OperationsFact{L"A", L"B", L"short"});
    const std::wstring text = service.BuildDiagnosticReportContent(WithFacts(big), true);
    EXPECT_LE(text.size(), 262144U);
    EXPECT_EQ(text.find(L"short"), std::wstring::npos);
    EXPECT_EQ(TextLines(text).back(), omitted);
}

TEST(DiagnosticReportTime, UtcTextTruncatesToWholeSeconds)
{
    // 2026-03-05T07:08:09.999Z
    EXPECT_EQ(RuntimeOps::UtcText(1772694489999LL), L"2026-03-05T07:08:09Z");
    EXPECT_EQ(RuntimeOps::UtcText(0), L"1970-01-01T00:00:00Z");
    // One millisecond before the epoch belongs to the second before it, so the time is rounded
    // down. Division toward zero would give 1970-01-01T00:00:00Z.
    EXPECT_EQ(RuntimeOps::UtcText(-1), L"1969-12-31T23:59:59Z");
}

TEST_F(DiagnosticReportText, TheWriterRefusesBadTextAndStopsWithoutLeavingFiles)
{
    const std::filesystem::path destination = folder_.Path() / "out" / "report.txt";
    // The stop flag is set before the call, so the writer has to notice it before it creates even
    // the destination's folder.
    auto stopped = std::make_shared<std::atomic<bool>>(true);
    RuntimeOps::OperationsResult result =
        RuntimeOps::WriteWideTextFileAtomically(destination, L"x", Orvex::Native::Core::Threading::StopToken(stopped));
    EXPECT_EQ(result.code, RuntimeOps::OperationsCode::Stopped);
    EXPECT_FALSE(std::filesystem::exists(destination.parent_path()));

    // Half of a surrogate pair has no UTF-8 form, so the text cannot be converted.
    const std::wstring surrogate(1, static_cast<wchar_t>(0xD800));
    result = RuntimeOps::WriteWideTextFileAtomically(destination, L"a" + surrogate, {});
    EXPECT_EQ(result.code, RuntimeOps::OperationsCode::Failed);
    EXPECT_EQ(EnglishText(result), L"Output file write did not complete.");
    // The folder exists this time, but neither the destination nor a partly written file may
    // remain in it.
    EXPECT_TRUE(std::filesystem::is_empty(destination.parent_path()));

    // An empty text is valid and publishes a file of 0 bytes, unlike the refused text above.
    ASSERT_TRUE(RuntimeOps::WriteWideTextFileAtomically(destination, L"", {}).Succeeded());
    EXPECT_EQ(std::filesystem::file_size(destination), 0U);
    ASSERT_TRUE(RuntimeOps::WriteWideTextFileAtomically(destination, L"caf\u00e9", {}).Succeeded());
    EXPECT_EQ(ReadFile(destination), "caf\xc3\xa9");
}

TEST_F(DiagnosticReportText, TwoWritersOfOneDestinationNeverPublishAMixedFile)
{
    const std::filesystem::path destination = folder_.Path() / "shared.txt";
    // The texts differ in both letter and length, so a spliced file and one cut short are each
    // recognised.
    const std::wstring first(20000, L'a');
    const std::wstring second(30000, L'b');
    std::atomic<bool> mixed{false};
    // Both threads write the flag and the counter, so they are atomic; the checks wait until both
    // threads have been joined.
    std::atomic<int> failures{0};
    const auto writer = [&](const std::wstring& text)
    {
        for (int i = 0; i < 150; ++i)
        {
            if (RuntimeOps::WriteWideTextFileAtomically(destination, text, {}).Failed())
            {
                ++failures;
            }
            // The other thread may have published since this one's write, so either text is
            // accepted as long as it is whole.
            const std::string seen = ReadFile(destination);
            if (seen != std::string(first.size(), 'a') && seen != std::string(second.size(), 'b'))
            {
                mixed = true;
            }
        }
    };
    std::thread one(writer, first);
    std::thread two(writer, second);
    one.join();
    two.join();
    EXPECT_FALSE(mixed.load());
    EXPECT_EQ(failures.load(), 0);
    // The search goes by the start of the name, so a leftover temporary file named after the
    // destination would show up here as well.
    std::vector<std::string> names = FilesStartingWith(folder_.Path(), "shared.txt");
    EXPECT_EQ(names, std::vector<std::string>{"shared.txt"});
}

TEST_F(DiagnosticReportText, ExportNeedsADestinationAndCreatesItsFolder)
{
    RuntimeOps::OperationsService& service = Start();
    // An empty path is refused with a message for the user before any facts matter.
    EXPECT_EQ(EnglishText(service.ExportDiagnosticReport({}, {})), L"Diagnostic report destination is required.");
    // Neither folder level exists yet, so the export has to create both.
    const std::filesystem::path destination = folder_.Path() / "new" / "folder" / "export.report";
    ASSERT_TRUE(service.ExportDiagnosticReport(WithFacts({{L"Area", L"Label", L"value"}}), destination).Succeeded());
    EXPECT_NE(ReadFile(destination).find("[Area] Label: value\n"), std::string::npos);
}

} // namespace
} // namespace Orvex::Tests::Ops
