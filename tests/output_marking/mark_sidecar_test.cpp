/*
 * Tests the sidecar functions directly on a hand-built artifact row, without a coordinator or
 * database. WriteSidecar writes or removes the file of one kind, with true for manual and false
 * for automatic marks, and SidecarMatches tells whether the file on disk still agrees with the
 * row. The tests compare whole files, then cover escaping, edited files, kinds without ranges and
 * paths that cannot be written.
 */
#include "runtime/output/OutputMarkSidecars.h"

#include "tests/core/support/N_SessionAssertions.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace Orvex::Native::Output
{
namespace
{

using Core::CoreErrorCode;
using Core::PersistedOutputMarkArtifactRow;
using Core::PersistedOutputMarkCategory;
using Core::Testing::FailsWith;
using Core::Testing::Succeeds;

// Binary mode keeps the bytes as they are, so line ends are compared exactly. A missing file reads
// as an empty string.
std::string Read(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The stream is a temporary that closes within the statement, so the new content is on disk when
// the next check reads it.
void Write(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class MarkSidecarTest : public testing::Test
{
protected:
    // A recording of "Show.mp4" in a folder whose name holds an apostrophe.
    PersistedOutputMarkArtifactRow Artifact() const
    {
        PersistedOutputMarkArtifactRow artifact;
        artifact.artifactId = L"mark_1";
        artifact.profileName = L"Rec";
        artifact.layoutName = L"HD";
        artifact.mediaPath = (folder_ / "Show.mp4").wstring();
        artifact.manualSidecarPath = SidecarPath(artifact.mediaPath, kManualSidecarSuffix);
        artifact.autoSidecarPath = SidecarPath(artifact.mediaPath, kAutoSidecarSuffix);
        // One range of each kind, so each sidecar holds exactly one. The drawing's end of 0 marks
        // it as still open.
        artifact.ranges = {{L"range_m", PersistedOutputMarkCategory::Manual, L"", L"", L"", 1000, 2000},
                           {L"range_d", PersistedOutputMarkCategory::Draw, L"program/S1/I1", L"src1", L"Pen", 5, 0}};
        return artifact;
    }

    std::filesystem::path Manual() const { return folder_ / "Show - Manual Mark.xml"; }
    std::filesystem::path Auto() const { return folder_ / "Show - Auto Marking.xml"; }

    Tests::TemporaryFolder root_;
    // Built from root_, which must therefore be declared first. The folder is not created here;
    // the first WriteSidecar has to do that.
    std::filesystem::path folder_ = root_.Path() / "Ann's shows";
};

TEST_F(MarkSidecarTest, EachKindIsWrittenBesideTheMediaLineByLine)
{
    const PersistedOutputMarkArtifactRow artifact = Artifact();
    EXPECT_EQ(artifact.manualSidecarPath, Manual().wstring());
    EXPECT_EQ(artifact.autoSidecarPath, Auto().wstring());
    // The folder does not exist yet, so this call also shows that missing folders are created.
    ASSERT_TRUE(Succeeds(WriteSidecar(artifact, true)));
    ASSERT_TRUE(Succeeds(WriteSidecar(artifact, false)));

    const std::string media = (folder_ / "Show.mp4").string();
    // Replaces the first apostrophe by hand, so that the expected text does not rely on the
    // escaping under test: "Ann's shows" becomes "Ann&apos;s shows".
    const std::string escapedMedia = media.substr(0, media.find('\'')) + "&apos;" + media.substr(media.find('\'') + 1);
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OrvexMarks version=\"1\" "
                             "family=\"Recording\" profile=\"Rec\" layout=\"HD\" media=\"" +
                             escapedMedia + "\">\n";
    EXPECT_EQ(Read(Manual()), head + "  <Range id=\"range_m\" category=\"Manual\" inNanoseconds=\"1000\" "
                                     "outNanoseconds=\"2000\" sourceId=\"\" sourceName=\"\" occurrenceId=\"\" />\n"
                                     "</OrvexMarks>\n");
    // An open range is written too, with its end as 0.
    EXPECT_EQ(Read(Auto()), head + "  <Range id=\"range_d\" category=\"Draw\" inNanoseconds=\"5\" outNanoseconds=\"0\" "
                                   "sourceId=\"src1\" sourceName=\"Pen\" occurrenceId=\"program/S1/I1\" />\n"
                                   "</OrvexMarks>\n");
    // Nothing but the two sidecars is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 2);
}

TEST_F(MarkSidecarTest, SpecialCharactersAreEscapedAndUnknownCategoriesNamed)
{
    PersistedOutputMarkArtifactRow artifact = Artifact();
    artifact.profileName = L"A&B <live>";
    artifact.family = Core::PersistedOutputMarkFamily::Broadcasting;
    // The quotes must be escaped, while the control character passes through unchanged.
    artifact.ranges[1].sourceName = L"say \"hi\"\x01";
    // A number outside the named categories, as a stored row might hold, must still give a
    // readable name.
    artifact.ranges[1].category = static_cast<PersistedOutputMarkCategory>(9);
    const std::wstring text = SidecarText(artifact, false);
    EXPECT_NE(text.find(L"family=\"Broadcasting\" profile=\"A&amp;B &lt;live&gt;\""), std::wstring::npos);
    EXPECT_NE(text.find(L"category=\"Unknown\""), std::wstring::npos);
    EXPECT_NE(text.find(L"sourceName=\"say &quot;hi&quot;\x01\""), std::wstring::npos);
    // The ampersands that escaping adds must not be escaped again, or the first result would begin
    // with "&amp;apos;".
    EXPECT_EQ(XmlEscape(L"'&<>\""), L"&apos;&amp;&lt;&gt;&quot;");
}

TEST_F(MarkSidecarTest, OnlyAnUntouchedSidecarOfSensibleSizeMatches)
{
    const PersistedOutputMarkArtifactRow artifact = Artifact();
    ASSERT_TRUE(Succeeds(WriteSidecar(artifact, true)));
    ASSERT_TRUE(Succeeds(WriteSidecar(artifact, false)));
    EXPECT_TRUE(SidecarMatches(artifact, true));
    // A reloaded copy of the row still matches.
    const PersistedOutputMarkArtifactRow reloaded = artifact;
    EXPECT_TRUE(SidecarMatches(reloaded, false));

    std::string edited = Read(Auto());
    // Flips one bit in the middle and leaves the size as it was, so a comparison of lengths alone
    // would miss the edit.
    edited[edited.size() / 2] ^= 0x01;
    Write(Auto(), edited);
    EXPECT_FALSE(SidecarMatches(artifact, false));
    // The kinds are checked separately: an edited automatic file leaves the manual one valid.
    EXPECT_TRUE(SidecarMatches(artifact, true));

    // One byte more than 16 MiB, far beyond what one range needs.
    Write(Manual(), std::string(16u * 1024u * 1024u + 1u, ' '));
    EXPECT_FALSE(SidecarMatches(artifact, true));
    // An empty file is not taken for an unwritten one; it simply does not match.
    Write(Manual(), "");
    EXPECT_FALSE(SidecarMatches(artifact, true));
}

TEST_F(MarkSidecarTest, AKindWithoutRangesHasNoSidecarAndRemovesAnOldOne)
{
    PersistedOutputMarkArtifactRow artifact = Artifact();
    ASSERT_TRUE(Succeeds(WriteSidecar(artifact, true)));
    ASSERT_TRUE(std::filesystem::exists(Manual()));
    // The first range is the only manual one, so the manual kind is now empty while the automatic
    // kind keeps its drawing.
    artifact.ranges.erase(artifact.ranges.begin());
    ASSERT_TRUE(Succeeds(WriteSidecar(artifact, true)));
    EXPECT_FALSE(std::filesystem::exists(Manual()));
    // No ranges and no file agree with each other, yet this still does not count as a match.
    EXPECT_FALSE(SidecarMatches(artifact, true));
    // Removing a sidecar that is not there is no error either.
    EXPECT_TRUE(Succeeds(WriteSidecar(artifact, true)));
}

TEST_F(MarkSidecarTest, AMediaPathWithoutAFolderOrWithoutSidecarPathsCannotBeMarked)
{
    PersistedOutputMarkArtifactRow artifact = Artifact();
    // A bare file name has no parent folder. SidecarPath still builds a name from it, and the
    // refusal comes only when writing.
    artifact.mediaPath = L"Show.mp4";
    artifact.manualSidecarPath = SidecarPath(artifact.mediaPath, kManualSidecarSuffix);
    EXPECT_EQ(artifact.manualSidecarPath, L"Show - Manual Mark.xml");
    EXPECT_TRUE(FailsWith(WriteSidecar(artifact, true), CoreErrorCode::InvalidArgument, L"native.847472ec419fe786"));
    // An empty sidecar path is refused under its own message key, which tells it apart from a path
    // without a folder.
    artifact.manualSidecarPath.clear();
    EXPECT_TRUE(FailsWith(WriteSidecar(artifact, true), CoreErrorCode::InvalidArgument,
                          L"native.OutputMarkingCoordinator.8ef9067ff811"));
}

TEST_F(MarkSidecarTest, AFolderThatCannotBeCreatedFailsWithoutAFile)
{
    std::filesystem::create_directories(root_.Path());
    // A plain file stands where the sidecar's folder would have to be, so creating that folder
    // must fail.
    Write(root_.Path() / "blocker", "x");
    PersistedOutputMarkArtifactRow artifact = Artifact();
    // Only the sidecar path is redirected. The media path stays valid, so the failure can come
    // only from the blocked folder.
    artifact.manualSidecarPath = (root_.Path() / "blocker" / "Show - Manual Mark.xml").wstring();
    EXPECT_TRUE(FailsWith(WriteSidecar(artifact, true), CoreErrorCode::StorageFailed, L"native.6155b4e1d8bdc205"));
}

TEST_F(MarkSidecarTest, TextThatIsNoUnicodeIsWrittenEmptyAndNeverMatches)
{
    PersistedOutputMarkArtifactRow artifact = Artifact();
    // Half of a surrogate pair on its own, which has no valid UTF-8 form.
    artifact.ranges[1].sourceName = std::wstring(1, static_cast<wchar_t>(0xD800));
    // The write still reports success, although the text could not be converted and the file ends
    // up with no bytes.
    ASSERT_TRUE(Succeeds(WriteSidecar(artifact, false)));
    EXPECT_EQ(std::filesystem::file_size(Auto()), 0u);
    // The empty file is exactly what was written for this row, but it holds no marks and so must
    // not pass as a match.
    EXPECT_FALSE(SidecarMatches(artifact, false));
}

} // namespace
} // namespace Orvex::Native::Output
