/*
 * Collects the hardware facts of one session on the virtual X display and checks the end of the
 * list: a single capture display, last and labelled as the primary one.
 */
#include "runtime/session/ApplicationSession.h"
#include "tests/capture/support/CaptureServers.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace Orvex::Native::Runtime
{
namespace
{

// The hardware inventory names the displays a capture can show, after the adapters,
// the primary one as such.
TEST(CaptureCatalogHardwareFacts, TheSessionNamesThePrimaryCaptureDisplayAfterTheAdapters)
{
    Tests::Capture::XvfbDisplay();
    Tests::TemporaryFolder folder;
    Tests::ScopedEnvironment environment;
    // Folder and environment are declared before the session, so both outlive it; locals are
    // destroyed in reverse order.
    environment.Set("XDG_DATA_HOME", folder.Path().string());
    ApplicationSessionTables tables;
    AppendOperationsSessionRows(tables);
    ApplicationSession session({}, std::move(tables));

    const auto facts = session.CollectHardwareDiagnosticFacts({});
    ASSERT_FALSE(facts.empty());
    EXPECT_EQ(facts.back().label, L"Primary capture display");
    EXPECT_EQ(facts.back().value, L"1920 x 1080");
    // Counts both labels, so a display listed without the primary label fails this as well as a
    // second primary one.
    EXPECT_EQ(std::count_if(facts.begin(), facts.end(),
                            [](const auto& fact)
                            { return fact.label == L"Primary capture display" || fact.label == L"Capture display"; }),
              1);
    EXPECT_TRUE(std::none_of(facts.begin(), facts.end(),
                             [](const auto& fact) { return fact.label == L"Capture display enumeration"; }));
}

} // namespace
} // namespace Orvex::Native::Runtime
