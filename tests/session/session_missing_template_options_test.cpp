// The installed motion templates the missing files listing offers as choices: given only
// while some source chooses a template, each package whose file is still there, by id and
// name, and none at all when the listing fails.

#include "runtime/core/CoreSession.h"
#include "runtime/core/workspace/MissingSourceFileRecords.h"
#include "runtime/motion/library/MotionTemplateLibraryPaths.h"
#include "runtime/motion/packages/MotionTemplatePackageWriter.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/motion/support/MotionPackageFixtures.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
namespace Motion = Orvex::Native::Motion;

namespace
{

// Asks a session for its missing files together with a list of template options and checks both
// results. The fixture writes a real package into the template library and refreshes the catalog;
// tests then add sources that store a template id and list again. The environment has to be set
// before the library root is asked for, and the package has to exist before the refresh. Option
// lists start with a stale entry, so a listing that only appends, or leaves the list alone, is
// noticed.
Core::SourceSettingRecord Text(const wchar_t* key, const wchar_t* text)
{
    Core::SourceSettingRecord setting;
    setting.key = key;
    setting.value.kind = Core::SettingValueKind::Text;
    setting.value.textValue = text;
    return setting;
}

// Compares ids only; the name of an option plays no part.
bool Offers(const std::vector<Core::SourceTemplateOptionRecord>& options, const std::wstring& templateId)
{
    return std::any_of(options.begin(), options.end(),
                       [&](const Core::SourceTemplateOptionRecord& option)
                       { return option.template_id == templateId; });
}

// A session with its core and motion areas, one collection and the library template
// "lower-third" named "Lower Third".
class MissingTemplateOptions : public testing::Test
{
protected:
    // Runs in a fixed order: environment, session, collection, package, refresh. The checks are
    // EXPECT because ASSERT cannot be used in a constructor, which is why the motion session is
    // tested once more before it is used.
    MissingTemplateOptions()
    {
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        ApplicationSessionTables tables;
        AppendCoreSessionRows(tables);
        AppendMotionSessionRows(tables);
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        std::move(tables));
        EXPECT_TRUE(session_
                        ->CreateCoreCollection(L"Studio", L"#112233", L"#445566", L"#FFFFFF", L"#000000", {}, 1920,
                                               1080, true, L"", L"", true, false, 0)
                        .Succeeded());
        const std::filesystem::path folder = *Motion::MotionTemplateLibraryRoot() / L"Motion Graphic";
        std::filesystem::create_directories(folder);
        // Kept as a member so that a test can delete the file after the catalog has been read.
        package_ = folder / L"Lower Third.orvextemplet";
        Motion::MotionTemplateDocumentSnapshot document = Orvex::Tests::LayerDocument();
        document.Title = L"Lower Third";
        // The id "lower-third" is what sources store in "templateId"; "Lower Third" is the name an
        // option shows.
        EXPECT_FALSE(Motion::Packages::WriteDocumentPackage(package_, document, L"Lower Third", L"lower-third",
                                                            Orvex::Tests::FakePreview())
                         .Failed());
        EXPECT_NE(session_->MotionSession(), nullptr);
        if (session_->MotionSession() != nullptr)
        {
            // The package was written after the session was built, so the catalog has to be read
            // again to include it.
            EXPECT_FALSE(session_->MotionSession()->RefreshTemplateCatalog().Failed());
        }
    }

    // Success says nothing about the template being installed: the core is expected to take
    // "gone-template" as readily as "lower-third".
    void Add(const wchar_t* name, const std::vector<Core::SourceSettingRecord>& settings)
    {
        Core::SourceDefinitionRecord source;
        EXPECT_TRUE(
            session_->CoreSession()->CreateSourceDefinition(L"MotionTemplate", name, settings, source).Succeeded());
    }

    // Options that a listing must replace.
    static std::vector<Core::SourceTemplateOptionRecord> Stale() { return {{L"stale-id", L"Stale"}}; }

    // Declared first and so destroyed last, after the session that keeps its data in this folder.
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    ScopedCapture capture_;
    std::unique_ptr<ApplicationSession> session_;
    std::filesystem::path package_;
};

TEST_F(MissingTemplateOptions, InstalledTemplatesAreOfferedBesideTheMissingOnes)
{
    Add(L"Installed", {Text(L"templateId", L"lower-third")});
    Add(L"Gone", {Text(L"templateId", L"gone-template")});

    std::vector<Core::MissingSourceFileRecord> entries;
    std::vector<Core::SourceTemplateOptionRecord> options = Stale();
    ASSERT_TRUE(session_->FindCoreMissingSourceFiles(entries, &options).Succeeded());
    const auto lowerThird = std::find_if(options.begin(), options.end(),
                                         [](const Core::SourceTemplateOptionRecord& option)
                                         { return option.template_id == L"lower-third"; });
    // Fatal, because the next lines dereference the iterator.
    ASSERT_NE(lowerThird, options.end());
    EXPECT_EQ(lowerThird->name, L"Lower Third");
    // Compares whole records, so the same package offered twice would fail here.
    EXPECT_EQ(std::count(options.begin(), options.end(), *lowerThird), 1);
    EXPECT_FALSE(Offers(options, L"stale-id"));
    // An id that a source merely stores does not become a choice.
    EXPECT_FALSE(Offers(options, L"gone-template"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].template_id, L"gone-template");

    // The entries do not depend on whether options are asked for.
    std::vector<Core::MissingSourceFileRecord> without;
    // Here the options argument is left out altogether.
    ASSERT_TRUE(session_->FindCoreMissingSourceFiles(without).Succeeded());
    EXPECT_EQ(without, entries);

    // A package whose file is gone is no choice, and the source that chose it is missing.
    ASSERT_TRUE(std::filesystem::remove(package_));
    // The catalog is not refreshed after the removal, so the listing has to notice the absent file
    // itself. Both vectors still hold the earlier results: entries held 1 and must now hold 2,
    // where appending would give 3.
    ASSERT_TRUE(session_->FindCoreMissingSourceFiles(entries, &options).Succeeded());
    EXPECT_FALSE(Offers(options, L"lower-third"));
    EXPECT_EQ(entries.size(), 2u);
}

TEST_F(MissingTemplateOptions, NoOptionsWithoutATemplateChoiceOrWhenTheListingFails)
{
    std::vector<Core::MissingSourceFileRecord> entries;
    std::vector<Core::SourceTemplateOptionRecord> options = Stale();
    // No source stores a template id yet, so the call succeeds and offers nothing although
    // "lower-third" is installed.
    ASSERT_TRUE(session_->FindCoreMissingSourceFiles(entries, &options).Succeeded());
    EXPECT_TRUE(options.empty());

    Add(L"Installed", {Text(L"templateId", L"lower-third")});
    // The source added just before matters: a listing without template references does not need
    // the motion session and would succeed.
    session_->ResetMotionSession();
    // Filled again, so that the empty list below is the work of the failing call and not left from
    // the one before.
    options = Stale();
    const Outcome failed = Take(session_->FindCoreMissingSourceFiles(entries, &options));
    EXPECT_EQ(failed.code, static_cast<std::uint32_t>(RuntimeCode::Failed));
    EXPECT_EQ(failed.message, L"Templates are unavailable. Try again when the application is ready.");
    EXPECT_TRUE(options.empty());
    EXPECT_TRUE(entries.empty());
}

} // namespace
