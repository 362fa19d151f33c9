// The help query commands and the link QR command as a host runs them: through
// orvex_automation_execute, against a live runtime.

#include "tests/automation_abi/automation_abi_support.h"
#include "tests/support/QrCodeReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

using namespace OrvexAutomationAbiTest;

constexpr const char* kInvalidQuery = "Choose a valid target and options for this workspace command.";
constexpr const char* kLinkQr = "A QR code could not be generated for this link.";
constexpr std::uint32_t kLinkQrEncode = 0x79E944E9u;

class HelpCommandExports : public AutomationRegistry
{
protected:
    OrvexAutomationCommandInvocation Query(const char16_t* name, std::uint32_t offset, std::uint32_t limit)
    {
        OrvexAutomationCommandInvocation invocation = Invocation(Id(name), 1, 6);
        WriteAt<std::uint32_t>(invocation, 0, 1264);
        WriteAt<std::uint32_t>(invocation, 4, 186);
        WriteAt<std::uint32_t>(invocation, 1116, offset);
        WriteAt<std::uint32_t>(invocation, 1120, limit);
        return invocation;
    }

    OrvexAutomationCommandInvocation Link(const char16_t* text, std::uint32_t origin = 4)
    {
        OrvexAutomationCommandInvocation invocation = Invocation(kLinkQrEncode, origin, 6);
        WriteAt<const char16_t*>(invocation, 32, text);
        return invocation;
    }
};

TEST_F(HelpCommandExports, SearchAnswersTheCatalogAndRefusesPagesOutOfRange)
{
    const Result all = Execute(Query(u"help.search", 0, 8));
    ASSERT_EQ(all.code, 0u) << all.message;
    EXPECT_EQ(all.dataKind, 4u);
    EXPECT_NE(all.data.find(",\"catalogCount\":732,\"total\":732,\"articles\":[{\"id\":\"getting-started.md\""),
              std::string::npos);
    EXPECT_NE(all.data.find("],\"offset\":0,\"nextOffset\":8}"), std::string::npos);

    struct Case
    {
        std::uint32_t offset;
        std::uint32_t limit;
        std::uint32_t code;
    };
    for (const Case& item : std::vector<Case>{{0, 0, 1}, {0, 41, 1}, {100001, 8, 1}, {100000, 40, 0}, {0, 1, 0}})
    {
        const Result result = Execute(Query(u"help.search", item.offset, item.limit));
        EXPECT_EQ(result.code, item.code) << item.offset << " " << item.limit;
        if (item.code == 1)
        {
            EXPECT_EQ(result.message, kInvalidQuery);
            EXPECT_EQ(result.dataKind, 0u);
        }
    }

    const std::u16string ascii160(160, u'a');
    const std::u16string ascii161(161, u'a');
    const std::u16string twoByte81(81, u'\u00E9');
    for (const auto& [text, code] :
         std::vector<std::pair<const std::u16string*, std::uint32_t>>{{&ascii160, 0}, {&ascii161, 1}, {&twoByte81, 1}})
    {
        OrvexAutomationCommandInvocation invocation = Query(u"help.search", 0, 8);
        WriteAt<const char16_t*>(invocation, 32, text->c_str());
        EXPECT_EQ(Execute(invocation).code, code) << text->size();
    }

    OrvexAutomationCommandInvocation replay = Query(u"help.search", 0, 40);
    WriteAt<const char16_t*>(replay, 40, u"Replay");
    EXPECT_NE(Execute(replay).data.find("\"total\":14,"), std::string::npos);
}

TEST_F(HelpCommandExports, ExcerptCarriesLinksOnItsFirstPageOnly)
{
    OrvexAutomationCommandInvocation first = Query(u"help.excerpt.get", 0, 0);
    WriteAt<const char16_t*>(first, 8, u"faq.md");
    const Result page = Execute(first);
    ASSERT_EQ(page.code, 0u) << page.message;
    EXPECT_NE(page.data.find(",\"links\":[{\"id\":"), std::string::npos);
    EXPECT_NE(page.data.find("\"complete\":false"), std::string::npos);

    OrvexAutomationCommandInvocation next = Query(u"help.excerpt.get", 1, 0);
    WriteAt<const char16_t*>(next, 8, u"faq.md");
    const Result later = Execute(next);
    ASSERT_EQ(later.code, 0u) << later.message;
    EXPECT_EQ(later.data.find("\"links\""), std::string::npos);

    OrvexAutomationCommandInvocation unknown = Query(u"help.article.get", 0, 0);
    WriteAt<const char16_t*>(unknown, 8, u"features/no-such-page.md");
    const Result refused = Execute(unknown);
    EXPECT_EQ(refused.code, 1u);
    EXPECT_EQ(refused.message, kInvalidQuery);
}

TEST_F(HelpCommandExports, LinkQrAnswersTheModulesThatDecodeBackToTheLink)
{
    const char16_t link[] = u"orvex.tv/ab";
    const Result result = Execute(Link(link));
    ASSERT_EQ(result.code, 0u) << result.message;
    EXPECT_EQ(result.dataKind, 5u);
    ASSERT_EQ(result.data.size(), 3u + 441u);
    ASSERT_EQ(result.data.substr(0, 3), "21:");
    std::vector<std::uint8_t> modules;
    for (const char digit : result.data.substr(3))
    {
        ASSERT_TRUE(digit == '0' || digit == '1');
        modules.push_back(digit == '1' ? 1 : 0);
    }
    EXPECT_EQ(Orvex::Tests::ReadQrCode(modules, 21), std::optional<std::string>("orvex.tv/ab"));

    // A longer link takes a larger symbol: the side, a colon and side × side digits.
    const std::u16string longer(300, u'x');
    const Result large = Execute(Link(longer.c_str()));
    ASSERT_EQ(large.code, 0u) << large.message;
    const std::size_t colon = large.data.find(':');
    ASSERT_NE(colon, std::string::npos);
    const std::size_t side = std::stoul(large.data.substr(0, colon));
    EXPECT_GT(side, 21u);
    EXPECT_EQ(large.data.size(), colon + 1 + side * side);
}

TEST_F(HelpCommandExports, LinkQrRefusesAnEmptyOrOverlongTextAndOtherOrigins)
{
    const std::u16string limit(4096, u'a');
    const std::u16string over(4097, u'a');
    struct Case
    {
        const char* name;
        OrvexAutomationCommandInvocation invocation;
        const char* message;
    };
    OrvexAutomationCommandInvocation noPayload = Link(u"orvex.tv/ab");
    noPayload.payload.kind = 0;
    const std::vector<Case> cases = {
        {"empty", Link(u""), kLinkQr},
        {"null", Link(nullptr), kLinkQr},
        {"4097 units", Link(over.c_str()), kLinkQr},
        // The command needs the desktop's level: the registry refuses it before the
        // handler's own origin check.
        {"operator origin", Link(u"orvex.tv/ab", 2), "This action is not allowed."},
        {"payload kind", noPayload, kLinkQr},
        // Within the limit, but more than any QR code holds: the runtime's refusal.
        {"4096 units", Link(limit.c_str()), "QR code could not be generated."},
    };
    for (const Case& item : cases)
    {
        const Result result = Execute(item.invocation);
        EXPECT_EQ(result.code, 1u) << item.name;
        EXPECT_EQ(result.message, item.message) << item.name;
        EXPECT_EQ(result.dataKind, 0u) << item.name;
    }
}

} // namespace
