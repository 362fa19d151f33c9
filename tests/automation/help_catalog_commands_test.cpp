// The help query commands and the way code inside the library runs them, through a
// registry of its own (no runtime: the help commands need none).

#include "automation/src/CommandCatalog.h"
#include "automation/src/CommandRegistry.h"
#include "automation/src/HelpCatalog.h"
#include "automation/src/HelpCatalogCommands.h"

#include "tests/automation/automation_test_support.h"

#include "foundation/text/TextEncoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Automation;
using namespace OrvexAutomationTest;

// The response text as UTF-8.
std::string Utf8(const OrvexAutomationCommandResult& result)
{
    // The text goes from UTF-16 to wide to UTF-8, each step with EXPECT, so a failed conversion
    // marks the test failed but still returns whatever the strings hold.
    std::wstring wide;
    std::string utf8;
    // A null data pointer is swapped for an empty literal because a string_view must not be read
    // through null. The length is taken as it stands, so a null pointer has to come with length 0.
    EXPECT_TRUE(Orvex::Native::Core::Text::TryUtf16ToWide(
        std::u16string_view(result.data.data == nullptr ? u"" : result.data.data, result.data.length), wide));
    EXPECT_TRUE(Orvex::Native::Core::Text::TryWideToUtf8(wide, utf8));
    return utf8;
}

// Runs the handler; the response as UTF-8 and the result's code.
std::pair<std::uint32_t, std::string> Answer(const OrvexAutomationCommandInvocation& invocation)
{
    // The order matters: Utf8 copies the text into a string that the pair owns, and only then is
    // the result disposed. Reading result.data after DisposeCommandResult would touch memory the
    // result no longer holds.
    OrvexAutomationCommandResult result = ExecuteHelpCatalogQuery(invocation);
    std::pair<std::uint32_t, std::string> answer{result.code, Utf8(result)};
    DisposeCommandResult(result);
    return answer;
}

// The wording expected for each refused search in the field cases below, whichever field caused
// it.
constexpr const char* kInvalidQuery = "Choose a valid target and options for this workspace command.";

TEST(HelpCommands, TheIdsAreTheCatalogsCommands)
{
    const std::vector<std::pair<std::uint32_t, std::wstring>> commands = {
        {HelpSearchCommandId, L"help.search"},
        {HelpArticleCommandId, L"help.article.get"},
        {HelpExcerptCommandId, L"help.excerpt.get"},
        {LinkQrEncodeCommandId, L"internal.link.qr.encode"},
    };
    // Each id is looked up by name and compared both ways: the catalog must give the same number,
    // and the query predicate must accept the three help commands while rejecting the QR command.
    for (const auto& [id, name] : commands)
    {
        const OrvexAutomationCommandDescriptor* descriptor = FindCommandDescriptorByName(name);
        ASSERT_NE(descriptor, nullptr);
        EXPECT_EQ(descriptor->id, id);
        EXPECT_EQ(IsHelpCatalogQueryCommand(id), id != LinkQrEncodeCommandId);
    }
    // A name that starts with "help." is not enough to be a query command. This one is in the
    // catalog, yet the predicate must answer false for its id.
    const OrvexAutomationCommandDescriptor* other = FindCommandDescriptorByName(L"help.resources.open");
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(IsHelpCatalogQueryCommand(other->id));
}

TEST(HelpCommands, QueryTextsAreBoundedInCodeUnitsAndInUtf8Bytes)
{
    // A null pointer and an empty string both give an empty query instead of an error, so an unset
    // text field needs no special handling by the caller.
    EXPECT_EQ(ReadHelpQueryText(nullptr, 160), "");
    EXPECT_EQ(ReadHelpQueryText(u"", 160), "");
    // The accented letter is one code unit and two bytes. The last character is a surrogate pair,
    // two code units that become a single four-byte sequence, not two of three bytes.
    EXPECT_EQ(ReadHelpQueryText(u"Caf\u00E9 \U0001F3AC", 160), "Caf\xC3\xA9 \xF0\x9F\x8E\xAC");
    const std::u16string ascii160(160, u'a');
    const std::u16string ascii161(161, u'a');
    const std::u16string twoByte80(80, u'\u00E9');
    const std::u16string twoByte81(81, u'\u00E9');
    // Both strings reach exactly 160 bytes, the first with 160 code units and the second with 80
    // units of two bytes each, so the limit itself is accepted.
    EXPECT_EQ(ReadHelpQueryText(ascii160.c_str(), 160).size(), 160u);
    EXPECT_EQ(ReadHelpQueryText(twoByte80.c_str(), 160).size(), 160u);
    // One unit over is refused in both measures: 161 letters break either bound, while 81 two-byte
    // letters are well under 160 units but make 162 bytes.
    for (const std::u16string* text : {&ascii161, &twoByte81})
    {
        try
        {
            ReadHelpQueryText(text->c_str(), 160);
            ADD_FAILURE() << text->size();
        }
        catch (const std::invalid_argument& error)
        {
            EXPECT_STREQ(error.what(), "Invalid help text");
        }
    }
    const char16_t unpaired[] = {u'a', 0xD800, u'b', 0};
    try
    {
        ReadHelpQueryText(unpaired, 160);
        ADD_FAILURE();
    }
    catch (const std::invalid_argument& error)
    {
        // Broken UTF-16 has its own message, distinct from the one for texts that are too long, so
        // the two causes stay distinguishable here.
        EXPECT_STREQ(error.what(), "Invalid UTF-16 text.");
    }
}

