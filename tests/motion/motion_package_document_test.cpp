/*
 * Tests how motion template packages are read, from single JSON values up to whole documents. The
 * scanner tests feed short texts to functions that find a value by key, and pin down what they
 * accept beyond or short of strict JSON. The document tests start from RichDocument, turn it into
 * project text with BuildProjectJson, swap one fragment with Replaced, pack the result with
 * PackageWithProject and read it through MotionSession. Those swaps match the text exactly as
 * BuildProjectJson writes it, spacing included, so a change in its output format breaks them.
 */
#include "runtime/motion/library/MotionTemplateLibraryPaths.h"
#include "runtime/motion/packages/MotionProjectDocumentScanner.h"
#include "runtime/motion/packages/MotionTemplatePackageWriter.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "tests/motion/support/MotionPackageFixtures.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Orvex::Tests
{
namespace
{

namespace M = Native::Motion;
namespace P = Native::Motion::Packages;

TEST(MotionPackageScanner, UnsignedNumbersFitThirtyTwoBitsAndCarryNoSign)
{
    struct Case
    {
        const char* Value;
        std::optional<std::uint32_t> Read;
    };
    // 4294967295 is the largest 32-bit value, and one more gives no value instead of wrapping to
    // 0. Reading stops at the first character that is no digit, so 12.5 gives 12, and leading
    // zeros are accepted although JSON forbids them. A quoted number is refused.
    for (const Case& c : {Case{"4294967295", 4294967295u}, Case{"4294967296", std::nullopt}, Case{"-1", std::nullopt},
                          Case{"12.5", 12u}, Case{"007", 7u}, Case{"\"3\"", std::nullopt}, Case{"null", std::nullopt}})
    {
        EXPECT_EQ(P::ExtractJsonUInt32(std::string("{\"N\": ") + c.Value + "}", "N"), c.Read) << c.Value;
    }
}

TEST(MotionPackageScanner, DoublesFollowTheNumberGrammarAsFarAsItGoes)
{
    struct Case
    {
        const char* Value;
        std::optional<double> Read;
    };
    // The longest usable prefix counts: an exponent mark without digits is dropped, so 1.5e gives
    // 1.5 and 2e gives 2. Strict JSON refuses "5." and ".5", but both are read here. At least one
    // digit is needed, which is why ".", "-" and "-." give nothing.
    for (const Case& c : {Case{"1.5e2", 150.0}, Case{"1.5E-2", 0.015}, Case{"1.5e", 1.5}, Case{"2e", 2.0},
                          Case{"1e3", 1000.0}, Case{"5.", 5.0}, Case{".5", 0.5}, Case{"-2.25", -2.25},
                          Case{"9.9999999999999995e-08", 9.9999999999999995e-08}, Case{".", std::nullopt},
                          Case{"-", std::nullopt}, Case{"-.", std::nullopt}, Case{"+1", std::nullopt},
                          Case{"true", std::nullopt}, Case{"\"1\"", std::nullopt}, Case{"nan", std::nullopt}})
    {
        EXPECT_EQ(P::ExtractJsonDouble(std::string("{\"N\": ") + c.Value + "}", "N"), c.Read) << c.Value;
    }
    const std::optional<double> negativeZero = P::ExtractJsonDouble("{\"N\": -0}", "N");
    ASSERT_TRUE(negativeZero);
    // -0.0 compares equal to 0.0, so only the sign bit can show that the minus was kept.
    EXPECT_TRUE(std::signbit(*negativeZero));
    // A 1 with 400 zeros is far above the largest double, about 1.8e308. The result is infinity,
    // not an empty optional, so a caller that needs finite values has to check for that itself.
    EXPECT_TRUE(std::isinf(P::ExtractJsonDouble("{\"N\": 1" + std::string(400, '0') + "}", "N").value()));
}

TEST(MotionPackageScanner, KeysMatchExactlyAndTheFirstOccurrenceWins)
{
    EXPECT_EQ(P::ExtractJsonString("{\"A\": \"one\", \"A\": \"two\"}", "A"), L"one");
    // The search ignores nesting: the W inside Inner comes first in the text and wins, giving 1
    // and not 2. A nested key can therefore hide an outer one of the same name that follows it.
    EXPECT_EQ(P::ExtractJsonUInt32("{\"Inner\": {\"W\": 1}, \"W\": 2}", "W"), 1u);
    EXPECT_EQ(P::ExtractJsonUInt32("{\"w\": 1}", "W"), std::nullopt);
    EXPECT_EQ(P::ExtractJsonUInt32("{\"\\u0057\": 1}", "W"), std::nullopt);
    EXPECT_EQ(P::ExtractJsonUInt32("{\"W\" \t\r\n:\n 3}", "W"), 3u);
    // A value equal to the key is no key: no colon follows it.
    EXPECT_EQ(P::ExtractJsonString("{\"K\": \"W\", \"W\": \"x\"}", "W"), L"x");
    // Text that ends before the colon, or right after it, yields no value.
    EXPECT_EQ(P::FindProjectFieldValue("{\"W\"", "W"), std::nullopt);
    EXPECT_EQ(P::FindProjectFieldValue("{\"W\": ", "W"), std::nullopt);
}

TEST(MotionPackageScanner, StringsDecodeTheShortEscapesOnly)
{
    EXPECT_EQ(P::ExtractJsonString("{\"S\": \"a\\/b\\tc\\\"\"}", "S"), L"a/b\tc\"");
    EXPECT_EQ(P::ExtractJsonString("{\"S\": \"caf\\u00e9\"}", "S"), std::nullopt);
    EXPECT_EQ(P::ExtractJsonString("{\"S\": \"open", "S"), std::nullopt);
    // The bytes FF FE are not valid UTF-8. The result is an empty string, not an empty optional,
    // so it looks the same as a field that was really empty.
    EXPECT_EQ(P::ExtractJsonString("{\"S\": \"\xff\xfe\"}", "S"), L"");
    EXPECT_EQ(P::ExtractJsonString("{\"S\": \"caf\xc3\xa9\"}", "S"), L"caf\u00e9");
}

TEST(MotionPackageScanner, StringListsAcceptATrailingCommaAndNothingButStrings)
{
    using List = std::optional<std::vector<std::wstring>>;
    EXPECT_EQ(P::ExtractJsonStringArray("{\"L\": [\"a\", \"b\",]}", "L"), List({L"a", L"b"}));
    // An empty list is a value of its own, distinct from the empty optional that stands for a
    // missing or malformed one.
    EXPECT_EQ(P::ExtractJsonStringArray("{\"L\": [ ]}", "L"), List(std::vector<std::wstring>{}));
    // One element of another type rejects the whole list, including the strings already read.
    EXPECT_EQ(P::ExtractJsonStringArray("{\"L\": [\"a\", 1]}", "L"), std::nullopt);
    EXPECT_EQ(P::ExtractJsonStringArray("{\"L\": [\"a\", \"b\"", "L"), std::nullopt);
    EXPECT_EQ(P::ExtractJsonStringArray("{\"L\": \"a\"}", "L"), std::nullopt);
}

TEST(MotionPackageScanner, OnlyTheDirectObjectsOfAnArrayAreCut)
{
    // Between the two objects to be cut lie a number, a string holding brackets and an object
    // inside an inner array, all of which must be skipped. The last object has "}{" inside a
    // string, so braces within quotes must not change the depth.
    const std::string text =
        "{\"A\": [{\"x\": 1}, 2, \"[{\", [{\"nested\": 1}], {\"t\": \"}{\", \"y\": [1]}], \"B\": []}";
    // The results are views that own no text, so the source string stays alive in a named variable
    // while they are compared.
    const std::vector<std::string_view> objects = P::ExtractTopLevelObjects(text, "A");
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0], "{\"x\": 1}");
    EXPECT_EQ(objects[1], "{\"t\": \"}{\", \"y\": [1]}");
    EXPECT_TRUE(P::ExtractTopLevelObjects(text, "B").empty());
    // The second object is cut off before its closing brace and is dropped, while the complete one
    // before it is still returned.
    EXPECT_EQ(P::ExtractTopLevelObjects("{\"A\": [{\"x\": 1}, {\"y\"", "A").size(), 1u);
}

