/*
 * Checks the assembled catalog of built-in motion templates as a whole: its order, its counts per
 * library kind and folder, the uniqueness of its ids and packages, and how render settings reach
 * its documents. The expected order comes from running the family builders one after another into
 * a single catalog and comparing ids with the real build. Each test builds its own catalogs, so
 * the tests share only the process-wide override that the last one installs and removes again.
 * Positions such as 342 and 343 follow from the family order, so adding a template or moving a
 * family shifts them.
 */
#include "runtime/motion/packages/BuiltInMotionTemplates.h"
#include "runtime/motion/templates/TemplateFamilies.h"
#include "tests/motion/support/MotionPackageFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

namespace M = Orvex::Native::Motion;
using namespace Orvex::Native::Motion::Templates::Detail;

// Converts one wide character to one char, which keeps ASCII ids readable in failure messages. A
// character that does not fit in a char loses its value, so the result serves messages and not
// comparisons.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Comparing two of these lists checks length, order and content at once, without comparing whole
// documents.
std::vector<std::wstring> Ids(const BuiltInCatalog& catalog)
{
    std::vector<std::wstring> ids;
    for (const auto& d : catalog)
    {
        ids.push_back(d.TemplateId);
    }
    return ids;
}

// Every family, in the order the catalog places them.
BuiltInCatalog FamiliesInCatalogOrder(const M::MotionTemplateAuthoringRenderSettings& settings)
{
    BuiltInCatalog catalog;
    // The braced list needs a single element type, so every builder must share one signature. Each
    // call appends to the same catalog, which makes the order of this list the order of the
    // result.
    for (const auto family : {BuildHeadlineTemplates,
                              BuildLowerThirdTemplates,
                              BuildGuestInformationTemplates,
                              BuildPlatformChatTemplates,
                              BuildLiveChatTemplates,
                              BuildCapsuleLiveChatTemplates,
                              BuildSocialHandleTemplates,
                              BuildScoreboardTemplates,
                              BuildStingerTemplates,
                              BuildNewsTickerTemplates,
                              BuildAdditionalHeadlineTemplates,
                              BuildAdditionalChatTemplates,
                              BuildAdditionalTickerTemplates,
                              BuildExtendedHeadlineTemplates,
                              BuildExtendedChatTemplates,
                              BuildCrawlTickerTemplates,
                              BuildHeadlineSizeTemplates,
                              BuildTimerTemplates,
                              BuildUtilityTemplates,
                              BuildSubtitleStyleTemplates,
                              BuildProfessionalTypographyTemplates,
                              BuildProfessionalScaleTemplates,
                              BuildProfessionalTimerTemplates,
                              BuildProfessionalCaptionTemplates,
                              BuildStreamWidgetTemplates})
    {
        family(catalog, settings);
    }
    return catalog;
}

