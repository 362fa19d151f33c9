// The missing files of the active collection as a host meets them: the records checked
// before the handle, a file that went missing listed, found again in a folder within
// eight levels, and replaced as one undoable change.

#include "orvex/runtime/core_edits.h"
#include "tests/abi/core_edit_collection_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace OrvexLifecycleTest;
using OrvexCoreEditTest::Narrow;
using OrvexCoreEditTest::ViewText;

namespace
{

// A PNG that ends after its header: the image checks read the header only.
void WritePngHeader(const std::filesystem::path& path)
{
    // The tests write into folders up to nine levels deep that do not exist yet, and opening the
    // stream would not create them.
    std::filesystem::create_directories(path.parent_path());
    const std::vector<unsigned char> bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0,
                                              13,   'I', 'H', 'D', 'R',  0,    0,    2,    0, 0, 0,
                                              1,    0,   8,   6,   0,    0,    0,    0,    0, 0, 0};
    // Binary mode keeps line-end bytes unchanged on platforms that translate them. The stream
    // closes when the function returns, so the caller finds a complete file.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A copy of one listed entry, which remains usable after the snapshot is disposed.
struct MissingRow
{
    std::u16string ownerId;
    std::u16string ownerName;
    std::u16string settingKey;
    std::u16string label;
    std::u16string path;
};

// Owner and setting key together say which setting the found file would fill; the path is that of
// the file found, not of the missing one.
struct MatchRow
{
    std::u16string ownerId;
    std::u16string settingKey;
    std::u16string path;
};

// A collection with an image source "Logo" whose file is removed again, so that the
// source names a missing file.
class MissingFileExports : public OrvexCoreEditTest::CollectionRuntime
{
protected:
    void SetUp() override
    {
        CollectionRuntime::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        root = std::filesystem::path(database.Folder());
        original = root / "media" / "logo.png";
        // The file exists while the source is created and is deleted afterwards. The source
        // therefore names a file that went missing, not one that was never there.
        WritePngHeader(original);
        // The setting holds a bare pointer to this text, so the string has to live until the
        // source has been created.
        const std::u16string path = original.u16string();
        OrvexRuntimeCoreSourceSettingArg setting{};
        setting.size = sizeof(setting);
        setting.key = u"filePath";
        setting.kind = ORVEX_RUNTIME_CORE_SETTING_TEXT;
        setting.textValue = path.c_str();
        OrvexRuntimeCoreSourceCreateSettingsArgs args{};
        args.size = sizeof(args);
        args.typeName = u"Image";
        args.name = u"Logo";
        // A single setting is passed as an array of one element.
        args.settings = &setting;
        args.settingCount = 1;
        const Outcome created = Take(orvex_runtime_core_create_source_with_settings(runtime, &args));
        ASSERT_EQ(created.code, ORVEX_RUNTIME_STATUS_SUCCESS) << Narrow(created.message);
        std::filesystem::remove(original);
        // Creating the source was a change as well, so the count restarts for the test itself.
        stateChanges = 0;
    }

    // Replaces the rows with what is missing now and hands the outcome back, so that the caller
    // decides which code it expects. The texts are copied before the snapshot is disposed.
    Outcome List(std::vector<MissingRow>& rows)
    {
        rows.clear();
        OrvexRuntimeMissingSourceFilesSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        const Outcome outcome = Take(orvex_runtime_core_get_missing_source_files(runtime, &snapshot));
        for (std::uint64_t index = 0; index < snapshot.entryCount; ++index)
        {
            const OrvexRuntimeMissingSourceFileView& view = snapshot.entries[index];
            EXPECT_EQ(view.size, sizeof(view));
            rows.push_back({ViewText(view.ownerId), ViewText(view.ownerName), ViewText(view.settingKey),
                            ViewText(view.label), ViewText(view.path)});
        }
        orvex_runtime_missing_source_files_snapshot_dispose(&snapshot);
        // After dispose the owner is null and the size is still set. That is the state in which
        // the record may be passed to the export again, since a record that has an owner is
        // refused.
        EXPECT_EQ(snapshot.owner, nullptr);
        EXPECT_EQ(snapshot.size, sizeof(snapshot));
        return outcome;
    }