TEST(MotionPackageScanner, KeyframesNeedAllSixValuesInRange)
{
    struct Case
    {
        const char* Text;
        bool Read;
    };
    // Five of the six values; each case supplies the sixth. The prefix "Start" is part of every
    // key, so plain "Opacity" counts as missing. Opacity must lie between 0 and 1: 0 passes,
    // 1.0001 and -0.1 do not.
    const std::string full = "\"StartX\": 1, \"StartY\": 2, \"StartWidth\": 3, \"StartHeight\": 4, "
                             "\"StartRotationDegrees\": 5, ";
    for (const Case& c : {Case{"\"StartOpacity\": 0", true}, Case{"\"StartOpacity\": 1.0001", false},
                          Case{"\"StartOpacity\": -0.1", false}, Case{"\"Opacity\": 1", false}})
    {
        M::MotionTemplateAnimationKeyframeRecord keyframe;
        // A marker value: X becomes 1 from StartX on success and stays 99 on failure, so a refused
        // keyframe is not half filled, even though StartX itself was readable.
        keyframe.X = 99;
        EXPECT_EQ(P::ReadAnimationKeyframe("{" + full + c.Text + "}", "Start", keyframe), c.Read) << c.Text;
        EXPECT_EQ(keyframe.X, c.Read ? 1.0 : 99.0);
    }
    M::MotionTemplateAnimationKeyframeRecord keyframe;
    EXPECT_FALSE(P::ReadAnimationKeyframe(
        "{\"StartX\": 1, \"StartY\": 2, \"StartWidth\": -1, \"StartHeight\": 4, \"StartRotationDegrees\": 5, "
        "\"StartOpacity\": 1}",
        "Start", keyframe));
    // A project without any render settings still comes back as configured, with zeros and an
    // empty frame type, so Configured does not tell whether the keys were present.
    const M::MotionTemplateAuthoringRenderSettings none = P::ReadAuthoringRenderSettingsFromProjectJson("{}");
    EXPECT_TRUE(none.Configured);
    EXPECT_EQ(none.ResizePolicy, 0u);
    EXPECT_EQ(none.ScaleQuality, 0u);
    EXPECT_TRUE(none.FrameType.empty());
}