// A help query invocation as the host sends it: payload kind 6, operation 186.
OrvexAutomationCommandInvocation Query(std::uint32_t commandId, std::uint32_t offset, std::uint32_t limit)
{
    // The 1 is the origin and the 6 the payload kind. The WriteAt positions are byte offsets into
    // the payload: its size at 0, the operation at 4, the search offset at 1116 and the limit at
    // 1120.
    OrvexAutomationCommandInvocation invocation = Invocation(commandId, 1, 6);
    WriteAt<std::uint32_t>(invocation, 0, 1264);
    WriteAt<std::uint32_t>(invocation, 4, 186);
    WriteAt<std::uint32_t>(invocation, 1116, offset);
    WriteAt<std::uint32_t>(invocation, 1120, limit);
    return invocation;
}

TEST(HelpCommands, EveryFieldTheQueryDoesNotUseMustBeEmpty)
{
    // Static storage lets the lambdas below use the array without capturing it. A capture would
    // stop them from converting to the plain function pointer in Case.
    static const char16_t text[] = u"x";
    struct Case
    {
        const char* name;
        void (*change)(OrvexAutomationCommandInvocation&);
    };
    // The offsets follow the field widths. Text N sits at 8 * N, so text9 is at 72; value N at
    // 1112 + 4 * (N - 1), so value9 is at 1144; number N up to 6 at 1152 + 8 * (N - 1), so number6
    // is at 1192. NaN is tried because it differs from zero yet is neither above nor below it.
    const std::vector<Case> cases = {
        {"payload kind", [](OrvexAutomationCommandInvocation& i) { i.payload.kind = 0; }},
        {"size", [](OrvexAutomationCommandInvocation& i) { WriteAt<std::uint32_t>(i, 0, 1263); }},
        {"operation", [](OrvexAutomationCommandInvocation& i) { WriteAt<std::uint32_t>(i, 4, 187); }},
        {"text1", [](OrvexAutomationCommandInvocation& i) { WriteAt<const char16_t*>(i, 8, text); }},
        {"text2", [](OrvexAutomationCommandInvocation& i) { WriteAt<const char16_t*>(i, 16, text); }},
        {"text3", [](OrvexAutomationCommandInvocation& i) { WriteAt<const char16_t*>(i, 24, text); }},
        {"text6", [](OrvexAutomationCommandInvocation& i) { WriteAt<const char16_t*>(i, 48, text); }},
        {"text9", [](OrvexAutomationCommandInvocation& i) { WriteAt<const char16_t*>(i, 72, text); }},
        {"textCount", [](OrvexAutomationCommandInvocation& i) { WriteAt<std::uint64_t>(i, 88, 1); }},
        {"settingCount", [](OrvexAutomationCommandInvocation& i) { WriteAt<std::uint64_t>(i, 104, 1); }},
        {"switcherItemCount", [](OrvexAutomationCommandInvocation& i) { WriteAt<std::uint64_t>(i, 120, 1); }},
        {"transitionOverride", [](OrvexAutomationCommandInvocation& i) { WriteAt<std::uint32_t>(i, 584, 312); }},
        {"value1", [](OrvexAutomationCommandInvocation& i) { WriteAt<std::uint32_t>(i, 1112, 1); }},
        {"value4", [](OrvexAutomationCommandInvocation& i) { WriteAt<std::uint32_t>(i, 1124, 1); }},
        {"value9", [](OrvexAutomationCommandInvocation& i) { WriteAt<std::uint32_t>(i, 1144, 1); }},
        {"number1", [](OrvexAutomationCommandInvocation& i) { WriteAt<double>(i, 1152, 0.5); }},
        {"number6 not a number", [](OrvexAutomationCommandInvocation& i) { WriteAt<double>(i, 1192, NAN); }},
        {"flags", [](OrvexAutomationCommandInvocation& i) { WriteAt<std::uint32_t>(i, 1200, 1); }},
        {"word at 1208", [](OrvexAutomationCommandInvocation& i) { WriteAt<std::uint32_t>(i, 1208, 1); }},
        {"offset 100001", [](OrvexAutomationCommandInvocation& i) { WriteAt<std::uint32_t>(i, 1116, 100001); }},
        {"limit 0", [](OrvexAutomationCommandInvocation& i) { WriteAt<std::uint32_t>(i, 1120, 0); }},
        {"limit 41", [](OrvexAutomationCommandInvocation& i) { WriteAt<std::uint32_t>(i, 1120, 41); }},
    };
    // The unchanged query must succeed first, otherwise the refusals below would prove nothing.
    // ASSERT ends the test here if it does not.
    const ResultText plain = Take(ExecuteHelpCatalogQuery(Query(HelpSearchCommandId, 0, 8)));
    ASSERT_EQ(plain.code, 0u) << plain.message;
    EXPECT_EQ(plain.dataKind, 4u);
    for (const Case& item : cases)
    {
        // Each case starts from a new valid invocation and changes one thing, so changes never add
        // up and a refusal can be put down to the named field.
        OrvexAutomationCommandInvocation invocation = Query(HelpSearchCommandId, 0, 8);
        item.change(invocation);
        const ResultText result = Take(ExecuteHelpCatalogQuery(invocation));
        EXPECT_EQ(result.code, 1u) << item.name;
        EXPECT_EQ(result.message, kInvalidQuery) << item.name;
        EXPECT_EQ(result.dataKind, 0u) << item.name;
    }
    // The limits themselves pass, and fields outside the check are not read.
    OrvexAutomationCommandInvocation edge = Query(HelpSearchCommandId, 100000, 40);
    // The matching textCount at 88 stays 0. A list pointer without a count passes, whereas a count
    // of 1 was refused above.
    WriteAt<const char16_t*>(edge, 80, text);   // textList
    WriteAt<const char16_t*>(edge, 1224, text); // text10
    WriteAt<double>(edge, 1216, 3.0);           // number8
    const ResultText accepted = Take(ExecuteHelpCatalogQuery(edge));
    EXPECT_EQ(accepted.code, 0u) << accepted.message;
    // Offset 100000 lies far beyond the 732 articles. That is an empty page and not an error, and
    // nextOffset stays at the requested offset instead of moving on by the limit of 40.
    EXPECT_NE(accepted.data.find("\"articles\":[],\"offset\":100000,\"nextOffset\":100000"), std::string::npos);
}

