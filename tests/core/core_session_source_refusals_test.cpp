/*
 * Checks the source edits of a core session at two ends: what they are refused with before a
 * database is open, and how the refusal keys read in English. The first test runs a table of calls
 * on a core that was not opened and compares code and text of each result, then looks at the
 * shared output arguments, the observer count and the disk. The second needs no core and looks
 * keys up in the localization catalog. The specific keys expected by the first table appear in the
 * second as well, so a renamed key has to change in both.
 */
#include "tests/core/core_session_fixture.h"

#include "foundation/localization/LocalizationCatalog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::CoreSessionTest;
using Testing::FailsWith;
using Testing::Generic;

// The rows agree on the code NotOpen but not on the text. Some calls answer with the generic
// message of that code, others with a key of their own, such as missingFiles.delete.unavailable.
// An edit that starts to answer with the other kind of text fails its row even though the code
// stays the same.
TEST_F(CoreSessionTest, EverySourceEditRefusesBeforeTheCoreOpens)
{
    CoreSession& core = *core_;
    SourceDefinitionRecord source;
    SceneItemRecord item;
    std::uint64_t count = 5;
    // Starts as true because the expected end value is false; a call that left the flag alone
    // would be noticed.
    bool flag = true;
    // Each list starts with one blank record. The lists are expected to be empty after the loop,
    // and that check would prove nothing if they were empty from the start.
    std::vector<MissingSourceFileRecord> missing(1);
    std::vector<MissingSourceFileMatchRecord> matches(1);
    const std::wstring closed = Generic(CoreErrorCode::NotOpen);
    int observed = 0;
    // A refused edit must not publish a domain change, so this counter has to stay at 0 over the
    // whole table.
    core.SetDomainObserver([&](const DomainSnapshot&, const DomainSnapshot&) { ++observed; });

    const struct
    {
        const char* name;
        // The call is wrapped so that it does not run while the table is being built. It runs in
        // the loop, under the trace that names its row. The lambdas capture by reference and share
        // source, item, count, flag and both lists, so rows can see what earlier rows left there.
        std::function<CoreResult()> call;
        std::wstring text;
    } cases[] = {
        {"create", [&] { return core.CreateSourceDefinition(L"Video", L"Clip", source); }, closed},
        {"create with settings", [&] { return core.CreateSourceDefinition(L"Video", L"Clip", {}, false, source, {}); },
         closed},
        {"rename", [&] { return core.RenameSourceDefinition(L"src", L"Name"); }, closed},
        {"group settings", [&] { return core.SetSourceGroupSettings(L"src", L"Group", true); },
         L"native.24d80d50c368328c"},
        {"metadata flag", [&] { return core.SetSourceMetadataFlag(L"src", L"behavior.spotlight", true); }, closed},
        {"settings", [&] { return core.SetSourceDefinitionSettings(L"src", {}, nullptr, false, {}); }, closed},
        {"settings and transform",
         [&] { return core.SetSourceDefinitionSettingsAndSceneItemTransform(L"src", L"lay", L"scn", L"itm", {}, {}); },
         closed},
        {"camera grid", [&] { return core.SetDynamicCameraGridSettings(L"col", {}, {}); }, closed},
        {"audio muted", [&] { return core.SetSourcesAudioMuted({}, {}); }, closed},
        {"count unused", [&] { return core.CountUnusedSourceDefinitionsInActiveCollection(count); }, closed},
        {"count unused by type", [&] { return core.CountUnusedSourceDefinitionsInActiveCollectionByType(1, count); },
         closed},
        {"is unused", [&] { return core.IsSourceDefinitionUnusedInActiveCollection(L"src", flag); },
         L"native.7a510c40fa25f796"},
        {"delete unused", [&] { return core.DeleteUnusedSourceDefinitionInActiveCollection(L"src"); },
         L"native.9ca07561f74fc21c"},
        {"delete all unused", [&] { return core.DeleteUnusedSourceDefinitionsInActiveCollection(count); }, closed},
        {"delete all unused by type",
         [&] { return core.DeleteUnusedSourceDefinitionsInActiveCollectionByType(1, count); }, closed},
        {"scan", [&] { return core.FindMissingSourceFilesInActiveCollection(missing); }, closed},
        {"folder search",
         [&] { return core.MatchMissingSourceFilesInActiveCollectionDirectory(root_.Path(), matches, nullptr); },
         closed},
        {"replacements", [&] { return core.ApplyMissingSourceFileReplacements({}, count); },
         L"native.d7def81ccf071615"},
        {"replacement", [&] { return core.ApplyMissingSourceFileReplacement(L"src", L"", L"filePath", {}, flag); },
         L"native.d7def81ccf071615"},
        {"delete missing", [&] { return core.DeleteMissingSourceFiles({}, {}, {}, count); },
         L"missingFiles.delete.unavailable"},
        {"create in scene", [&] { return core.CreateSourceInScene(L"scn", L"lay", L"Video", L"Clip", true, source, item); },
         closed},
        {"create in scene with transform",
         [&] {
             // The extra braces and the trailing string select the longer overload, which has to
             // refuse in the same way as the short one in the row above.
             return core.CreateSourceInScene(L"scn", L"lay", L"Video", L"Clip", true, {}, {}, source, item, L"");
         },
         closed},
        {"add to scene", [&] { return core.AddSourceToScene(L"scn", L"lay", L"src", item); }, closed},
        {"add to scene with transform", [&] { return core.AddSourceToScene(L"scn", L"lay", L"src", true, {}, item); },
         closed},
        {"catalog copy", [&] { return core.DuplicateCatalogSource(L"col", L"scn", L"lay", source, true, false); },
         L"automation.sourceCatalogPlacement.unavailable"},
        {"normal placement", [&] { return core.AddNormalScenePlacement(L"col", L"scn", L"lay", false); },
         L"automation.sourceCatalogPlacement.unavailable.CoreSession.AddNormalScenePlacement"},
        {"import", [&] { return core.ImportMediaSources(L"scn", L"lay", {source}, count, nullptr, true); }, closed},
        {"catalog batch",
         [&] { return core.MutateCatalogSources(L"scn", L"lay", {L"src"}, false, true, count, nullptr, false, false, {}); },
         closed},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        count = 5;
        EXPECT_TRUE(FailsWith(test.call(), CoreErrorCode::NotOpen, test.text));
    }
    // The scan and folder search rows receive these lists and must empty them although they fail,
    // so a caller cannot take old records for results.
    EXPECT_TRUE(missing.empty());
    EXPECT_TRUE(matches.empty());
    // Two rows pass this flag, the usage check and the single replacement. False therefore shows
    // that a refusal reset it, but not which of the two did.
    EXPECT_FALSE(flag);
    EXPECT_EQ(observed, 0);
    // Being refused must not create the database as a side effect.
    EXPECT_FALSE(std::filesystem::exists(DatabaseFile()));
}