// A document with one layer, a rectangle element with a data field, and three data fields.
M::MotionTemplateDocumentSnapshot RichDocument()
{
    M::MotionTemplateDocumentSnapshot document = LayerDocument();
    document.Nodes[0].Id = L"motion-node-7";
    M::MotionTemplateDocumentNodeRecord box;
    // 12 is the highest number among the node ids, and the round-trip test expects it as
    // MaxNodeOrdinal.
    box.Id = L"motion-node-12";
    box.ParentId = L"motion-node-7";
    box.Name = L"Box";
    box.Kind = M::MotionTemplateDocumentNodeKind::Element;
    box.ElementKind = L"Rectangle";
    box.Width = 100;
    box.Height = 50;
    box.DataFieldId = L"f-a";
    box.Properties = M::DefaultElementProperties(L"Rectangle", 100, 50);
    document.Nodes.push_back(box);
    M::MotionTemplateDocumentNodeRecord letter = document.Nodes[0];
    // What follows the prefix is not a plain number, so this id must not count towards the highest
    // node ordinal.
    letter.Id = L"motion-node-x9";
    document.Nodes.push_back(letter);
    // Orders 5, 5 and 9 hold a duplicate and a gap, which the reader has to turn into 0, 1, 2.
    // Only the third id has the numbered form that counts for the data field ordinal.
    for (const auto& [id, key, order] : {std::tuple{L"f-a", L"Alpha", 5u}, std::tuple{L"f-b", L"Beta", 5u},
                                         std::tuple{L"motion-data-field-3", L"Gamma", 9u}})
    {
        M::MotionTemplateDocumentDataFieldRecord field;
        field.Id = id;
        field.Key = key;
        field.Name = key;
        field.Order = order;
        document.DataFields.push_back(field);
    }
    // The same id twice, once with spaces around it. Reading must trim first and then remove
    // duplicates, leaving one entry.
    document.SelectedNodeIds = {L" motion-node-12 ", L"motion-node-12"};
    return document;
}