// Pins the totals and the landmarks of the catalog: first and last entry, kinds, folders, and
// where one family gives way to another.
TEST(BuiltInTemplateStructureCatalog, AppendsEveryFamilyInTheCatalogsOrder)
{
    const BuiltInCatalog catalog = M::Templates::BuildBuiltInMotionTemplateCatalog(Orvex::Tests::ConfiguredAuthoring());
    EXPECT_EQ(Ids(catalog), Ids(FamiliesInCatalogOrder(Orvex::Tests::ConfiguredAuthoring())));
    // Fatal on a mismatch, because front, back and the fixed positions further down need a full
    // catalog.
    ASSERT_EQ(catalog.size(), 394u);
    EXPECT_EQ(catalog.front().TemplateId, L"orvex-built-in-v1-headline-editorial-focus");
    EXPECT_EQ(catalog.front().Folder, L"Headlines");
    EXPECT_EQ(catalog.back().TemplateId, L"orvex-built-in-professional-widget-Audience-Reactions");
    EXPECT_EQ(catalog.back().Name, L"Live Audience + Reactions \u00B7 No Logo");

    // Subtitle styles and professional captions are the only subtitle templates, the
    // stream widgets the only widgets and the only definitions without a category.
    std::size_t subtitles = 0;
    std::size_t widgets = 0;
    std::size_t motionGraphics = 0;
    for (const auto& d : catalog)
    {
        // Comparing two conditions for equality checks both directions: a subtitle must sit in the
        // Subtitles folder, and nothing else may sit there.
        EXPECT_EQ(d.LibraryKind == L"Subtitle", d.Folder == L"Subtitles") << Narrow(d.TemplateId);
        EXPECT_EQ(d.LibraryKind == L"Widgets", d.Folder.empty()) << Narrow(d.TemplateId);
        EXPECT_EQ(d.LibraryKind == L"Widgets", d.TemplateId.starts_with(L"orvex-built-in-professional-widget-"))
            << Narrow(d.TemplateId);
        EXPECT_FALSE(d.FileStem.empty()) << Narrow(d.TemplateId);
        EXPECT_FALSE(d.Name.empty()) << Narrow(d.TemplateId);
        subtitles += d.LibraryKind == L"Subtitle" ? 1 : 0;
        widgets += d.LibraryKind == L"Widgets" ? 1 : 0;
        motionGraphics += d.LibraryKind == L"Motion Graphic" ? 1 : 0;
    }
    EXPECT_EQ(subtitles, 31u);
    EXPECT_EQ(widgets, 51u);
    EXPECT_EQ(motionGraphics, 312u);
    // Each category holds its families' counts of the catalog table.
    const std::pair<std::wstring_view, long> categories[] = {
        {L"Headlines", 40},    {L"Lower Thirds", 6},   {L"Guest Information", 50}, {L"Platform Chat", 45},
        {L"Live Chat", 38},    {L"Social Handel", 50}, {L"Scoreboards", 10},       {L"Stingers", 4},
        {L"Tickers", 35},      {L"Timers", 12},        {L"Utilities", 4},          {L"Subtitles", 31},
        {L"Typography", 10},   {L"Scale Titles", 8},   {L"", 51},
    };
    // The counts are signed to match what count_if returns. The row with the empty folder stands
    // for the 51 widgets.
    long listed = 0;
    for (const auto& [folder, count] : categories)
    {
        EXPECT_EQ(std::count_if(catalog.begin(), catalog.end(), [folder](const auto& d) { return d.Folder == folder; }),
                  count)
            << Narrow(std::wstring(folder));
        // Narrow takes a std::wstring, hence the explicit conversion in the message above; the sum
        // gathers what the table accounts for.
        listed += count;
    }
    // With each row matching, a total of 394 also shows that no template sits in a folder the
    // table leaves out.
    EXPECT_EQ(listed, 394);
    // The stream widgets close the catalog.
    EXPECT_EQ(catalog[343].TemplateId, L"orvex-built-in-professional-widget-YouTube-Views-Capsule");
    // 394 templates less 51 widgets gives 343, so the widgets start at that index and the last
    // subtitle stands at 342.
    EXPECT_EQ(catalog[342].LibraryKind, L"Subtitle");

    // One package name in two families, each in its own folder.
    std::vector<std::wstring> blueEdge;
    for (const auto& d : catalog)
    {
        if (d.FileStem == L"Blue-Edge")
        {
            blueEdge.push_back(d.Folder);
        }
    }
    // The walk follows catalog order, so this also shows that the guest information entry comes
    // before the chat one.
    EXPECT_EQ(blueEdge, (std::vector<std::wstring>{L"Guest Information", L"Platform Chat"}));
    EXPECT_EQ(std::count_if(catalog.begin(), catalog.end(), [](const auto& d) { return d.Name == L"Blue Edge"; }), 2);
    // The chat, live chat and social handle families follow the guest information.
    const auto firstOf = [&catalog](std::wstring_view folder)
    {
        // Gives the index of the folder's first template, or catalog.size() when there is none.
        // Later families add to Platform Chat again, so the comparisons below order first
        // appearances, not whole folders.
        return std::find_if(catalog.begin(), catalog.end(), [folder](const auto& d) { return d.Folder == folder; }) -
               catalog.begin();
    };
    EXPECT_EQ(catalog[static_cast<std::size_t>(firstOf(L"Live Chat"))].TemplateId, L"orvex-built-in-live-chat-Studio");
    EXPECT_LT(firstOf(L"Guest Information"), firstOf(L"Platform Chat"));
    EXPECT_LT(firstOf(L"Platform Chat"), firstOf(L"Live Chat"));
    EXPECT_LT(firstOf(L"Live Chat"), firstOf(L"Social Handel"));
    EXPECT_LT(firstOf(L"Social Handel"), firstOf(L"Scoreboards"));
}

