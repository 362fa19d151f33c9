// The profile folders of browser sources that left the workspace: kept while a provider
// session of the source still runs, deleted once none does; folders of other sources
// are never touched.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace
{

using namespace Orvex::Native;
using namespace OrvexSessionTest;
namespace Providers = Orvex::Native::Runtime::Providers;

// Follows a browser source from its creation to the deletion of its profile folder, with a solid
// colour source beside it for comparison. Both get a folder named after their id, and both are
// then deleted from the collection. Observing the changed domain state must leave the browser
// folder alone while the provider session is open; once that session is destroyed, a cleanup call
// removes the folder.
TEST(BrowserProfileCleanup, ARemovedBrowserSourceKeepsItsProfileWhileItsSessionRuns)
{
    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    std::unique_ptr<Runtime::ApplicationSession> session = MakeProviderSession(folder, environment);
    Core::CoreSession* core = session->CoreSession();
    ASSERT_NE(core, nullptr);
    ASSERT_TRUE(CompleteShowSetup(*core));
    Providers::SourceProviderCatalog* catalog = session->SourceProviders();
    ASSERT_NE(catalog, nullptr);

    Core::SourceDefinitionRecord page;
    ASSERT_TRUE(core->CreateSourceDefinition(L"Browser", L"Page", page).Succeeded());
    Core::SourceDefinitionRecord colour;
    ASSERT_TRUE(core->CreateSourceDefinition(L"Solid", L"Colour", colour).Succeeded());
    const std::filesystem::path profiles = folder.Path() / "data" / "Orvex" / "Browser" / "Profiles";
    const auto profile = [&](const std::wstring& id) { return profiles / std::filesystem::path(id); };
    std::filesystem::create_directories(profile(page.id) / "Default");
    // The colour source gets a folder in the same place, so its survival at the end shows that a
    // missing id alone does not condemn a folder.
    std::filesystem::create_directories(profile(colour.id));
    // This state still lists both sources; the second observation gets one without them.
    session->ObserveBrowserProfileSources(*core->AcquireDomainState());

    Providers::SourceProviderSessionSnapshot opened;
    const Providers::SourceProviderResult created =
        catalog->CreateSession(page, Providers::ToProviderSettings(page.settings), nullptr, nullptr, opened);
    ASSERT_TRUE(created.Succeeded()) << std::string(created.message.begin(), created.message.end());
    // An open provider session does not stop the source from being deleted, which is how a profile
    // can outlive its source.
    ASSERT_TRUE(core->DeleteUnusedSourceDefinitionInActiveCollection(page.id).Succeeded());
    ASSERT_TRUE(core->DeleteUnusedSourceDefinitionInActiveCollection(colour.id).Succeeded());

    session->ObserveBrowserProfileSources(*core->AcquireDomainState());
    EXPECT_TRUE(std::filesystem::exists(profile(page.id)));

    // The wait is bounded at five seconds. The result is asserted because a session still running
    // would keep the folder and make the check below misleading.
    ASSERT_TRUE(catalog->DestroySession(page.id, std::chrono::seconds(5)).Succeeded());
    session->CleanupDeletedBrowserProfiles();
    EXPECT_FALSE(std::filesystem::exists(profile(page.id)));
    // Only browser sources own their folder.
    EXPECT_TRUE(std::filesystem::exists(profile(colour.id)));
    session->BeginDestroy();
}

} // namespace