class MotionPackageDocument : public testing::Test
{
protected:
    MotionPackageDocument() { environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string()); }

    // A package whose project document is `project`, with a valid manifest.
    std::filesystem::path PackageWithProject(const std::string& project, const std::filesystem::path& at = {})
    {
        // Calls without `at` share one path, so each package takes the place of the one before and
        // has to be read before the next call.
        const std::filesystem::path path = at.empty() ? folder_.Path() / "doc.orvextemplet" : at;
        std::filesystem::create_directories(path.parent_path());
        // Packed entry by entry instead of through WriteDocumentPackage, so that project text
        // which breaks the rules can be stored too. The manifest comes from LayerDocument whatever
        // `project` says, which keeps it the same from case to case.
        WriteArchive(path, {{"manifest.json", Bytes(P::BuildManifestJson(LayerDocument(), L"T", L"t", 0))},
                            {"project.json", Bytes(project)},
                            {"preview.png", FakePreview()}});
        return path;
    }
    // Changes the first match only. If `from` is absent, it records a test failure and returns the
    // text unchanged, so a stale fragment is reported by name. EXPECT is used because ASSERT
    // cannot stand in a function that returns a value.
    static std::string Replaced(std::string text, const std::string& from, const std::string& to)
    {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    }

    TemporaryFolder folder_;
    ScopedEnvironment environment_;
};

TEST_F(MotionPackageDocument, AWrittenDocumentReadsBackNormalized)
{
    const std::filesystem::path path = folder_.Path() / "rich.orvextemplet";
    ASSERT_FALSE(P::WriteDocumentPackage(path, RichDocument(), L"Rich", L"rich-1", FakePreview()).Failed());

    M::MotionTemplateDocumentSnapshot read;
    M::MotionSession::MotionTemplateDocumentPackageOrdinals ordinals;
    // The internal form takes the revision to stamp on the snapshot, here 4, and also reports the
    // highest id numbers found. The public form used below gives revision 1.
    const M::MotionResult result = M::MotionSession::ReadDocumentPackageSnapshotInternal(path, 4, read, &ordinals);
    ASSERT_FALSE(result.Failed()) << result.Message;
    EXPECT_EQ(read.Title, L"Rich");
    EXPECT_EQ(read.Revision, 4u);
    EXPECT_FALSE(read.HasUnsavedChanges);
    EXPECT_EQ(std::filesystem::path(read.PackagePath), std::filesystem::weakly_canonical(path));
    ASSERT_EQ(read.Nodes.size(), 3u);
    EXPECT_EQ(read.Nodes[0].Id, L"motion-node-7");
    // The box was added second but comes back third, behind the copied layer: the order of nodes
    // is not kept as it was built.
    EXPECT_EQ(read.Nodes[2].ElementKind, L"Rectangle");
    EXPECT_EQ(read.Nodes[2].Width, 100.0);
    // The fallback is an empty string, so a match with "Blend" means the property itself was read
    // back.
    EXPECT_TRUE(M::ElementTextOr(read.Nodes[2], M::MotionTemplateElementPropertyKey::CompositingMode, L"") == L"Blend");
    // Orders 5, 5, 9 are renumbered; the list positions (as written, sorted) stay.
    ASSERT_EQ(read.DataFields.size(), 3u);
    EXPECT_EQ(read.DataFields[0].Order, 0u);
    EXPECT_EQ(read.DataFields[1].Order, 1u);
    EXPECT_EQ(read.DataFields[2].Order, 2u);
    EXPECT_EQ(read.SelectedNodeIds, std::vector<std::wstring>{L"motion-node-12"});
    // The project text holds an empty SelectedNodeId; the reader fills it from the cleaned list.
    EXPECT_EQ(read.SelectedNodeId, L"motion-node-12");
    EXPECT_EQ(ordinals.MaxNodeOrdinal, 12u);
    // From motion-data-field-3. The ids f-a and f-b add nothing.
    EXPECT_EQ(ordinals.MaxDataFieldOrdinal, 3u);
    EXPECT_FALSE(read.WidgetTemplate);

    M::MotionTemplateDocumentSnapshot again;
    ASSERT_FALSE(M::MotionSession::ReadDocumentPackageSnapshot(path, again).Failed());
    EXPECT_EQ(again.Revision, 1u);
    // Both read paths must give identical nodes; just the revision depends on the entry point.
    EXPECT_EQ(again.Nodes, read.Nodes);
}

TEST_F(MotionPackageDocument, WithoutASelectionTheFirstLayerIsSelected)
{
    M::MotionTemplateDocumentSnapshot document = RichDocument();
    document.SelectedNodeIds.clear();
    const std::string project = P::BuildProjectJson(document, L"T", {});
    M::MotionTemplateDocumentSnapshot read;
    ASSERT_FALSE(M::MotionSession::ReadDocumentPackageSnapshot(PackageWithProject(project), read).Failed());
    EXPECT_EQ(read.SelectedNodeIds, std::vector<std::wstring>{L"motion-node-7"});
}

