// The media a saved transition editor offers: stinger clips, browser pages and wipe
// images, each of its own source type and from the active collection.

#include "tests/automation/support/configured_source_fixture.h"

namespace
{

using namespace OrvexConfiguredSourceTest;

// Adds nothing to the harness; the subclass gives these tests a suite name of their own while the
// harness setup runs unchanged.
class SavedTransitionEditorSources : public ConfiguredSourceHarness
{
};

// Takes the values of the first field keyed "sourceId" and stops there. With no such field the
// list is empty, which would satisfy an absence check, so the stinger and luma editors also have a
// source they must offer.
std::vector<std::wstring> SourceChoices(const CommandFieldList& fields)
{
    for (const LocalControlCommandField& field : fields)
    {
        if (field.key == "sourceId")
        {
            return Values(field);
        }
    }
    return {};
}

TEST_F(SavedTransitionEditorSources, EditorsOfferTheirKindOfMedia)
{
    const std::filesystem::path wipe = std::filesystem::path(database.Folder()) / "wipe.png";
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before a source refers to it.
    std::ofstream(wipe) << "not decoded here";
    const std::wstring image = Saved(u"Image", L"Wipe image", {{L"filePath", wipe.wstring()}});
    const auto contains = [](const std::vector<std::wstring>& values, const std::wstring& id)
    { return std::find(values.begin(), values.end(), id) != values.end(); };

    const std::vector<std::wstring> stinger =
        SourceChoices(WorkspaceControlFields(*registry, CommandIdOf(L"transition.saved.stinger.create"), pro));
    EXPECT_TRUE(contains(stinger, clip));
    EXPECT_FALSE(contains(stinger, page));
    EXPECT_FALSE(contains(stinger, image));
    const std::vector<std::wstring> browser =
        SourceChoices(WorkspaceControlFields(*registry, CommandIdOf(L"transition.saved.browser.update"), pro));
    // Full equality is stricter than the membership checks around it: a second entry, even a
    // repeat of the page, fails here.
    EXPECT_EQ(browser, std::vector<std::wstring>{page});
    const std::vector<std::wstring> luma =
        SourceChoices(WorkspaceControlFields(*registry, CommandIdOf(L"transition.saved.luma.create"), pro));
    EXPECT_TRUE(contains(luma, image));
    EXPECT_FALSE(contains(luma, clip));
    // Nothing of the active collection is offered for another one.
    for (const std::wstring& other :
         SourceChoices(WorkspaceControlFields(*registry, CommandIdOf(L"transition.saved.stinger.create"), normal)))
    {
        // The loop body does not run for an empty list, so a collection that offers nothing passes
        // as well.
        EXPECT_NE(other, clip) << Narrow(other);
    }
}

} // namespace
