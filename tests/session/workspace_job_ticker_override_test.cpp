// The ticker option job's checks: one element property override of a motion template
// source's ticker goes to the source's settings only when the value is in range, the
// source still shows the template, and the ticker is the template's only one or the one
// chosen by id; anything else is refused before anything is stored. (Storing the
// override needs the motion template source provider, which this session does not
// register.)

#include "runtime/core/CoreSession.h"
#include "runtime/motion/library/MotionTemplateLibraryPaths.h"
#include "runtime/motion/packages/MotionTemplatePackageWriter.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/jobs/WorkspaceJobQueue.h"
#include "tests/motion/support/MotionPackageFixtures.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Orvex::Native::Runtime;
using namespace Orvex::Native::Runtime::Jobs;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
namespace Motion = Orvex::Native::Motion;

namespace
{

// The refusals below are recognised by this exact text. A run that passes the checks is recognised
// by not giving it, so an accepted value need not succeed in storing.
const std::wstring Changed = L"The ticker options changed. Select the source again and retry.";

// A session with its core, motion and source provider areas, one collection, the library template
// "news" with `tickers` ticker elements, and a motion template source showing it.
class TickerOverrideJob : public testing::Test
{
protected:
    // Builds the whole scene in an order that matters: the folders first, then the session and its
    // collection, then the package on disk, then the catalog that finds it, and last the source
    // that names its template.
    void Open(int tickers)
    {
        // Both variables point into the temporary folder before anything looks up a home or data
        // folder, so the library root resolved below is the test's own and not the user's.
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        ApplicationSessionTables tables;
        AppendCoreSessionRows(tables);
        AppendMotionSessionRows(tables);
        AppendGraphicsSessionRows(tables);
        AppendSourceProviderSessionRows(tables);
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        std::move(tables));
        ASSERT_TRUE(session_
                        ->CreateCoreCollection(L"Studio", L"#112233", L"#445566", L"#FFFFFF", L"#000000", {}, 1920,
                                               1080, true, L"", L"", true, false, 0)
                        .Succeeded());
        const std::filesystem::path folder = *Motion::MotionTemplateLibraryRoot() / L"Motion Graphic";
        std::filesystem::create_directories(folder);
        Motion::MotionTemplateDocumentSnapshot document = Orvex::Tests::LayerDocument();
        document.Title = L"News";
        // The ids count from 1: Open(2) gives ticker-1 and ticker-2, so ticker-3 names no element
        // of the template. Each ticker hangs below layer-1, the parent id set on its record.
        for (int index = 1; index <= tickers; ++index)
        {
            Motion::MotionTemplateDocumentNodeRecord ticker;
            ticker.Id = L"ticker-" + std::to_wstring(index);
            ticker.ParentId = L"layer-1";
            ticker.Name = ticker.Id;
            ticker.Kind = Motion::MotionTemplateDocumentNodeKind::Element;
            ticker.ElementKind = L"Ticker";
            ticker.Width = 1920;
            ticker.Height = 80;
            ticker.Properties = Motion::DefaultElementProperties(L"Ticker", 1920, 80);
            document.Nodes.push_back(ticker);
        }
        ASSERT_FALSE(Motion::Packages::WriteDocumentPackage(folder / L"News.orvextemplet", document, L"News", L"news",
                                                            Orvex::Tests::FakePreview())
                         .Failed());
        ASSERT_NE(session_->MotionSession(), nullptr);
        // The package was written after the session was made, so the catalog is read again before
        // a job asks for the template.
        ASSERT_FALSE(session_->MotionSession()->RefreshTemplateCatalog().Failed());
        // This setting is what says which template the source shows. It holds the id the package
        // was written with, and Run sends the same id unless a test passes another.
        Core::SourceSettingRecord templateId;
        templateId.key = L"templateId";
        templateId.value = Core::SettingValue::Text(L"news");
        Core::SourceDefinitionRecord source;
        ASSERT_TRUE(session_->CoreSession()
                        ->CreateSourceDefinition(L"MotionTemplate", L"Headlines", {templateId}, source)
                        .Succeeded());
        sourceId_ = source.id;
    }