TEST_F(MotionPackageDocument, ARefusedDocumentNamesItsFaultAndLeavesTheDestination)
{
    // One valid text serves all cases, and each changes a single fragment of a fresh copy, so a
    // failure can be put down to that fragment.
    const std::string valid = P::BuildProjectJson(RichDocument(), L"T", {});
    // Key is compared in every case, even when it is empty. A null Message means that the message
    // text is not checked.
    struct Case
    {
        std::string From;
        std::string To;
        const wchar_t* Key;
        const wchar_t* Message;
    };
    // Kept as a named string because the cases store its c_str() pointer, which has to stay valid
    // until the loop is done.
    const std::wstring generic(M::kMotionGenericFailureMessage);
    // Only schema version 3, written as a number, is accepted: 2, 4 and the quoted "3" all fail.
    // The title " \t " is blank once decoded, and "title" misses because keys are case-sensitive.
    // A parent of motion-node-12 makes the box its own parent, while "nobody" names no node.
    // Renaming motion-node-x9 to motion-node-7, or f-b to f-a, creates a duplicate id. "f-zz" and
    // "ghost" refer to things that do not exist.
    const Case cases[] = {
        {"\"SchemaVersion\": 3", "\"SchemaVersion\": 2", L"status.e489c83d85ffbaa9", generic.c_str()},
        {"\"SchemaVersion\": 3", "\"SchemaVersion\": 4", L"status.e489c83d85ffbaa9", generic.c_str()},
        {"\"SchemaVersion\": 3", "\"SchemaVersion\": \"3\"", L"status.e489c83d85ffbaa9", generic.c_str()},
        {"\"Title\": \"T\"", "\"Title\": \" \\t \"", L"status.e489c83d85ffbaa9", generic.c_str()},
        {"\"Title\": \"T\"", "\"title\": \"T\"", L"status.e489c83d85ffbaa9", generic.c_str()},
        {"\"Format\": \"Orvex.MotionTemplate.Document\"", "\"Format\": \"Orvex.MotionTemplate\"", L"",
         L"Motion template project document does not match the current MT1 document format."},
        {"\"AuthoringScaleQuality\": 1", "\"AuthoringScaleQuality\": 2", L"native.7b07a81a8ca6b244", nullptr},
        {"\"DocumentId\": \"doc-1\"", "\"DocumentId\": \"  \"", L"", nullptr},
        {"\"Kind\": \"Layer\"", "\"Kind\": \"layer\"", L"native.1d18ae0852bc20d4", nullptr},
        {"\"ElementKind\": \"Rectangle\"", "\"ElementKind\": \"Hexagon-Star\"", L"native.983dc0c2d69959b6", nullptr},
        {"\"DataFieldId\": \"f-a\"", "\"DataFieldId\": \"f-zz\"", L"native.f6eabb8eb8d2845e", nullptr},
        {"\"ParentId\": \"motion-node-7\"", "\"ParentId\": \"motion-node-12\"", L"native.465fc8f2d216f864", nullptr},
        {"\"ParentId\": \"motion-node-7\"", "\"ParentId\": \"nobody\"", L"native.e7cff6ed7f42ab2d", nullptr},
        {"\"Id\": \"motion-node-x9\"", "\"Id\": \"motion-node-7\"", L"native.ce4e45b1c58ef557", nullptr},
        {"\"Id\": \"f-b\"", "\"Id\": \"f-a\"", L"native.42973c916c156298", nullptr},
        {"{\"Key\": \"X\",", "{\"Key\": \"Unknown\",", L"status.e489c83d85ffbaa9", generic.c_str()},
        {"{\"Key\": \"X\",", "{\"Key\": \"NoSuchKey\",", L"native.ccf2776217e73807", nullptr},
        {"{\"Key\": \"X\", \"ValueKind\": 2", "{\"Key\": \"X\", \"ValueKind\": 1", L"native.614f4dd09c42bfba", nullptr},
        {"{\"Key\": \"X\",", "{\"Key\": \"Z\",", L"native.e48af6f76721e93f", nullptr},
        {"\"SelectedNodeId\": \"\"", "\"SelectedNodeId\": \"ghost\"", L"native.94d523bd47823f5c", nullptr},
        {"\"SelectedNodeIds\": [\" motion-node-12 \", \"motion-node-12\"]", "\"SelectedNodeIds\": [\"ghost\"]",
         L"native.MotionSession.38e1ab0517a4", nullptr},
    };
    for (const Case& c : cases)
    {
        const std::filesystem::path path = PackageWithProject(Replaced(valid, c.From, c.To));
        // A new destination for every case, so that nothing carried over from an earlier one can
        // hide a partial write.
        M::MotionTemplateDocumentSnapshot destination;
        destination.Title = L"untouched";
        const M::MotionResult result = M::MotionSession::ReadDocumentPackageSnapshot(path, destination);
        EXPECT_TRUE(result.Failed()) << c.To;
        EXPECT_EQ(result.MessageKey, c.Key) << c.To;
        if (c.Message != nullptr)
        {
            EXPECT_EQ(result.Message, c.Message) << c.To;
        }
        EXPECT_EQ(destination.Title, L"untouched");
        // Checked apart from the title: even when the nodes in the text are well formed and only
        // the selection is wrong, none of them may reach the caller.
        EXPECT_TRUE(destination.Nodes.empty());
    }
}

