// The words of runtime codes, canonical output choices, guide labels and network
// input setting rules.

#include "automation/src/AutomationUiMessages.h"
#include "automation/src/commands/ChoiceTexts.h"
#include "automation/src/handlers/CommandText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

using namespace Orvex::Native::Automation;

// Compares each catalog line with what the lookup returns. Comment lines and empty lines are
// skipped, and a line without a tab ends the test.
TEST(WorkspaceChoiceTexts, EveryKeyOfTheCommandModelResolvesToItsEnglishText)
{
    const char* root = std::getenv("ORVEX_TEST_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    std::ifstream catalog(std::filesystem::path(root) / "foundation/localization/catalog/en-US/automation-commands.tsv");
    ASSERT_TRUE(catalog.good());
    for (std::string line; std::getline(catalog, line);)
    {
        if (line.empty() || line[0] == '#')
        {
            continue;
        }
        const std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        // Key and text are decoded as UTF-8, so a character outside ASCII is compared as one
        // character and not as its separate bytes.
        EXPECT_EQ(AutomationUiMessage(WideFromUtf8(line.substr(0, tab))), WideFromUtf8(line.substr(tab + 1)))
            << line.substr(0, tab);
    }
}

// Looks at codes inside and outside the vocabularies, then at how loosely each text is matched.
// Codes without a word give Unknown, except for the preset kind, which gives an empty text.
TEST(WorkspaceChoiceTexts, ChoiceTextsOfRuntimeCodes)
{
    EXPECT_EQ(TriggerActionKindText(2), L"Unknown");
    EXPECT_EQ(TriggerActionKindText(301), L"FadeTransition");
    EXPECT_EQ(TriggerActionKindText(900), L"RunCommand");
    EXPECT_EQ(TriggerEventKindText(8), L"Unknown");
    EXPECT_EQ(TriggerEventKindText(112), L"SourcePlaybackRemaining");
    EXPECT_EQ(TriggerScopeKindText(2), L"Application");
    EXPECT_EQ(TriggerScopeKindText(3), L"Unknown");
    EXPECT_EQ(ComponentPresetKindName(6), L"resize");
    EXPECT_TRUE(ComponentPresetKindName(1).empty());

    // Case is ignored when matching, and the answer has the canonical spelling. Punctuation does
    // count: "Rec 709" lacks the dot, matches nothing and comes back unchanged.
    EXPECT_EQ(CanonicalOutputDirectChoice("colorSpace", L"rec. 709"), L"Rec. 709");
    EXPECT_EQ(CanonicalOutputDirectChoice("colorSpace", L"REC. 2100 (hlg)"), L"Rec. 2100 (HLG)");
    EXPECT_EQ(CanonicalOutputDirectChoice("colorSpace", L"Rec 709"), L"Rec 709");
    // The choices belong to a field: cbr means nothing for videoWidth and is returned as it is,
    // but becomes CBR for videoRateControl.
    EXPECT_EQ(CanonicalOutputDirectChoice("videoWidth", L"cbr"), L"cbr");
    EXPECT_EQ(CanonicalOutputDirectChoice("videoRateControl", L"cbr"), L"CBR");

    EXPECT_EQ(PreviewGuideLabel(L"grid-64"), L"GRID 64");
    EXPECT_EQ(PreviewGuideLabel(L"title-safe"), L"Title safe area");
    // Guide names are matched by exact case, so this one is treated like an unknown name and
    // returned unchanged.
    EXPECT_EQ(PreviewGuideLabel(L"Grid-64"), L"Grid-64");
    EXPECT_EQ(PreviewGuideLabel(L"custom"), L"custom");
}

// Covers the rules for single settings. The last argument matters for some fields: the same URL
// and the same listenMode value are refused with false and accepted with true.
TEST(WorkspaceChoiceTexts, NetworkInputSettingRules)
{
    // The record keeps the pointer it is given, so the text has to outlive the check. Literals do,
    // and longText is a named variable for that reason.
    const auto text = [](const char16_t* value)
    {
        OrvexRuntimeCoreSourceSettingArg setting{};
        setting.size = sizeof(setting);
        setting.kind = 4;
        setting.textValue = value;
        return setting;
    };
    EXPECT_TRUE(ValidateNetworkInputField(L"rtspTransport", text(u"UDP Multicast"), false));
    EXPECT_FALSE(ValidateNetworkInputField(L"rtspTransport", text(u"tcp"), true));
    EXPECT_FALSE(ValidateNetworkInputField(L"networkInputUrl", text(u"rtsp://camera"), false));
    EXPECT_TRUE(ValidateNetworkInputField(L"networkInputUrl", text(u"rtsp://camera"), true));
    const std::u16string longText(4097, u'a');
    // The length bound depends on the field: 4097 units are too long for the URL, yet pass as
    // request headers.
    EXPECT_FALSE(ValidateNetworkInputField(L"networkInputUrl", text(longText.c_str()), true));
    EXPECT_TRUE(ValidateNetworkInputField(L"requestHeaders", text(longText.c_str()), true));
    EXPECT_FALSE(ValidateNetworkInputField(L"inputMode", text(u"File"), true));
    EXPECT_FALSE(ValidateNetworkInputField(L"somethingElse", text(u"x"), true));

    OrvexRuntimeCoreSourceSettingArg flag{};
    flag.size = sizeof(flag);
    flag.kind = 1;
    flag.booleanValue = 1;
    // isLocalFile is a known setting whose value is restricted: 1 is refused here, while 0 passes
    // below with the same last argument.
    EXPECT_FALSE(ValidateNetworkInputField(L"isLocalFile", flag, true));
    EXPECT_TRUE(ValidateNetworkInputField(L"listenMode", flag, true));
    EXPECT_FALSE(ValidateNetworkInputField(L"listenMode", flag, false));
    flag.booleanValue = 0;
    EXPECT_TRUE(ValidateNetworkInputField(L"isLocalFile", flag, true));
    OrvexRuntimeCoreSourceSettingArg port{};
    port.size = sizeof(port);
    port.kind = 2;
    port.int64Value = 65535;
    // 65535 is the highest port a 16-bit number can hold; 65536 is the first value beyond it.
    EXPECT_TRUE(ValidateNetworkInputField(L"localPort", port, true));
    port.int64Value = 65536;
    EXPECT_FALSE(ValidateNetworkInputField(L"localPort", port, true));
}

} // namespace