// Compares complete sentences, so a changed word or punctuation mark in the catalog has to be
// changed here too. A plain TEST is enough because the lookup uses neither a core nor a database.
TEST(SourceEditTexts, EveryKeyOfTheSourceEditsHasItsEnglishText)
{
    // Expected for five keys, the plain batch key and four with a suffix. Each suffixed key is
    // looked up by itself, so a missing entry is not hidden by the plain one.
    const std::wstring unavailable = L"The selection is no longer available. Reopen Create Source and try again.";
    // Shared by three of the deletion keys; the duplicate key has a sentence of its own about the
    // limit of 4,096 items.
    const std::wstring changed =
        L"The selected items have changed or are no longer missing. Close and reopen Missing Files before deleting.";
    const std::wstring placement = L"The selected scene placement is unavailable in the active collection.";
    const struct
    {
        const wchar_t* key;
        std::wstring text;
    } cases[] = {
        {L"source.pdf.tools.saveScopeChanged", L"The active collection changed before the PDF source could be saved."},
        {L"automation.motion.customEvent.sourceUnavailable.CoreSession.SetSourceDefinitionSettings",
         L"The Motion source is unavailable in the active collection."},
        {L"native.2bcf23afe16d416b", L"Source settings changed. Try the action again."},
        {L"native.24d80d50c368328c", L"Open a collection before changing group settings."},
        {L"dynamicGrid.sync.targetsChanged", L"The collection or selected sources changed. Reopen Sync and try again."},
        {L"native.7a510c40fa25f796", L"Source usage cannot be checked before the app is ready."},
        {L"native.9ca07561f74fc21c", L"Source cannot be deleted before the app is ready."},
        {L"native.d7def81ccf071615", L"File recovery is unavailable. Try again when the application is ready."},
        {L"missingFiles.delete.unavailable", L"The workspace is unavailable. Reopen it and try again."},
        {L"missingFiles.delete.domainChanged", changed},
        {L"missingFiles.delete.collectionMissing", changed},
        {L"missingFiles.delete.duplicate", L"Select up to 4,096 missing items to delete."},
        {L"missingFiles.delete.sourceChanged", changed},
        {L"automation.sourceCatalogPlacement.unavailable", placement},
        {L"automation.sourceCatalogPlacement.unavailable.CoreSession.AddNormalScenePlacement", placement},
        {L"automation.sourceCatalogPlacement.unavailable.CoreSession.DuplicateCatalogSource", placement},
        {L"automation.sourceCatalogPlacement.unavailable.CoreSession.AddNormalScenePlacement2", placement},
        {L"automation.sourceCatalogPlacement.sourceUnavailable",
         L"The source is unavailable or has changed. Select the source again."},
        {L"sourceCatalog.batch.invalid", unavailable},
        {L"sourceCatalog.batch.invalid.CoreSession.context1", unavailable},
        {L"sourceCatalog.batch.invalid.CoreSession.context2", unavailable},
        {L"sourceCatalog.batch.invalid.CoreSession.context3", unavailable},
        {L"sourceCatalog.batch.invalid.CoreSession.context2.CoreSession.MutateCatalogSources", unavailable},
        {L"sourceCatalog.batch.inUse",
         L"Some selected sources are still in use. Deselect those sources and try again. No sources were deleted."},
    };
    for (const auto& test : cases)
    {
        EXPECT_EQ(Localization::Text(L"en-US", test.key), test.text);
    }
}

} // namespace
} // namespace Orvex::Native::Core