TEST_F(MotionPackageDocument, ALayerWithoutSizeTakesTheDocumentsAndAnElementFails)
{
    std::string project = P::BuildProjectJson(RichDocument(), L"T", {});
    const std::string layerSize = "\"Width\": 1920, \"Height\": 1080, ";
    // Takes the size out of the first matching place only; the layer then has to get its 1920 from
    // the document.
    project = Replaced(project, layerSize, "");
    M::MotionTemplateDocumentSnapshot read;
    ASSERT_FALSE(M::MotionSession::ReadDocumentPackageSnapshot(PackageWithProject(project), read).Failed());
    EXPECT_EQ(read.Nodes[0].Width, 1920.0);
    // Applied on top of the first edit. The text without the layer's size has just been read
    // successfully, so the failure now comes from the box, which has no size to fall back on.
    project = Replaced(project, "\"Width\": 100, \"Height\": 50, ", "");
    EXPECT_EQ(M::MotionSession::ReadDocumentPackageSnapshot(PackageWithProject(project), read).MessageKey,
              L"native.bef4073396d8c006");
}

TEST_F(MotionPackageDocument, APackageInTheLibrarysWidgetsFolderIsAWidget)
{
    const std::string project = P::BuildProjectJson(RichDocument(), L"T", {});
    M::MotionTemplateDocumentSnapshot read;
    // Asked for after the fixture's constructor has redirected XDG_DATA_HOME, so the packages
    // below are meant for the temporary folder and not for a real library.
    const std::optional<std::filesystem::path> root = Native::Motion::MotionTemplateLibraryRoot();
    ASSERT_TRUE(root);
    const std::filesystem::path widget = *root / "Widgets" / "w.orvextemplet";
    ASSERT_FALSE(M::MotionSession::ReadDocumentPackageSnapshot(PackageWithProject(project, widget), read).Failed());
    // The same project text is read from two folders, so the flag follows from the location and
    // not from the content. Since `read` is used for both, the second call must also set the flag
    // back to false.
    EXPECT_TRUE(read.WidgetTemplate);
    ASSERT_FALSE(M::MotionSession::ReadDocumentPackageSnapshot(
                     PackageWithProject(project, *root / "Motion Graphic" / "m.orvextemplet"), read)
                     .Failed());
    EXPECT_FALSE(read.WidgetTemplate);
}

TEST_F(MotionPackageDocument, AnEmptyPathAndAFailedPackageCheckAreReportedAsSuch)
{
    M::MotionTemplateDocumentSnapshot read;
    // An empty path and a path to a file that does not exist are told apart by their message keys.
    EXPECT_EQ(M::MotionSession::ReadDocumentPackageSnapshot({}, read).MessageKey, L"native.708357af6f919108");
    EXPECT_EQ(M::MotionSession::ReadDocumentPackageSnapshot(folder_.Path() / "none.orvextemplet", read).MessageKey,
              L"native.22a7edc1c7bd26f7");
}

} // namespace
} // namespace Orvex::Tests