TEST(HelpCommands, ArticleAndExcerptTakeTheIdInText1)
{
    static const char16_t faq[] = u"faq.md";
    // Differs from the real id in letter case alone, which shows that ids are matched
    // case-sensitively.
    static const char16_t unknown[] = u"FAQ.md";
    static const char16_t query[] = u"scene";
    struct Case
    {
        const char* name;
        std::uint32_t command;
        const char16_t* text1;
        const char16_t* text4;
        std::uint32_t offset;
        std::uint32_t limit;
        std::uint32_t code;
    };
    // The rules differ by command. An article needs offset 0 and limit 0; an excerpt takes the
    // offset as a page number but still needs limit 0, and a page past the end is an error, unlike
    // a search offset past the end. Search in turn refuses an id in text1.
    const std::vector<Case> cases = {
        {"article", HelpArticleCommandId, faq, nullptr, 0, 0, 0},
        {"article offset 1", HelpArticleCommandId, faq, nullptr, 1, 0, 1},
        {"article limit", HelpArticleCommandId, faq, nullptr, 0, 1, 1},
        {"article without id", HelpArticleCommandId, nullptr, nullptr, 0, 0, 1},
        {"article with empty id", HelpArticleCommandId, u"", nullptr, 0, 0, 1},
        {"article with a query", HelpArticleCommandId, faq, query, 0, 0, 1},
        {"article unknown", HelpArticleCommandId, unknown, nullptr, 0, 0, 1},
        {"excerpt", HelpExcerptCommandId, faq, nullptr, 0, 0, 0},
        {"excerpt offset 1", HelpExcerptCommandId, faq, nullptr, 1, 0, 0},
        {"excerpt past the end", HelpExcerptCommandId, faq, nullptr, 100000, 0, 1},
        {"excerpt limit", HelpExcerptCommandId, faq, nullptr, 0, 8, 1},
        {"search with text1", HelpSearchCommandId, faq, nullptr, 0, 8, 1},
    };
    for (const Case& item : cases)
    {
        OrvexAutomationCommandInvocation invocation = Query(item.command, item.offset, item.limit);
        WriteAt<const char16_t*>(invocation, 8, item.text1);
        // Position 32 is text4, where a search carries its words. An article request must leave it
        // null, which is what most rows write here.
        WriteAt<const char16_t*>(invocation, 32, item.text4);
        const ResultText result = Take(ExecuteHelpCatalogQuery(invocation));
        EXPECT_EQ(result.code, item.code) << item.name << ": " << result.message;
        EXPECT_EQ(result.dataKind, item.code == 0 ? 4u : 0u) << item.name;
    }
    OrvexAutomationCommandInvocation article = Query(HelpArticleCommandId, 0, 0);
    WriteAt<const char16_t*>(article, 8, faq);
    // The handler's bytes must equal those of the direct library call. Comparing inside
    // EXPECT_TRUE keeps a mismatch from printing both whole documents.
    EXPECT_TRUE(Answer(article).second == Help::Article("faq.md"));
    OrvexAutomationCommandInvocation excerpt = Query(HelpExcerptCommandId, 1, 0);
    WriteAt<const char16_t*>(excerpt, 8, faq);
    const std::string second = Answer(excerpt).second;
    EXPECT_TRUE(second == Help::ReadForAssistant("faq.md", 1));
    // The quoted key is searched for, so the word links inside the prose would not trip this
    // check.
    EXPECT_EQ(second.find("\"links\""), std::string::npos);
}

