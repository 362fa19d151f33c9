/*
 * Exercises the search that offers replacement files for missing source files. A test builds a
 * small tree below Root(), describes missing files with Row and optional known replacements with
 * Anchor, then runs Search and compares matches_ through Found. The tests pin down the stages in
 * turn: the anchor limit, the folder check, relocation by anchors, and a bounded walk that matches
 * by file name. A walk that had to skip something still succeeds when a progress object can carry
 * the incomplete flag, and fails with StorageFailed when none is passed. One test calls the walk
 * directly to probe its limits, and the last one goes through a loaded session.
 */
#include "runtime/core/workspace/MissingFileWalk.h"
#include "tests/core/support/N_MissingFileFixture.h"
#include "tests/core/support/N_UnprivilegedFileAccess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Succeeds;
using Testing::UnprivilegedFileAccess;

namespace fs = std::filesystem;

// A row of a missing file; the key parts other than the source are empty.
MissingSourceFileRecord Row(const wchar_t* sourceId, const fs::path& path, const wchar_t* pathKey = L"filePath")
{
    MissingSourceFileRecord row;
    row.source_id = sourceId;
    row.path_key = pathKey;
    row.path = path;
    return row;
}

// An anchor says where one missing file is now. It is tied to its row by all four key parts, so
// they are copied from the row; changing one of them afterwards, as a later test does with
// filter_node_id, leaves an anchor that belongs to no row.
MissingSourceFileReplacementRecord Anchor(const MissingSourceFileRecord& row, const fs::path& replacement)
{
    MissingSourceFileReplacementRecord anchor;
    anchor.source_id = row.source_id;
    anchor.content_item_id = row.content_item_id;
    anchor.path_key = row.path_key;
    anchor.filter_node_id = row.filter_node_id;
    anchor.replacement_path = replacement;
    return anchor;
}

class MissingFileSearch : public Testing::MissingFileTest
{
protected:
    // Passing no progress is a stricter mode, not just a quieter one: a walk that skips anything
    // then becomes an error. Tests that expect a partial result therefore have to pass a progress
    // object.
    CoreResult Search(const std::vector<MissingSourceFileRecord>& rows, const fs::path& folder,
                      MissingSourceFileScanProgress* progress = nullptr,
                      const std::vector<MissingSourceFileReplacementRecord>& anchors = {})
    {
        // Clearing first means that Found describes the latest call only, so a result needed after
        // a second Search must be copied out before it.
        matches_.clear();
        return WorkspaceSession::MatchMissingSourceFileEntries(rows, folder, matches_, progress, anchors);
    }

    // "<source>: <candidate below the folder>" of each match, in match order.
    std::vector<std::string> Found() const
    {
        std::vector<std::string> found;
        for (const MissingSourceFileMatchRecord& match : matches_)
        {
            std::string source;
            for (const wchar_t c : match.source_id)
            {
                // Narrowing one character at a time is enough because the ids compared through
                // Found are plain ASCII.
                source.push_back(static_cast<char>(c));
            }
            // Taking the path relative to Root() keeps the expected strings free of the temporary
            // folder's location, as in "src_clip: b/clip.mp4".
            found.push_back(source + ": " + match.candidate_path.lexically_relative(Root()).string());
        }
        return found;
    }

    std::vector<MissingSourceFileMatchRecord> matches_;
};