// Insertion into a set reports false for a value already present, which turns each loop step into
// a duplicate check.
TEST(BuiltInTemplateStructureCatalog, IdsAndPackagesAreUniqueAndNoneIsRetired)
{
    const BuiltInCatalog catalog = M::Templates::BuildBuiltInMotionTemplateCatalog({});
    std::set<std::wstring> ids;
    std::set<std::pair<std::wstring, std::wstring>> packages;
    for (const auto& d : catalog)
    {
        EXPECT_TRUE(ids.insert(d.TemplateId).second) << Narrow(d.TemplateId);
        // The folder is part of the key because a file stem alone may repeat, as Blue-Edge does.
        EXPECT_TRUE(packages.insert({d.Folder, d.FileStem}).second) << Narrow(d.Folder) << "/" << Narrow(d.FileStem);
        EXPECT_FALSE(M::Templates::IsRetiredBuiltInMotionTemplateId(d.TemplateId)) << Narrow(d.TemplateId);
    }
}

// The settings reach each document's authoring settings and change nothing else.
TEST(BuiltInTemplateStructureCatalog, TheAuthoringSettingsChangeOnlyTheStoredSettings)
{
    const M::MotionTemplateAuthoringRenderSettings configured = Orvex::Tests::ConfiguredAuthoring();
    const BuiltInCatalog plain = M::Templates::BuildBuiltInMotionTemplateCatalog({});
    const BuiltInCatalog set = M::Templates::BuildBuiltInMotionTemplateCatalog(configured);
    // Both catalogs are read by the same index from here on, so their sizes have to agree first.
    ASSERT_EQ(plain.size(), set.size());
    for (std::size_t i = 0; i < plain.size(); ++i)
    {
        SCOPED_TRACE(Narrow(plain[i].TemplateId));
        EXPECT_EQ(plain[i].TemplateId, set[i].TemplateId);
        EXPECT_EQ(plain[i].Folder, set[i].Folder);
        EXPECT_EQ(plain[i].FileStem, set[i].FileStem);
        EXPECT_EQ(plain[i].Name, set[i].Name);
        EXPECT_EQ(plain[i].LibraryKind, set[i].LibraryKind);
        EXPECT_EQ(plain[i].Document.Nodes, set[i].Document.Nodes);
        EXPECT_EQ(plain[i].Document.Effects, set[i].Document.Effects);
        EXPECT_EQ(plain[i].Document.Animations, set[i].Document.Animations);
        // Default settings leave Configured false, while the configured build must set it in every
        // document; the bitrate shows that the values travel along with the flag.
        EXPECT_FALSE(plain[i].Document.AuthoringRenderSettings.Configured);
        EXPECT_TRUE(set[i].Document.AuthoringRenderSettings.Configured);
        EXPECT_EQ(set[i].Document.AuthoringRenderSettings.VideoBitrateKbps, configured.VideoBitrateKbps);
    }
}

// A catalog a test installs replaces the program's; an empty one brings it back.
TEST(BuiltInTemplateStructureCatalog, AnInstalledCatalogStandsInUntilRemoved)
{
    // The override is process-wide state. Its single default entry cannot be mistaken for the real
    // catalog of 394.
    M::Templates::SetBuiltInMotionTemplateCatalogForTesting([](const M::MotionTemplateAuthoringRenderSettings&)
                                                            { return BuiltInCatalog(1); });
    // The size is kept in a local so that the override is already removed when the first
    // expectation runs, and later tests see the real catalog.
    const std::size_t installed = M::Templates::BuildBuiltInMotionTemplateCatalog({}).size();
    M::Templates::SetBuiltInMotionTemplateCatalogForTesting({});
    EXPECT_EQ(installed, 1u);
    EXPECT_EQ(M::Templates::BuildBuiltInMotionTemplateCatalog({}).size(), FamiliesInCatalogOrder({}).size());
}

} // namespace
