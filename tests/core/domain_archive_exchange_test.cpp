/*
 * Checks how missing filter parameters are filled in from the catalog, and how a session writes
 * its state to an archive file and takes one back. The parameter test derives its expected list
 * from the catalog's own defaults, so it follows changes there. The session tests share a
 * temporary folder with one archive path: a test loads the session, writes the file through the
 * session or directly through DomainArchive, then imports it. Writing directly puts content into
 * the file that the session itself would refuse or alter.
 */
#include "runtime/core/DomainArchive.h"
#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/core/workspace/rules/FilterParameterDefaults.h"

#include "tests/core/domain_archive_samples.h"
#include "tests/core/support/N_OutputProfileBuilders.h"
#include "tests/core/support/N_SessionFixture.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;
using Orvex::Native::Core::Testing::SessionTest;

// Reduces records to their ids in list order, so comparisons cover which parameters are present
// and in what order, but not their values.
std::vector<std::wstring> Ids(const std::vector<FilterParameterValueRecord>& values)
{
    std::vector<std::wstring> ids;
    for (const FilterParameterValueRecord& value : values)
    {
        ids.push_back(value.parameter_id);
    }
    return ids;
}

std::vector<std::wstring> CatalogIds(std::wstring_view kind)
{
    std::vector<FilterParameterValueRecord> defaults;
    // An ASSERT macro returns without a value and cannot be used in a function that returns a
    // vector, hence EXPECT.
    EXPECT_TRUE(BuildDefaultFilterParameterValues(kind, defaults).Succeeded());
    return Ids(defaults);
}

TEST(DefaultedFilterParameters, AddsOnlyTheMissingParametersTheTwoFiltersNeed)
{
    // Dynamic motion: the restart trigger and the start and end values, in catalog order.
    std::vector<std::wstring> expected;
    for (const std::wstring& id : CatalogIds(L"orvex_dynamic_motion"))
    {
        if (id == L"restart_trigger" || id.starts_with(L"start_") || id.starts_with(L"end_"))
        {
            expected.push_back(id);
        }
    }
    ASSERT_FALSE(expected.empty());
    // Together with the check before, this rules out that a completion which adds nothing, or adds
    // the whole catalog list, could still match.
    ASSERT_LT(expected.size(), CatalogIds(L"orvex_dynamic_motion").size());
    std::vector<FilterParameterValueRecord> values;
    ASSERT_TRUE(CompleteDefaultedFilterParameters(L"orvex_dynamic_motion", values).Succeeded());
    EXPECT_EQ(Ids(values), expected);

    // A value that is there stays, and stays first.
    FilterParameterValueRecord held;
    // Holding the last expected id means that finding it at index 0 afterwards shows missing
    // values being appended and the list not being re-sorted. The equal size shows that the held
    // id is not added a second time.
    held.parameter_id = expected.back();
    held.value = SettingValue::Text(L"held");
    values = {held};
    ASSERT_TRUE(CompleteDefaultedFilterParameters(L"orvex_dynamic_motion", values).Succeeded());
    ASSERT_EQ(values.size(), expected.size());
    EXPECT_EQ(values[0].value.textValue, L"held");
    // A second run on a complete list must change nothing, neither order nor values.
    const std::vector<FilterParameterValueRecord> once = values;
    ASSERT_TRUE(CompleteDefaultedFilterParameters(L"orvex_dynamic_motion", values).Succeeded());
    EXPECT_EQ(values, once);

    // Shader frame style takes every parameter, but its filter comes with the shader
    // filter module; without it the catalog's failure comes back, the list untouched.
    ASSERT_EQ(FindCoreFilter(L"orvex_shader_frame_style"), nullptr);
    values = {held};
    const CoreResult unknown = CompleteDefaultedFilterParameters(L"orvex_shader_frame_style", values);
    EXPECT_EQ(unknown.code, CoreErrorCode::InvalidArgument);
    EXPECT_EQ(values.size(), 1U);

    // Any other kind, known or not, is left alone.
    for (const wchar_t* kind : {L"orvex_blur", L"not_a_filter"})
    {
        values.clear();
        EXPECT_TRUE(CompleteDefaultedFilterParameters(kind, values).Succeeded());
        EXPECT_TRUE(values.empty());
    }

    // The snapshot form covers nodes and preset items, and stops at the first failure.
    DomainSnapshot snapshot;
    snapshot.filter_nodes.emplace_back().node_kind = L"orvex_dynamic_motion";
    snapshot.filter_presets.emplace_back().items.emplace_back().node_kind = L"orvex_dynamic_motion";
    ASSERT_TRUE(CompleteDefaultedFilterParameters(snapshot).Succeeded());
    EXPECT_EQ(Ids(snapshot.filter_nodes[0].parameters), expected);
    EXPECT_EQ(Ids(snapshot.filter_presets[0].items[0].parameters), expected);
    // The first preset item and the node already succeeded, so the failure can only come from this
    // new item.
    snapshot.filter_presets[0].items.emplace_back().node_kind = L"orvex_shader_frame_style";
    EXPECT_TRUE(CompleteDefaultedFilterParameters(snapshot).Failed());
}