    // Runs the job directly on the calling thread, without the queue, and returns its result. The
    // defaults name the right template and the first ticker with chosen at 0, so a test states
    // just the part it wants to vary. The number travels in value224, the direction's text in
    // text40.
    Outcome Run(std::uint32_t property, double value, std::uint64_t chosen = 0, std::wstring text = {},
                std::wstring templateId = L"news", std::wstring element = L"ticker-1")
    {
        WorkspaceJobRecord record;
        record.request.kind = 78;
        record.request.subKind = property;
        record.request.text8 = sourceId_;
        record.request.text16 = std::move(templateId);
        record.request.text24 = std::move(element);
        record.request.text40 = std::move(text);
        record.request.number72 = chosen;
        record.request.value224 = value;
        WorkspaceJobOutcome outcome;
        return Take(session_->ExecuteWorkspaceJob(record, outcome));
    }

    // The override settings of the source, by key, as text.
    std::map<std::wstring, std::wstring> Overrides() const
    {
        std::map<std::wstring, std::wstring> rows;
        const auto domain = session_->CoreSession()->AcquireDomainState();
        for (const Core::SourceDefinitionRecord& source : domain->source_definitions)
        {
            for (const Core::SourceSettingRecord& setting : source.settings)
            {
                if (source.id == sourceId_ && setting.key.starts_with(L"templateOverride."))
                {
                    // Integers become decimal text and other kinds give their text field, so a map
                    // of strings can hold them all. The key alone is enough to show that something
                    // was stored.
                    rows[setting.key] = setting.value.kind == Core::SettingValueKind::Int64
                                            ? std::to_wstring(setting.value.int64Value)
                                            : setting.value.textValue;
                }
            }
        }
        return rows;
    }

    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    ScopedCapture capture_;
    std::unique_ptr<ApplicationSession> session_;
    std::wstring sourceId_;
};

TEST_F(TickerOverrideJob, ValuesOutOfRangeAndASwappedTemplateAreRefusedBeforeAnythingIsStored)
{
    Open(1);
    struct Case
    {
        const char* name;
        std::uint32_t property;
        double value;
        std::uint64_t chosen;
        std::wstring text;
        std::wstring templateId;
    };
    // Each row breaks one rule and keeps the rest valid, so a refusal points at that rule. The
    // speed 1000.5 and the gap 500.5 lie half a unit above the largest accepted values, 1000 and
    // 500, which are tried after the loop.
    const Case cases[] = {
        {"speed past its largest", 35, 1000.5, 0, L"", L"news"},
        {"gap past its largest", 34, 500.5, 0, L"", L"news"},
        {"negative gap", 34, -1.0, 0, L"", L"news"},
        {"speed not finite", 35, std::numeric_limits<double>::infinity(), 0, L"", L"news"},
        {"direction in lower case", 33, 0.0, 1, L"left", L"news"},
        {"a property no ticker option", 32, 0.0, 0, L"", L"news"},
        {"a third element choice", 35, 100.0, 2, L"", L"news"},
        {"template swapped", 35, 100.0, 0, L"", L"other"},
    };
    for (const Case& c : cases)
    {
        // The element stays at its default, ticker-1, which the template has, so a wrong element
        // cannot be the cause of a refusal here.
        EXPECT_EQ(Run(c.property, c.value, c.chosen, c.text, c.templateId).message, Changed) << c.name;
    }
    // Has to come before the accepted runs, which go on to the store.
    EXPECT_TRUE(Overrides().empty());
    // The largest values pass the checks and go to the store.
    EXPECT_NE(Run(34, 500.0).message, Changed);
    EXPECT_NE(Run(35, 1000.0).message, Changed);
    // The direction is matched with its capital letter: Up passes here, while left was refused
    // above. It is sent with chosen at 1, as that row was.
    EXPECT_NE(Run(33, 0.0, 1, L"Up").message, Changed);
}

TEST_F(TickerOverrideJob, WithTwoTickersTheElementMustBeChosenById)
{
    Open(2);
    // With chosen at 0 the job would have to pick between two tickers, so it refuses although the
    // request carries the id ticker-1.
    EXPECT_EQ(Run(35, 100.0, 0).message, Changed);
    // Choosing by id is not enough when no ticker has that id; the next run differs only in naming
    // one that exists.
    EXPECT_EQ(Run(35, 100.0, 1, L"", L"news", L"ticker-3").message, Changed);
    EXPECT_NE(Run(35, 100.0, 1, L"", L"news", L"ticker-2").message, Changed);
}

TEST_F(TickerOverrideJob, TheOnlyTickerIsTakenWithoutChoosingIt)
{
    Open(1);
    EXPECT_NE(Run(35, 100.0, 0).message, Changed);
    // Leaving the choice open does not switch off the id check: the template holds ticker-1 alone,
    // so a request naming ticker-2 is refused.
    EXPECT_EQ(Run(35, 100.0, 0, L"", L"news", L"ticker-2").message, Changed);
}

} // namespace