TEST_F(MissingFileSearch, FilesAreFoundByNameBelowTheFolderInWalkOrder)
{
    MakeFile("b/clip.mp4");
    MakeFile("a/deeper/clip.mp4");
    MakeFile("a/other.mp4");
    // The whole file name has to agree, so clip.mp4.bak must not turn up for clip.mp4.
    MakeFile("clip.mp4.bak");
    // Every key part gets its own value, so a part that was dropped or swapped on the way into the
    // match would show in the comparison below.
    MissingSourceFileRecord row = Row(L"src_clip", "/old/place/clip.mp4");
    row.content_item_id = L"dci";
    row.filter_node_id = L"flt";
    row.path_key = L"contentPath";
    ASSERT_TRUE(Succeeds(Search({row, Row(L"src_none", "/old/none.mp4"), Row(L"src_empty", "")}, Root())));
    // One row can have several matches. a/deeper/clip.mp4 comes first although it was created
    // later and lies one level deeper than b/clip.mp4. The unknown name and the empty path yield
    // nothing and do not make the search fail.
    EXPECT_EQ(Found(), (std::vector<std::string>{"src_clip: a/deeper/clip.mp4", "src_clip: b/clip.mp4"}));
    // The match carries the whole key of its row.
    EXPECT_EQ(matches_[0], (MissingSourceFileMatchRecord{L"src_clip", L"dci", L"contentPath",
                                                         Root() / "a/deeper/clip.mp4", L"flt"}));
}

TEST_F(MissingFileSearch, ANameDifferingInCaseMatchesOnlyWhereTheVolumeIgnoresCase)
{
    MakeFile("upper/Clip.MP4");
    // Both spellings can exist side by side in one folder only on a case-sensitive volume, which
    // is what the expectation relies on.
    MakeFile("both/Clip.MP4");
    MakeFile("both/clip.mp4");
    ASSERT_TRUE(Succeeds(Search({Row(L"src_clip", "/old/clip.mp4")}, Root())));
    // These temporary folders are case-sensitive: only the exact name is the same file.
    EXPECT_EQ(Found(), (std::vector<std::string>{"src_clip: both/clip.mp4"}));
}

TEST_F(MissingFileSearch, APlugInBundleIsOfferedOnlyForPlugInRows)
{
    // The bundle here is a folder whose name ends in .vst3, in either case, and creating a file
    // inside it is enough to make it exist.
    MakeFile("Plugins/Reverb.VST3/Contents/inner.png");
    MakeFile("Plugins/Echo.vst3/Contents/info.txt");
    // src_plugin and src_lut name the same bundle and differ only in path_key, so the key alone
    // decides whether the folder may be offered.
    const std::vector<MissingSourceFileRecord> rows = {
        Row(L"src_plugin", "/old/Reverb.VST3", L"plugin_path"),
        Row(L"src_echo", "/old/Echo.vst3", L"plugin_path"),
        Row(L"src_lut", "/old/Reverb.VST3", L"lutAsset"),
        // A bundle is one file: its contents are never listed.
        Row(L"src_inner", "/old/inner.png"),
    };
    ASSERT_TRUE(Succeeds(Search(rows, Root())));
    // Matches follow the order of the rows: Reverb precedes Echo because its row comes first,
    // although Echo sorts first by name.
    EXPECT_EQ(Found(), (std::vector<std::string>{"src_plugin: Plugins/Reverb.VST3", "src_echo: Plugins/Echo.vst3"}));
}