TEST(HelpCommands, ASearchQueryOverItsByteLimitIsRefused)
{
    const std::u16string ascii160(160, u'a');
    const std::u16string ascii161(161, u'a');
    const std::u16string twoByte81(81, u'\u00E9');
    const std::vector<std::pair<const std::u16string*, std::uint32_t>> cases = {
        {&ascii160, 0}, {&ascii161, 1}, {&twoByte81, 1}};
    // The same limit holds for both texts of a search, at 32 and at 40. The sizes are the ones
    // tried on ReadHelpQueryText above, now going through the whole handler.
    for (const std::size_t field : {std::size_t{32}, std::size_t{40}})
    {
        for (const auto& [text, code] : cases)
        {
            OrvexAutomationCommandInvocation invocation = Query(HelpSearchCommandId, 0, 8);
            WriteAt<const char16_t*>(invocation, field, text->c_str());
            EXPECT_EQ(Take(ExecuteHelpCatalogQuery(invocation)).code, code) << field << " " << text->size();
        }
    }
}

TEST(HelpCommands, RunHelpCatalogQueryGoesThroughTheRegistry)
{
    CommandRegistry registry{OrvexRuntimeHandle{}};
    // The core handlers are bound when the registry is made: a second binding is refused.
    for (const std::uint32_t id :
         {HelpSearchCommandId, HelpArticleCommandId, HelpExcerptCommandId, LinkQrEncodeCommandId})
    {
        // The stand-alone handler offered here would return an empty result. Code 3 means it was
        // turned down, and the comparisons below confirm that the built-in handlers still answer.
        EXPECT_EQ(Take(registry.RegisterHandler(id, [](const OrvexAutomationCommandInvocation&)
                                                { return OrvexAutomationCommandResult{}; }))
                      .first,
                  3u);
    }
    const std::string search = RunHelpCatalogQuery(registry, HelpSearchCommandId, "", "", 0, 40);
    EXPECT_TRUE(search == Help::Search("", "", 0, 40));
    // The total counts all matches, not the page: at most 40 articles are returned here, but an
    // empty query matches the whole catalog of 732.
    EXPECT_NE(search.find("\"total\":732"), std::string::npos);
    EXPECT_TRUE(RunHelpCatalogQuery(registry, HelpSearchCommandId, "scene zoom", "Workspace & scenes", 0, 8) ==
                Help::Search("scene zoom", "Workspace & scenes", 0, 8));
    EXPECT_TRUE(RunHelpCatalogQuery(registry, HelpArticleCommandId, "faq.md", "", 0, 0) == Help::Article("faq.md"));
    EXPECT_TRUE(RunHelpCatalogQuery(registry, HelpExcerptCommandId, "faq.md", "", 7, 0) ==
                Help::ReadForAssistant("faq.md", 7));

    struct Case
    {
        const char* name;
        std::uint32_t command;
        std::string text;
        std::string second;
        std::uint32_t offset;
        std::uint32_t limit;
    };
    // The two strings with a zero byte are given explicit lengths, 5 + 1 + 4 = 10 and 6 + 1 = 7.
    // Built from a plain literal they would end at the zero and become valid queries. In the third
    // text, 0xC3 opens a two-byte sequence that "(" cannot complete.
    const std::vector<Case> refused = {
        {"zero byte", HelpSearchCommandId, std::string("scene\0zoom", 10), "", 0, 8},
        {"zero byte in the section", HelpSearchCommandId, "", std::string("Replay\0", 7), 0, 8},
        {"not UTF-8", HelpSearchCommandId, "\xC3(", "", 0, 8},
        {"another command", LinkQrEncodeCommandId, "https://example.invalid/", "", 0, 0},
        {"limit 41", HelpSearchCommandId, "", "", 0, 41},
        {"unknown article", HelpArticleCommandId, "nothing.md", "", 0, 0},
        {"page past the end", HelpExcerptCommandId, "faq.md", "", 100000, 0},
    };
    for (const Case& item : refused)
    {
        try
        {
            RunHelpCatalogQuery(registry, item.command, item.text, item.second, item.offset, item.limit);
            ADD_FAILURE() << item.name;
        }
        catch (const std::invalid_argument& error)
        {
            // Callers inside the library get one exception type and one message for each of these
            // causes, whether the text cannot be converted, the command is not a help query or the
            // handler refuses.
            EXPECT_STREQ(error.what(), "Invalid help request") << item.name;
        }
    }
}