    // Searches a folder for the missing files. The rows are cleared first, so matches from an
    // earlier search cannot be mistaken for results of this one.
    Outcome Match(const std::filesystem::path& folder, std::vector<MatchRow>& rows)
    {
        rows.clear();
        // The query points into this string, which therefore has to stay alive during the call.
        const std::u16string text = folder.u16string();
        OrvexRuntimeMissingSourceFileMatchQuery query{};
        query.size = sizeof(query);
        query.folder = text.c_str();
        OrvexRuntimeMissingSourceFileMatchSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        const Outcome outcome = Take(orvex_runtime_core_match_missing_source_files(runtime, &query, &snapshot));
        for (std::uint64_t index = 0; index < snapshot.matchCount; ++index)
        {
            const OrvexRuntimeMissingSourceFileMatchView& view = snapshot.matches[index];
            rows.push_back({ViewText(view.ownerId), ViewText(view.settingKey), ViewText(view.path)});
        }
        orvex_runtime_missing_source_file_match_snapshot_dispose(&snapshot);
        return outcome;
    }

    std::filesystem::path root;
    std::filesystem::path original;
};

TEST_F(MissingFileExports, RecordsOutsideTheirContractAreRefusedBeforeTheHandle)
{
    const OrvexRuntimeHandle stale{runtime.id, runtime.generation + 7, runtime.kind, 0};
    // Its address serves as a non-null owner, which makes a record look filled. Nothing is read
    // through it, and these records are not passed to dispose.
    int marker = 0;
    OrvexRuntimeMissingSourceFilesSnapshot list{};
    list.size = sizeof(list);
    OrvexRuntimeMissingSourceFileMatchQuery query{};
    query.size = sizeof(query);
    // A real folder, but one that must not be searched: each case that uses this query has to be
    // refused before the search starts.
    query.folder = u"/";
    OrvexRuntimeMissingSourceFileMatchSnapshot matches{};
    matches.size = sizeof(matches);
    OrvexRuntimeMissingSourceFileReplacementArgs replace{};
    replace.size = sizeof(replace);
    replace.sourceId = u"source";
    replace.settingKey = u"filePath";
    replace.path = u"/a.png";

    struct Case
    {
        const char* name;
        // The second argument is the output of the replace call. The list and match cases have no
        // such output and leave it unnamed.
        std::function<OrvexRuntimeStatus(OrvexRuntimeHandle, std::uint32_t*)> call;
    };
    // Each case works on its own copy of a good record and breaks one rule, so the cases cannot
    // affect one another and a refusal has one possible cause.
    const std::vector<Case> cases = {
        {"list without a record",
         [&](OrvexRuntimeHandle h, std::uint32_t*) { return orvex_runtime_core_get_missing_source_files(h, nullptr); }},
        {"list one byte short",
         [&](OrvexRuntimeHandle h, std::uint32_t*)
         {
             auto record = list;
             // One byte too few is refused here and one byte too many in the replace case below,
             // so a record of nearly the right size is not accepted.
             record.size -= 1;
             return orvex_runtime_core_get_missing_source_files(h, &record);
         }},
        {"list into a filled record",
         [&](OrvexRuntimeHandle h, std::uint32_t*)
         {
             auto record = list;
             // A record that already has an owner is refused. The workspace view behaves
             // differently: it is written over without being read.
             record.owner = &marker;
             return orvex_runtime_core_get_missing_source_files(h, &record);
         }},
        {"match without a query",
         [&](OrvexRuntimeHandle h, std::uint32_t*)
         {
             auto out = matches;
             return orvex_runtime_core_match_missing_source_files(h, nullptr, &out);
         }},
        {"match without a folder",
         [&](OrvexRuntimeHandle h, std::uint32_t*)
         {
             auto in = query;
             in.folder = nullptr;
             auto out = matches;
             return orvex_runtime_core_match_missing_source_files(h, &in, &out);
         }},
        {"match with the reserved field set",
         [&](OrvexRuntimeHandle h, std::uint32_t*)
         {
             auto in = query;
             // The reserved field has to be 0, and any other value makes the whole record invalid.
             in.reserved = 1;
             auto out = matches;
             return orvex_runtime_core_match_missing_source_files(h, &in, &out);
         }},
        {"match into no record", [&](OrvexRuntimeHandle h, std::uint32_t*)
         { return orvex_runtime_core_match_missing_source_files(h, &query, nullptr); }},
        {"match into a filled record",
         [&](OrvexRuntimeHandle h, std::uint32_t*)
         {
             auto out = matches;
             out.owner = &marker;
             return orvex_runtime_core_match_missing_source_files(h, &query, &out);
         }},
        {"replace without an updated output", [&](OrvexRuntimeHandle h, std::uint32_t*)
         { return orvex_runtime_core_apply_missing_source_file_replacement(h, &replace, nullptr); }},
        {"replace without a record", [&](OrvexRuntimeHandle h, std::uint32_t* updated)
         { return orvex_runtime_core_apply_missing_source_file_replacement(h, nullptr, updated); }},
        {"replace one byte long",
         [&](OrvexRuntimeHandle h, std::uint32_t* updated)
         {
             auto args = replace;
             args.size += 1;
             return orvex_runtime_core_apply_missing_source_file_replacement(h, &args, updated);
         }},
        {"replace without a path",
         [&](OrvexRuntimeHandle h, std::uint32_t* updated)
         {
             auto args = replace;
             args.path = nullptr;
             return orvex_runtime_core_apply_missing_source_file_replacement(h, &args, updated);
         }},
        {"replace without a key",
         [&](OrvexRuntimeHandle h, std::uint32_t* updated)
         {
             auto args = replace;
             args.settingKey = nullptr;
             return orvex_runtime_core_apply_missing_source_file_replacement(h, &args, updated);
         }},
        {"replace with the reserved field set",
         [&](OrvexRuntimeHandle h, std::uint32_t* updated)
         {
             auto args = replace;
             args.reserved = 1;
             return orvex_runtime_core_apply_missing_source_file_replacement(h, &args, updated);
         }},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // With the live handle the record is the only fault. With the stale handle there are two,
        // and the one in the record has to be reported.
        for (const OrvexRuntimeHandle handle : {runtime, stale})
        {
            std::uint32_t updated = 7;
            EXPECT_EQ(Code(test.call(handle, &updated)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        }
    }
    // The updated output is cleared before the record is judged.
    std::uint32_t updated = 7;
    // The output starts at 7, a value the call is not expected to give, so a 0 afterwards must
    // have been written by the call. It is written even though both the record and the handle are
    // bad.
    auto args = replace;
    args.reserved = 1;
    EXPECT_EQ(Code(orvex_runtime_core_apply_missing_source_file_replacement(stale, &args, &updated)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(updated, 0u);
    // A good record reaches the handle.
    auto good = list;
    // The same stale handle now gives its own error, which confirms that the refusals above came
    // from the records. The record receives no owner, so there is nothing to dispose.
    EXPECT_EQ(Code(orvex_runtime_core_get_missing_source_files(stale, &good)), ORVEX_RUNTIME_STATUS_STALE_HANDLE);
    EXPECT_EQ(good.owner, nullptr);
    EXPECT_EQ(stateChanges.load(), 0);
}

TEST_F(MissingFileExports, AMissingFileIsListedFoundWithinEightLevelsAndReplacedAsOneChange)
{
    std::vector<MissingRow> rows;
    ASSERT_EQ(List(rows).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // The lines below read the first row, so the test has to stop here when there is none.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().ownerName, u"Logo");
    EXPECT_EQ(rows.front().settingKey, u"filePath");
    EXPECT_EQ(rows.front().path, original.u16string());
    EXPECT_FALSE(rows.front().label.empty());
    // Copied because the list is refilled later, which would destroy the row it comes from.
    const std::u16string ownerId = rows.front().ownerId;

    // Eight folder levels below the searched folder are searched, nine are not.
    std::filesystem::path eight = root / "found";
    std::filesystem::path nine = root / "deep";
    // Builds found/l1/l2 and so on down to l8, and the same chain below deep, which then gets one
    // more folder, l9. The two trees differ in depth alone.
    for (int level = 1; level <= 8; ++level)
    {
        eight /= "l" + std::to_string(level);
        nine /= "l" + std::to_string(level);
    }
    nine /= "l9";
    WritePngHeader(eight / "logo.png");
    WritePngHeader(nine / "logo.png");
    // Names are compared on the file system's terms: exact case on this one.
    WritePngHeader(root / "found" / "LOGO.png");

    std::vector<MatchRow> matches;
    ASSERT_EQ(Match(root / "found", matches).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // There is one match although two files have been written below this folder. LOGO.png lies
    // directly in it and is still passed over, while logo.png is found eight levels down.
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches.front().ownerId, ownerId);
    EXPECT_EQ(matches.front().settingKey, u"filePath");
    EXPECT_EQ(matches.front().path, (eight / "logo.png").u16string());
    // The ninth level is cut off, which makes the search incomplete: through the export
    // that is a failure without matches.
    EXPECT_EQ(Match(root / "deep", matches).code, ORVEX_RUNTIME_STATUS_FAILED);
    EXPECT_TRUE(matches.empty());
    // A folder that does not exist gets its own code, so a host can tell it from a search that was
    // cut off.
    EXPECT_EQ(Match(root / "no such folder", matches).code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    // Searching changes nothing.
    EXPECT_EQ(stateChanges.load(), 0);

    // The arguments point into this string and into the copied owner id, so both have to outlive
    // the call.
    const std::u16string replacement = (eight / "logo.png").u16string();
    OrvexRuntimeMissingSourceFileReplacementArgs args{};
    args.size = sizeof(args);
    args.sourceId = ownerId.c_str();
    args.settingKey = u"filePath";
    args.path = replacement.c_str();
    std::uint32_t updated = 7;
    const Outcome applied = Take(orvex_runtime_core_apply_missing_source_file_replacement(runtime, &args, &updated));
    ASSERT_EQ(applied.code, ORVEX_RUNTIME_STATUS_SUCCESS) << Narrow(applied.message);
    // The output changes from 7 to 1 on success, while the refused calls in the other tests leave
    // it at 0.
    EXPECT_EQ(updated, 1u);
    EXPECT_EQ(stateChanges.load(), 1);
    ASSERT_EQ(List(rows).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // The new path names an existing file, so the source no longer counts as missing one.
    EXPECT_TRUE(rows.empty());

    // A single undo brings the old path back. Its file is still deleted, so the source is listed
    // again.
    ASSERT_EQ(Code(orvex_runtime_core_undo_domain(runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(List(rows).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(rows.size(), 1u);
}

TEST_F(MissingFileExports, ATemplatePackagePathIsReplacedOnlyByChoosingAnInstalledTemplate)
{
    std::vector<MissingRow> rows;
    ASSERT_EQ(List(rows).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // The row supplies the id of a real source. The refusal below is then due to the setting key
    // and not to an unknown owner.
    ASSERT_EQ(rows.size(), 1u);
    OrvexRuntimeMissingSourceFileReplacementArgs args{};
    args.size = sizeof(args);
    // Points into the row itself, so the rows must not be refilled before the call has returned.
    // The list is read again only after that.
    args.sourceId = rows.front().ownerId.c_str();
    // The source and the call are the same kind as in the test before; this key is what leads to
    // the refusal and its special message.
    args.settingKey = u"templatePackagePath";
    args.path = u"/templates/lower-third.zip";
    std::uint32_t updated = 7;
    const Outcome refused = Take(orvex_runtime_core_apply_missing_source_file_replacement(runtime, &args, &updated));
    EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(refused.message, u"Choose an installed template from the list.");
    // The output is cleared on this refusal too, although here the record itself is well formed.
    EXPECT_EQ(updated, 0u);
    EXPECT_EQ(stateChanges.load(), 0);
    ASSERT_EQ(List(rows).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // The source still names its missing file, so the refused call has changed nothing.
    EXPECT_EQ(rows.size(), 1u);
}

} // namespace
