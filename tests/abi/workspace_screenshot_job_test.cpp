// The screenshot job as a host meets it: one frame of the program feed of the active
// layout saved as a PNG file under a generated name in the screenshot folder.

#include "orvex/runtime/displays.h"
#include "tests/abi/workspace_job_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace OrvexWorkspaceJobTest;

namespace
{

namespace fs = std::filesystem;

constexpr std::uint32_t kExportScreenshot = 22;
// Passed as the sub-kind of the screenshot command, where it selects the file format.
constexpr std::uint32_t kPng = 0;

// The export fills both ids in one call, so both strings need their size set and both are
// disposed, although only the layout id is kept. It is copied out before its buffer goes.
std::u16string ActiveLayout(OrvexRuntimeHandle runtime)
{
    OrvexRuntimeOwnedString collection{};
    collection.size = sizeof(collection);
    OrvexRuntimeOwnedString layout{};
    layout.size = sizeof(layout);
    EXPECT_EQ(Code(orvex_runtime_core_get_active_workspace_ids(runtime, &collection, &layout)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    std::u16string id(layout.data, layout.length);
    orvex_runtime_owned_string_dispose(&collection);
    orvex_runtime_owned_string_dispose(&layout);
    return id;
}

TEST_F(WorkspaceJobs, AScreenshotJobSavesTheProgramFeedAsAPngInTheScreenshotFolder)
{
    CreateCollection(runtime);
    Orvex::Tests::TemporaryFolder folder;
    // The test does not create this subfolder. Listing a folder that does not exist throws, so the
    // job has to make it for the test to pass.
    const std::string shots = (folder.Path() / "shots").string();
    const std::u16string destination(shots.begin(), shots.end());
    OrvexRuntimeCoreSettingMutationArg setting{};
    setting.size = sizeof(setting);
    setting.key = u"general.screenshotDestination";
    setting.kind = 4;
    setting.textValue = destination.c_str();
    OrvexRuntimeCoreSettingsMutationArgs batch{};
    batch.size = sizeof(batch);
    batch.settings = &setting;
    batch.settingCount = 1;
    // The destination must be stored before the job runs, otherwise the picture would not go to
    // the folder listed below.
    ASSERT_EQ(Code(orvex_runtime_core_set_settings(runtime, &batch)), ORVEX_RUNTIME_STATUS_SUCCESS);

    const std::u16string layout = ActiveLayout(runtime);
    OrvexRuntimeWorkspaceJobArgs args = Args(kExportScreenshot, kPng);
    args.number64 = ORVEX_RUNTIME_DISPLAY_KIND_PROGRAM;
    // Only a pointer is stored, so `layout` has to outlive the job.
    args.text8 = layout.c_str();
    Jobs jobs(runtime);
    const std::uint64_t id = jobs.Run(args);
    ASSERT_NE(id, 0u);
    const Finished finished = jobs.ReadAndRelease(id);
    ASSERT_EQ(finished.code, ORVEX_RUNTIME_STATUS_SUCCESS)
        << std::string(finished.message.begin(), finished.message.end());

    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.Path() / "shots"))
    {
        files.push_back(entry.path());
    }
    // Exactly one entry also rules out a temporary file left beside the picture.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".png");
    std::ifstream stream(files[0], std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 8u);
    // The eight-byte PNG signature contains both a CR LF pair and a lone LF, which is why the file
    // is opened in binary mode.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

} // namespace