class DomainExchangeTest : public SessionTest
{
protected:
    // Names the file without creating it, so a test can check that a failed export left nothing
    // there.
    std::filesystem::path File() const { return folder.Path() / "workspace.oxarchive"; }

    Orvex::Tests::TemporaryFolder folder;
};

TEST_F(DomainExchangeTest, ExportsTheStateAndImportsItBackIntoAnotherSession)
{
    Load();
    ASSERT_TRUE(session_.ExportDomain(File()).Succeeded());
    DomainSnapshot read;
    // Reads the file without a session, so the export is checked on its own before the import
    // relies on it.
    ASSERT_TRUE(DomainArchive::Load(File(), read).Succeeded());
    EXPECT_TRUE(read == Orvex::Tests::ArchiveSamples::ExpectedAfterLoad(snapshot_));

    WorkspaceSession other;
    ASSERT_TRUE(other.ImportDomain(File()).Succeeded());
    EXPECT_TRUE(other.Snapshot() == Testing::HandedOut(read));
}

TEST_F(DomainExchangeTest, AnInvalidStateIsNotExported)
{
    // The collection id is changed before Load(), so the session already holds the invalid scene
    // when the export starts.
    snapshot_.scenes[0].collection_id = L"col_missing";
    Load();
    const CoreResult result = session_.ExportDomain(File());
    EXPECT_TRUE(result.Failed());
    EXPECT_FALSE(std::filesystem::exists(File()));
    // An empty folder also rules out a partial file left under another name.
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    EXPECT_TRUE(Unchanged());
}

TEST_F(DomainExchangeTest, AFailedImportLeavesTheStateAsItWas)
{
    Load();
    // Content the validation refuses.
    DomainSnapshot invalid = snapshot_;
    invalid.scenes[0].collection_id = L"col_missing";
    // Save writes the dangling collection id without complaint, so the refusal below comes from
    // the import.
    ASSERT_TRUE(DomainArchive::Save(invalid, File()).Succeeded());
    CoreResult result = session_.ImportDomain(File());
    EXPECT_TRUE(result.Failed());
    EXPECT_TRUE(Unchanged());

    // A file that is not an archive, and no file.
    std::filesystem::resize_file(File(), 40);
    EXPECT_EQ(session_.ImportDomain(File()).code, CoreErrorCode::InvalidData);
    EXPECT_EQ(session_.ImportDomain(folder.Path() / "missing").code, CoreErrorCode::StorageFailed);
    EXPECT_TRUE(Unchanged());
}

TEST_F(DomainExchangeTest, ImportSwitchesOffMarksWithoutABackupRecording)
{
    Load();
    DomainSnapshot file = snapshot_;
    // A broadcast without backup recording, with marking on.
    OutputProfileRecord profile = Testing::BroadcastOutputProfile(L"outp_live");
    profile.broadcast_backup_recording_enabled = false;
    profile.manual_marking_enabled = true;
    profile.auto_marking_enabled = true;
    // The profile goes to the file through Save, which accepts it. The import is then expected to
    // succeed and clear both marks, not to refuse the file.
    file.output_profiles.push_back(profile);
    ASSERT_TRUE(DomainArchive::Save(file, File()).Succeeded());
    const CoreResult result = session_.ImportDomain(File());
    // Puts the import's own message into the test output. Narrowing it character by character
    // suits ASCII text.
    if (result.Failed())
    {
        FAIL() << std::string(result.message.begin(), result.message.end());
    }
    const DomainSnapshot state = State();
    ASSERT_EQ(state.output_profiles.size(), 1U);
    EXPECT_FALSE(state.output_profiles[0].manual_marking_enabled);
    EXPECT_FALSE(state.output_profiles[0].auto_marking_enabled);
}

} // namespace