TEST(LinkQrCommand, OnlyTheDesktopWithALinkGetsACode)
{
    static const char16_t link[] = u"orvex.tv/ab";
    // The three arguments are exactly what the cases vary: origin, payload kind and the link,
    // which this command reads from text4 at 32.
    const auto invocation = [](std::uint32_t origin, std::uint32_t kind, const char16_t* text)
    {
        OrvexAutomationCommandInvocation built = Invocation(LinkQrEncodeCommandId, origin, kind);
        WriteAt<const char16_t*>(built, 32, text);
        return built;
    };
    const ResultText encoded = Take(ExecuteLinkQrEncode(invocation(4, 6, link)));
    EXPECT_EQ(encoded.code, 0u) << encoded.message;
    EXPECT_EQ(encoded.dataKind, 5u);
    // The length is the three characters of "21:" plus 441, and 441 is 21 * 21, the number of
    // modules in a QR symbol 21 modules wide.
    EXPECT_EQ(encoded.data.size(), 444u);
    EXPECT_EQ(encoded.data.substr(0, 3), "21:");
    // Neither the payload's size nor its operation is read.
    OrvexAutomationCommandInvocation bare = invocation(4, 6, link);
    WriteAt<std::uint32_t>(bare, 0, 7);
    WriteAt<std::uint32_t>(bare, 4, 99);
    EXPECT_EQ(Take(ExecuteLinkQrEncode(bare)).data, encoded.data);

    // The invocation stores just the pointer from c_str(), so this string has to outlive the loop
    // that uses it.
    const std::u16string over(4097, u'a');
    // Each entry departs from the accepted call in one respect: origin 2 or 1 instead of 4,
    // payload kind 0 instead of 6, or a link that is empty, null or 4097 units long.
    for (const OrvexAutomationCommandInvocation& refused :
         {invocation(2, 6, link), invocation(1, 6, link), invocation(4, 0, link), invocation(4, 6, u""),
          invocation(4, 6, nullptr), invocation(4, 6, over.c_str())})
    {
        const ResultText result = Take(ExecuteLinkQrEncode(refused));
        EXPECT_EQ(result.code, 1u);
        EXPECT_EQ(result.message, "A QR code could not be generated for this link.");
        EXPECT_EQ(result.dataKind, 0u);
    }
}

} // namespace