TEST_F(MissingFileSearch, TheFolderMustBeAnAccessibleDirectory)
{
    const fs::path file = MakeFile("file.txt");
    const fs::path folder = MakeFolder("folder");
    MakeFile("folder/clip.mp4");
    const fs::path linkedFolder = MakeLink("linked", folder);
    struct Case
    {
        const char* name;
        fs::path folder;
        bool accepted;
    };
    // The four rejected paths share one error code and key, so a caller cannot tell an empty path
    // from a plain file. A link is accepted as the starting folder, while links met below it are
    // not followed.
    const Case cases[] = {
        {"empty", fs::path(), false},
        {"absent", Absent("absent"), false},
        {"a file", file, false},
        {"below a file", file / "sub", false},
        {"a link to a folder", linkedFolder, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CoreResult result = Search({Row(L"src_clip", "/old/clip.mp4")}, c.folder);
        if (c.accepted)
        {
            EXPECT_TRUE(Succeeds(result));
            // Finding folder/clip.mp4 shows that the linked folder was really searched and not
            // merely accepted.
            EXPECT_EQ(matches_.size(), 1u);
        }
        else
        {
            EXPECT_TRUE(FailsWith(result, CoreErrorCode::NotFound, L"native.11174388a52fa4b3"));
        }
    }
}

TEST_F(MissingFileSearch, AtMostSixtyFourAnchorsAreTakenBeforeTheFolderIsLookedAt)
{
    const MissingSourceFileRecord row = Row(L"src_clip", "/old/clip.mp4");
    // The same anchor is repeated 64 times, and the repeats count: the limit applies to the length
    // of the list, not to distinct anchors.
    const std::vector<MissingSourceFileReplacementRecord> accepted(64, Anchor(row, "/new/clip.mp4"));
    std::vector<MissingSourceFileReplacementRecord> tooMany = accepted;
    tooMany.push_back(Anchor(row, "/new/clip.mp4"));
    // Both the list and the folder are unacceptable here. Getting the anchor error proves that the
    // limit is checked first.
    EXPECT_TRUE(FailsWith(Search({row}, Absent("nowhere"), nullptr, tooMany), CoreErrorCode::InvalidState,
                          L"missingFiles.anchorLimit"));
    // With exactly 64 anchors the same absent folder is now the reason for failure, so 64 is still
    // within the limit.
    EXPECT_TRUE(FailsWith(Search({row}, Absent("nowhere"), nullptr, accepted), CoreErrorCode::NotFound,
                          L"native.11174388a52fa4b3"));
    EXPECT_TRUE(Succeeds(Search({row}, Root(), nullptr, accepted)));
}

TEST_F(MissingFileSearch, NoRowsNeedNoWalk)
{
    MakeFile("clip.mp4");
    MissingSourceFileScanProgress progress;
    // A file is present, so a count of zero means that the walk was not started, rather than that
    // it found an empty folder.
    ASSERT_TRUE(Succeeds(Search({}, Root(), &progress)));
    EXPECT_TRUE(matches_.empty());
    EXPECT_EQ(progress.entries_scanned.load(), 0u);
}

TEST_F(MissingFileSearch, SymbolicLinksInsideTheFolderAreNeverFollowed)
{
    MakeFile("outside/clip.mp4");
    MakeFolder("inside");
    MakeLink("inside/to-outside", Root() / "outside");
    MakeLink("inside/clip.mp4", Root() / "outside/clip.mp4");
    // loop-a and loop-b point at each other, so following either would not end. The first is
    // created while its target does not exist yet.
    const fs::path loop = MakeLink("inside/loop-a", Root() / "inside/loop-b");
    MakeLink("inside/loop-b", loop);
    const std::vector<MissingSourceFileRecord> rows = {Row(L"src_clip", "/old/clip.mp4")};

    MissingSourceFileScanProgress progress;
    ASSERT_TRUE(Succeeds(Search(rows, Root() / "inside", &progress)));
    EXPECT_TRUE(matches_.empty());
    EXPECT_TRUE(progress.incomplete.load());
    // The four links are counted as entries even though none is followed: to-outside, clip.mp4,
    // loop-a and loop-b. Skipping them is what marks the walk incomplete, and the link named
    // clip.mp4 is not offered as a match either.
    EXPECT_EQ(progress.entries_scanned.load(), 4u);

    EXPECT_TRUE(FailsWith(Search(rows, Root() / "inside"), CoreErrorCode::StorageFailed,
                          L"native.9033ee1a11e7e90c"));
}

TEST_F(MissingFileSearch, TheWalkDescendsEightLevelsBelowTheFolder)
{
    // A file inside the eighth nested folder is still reached, while folder 9 is seen but not
    // entered. That skipped folder sets the incomplete flag.
    MakeFile("1/2/3/4/5/6/7/8/eight.mp4");
    MakeFile("1/2/3/4/5/6/7/8/9/nine.mp4");
    const std::vector<MissingSourceFileRecord> rows = {Row(L"src_eight", "/old/eight.mp4"),
                                                       Row(L"src_nine", "/old/nine.mp4")};
    MissingSourceFileScanProgress progress;
    ASSERT_TRUE(Succeeds(Search(rows, Root(), &progress)));
    EXPECT_EQ(Found(), (std::vector<std::string>{"src_eight: 1/2/3/4/5/6/7/8/eight.mp4"}));
    EXPECT_TRUE(progress.incomplete.load());

    // Without the ninth level nothing is skipped.
    fs::remove_all(Root() / "1/2/3/4/5/6/7/8/9");
    // A new progress object is used so that the flag and count of the first walk cannot leak into
    // this one. The expected count is 9: the eight nested folders plus eight.mp4.
    MissingSourceFileScanProgress complete;
    ASSERT_TRUE(Succeeds(Search(rows, Root(), &complete)));
    EXPECT_FALSE(complete.incomplete.load());
    EXPECT_EQ(complete.entries_scanned.load(), 9u);
    // With nothing skipped, the strict mode without progress succeeds too, even though src_nine
    // has no match.
    EXPECT_TRUE(Succeeds(Search(rows, Root())));
}

TEST_F(MissingFileSearch, AnUnreadableFolderMakesTheWalkIncomplete)
{
    MakeFile("open/clip.mp4");
    const fs::path closed = MakeFolder("closed");
    MakeFile("closed/hidden.mp4");
    // Everything else stays readable for the unprivileged user.
    fs::permissions(Root(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(closed, fs::perms::none);
    const std::vector<MissingSourceFileRecord> rows = {Row(L"src_clip", "/old/clip.mp4"),
                                                       Row(L"src_hidden", "/old/hidden.mp4")};
    MissingSourceFileScanProgress progress;
    // Results are kept outside the inner scope because they are checked only after the permissions
    // are restored. A fatal assertion before that point would leave the closed folder behind
    // without access rights.
    CoreResult withProgress;
    CoreResult without;
    std::vector<std::string> found;
    bool closedReadable = false;
    {
        const UnprivilegedFileAccess access;
        // Some users can read a folder whatever its permissions say. The probe asks under the same
        // access as the searches, and the test is skipped if the folder opens.
        std::error_code error;
        fs::directory_iterator probe(closed, error);
        closedReadable = !error;
        withProgress = Search(rows, Root(), &progress);
        // Has to be copied now, since the next Search clears matches_.
        found = Found();
        without = Search(rows, Root());
    }
    // Runs after the unprivileged scope has ended and before any check or skip can leave the test,
    // so the folder can be cleaned up on each of those paths.
    fs::permissions(closed, fs::perms::owner_all);
    if (closedReadable)
    {
        GTEST_SKIP() << "this user reads folders without read permission";
    }
    ASSERT_TRUE(Succeeds(withProgress));
    EXPECT_EQ(found, (std::vector<std::string>{"src_clip: open/clip.mp4"}));
    EXPECT_TRUE(progress.incomplete.load());
    EXPECT_TRUE(FailsWith(without, CoreErrorCode::StorageFailed, L"native.9033ee1a11e7e90c"));
}

TEST_F(MissingFileSearch, TheWalkStopsAtItsEntryAndQueueLimits)
{
    // The queue keeps fewer folders than the entries still allowed, less one: four empty
    // folders need a limit of nine entries although the walk visits only four.
    for (const char* folder : {"a", "b", "c", "d"})
    {
        MakeFolder(folder);
    }
    std::vector<fs::path> files;
    MissingSourceFileScanProgress tight;
    // The third argument is the entry limit, which varies through this test while the 8 before it
    // stays. After four entries a limit of 8 leaves 4, too few to keep all four folders queued, so
    // the walk is incomplete although it scanned every entry there is.
    ASSERT_TRUE(Succeeds(EnumerateFilesBreadthFirst(Root(), 8, 8, files, &tight)));
    EXPECT_EQ(tight.entries_scanned.load(), 4u);
    EXPECT_TRUE(tight.incomplete.load());
    // A limit of 9 leaves 5 after the same four entries, which is just enough for the four
    // folders.
    MissingSourceFileScanProgress roomy;
    ASSERT_TRUE(Succeeds(EnumerateFilesBreadthFirst(Root(), 8, 9, files, &roomy)));
    EXPECT_EQ(roomy.entries_scanned.load(), 4u);
    EXPECT_FALSE(roomy.incomplete.load());
    EXPECT_TRUE(files.empty());

    // A folder with more entries than the limit is listed only up to it.
    for (const char* name : {"e.png", "f.png", "file.png", "g.png"})
    {
        MakeFile(std::string("a/") + name);
    }
    MissingSourceFileScanProgress cut;
    ASSERT_TRUE(Succeeds(EnumerateFilesBreadthFirst(Root() / "a", 8, 3, files, &cut)));
    EXPECT_EQ(files.size(), 3u);
    EXPECT_EQ(cut.entries_scanned.load(), 3u);
    EXPECT_TRUE(cut.incomplete.load());
    // The same cut without progress turns into an error, as with skipped links.
    EXPECT_TRUE(FailsWith(EnumerateFilesBreadthFirst(Root() / "a", 8, 3, files, nullptr),
                          CoreErrorCode::StorageFailed, L"native.9033ee1a11e7e90c"));
    // A limit equal to the number of entries is not a cut: four files with a limit of 4 pass even
    // in strict mode. The vector still held results from earlier calls, so the exact list of four
    // also shows that a call replaces its contents.
    ASSERT_TRUE(Succeeds(EnumerateFilesBreadthFirst(Root() / "a", 8, 4, files, nullptr)));
    EXPECT_EQ(files, (std::vector<fs::path>{Root() / "a/e.png", Root() / "a/f.png", Root() / "a/file.png",
                                            Root() / "a/g.png"}));
}

TEST_F(MissingFileSearch, AnchorsRelocateTheOtherRowsWithoutAWalk)
{
    // The show folder moved from /old to <root>/new; a decoy elsewhere would match by name.
    MakeFile("new/Show/media/a.mp4");
    MakeFile("new/Show/media/b.mp4");
    MakeFile("new/Show/stills/c.png");
    MakeFile("decoy/b.mp4");
    // The anchor maps /old/Show/media/a.mp4 to <root>/new/Show/media/a.mp4. Both end in
    // Show/media/a.mp4, so /old corresponds to <root>/new, and b and c follow from that. The third
    // path contains "..", which has to be resolved before the old folder can be exchanged.
    const std::vector<MissingSourceFileRecord> rows = {
        Row(L"src_a", "/old/Show/media/a.mp4"),
        Row(L"src_b", "/old/Show/media/b.mp4"),
        Row(L"src_c", "/old/Show/stills/../stills/c.png"),
    };
    MissingSourceFileScanProgress progress;
    ASSERT_TRUE(Succeeds(Search(rows, Root(), &progress, {Anchor(rows[0], Root() / "new/Show/media/a.mp4")})));
    EXPECT_EQ(Found(), (std::vector<std::string>{"src_a: new/Show/media/a.mp4", "src_b: new/Show/media/b.mp4",
                                                 "src_c: new/Show/stills/c.png"}));
    // Zero entries proves that the relocated paths were tested directly. A walk would have counted
    // entries and could have offered decoy/b.mp4 as well.
    EXPECT_EQ(progress.entries_scanned.load(), 0u);
    EXPECT_FALSE(progress.incomplete.load());
}

TEST_F(MissingFileSearch, RowsTheAnchorsDoNotExplainFallBackToTheFolderThenToTheWalk)
{
    MakeFile("new/media/a.mp4");
    MakeFile("b.mp4");
    MakeFile("sub/c.mp4");
    // One row for each way of being found: a through its anchor, b directly in the searched
    // folder, and c only one level further down. The last one makes the walk necessary.
    const std::vector<MissingSourceFileRecord> rows = {
        Row(L"src_a", "/old/media/a.mp4"),
        Row(L"src_b", "/elsewhere/b.mp4"),
        Row(L"src_c", "/elsewhere/c.mp4"),
    };
    MissingSourceFileScanProgress progress;
    ASSERT_TRUE(Succeeds(Search(rows, Root(), &progress, {Anchor(rows[0], Root() / "new/media/a.mp4")})));
    EXPECT_EQ(Found(), (std::vector<std::string>{"src_a: new/media/a.mp4", "src_b: b.mp4", "src_c: sub/c.mp4"}));
    // Only the fact that a walk took place matters here, so the exact count is left open.
    EXPECT_GT(progress.entries_scanned.load(), 0u);
}

TEST_F(MissingFileSearch, AnAnchorThatIsNoAcceptableFileForItsRowRelocatesNothing)
{
    MakeFile("new/media/b.mp4");
    MakeFolder("new/media/a.mp4");
    const std::vector<MissingSourceFileRecord> rows = {Row(L"src_a", "/old/media/a.mp4"),
                                                       Row(L"src_b", "/old/media/b.mp4")};
    struct Case
    {
        const char* name;
        MissingSourceFileReplacementRecord anchor;
    };
    // Points at a file that exists, so the only thing wrong with this anchor is its key, which has
    // an extra filter_node_id.
    MissingSourceFileReplacementRecord otherKey = Anchor(rows[0], Root() / "new/media/b.mp4");
    otherKey.filter_node_id = L"flt";
    const Case cases[] = {
        {"a folder", Anchor(rows[0], Root() / "new/media/a.mp4")},
        {"an absent file", Anchor(rows[0], Root() / "new/media/gone.mp4")},
        {"no row with its key", otherKey},
        {"an empty path", Anchor(rows[0], fs::path())},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MissingSourceFileScanProgress progress;
        // The search falls back to the walk, which finds b by name below the folder.
        ASSERT_TRUE(Succeeds(Search(rows, Root() / "new", &progress, {c.anchor})));
        // Relocating /old to <root>/new would give the same path for b, so this list alone cannot
        // tell the two ways apart. The entry count below does. Row a stays unmatched because
        // new/media/a.mp4 is a folder.
        EXPECT_EQ(Found(), (std::vector<std::string>{"src_b: new/media/b.mp4"}));
        EXPECT_GT(progress.entries_scanned.load(), 0u);
    }
}

TEST_F(MissingFileSearch, ARelocationNeverLeavesItsOldFolder)
{
    MakeFile("new/media/a.mp4");
    // Where "/other" would land if a relocation of "/old" could climb out of it.
    MakeFile("other/outside.mp4");
    // Relative to /old the second path is ../other/outside.mp4. Applied to <root>/new that would
    // give <root>/other/outside.mp4, which exists, so a relocation that accepted ".." would
    // produce a visible wrong match.
    const std::vector<MissingSourceFileRecord> rows = {Row(L"src_a", "/old/media/a.mp4"),
                                                       Row(L"src_out", "/other/outside.mp4")};
    MissingSourceFileScanProgress progress;
    // Relocating /old to <root>/new says nothing about /other, and the walk of <root>/new
    // does not reach it.
    ASSERT_TRUE(Succeeds(Search(rows, Root() / "new", &progress, {Anchor(rows[0], Root() / "new/media/a.mp4")})));
    EXPECT_EQ(Found(), (std::vector<std::string>{"src_a: new/media/a.mp4"}));
    EXPECT_GT(progress.entries_scanned.load(), 0u);
}

TEST_F(MissingFileSearch, TheMatchSizeEstimateIsCapped)
{
    const fs::path candidate = MakeFile("clip.mp4");
    // Each match counts 120 bytes, 4 per key character and the candidate's bytes.
    const std::uint64_t fixed = 120 + 4 * std::wstring_view(L"filePath").size() + candidate.native().size();
    // The longest source id that still fits under 8,388,608. With a candidate path of 48 bytes,
    // for example, the fixed part is 120 + 32 + 48 = 200, which leaves 8,388,408 / 4 = 2,097,102
    // characters. The division rounds down, so at most 3 bytes stay unused.
    const std::size_t fitting = (8'388'608 - fixed) / 4;
    MissingSourceFileRecord row = Row(L"", "/old/clip.mp4");
    row.source_id.assign(fitting, L's');
    ASSERT_TRUE(Succeeds(Search({row}, Root())));
    EXPECT_EQ(matches_.size(), 1u);

    // One more character costs 4 bytes, more than the rounding can have left over, so this always
    // crosses the cap.
    row.source_id.push_back(L's');
    EXPECT_TRUE(FailsWith(Search({row}, Root()), CoreErrorCode::InvalidState, L"native.ebaa6bb7a8934ab7"));
    EXPECT_TRUE(matches_.empty());

    // The estimate adds up over the matches: the first one is taken back too.
    MissingSourceFileRecord half = Row(L"", "/old/clip.mp4");
    // Two ids of this length hold at least fitting + 1 characters together, so the pair exceeds
    // the cap while each row alone stays below it.
    half.source_id.assign(fitting / 2 + 1, L'h');
    MissingSourceFileRecord other = half;
    // Gives the second row a key of its own while both still match the same clip.mp4.
    other.path_key = L"imageFilePath";
    EXPECT_TRUE(FailsWith(Search({half, other}, Root()), CoreErrorCode::InvalidState, L"native.ebaa6bb7a8934ab7"));
    EXPECT_TRUE(matches_.empty());
}

TEST_F(MissingFileSearch, ACancelledSearchStopsAtItsNextCheck)
{
    MakeFile("clip.mp4");
    const MissingSourceFileRecord row = Row(L"src_clip", "/old/clip.mp4");
    struct Case
    {
        const char* name;
        std::vector<MissingSourceFileRecord> rows;
        std::vector<MissingSourceFileReplacementRecord> anchors;
        const wchar_t* key;
    };
    // Each case removes what would stop the search earlier. With an anchor it stops there; without
    // one it stops at the row; a row with an empty path has nothing to relocate, so the first
    // check it meets is the walk's.
    const Case cases[] = {
        {"at an anchor", {row}, {Anchor(row, Root() / "clip.mp4")}, L"missingFiles.anchorCancelled"},
        {"at a row", {row}, {}, L"missingFiles.relocationCancelled"},
        {"at the walk", {Row(L"src_empty", "")}, {}, L"native.657b578c54645464"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MissingSourceFileScanProgress progress;
        // Set before the call, so the outcome does not depend on timing between threads.
        progress.cancel_requested = true;
        EXPECT_TRUE(FailsWith(Search(c.rows, Root(), &progress, c.anchors), CoreErrorCode::InvalidArgument, c.key));
        EXPECT_EQ(progress.entries_scanned.load(), 0u);
    }
}

TEST_F(MissingFileSearch, TheSessionSearchesForItsOwnMissingFilesWithoutChangingTheState)
{
    MakeFile("found/photo.png");
    // The setting points into a folder that does not exist, so the session itself has to recognise
    // the file as missing. Its setting name later returns as the path_key of the match.
    AddSource(L"src_img", static_cast<std::uint32_t>(SourceType::Image)).settings = {
        TextSetting(L"filePath", Absent("gone/photo.png"))};
    LoadValid();
    ASSERT_TRUE(Succeeds(session_.MatchMissingSourceFilesInActiveCollectionDirectory(Root() / "found", matches_,
                                                                                     nullptr)));
    EXPECT_EQ(Found(), (std::vector<std::string>{"src_img: found/photo.png"}));
    EXPECT_EQ(matches_[0].path_key, L"filePath");
    EXPECT_TRUE(Unchanged());

    // A scan that cannot run leaves no matches behind.
    snapshot_.layouts[0].is_active = false;
    // Filled by hand and passed directly, bypassing Search and its clear, so an empty list
    // afterwards is the work of the called function. snapshot_ is altered only after the Unchanged
    // check above.
    matches_.resize(3);
    EXPECT_TRUE(FailsWith(WorkspaceSession::MatchMissingSourceFiles(snapshot_, Root(), matches_, nullptr),
                          CoreErrorCode::NotFound, Testing::Generic(CoreErrorCode::NotFound)));
    EXPECT_TRUE(matches_.empty());
}

} // namespace
} // namespace Orvex::Native::Core
