/*
 * Checks that the archive codec gives back what it was given and refuses what it cannot carry.
 * Snapshots are generated from a seed or built by hand, encoded to bytes and decoded again, then
 * compared either as records or by encoding them a second time. Some tests change the bytes
 * between the two steps, at offsets that rest on little-endian eight-byte counts and lengths, so a
 * change of layout has to be matched in those offsets. The last group sends the same bytes through
 * real files in a temporary folder and looks at what a failed save or load leaves behind.
 */
#include "runtime/core/DomainArchive.h"

#include "tests/core/domain_archive_samples.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <cwctype>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;
using namespace Orvex::Tests::ArchiveSamples;
using Bytes = std::vector<std::byte>;
using Kind = DomainArchive::Kind;

// A failed encode is recorded with EXPECT, which does not end the test, so the caller goes on with
// whatever the buffer holds.
Bytes Encode(const DomainSnapshot& snapshot, Kind kind = Kind::Domain)
{
    Bytes bytes;
    const CoreResult result = DomainArchive::Encode(kind, snapshot, bytes);
    // The wide message is narrowed one character at a time, which is readable only for ASCII text
    // and serves only the failure output.
    EXPECT_TRUE(result.Succeeded()) << std::string(result.message.begin(), result.message.end());
    return bytes;
}

// Gives an empty vector when the file cannot be opened, so a missing file shows up as a mismatch
// in the caller's comparison instead of an error here.
Bytes ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // The iterators work on char and bypass formatted input, so whitespace bytes are kept; the
    // copy below then moves the content into std::byte storage.
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Bytes bytes(chars.size());
    std::memcpy(bytes.data(), chars.data(), chars.size());
    return bytes;
}

// Compares encoded bytes instead of records, because the exotic snapshots can hold NaN, which is
// not equal even to itself. Members the format does not carry cannot show up here; the next test
// covers those.
TEST(DomainArchiveRoundTrip, SaveLoadSaveGivesTheSameBytesForRichSnapshots)
{
    for (std::uint64_t seed = 1; seed <= 20; ++seed)
    {
        for (const Kind kind : {Kind::Domain, Kind::CollectionPackage, Kind::LayoutPackage})
        {
            const DomainSnapshot saved = RichSnapshot(seed, true);
            const Bytes first = Encode(saved, kind);
            DomainSnapshot loaded;
            const CoreResult result = DomainArchive::Decode(kind, first, loaded);
            // ASSERT ends the test at the first seed that fails to load, since encoding a snapshot
            // from a failed decode would only add misleading mismatches.
            ASSERT_TRUE(result.Succeeded()) << seed << " " << std::string(result.message.begin(), result.message.end());
            EXPECT_EQ(Encode(loaded, kind), first) << seed;
            EXPECT_TRUE(SameFaceAnalyses(loaded, saved)) << seed;
        }
    }
}

// Compares records, so it asks for snapshots without exotic values, where equality is meaningful.
// ExpectedAfterLoad turns the saved snapshot into what a load should return, and the face analyses
// are compared apart by content.
TEST(DomainArchiveRoundTrip, LoadsBackEqualSaveTheFormatsOwnChanges)
{
    for (std::uint64_t seed = 1; seed <= 20; ++seed)
    {
        const DomainSnapshot saved = RichSnapshot(seed, false);
        DomainSnapshot loaded;
        ASSERT_TRUE(DomainArchive::Decode(Kind::Domain, Encode(saved), loaded).Succeeded()) << seed;
        const DomainSnapshot expected = ExpectedAfterLoad(saved);
        // Decoding makes new analysis objects, and shared_ptr equality compares addresses, so the
        // analyses are removed from both sides before this comparison.
        EXPECT_TRUE(WithoutFaceAnalyses(loaded) == expected) << seed;
        // Member by member, so a failure names the vector.
        EXPECT_EQ(loaded.collections, expected.collections);
        EXPECT_EQ(loaded.output_profiles, expected.output_profiles);
        EXPECT_EQ(loaded.scenes, expected.scenes);
        EXPECT_EQ(loaded.scene_items, expected.scene_items);
        EXPECT_EQ(loaded.source_definitions, expected.source_definitions);
        EXPECT_EQ(loaded.saved_scene_transitions, expected.saved_scene_transitions);
        EXPECT_EQ(loaded.auto_switchers, expected.auto_switchers);
        EXPECT_EQ(loaded.triggers, expected.triggers);
        EXPECT_EQ(loaded.layouts, expected.layouts);
        EXPECT_EQ(loaded.underlay_scene_channel_assignments, expected.underlay_scene_channel_assignments);
        EXPECT_EQ(loaded.shortcut_bindings, expected.shortcut_bindings);
        EXPECT_TRUE(SameFaceAnalyses(loaded, saved)) << seed;
    }
}

// Sets all the value fields of one setting under a kind outside the known ones. A codec that
// stored only the field its kind selects would lose some of them and fail here.
TEST(DomainArchiveRoundTrip, CarriesUnknownValueKindsAndExactDoubles)
{
    DomainSnapshot snapshot;
    SourceDefinitionRecord& source = snapshot.source_definitions.emplace_back();
    SettingValue odd;
    odd.kind = static_cast<SettingValueKind>(9);
    odd.booleanValue = true;
    odd.int64Value = -7;
    // Negative zero equals positive zero under ==, so only the signbit check further down can tell
    // whether the sign survived.
    odd.doubleValue = -0.0;
    odd.textValue = L"nine";
    source.settings.push_back({L"odd", odd});
    source.settings.push_back({L"secret", SettingValue::SecretReference(L"secret_1")});
    // Repeats the key of the first setting on purpose: settings are an ordered list, and
    // duplicates must come back as separate rows instead of being merged by key.
    source.settings.push_back({L"odd", SettingValue::Double(std::numeric_limits<double>::quiet_NaN())});
    DomainSnapshot loaded;
    ASSERT_TRUE(DomainArchive::Decode(Kind::Domain, Encode(snapshot), loaded).Succeeded());
    const auto& settings = loaded.source_definitions[0].settings;
    ASSERT_EQ(settings.size(), 3U);
    EXPECT_EQ(static_cast<std::uint32_t>(settings[0].value.kind), 9U);
    EXPECT_TRUE(settings[0].value.booleanValue);
    EXPECT_EQ(settings[0].value.int64Value, -7);
    EXPECT_TRUE(std::signbit(settings[0].value.doubleValue));
    EXPECT_EQ(settings[0].value.textValue, L"nine");
    EXPECT_EQ(settings[1].value.kind, SettingValueKind::SecretReference);
    EXPECT_EQ(settings[1].value.textValue, L"secret_1");
    EXPECT_EQ(settings[2].key, L"odd");
    // NaN compares unequal to everything, so isnan is the check that can pass. It does not look at
    // the payload bits.
    EXPECT_TRUE(std::isnan(settings[2].value.doubleValue));
}

TEST(DomainArchiveRoundTrip, DropsTheSettingsThatAreNeverSaved)
{
    // Type 25 loses both behavior rows and keeps only "other", so one setting remains. Type 3
    // loses only the spotlight row, so "behavior.gerro" and "other" make two.
    for (const auto& [type, expectedCount] : {std::pair{25U, 1U}, std::pair{3U, 2U}})
    {
        DomainSnapshot snapshot;
        SourceDefinitionRecord& source = snapshot.source_definitions.emplace_back();
        source.source_type_value = type;
        source.settings = {{L"behavior.spotlight", SettingValue::Boolean(true)},
                           {L"behavior.gerro", SettingValue::Boolean(true)},
                           {L"other", SettingValue::Int64(4)}};
        const Bytes bytes = Encode(snapshot);
        // Writing leaves the record alone.
        EXPECT_EQ(snapshot.source_definitions[0].settings.size(), 3U);
        // The settings count follows id, collection, type, order, provider, name, flag.
        const std::size_t countAt = 30 + 30 * 8 + 8 + 8 + 8 + 4 + 8 + 8 + 8 + 4;
        // The offset works out to 326 and holds only while the record's texts are empty and no
        // other rows are added. Just the low byte of the little-endian count is read, which is
        // enough for 1 and 2.
        EXPECT_EQ(std::to_integer<unsigned>(bytes.at(countAt)), expectedCount) << type;
        DomainSnapshot loaded;
        ASSERT_TRUE(DomainArchive::Decode(Kind::Domain, bytes, loaded).Succeeded());
        EXPECT_EQ(loaded.source_definitions[0].settings.size(), expectedCount);
        EXPECT_EQ(loaded.source_definitions[0].settings.back().key, L"other");
    }
}

// The reader must filter too, not just the writer. Since the writer would strip the real keys, the
// snapshot uses lookalikes of the same length, which are turned into the real keys inside the
// encoded bytes.
TEST(DomainArchiveRoundTrip, DropsNeverSavedSettingsFoundInAFile)
{
    DomainSnapshot snapshot;
    SourceDefinitionRecord& source = snapshot.source_definitions.emplace_back();
    source.source_type_value = 25;
    source.settings = {{L"first", SettingValue::Int64(1)},
                       {L"behavior.spotlighX", SettingValue::Boolean(true)},
                       {L"behavior.gerrX", SettingValue::Boolean(true)},
                       {L"last", SettingValue::Int64(2)}};
    Bytes bytes = Encode(snapshot);
    // Spell the two keys as the rows the format never keeps.
    for (const std::string key : {"behavior.spotlighX", "behavior.gerrX"})
    {
        // Only the last character is replaced, so the stored text length stays right. The
        // 18-character key gets 't' and becomes "behavior.spotlight"; the 14-character one gets
        // 'o' and becomes "behavior.gerro". The test relies on the decoder accepting bytes patched
        // this way.
        const auto at = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const std::byte*>(key.data()),
                                    reinterpret_cast<const std::byte*>(key.data() + key.size()));
        ASSERT_NE(at, bytes.end());
        *(at + static_cast<std::ptrdiff_t>(key.size() - 1)) = static_cast<std::byte>(key.size() == 18 ? 't' : 'o');
    }
    DomainSnapshot loaded;
    ASSERT_TRUE(DomainArchive::Decode(Kind::Domain, bytes, loaded).Succeeded());
    const auto& settings = loaded.source_definitions[0].settings;
    // The rows on either side of the dropped ones must survive in their old order, which shows
    // that the reader consumed the dropped rows fully.
    ASSERT_EQ(settings.size(), 2U);
    EXPECT_EQ(settings[0].key, L"first");
    EXPECT_EQ(settings[1].key, L"last");
}

// After loading, is_active follows from the list a row sits in, not from the saved value. Each row
// is therefore saved with the opposite of what is expected back, so a value carried through the
// file would fail the test.
TEST(DomainArchiveRoundTrip, UnderlayAssignmentsComeBackInactive)
{
    DomainSnapshot snapshot;
    SceneChannelAssignmentRecord overlay;
    overlay.channel_id = L"A";
    overlay.is_active = false;
    SceneChannelAssignmentRecord underlay = overlay;
    underlay.is_active = true;
    snapshot.overlay_scene_channel_assignments = {overlay, overlay};
    snapshot.underlay_scene_channel_assignments = {underlay};
    DomainSnapshot loaded;
    ASSERT_TRUE(DomainArchive::Decode(Kind::Domain, Encode(snapshot), loaded).Succeeded());
    EXPECT_TRUE(loaded.overlay_scene_channel_assignments[0].is_active);
    EXPECT_TRUE(loaded.overlay_scene_channel_assignments[1].is_active);
    EXPECT_FALSE(loaded.underlay_scene_channel_assignments[0].is_active);
}

// ---- Face analyses ----

FilterNodeRecord FaceNode(const std::shared_ptr<const Faces::Analysis>& analysis, std::wstring id = {})
{
    // The three things a face-blur node needs are set together: its kind, the parameter naming the
    // asset, and the analysis itself. Passing an id explicitly lets a test make them disagree.
    FilterNodeRecord node;
    node.node_kind = SelectedFaceBlurFilterKind;
    // Without an explicit id, the id is computed from the encoded analysis, so the node is
    // consistent. With neither an id nor an analysis, the parameter stays an empty text.
    if (id.empty() && analysis)
    {
        id = Faces::AnalysisAssetId(Faces::EncodeAnalysis(*analysis));
    }
    FilterParameterValueRecord parameter;
    parameter.parameter_id = FaceAnalysisAssetParameterId;
    parameter.value = SettingValue::Text(id);
    node.parameters.push_back(parameter);
    node.face_analysis = analysis;
    return node;
}

// Makes a new object on each call, so two calls with the same seed give equal contents at
// different addresses. The sharing test depends on that difference.
std::shared_ptr<const Faces::Analysis> Analysis(std::uint32_t seed)
{
    return std::make_shared<const Faces::Analysis>(Orvex::Tests::FaceSamples::SampleAnalysis(seed));
}

// Where `text` (ASCII) occurs in `bytes`.
std::vector<std::size_t> Occurrences(const Bytes& bytes, const std::wstring& text)
{
    const std::string ascii(text.begin(), text.end());
    std::vector<std::size_t> found;
    auto at = bytes.begin();
    while (true)
    {
        at = std::search(at, bytes.end(), reinterpret_cast<const std::byte*>(ascii.data()),
                         reinterpret_cast<const std::byte*>(ascii.data() + ascii.size()));
        if (at == bytes.end())
        {
            return found;
        }
        found.push_back(static_cast<std::size_t>(at - bytes.begin()));
        // Moves on by one byte, not by the length of the match, so overlapping matches count as
        // well: "aa" in "aaa" is found at 0 and at 1.
        ++at;
    }
}

// Nodes 0, 2 and 3 use one id and node 1 another. After loading, equal ids must lead to the same
// object, which the test checks by address, and the file must hold each analysis a single time.
TEST(DomainArchiveFaces, CarriesEachAnalysisOnceAndSharesItAfterReading)
{
    const auto shared = Analysis(1);
    const auto other = Analysis(2);
    DomainSnapshot snapshot;
    snapshot.filter_nodes = {FaceNode(shared), FaceNode(other), FaceNode(shared)};
    // A node with a different but equal object under the same id: the first one wins.
    snapshot.filter_nodes.push_back(FaceNode(Analysis(1)));
    // A face-blur node with an empty id has nothing to carry: it is written without an asset and
    // loads with a null analysis.
    FilterNodeRecord unnamed = FaceNode(nullptr, L"");
    snapshot.filter_nodes.push_back(unnamed);
    // On a node of another kind, the same parameter is plain text, so an id that leads nowhere
    // must not be refused.
    FilterNodeRecord otherKind = FaceNode(nullptr, L"not-an-asset");
    otherKind.node_kind = L"orvex_blur";
    snapshot.filter_nodes.push_back(otherKind);

    const Bytes bytes = Encode(snapshot);
    DomainSnapshot loaded;
    ASSERT_TRUE(DomainArchive::Decode(Kind::Domain, bytes, loaded).Succeeded());
    ASSERT_EQ(loaded.filter_nodes.size(), 6U);
    EXPECT_EQ(loaded.filter_nodes[0].face_analysis.get(), loaded.filter_nodes[2].face_analysis.get());
    EXPECT_EQ(loaded.filter_nodes[0].face_analysis.get(), loaded.filter_nodes[3].face_analysis.get());
    EXPECT_NE(loaded.filter_nodes[0].face_analysis.get(), loaded.filter_nodes[1].face_analysis.get());
    EXPECT_EQ(*loaded.filter_nodes[0].face_analysis, *shared);
    EXPECT_EQ(*loaded.filter_nodes[1].face_analysis, *other);
    EXPECT_EQ(loaded.filter_nodes[4].face_analysis, nullptr);
    EXPECT_EQ(loaded.filter_nodes[5].face_analysis, nullptr);

    // Each id stands once in the face section after its nodes' parameters, the
    // smaller id first, each followed by its size and the encoded bytes.
    const std::wstring sharedId = Faces::AnalysisAssetId(Faces::EncodeAnalysis(*shared));
    const std::wstring otherId = Faces::AnalysisAssetId(Faces::EncodeAnalysis(*other));
    const std::vector<std::size_t> sharedAt = Occurrences(bytes, sharedId);
    const std::vector<std::size_t> otherAt = Occurrences(bytes, otherId);
    // Three node parameters plus one section entry give four places for the shared id; one
    // parameter plus one entry give two for the other. The last place of each is the section
    // entry, because the section follows the nodes.
    ASSERT_EQ(sharedAt.size(), 4U);
    ASSERT_EQ(otherAt.size(), 2U);
    // The order depends on the computed ids, so it is worked out here instead of being assumed.
    const bool sharedFirst = sharedId < otherId;
    EXPECT_EQ(sharedAt.back() < otherAt.back(), sharedFirst);
    for (const auto& [at, analysis] : {std::pair{sharedAt.back(), shared}, std::pair{otherAt.back(), other}})
    {
        const Bytes encoded = Faces::EncodeAnalysis(*analysis);
        std::uint64_t size = 0;
        // Rebuilds the little-endian size from its highest byte down. The decrement inside the
        // condition runs i from 7 to 0 and stops without the unsigned index wrapping into the
        // body. Bytes 2C 01 followed by zeros give 300.
        for (std::size_t i = 8; i-- > 0;)
        {
            size = (size << 8U) | std::to_integer<std::uint64_t>(bytes[at + 64 + i]);
        }
        EXPECT_EQ(size, encoded.size());
        // The id takes 64 bytes and the size 8, so the content begins 72 bytes after the start of
        // the id.
        EXPECT_TRUE(std::equal(encoded.begin(), encoded.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at + 72)));
    }
    // The count of the section stands before the first entry's id length.
    const std::size_t first = std::min(sharedAt.back(), otherAt.back());
    // Eight bytes of id length and eight of count precede the id, so the low byte of the count is
    // 16 back. It is 2 because four nodes share two distinct ids.
    EXPECT_EQ(bytes[first - 16], std::byte{2});
}

// Each snapshot breaks one rule, and the keys or messages differ, so the test also tells which
// check refused it.
TEST(DomainArchiveFaces, RefusesAnalysesTheWriterCannotCarry)
{
    DomainSnapshot missing;
    // The first node holds the very analysis that the second one names, and the archive is still
    // refused: a node with an id must carry its own pointer.
    missing.filter_nodes = {FaceNode(Analysis(1)), FaceNode(nullptr, Faces::AnalysisAssetId(Faces::EncodeAnalysis(*Analysis(1))))};
    Bytes out;
    CoreResult result = DomainArchive::Encode(Kind::Domain, missing, out);
    EXPECT_EQ(result.code, CoreErrorCode::InvalidArgument);
    EXPECT_EQ(result.messageKey, L"native.2e99132e45fdb041");

    DomainSnapshot tooMany;
    // These ids do not match the analysis either, so getting the message about the number of
    // filters shows that the count is checked ahead of the match.
    for (std::uint32_t i = 0; i < 513; ++i)
    {
        // 513 distinct ids; the writer counts before it encodes anything.
        tooMany.filter_nodes.push_back(FaceNode(Analysis(1), std::wstring(63, L'a') + std::to_wstring(i % 10) +
                                                                  std::to_wstring(i)));
    }
    result = DomainArchive::Encode(Kind::Domain, tooMany, out);
    EXPECT_EQ(result.code, CoreErrorCode::InvalidArgument);
    EXPECT_EQ(result.message, L"Export fewer face analysis filters at once.");

    // A node whose id is not its analysis's digest would be refused on reading.
    DomainSnapshot mismatched;
    mismatched.filter_nodes = {FaceNode(Analysis(1), std::wstring(64, L'a'))};
    result = DomainArchive::Encode(Kind::Domain, mismatched, out);
    EXPECT_EQ(result.code, CoreErrorCode::InvalidArgument);
    EXPECT_EQ(result.message, L"Face analysis does not match its saved selection. Scan the media again.");

    Faces::Analysis invalid = *Analysis(1);
    invalid.assets.clear();
    DomainSnapshot unencodable;
    // The id is passed in so that FaceNode does not try to encode the emptied analysis itself; the
    // refusal has to come from the archive writer.
    unencodable.filter_nodes = {FaceNode(std::make_shared<const Faces::Analysis>(invalid), std::wstring(64, L'b'))};
    EXPECT_EQ(DomainArchive::Encode(Kind::Domain, unencodable, out).messageKey, L"native.f2b5c36e655c04b2");
}

// An archive of one face-blur node naming `nodeId`, whose face section is `section`.
Bytes ArchiveWithFaceSection(const std::wstring& nodeId, const Bytes& section)
{
    // The writer refuses a face-blur node without its analysis, so a node of another kind is
    // encoded first. Its kind is then rewritten in the bytes and the empty face section is
    // replaced by the given one.
    DomainSnapshot snapshot;
    snapshot.filter_nodes = {FaceNode(nullptr, nodeId)};
    snapshot.filter_nodes[0].node_kind = L"placeholder"; // written without a face asset
    Bytes bytes = Encode(snapshot);
    const std::string placeholder = "placeholder";
    const std::string kind(SelectedFaceBlurFilterKind, SelectedFaceBlurFilterKind + std::wcslen(SelectedFaceBlurFilterKind));
    auto at = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const std::byte*>(placeholder.data()),
                          reinterpret_cast<const std::byte*>(placeholder.data() + placeholder.size()));
    const std::size_t kindAt = static_cast<std::size_t>(at - bytes.begin());
    // Rewrite the kind's length and text.
    for (std::size_t i = 0; i < 8; ++i)
    {
        // The length sits in the eight bytes just before the text, lowest byte first, and must
        // change together with the text or the reader would lose its place.
        bytes[kindAt - 8 + i] = static_cast<std::byte>((kind.size() >> (8 * i)) & 0xFFU);
    }
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(kindAt),
                bytes.begin() + static_cast<std::ptrdiff_t>(kindAt + placeholder.size()));
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(kindAt), reinterpret_cast<const std::byte*>(kind.data()),
                 reinterpret_cast<const std::byte*>(kind.data() + kind.size()));
    // The face section is the zero count after the node section, 6 counts and the
    // bindings text (8 + 32 bytes) before the end.
    const std::size_t sectionAt = bytes.size() - (8 * 5 + 8 + 32) - 8;
    // The trailing part is 40 + 8 + 32 = 80 bytes, and the count itself takes 8 more, so the
    // section starts 88 bytes before the end. Measuring from the end keeps this right after the
    // kind changed length. The given section brings its own count, so the old one is removed.
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(sectionAt), bytes.begin() + static_cast<std::ptrdiff_t>(sectionAt + 8));
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(sectionAt), section.begin(), section.end());
    return bytes;
}

// Writes eight bytes, lowest first: 513 becomes 01 02 followed by six zeros.
void Append(Bytes& bytes, std::uint64_t value)
{
    for (std::size_t i = 0; i < 8; ++i)
    {
        bytes.push_back(static_cast<std::byte>((value >> (8 * i)) & 0xFFU));
    }
}

// The length prefix counts wide characters while one byte is written for each, so the two agree
// with the file's text form only for ASCII.
void AppendText(Bytes& bytes, const std::wstring& text)
{
    Append(bytes, text.size());
    for (const wchar_t c : text)
    {
        bytes.push_back(static_cast<std::byte>(c));
    }
}

// Splices hand-made face sections into an otherwise good archive. The node names the same id
// throughout, so the section alone decides the result.
TEST(DomainArchiveFaces, RefusesDamagedOrMissingAnalysesOnReading)
{
    const Bytes encoded = Faces::EncodeAnalysis(*Analysis(3));
    const std::wstring id = Faces::AnalysisAssetId(encoded);
    // The declared size is separate from the content, so a case can claim more bytes than it
    // supplies.
    auto asset = [&](const std::wstring& assetId, const Bytes& content, std::uint64_t declared) {
        Bytes section;
        AppendText(section, assetId);
        Append(section, declared);
        section.insert(section.end(), content.begin(), content.end());
        return section;
    };
    auto counted = [](std::uint64_t count, const Bytes& body) {
        Bytes section;
        Append(section, count);
        section.insert(section.end(), body.begin(), body.end());
        return section;
    };
    Bytes upper = encoded;
    std::wstring upperId = id;
    for (wchar_t& c : upperId)
    {
        // Digits stay as they are, so this case differs from the good one only because the id
        // contains a letter.
        c = static_cast<wchar_t>(std::towupper(c));
    }
    Bytes twice = asset(id, encoded, encoded.size());
    const Bytes again = asset(id, encoded, encoded.size());
    twice.insert(twice.end(), again.begin(), again.end());
    Bytes damaged = encoded;
    // Flips one bit and leaves the size alone, so only a check of the content can notice it.
    damaged[40] ^= std::byte{1};

    struct Case
    {
        const char* name;
        Bytes section;
        // A null key marks the case that must load; otherwise it is the message key expected from
        // the refusal.
        const wchar_t* key;
    };
    // The good case comes first to show that the splicing itself yields a readable archive,
    // without which the refusals would prove little. The size 201326593 is 192 * 1024 * 1024 + 1,
    // and no content follows it, so it must be refused from the declared size alone.
    const std::vector<Case> cases = {
        {"good", counted(1, asset(id, encoded, encoded.size())), nullptr},
        {"513 assets", counted(513, {}), L"native.6168ebd596e4543d"},
        {"missing", counted(0, {}), L"native.825ba17f6009944b"},
        {"size 0", counted(1, asset(id, {}, 0)), L"native.2599a3bab7f0ca0a"},
        {"id of 63", counted(1, asset(id.substr(1), encoded, encoded.size())), L"native.2599a3bab7f0ca0a"},
        {"id of 65", counted(1, asset(id + L"0", encoded, encoded.size())), L"native.2599a3bab7f0ca0a"},
        {"upper-case id", counted(1, asset(upperId, encoded, encoded.size())), L"native.2599a3bab7f0ca0a"},
        {"id of other bytes", counted(1, asset(std::wstring(64, L'a'), encoded, encoded.size())), L"native.2599a3bab7f0ca0a"},
        {"the same id twice", counted(2, twice), L"native.2599a3bab7f0ca0a"},
        {"above 192 MiB", counted(1, asset(id, {}, 201326593)), L"native.2599a3bab7f0ca0a"},
        {"damaged bytes", counted(1, asset(id, damaged, damaged.size())), L"native.DomainArchive.ce7e61304b29"},
    };
    for (const Case& c : cases)
    {
        DomainSnapshot loaded;
        const CoreResult result = DomainArchive::Decode(Kind::Domain, ArchiveWithFaceSection(id, c.section), loaded);
        if (c.key == nullptr)
        {
            ASSERT_TRUE(result.Succeeded()) << c.name;
            ASSERT_NE(loaded.filter_nodes[0].face_analysis, nullptr);
            EXPECT_EQ(*loaded.filter_nodes[0].face_analysis, *Analysis(3));
            continue;
        }
        EXPECT_EQ(result.code, CoreErrorCode::InvalidArgument) << c.name;
        EXPECT_EQ(result.messageKey, c.key) << c.name;
    }
    // A file that ends inside the asset's bytes.
    Bytes whole = ArchiveWithFaceSection(id, counted(1, asset(id, encoded, encoded.size())));
    const auto end = std::search(whole.begin(), whole.end(), encoded.begin(), encoded.end()) +
                     static_cast<std::ptrdiff_t>(encoded.size());
    // Cuts the last byte of the asset and all that follows, so the declared size is right but the
    // file ends one byte early. This has a key different from those in the table.
    whole.erase(end - 1, whole.end());
    DomainSnapshot loaded;
    EXPECT_EQ(DomainArchive::Decode(Kind::Domain, whole, loaded).messageKey, L"native.f978ebebe67462d3");
    EXPECT_EQ(DomainArchive::Decode(Kind::Domain, ArchiveWithFaceSection(id, counted(513, {})), loaded).message,
              L"The package contains too much face analysis.");
    EXPECT_EQ(DomainArchive::Decode(Kind::Domain, ArchiveWithFaceSection(id, counted(0, {})), loaded).message,
              L"The package is missing face analysis.");
}

// ---- Files ----

class DomainArchiveFiles : public testing::Test
{
protected:
    // Lists files and folders directly inside the test folder. Comparing the whole set, not just
    // the target's presence, exposes temporary entries left by a save.
    std::set<std::string> Entries() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    // The test framework builds a new fixture object for each test, so files do not carry over
    // from one test to the next.
    Orvex::Tests::TemporaryFolder folder;
};

// The three kinds go to the same path one after the other, so the later saves also cover replacing
// an existing file.
TEST_F(DomainArchiveFiles, SavesAndLoadsEachKindThroughItsEntryPoints)
{
    const DomainSnapshot saved = RichSnapshot(5);
    struct Entry
    {
        CoreResult (*save)(const DomainSnapshot&, const std::filesystem::path&);
        CoreResult (*load)(const std::filesystem::path&, DomainSnapshot&);
        Kind kind;
    };
    for (const Entry& entry : {Entry{DomainArchive::Save, DomainArchive::Load, Kind::Domain},
                               Entry{DomainArchive::SaveCollectionPackage, DomainArchive::LoadCollectionPackage,
                                     Kind::CollectionPackage},
                               Entry{DomainArchive::SaveLayoutPackage, DomainArchive::LoadLayoutPackage,
                                     Kind::LayoutPackage}})
    {
        const std::filesystem::path path = folder.Path() / "out.oxarchive";
        ASSERT_TRUE(entry.save(saved, path).Succeeded());
        // The file must hold exactly the in-memory encoding, with nothing added before or after
        // it.
        EXPECT_EQ(ReadFile(path), Encode(saved, entry.kind));
        DomainSnapshot loaded;
        ASSERT_TRUE(entry.load(path, loaded).Succeeded());
        EXPECT_EQ(Encode(loaded, entry.kind), Encode(saved, entry.kind));
    }
    EXPECT_EQ(Entries(), std::set<std::string>{"out.oxarchive"});
}

TEST_F(DomainArchiveFiles, AFailedSaveLeavesTheTargetAndNoTemporaryFolder)
{
    DomainSnapshot bad = RichSnapshot(6);
    // A lone high surrogate is not a valid character and has no UTF-8 form, so encoding fails
    // after earlier sections were already handled. The space after the digits ends the hex escape.
    bad.triggers.back().name = L"bad \xD800 text"; // section 20
    const std::filesystem::path fresh = folder.Path() / "new.oxarchive";
    CoreResult result = DomainArchive::Save(bad, fresh);
    EXPECT_EQ(result.code, CoreErrorCode::InvalidState);
    EXPECT_TRUE(Entries().empty());

    const std::filesystem::path existing = folder.Path() / "old.oxarchive";
    ASSERT_TRUE(DomainArchive::Save(RichSnapshot(7), existing).Succeeded());
    const Bytes before = ReadFile(existing);
    result = DomainArchive::Save(bad, existing);
    EXPECT_EQ(result.code, CoreErrorCode::InvalidState);
    // A save that emptied or overwrote the target before encoding had succeeded would fail here.
    EXPECT_EQ(ReadFile(existing), before);
    EXPECT_EQ(Entries(), std::set<std::string>{"old.oxarchive"});
}

TEST_F(DomainArchiveFiles, APathThatIsNotARegularFileFailsAtOnce)
{
    const std::filesystem::path fifo = folder.Path() / "pipe";
    // Opening a pipe for reading normally waits for a writer. None exists here, so a loader that
    // simply opened the path would hang instead of failing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const DomainSnapshot rich = RichSnapshotWithoutFaces(8, false);
    for (const std::filesystem::path& path : {folder.Path(), fifo, folder.Path() / "missing"})
    {
        // The output starts out filled, so the final comparison shows that a failed load leaves
        // the caller's snapshot untouched. Values without NaN and without analyses make that
        // comparison possible.
        DomainSnapshot snapshot = rich;
        const CoreResult result = DomainArchive::LoadLayoutPackage(path, snapshot);
        EXPECT_EQ(result.code, CoreErrorCode::StorageFailed) << path;
        EXPECT_EQ(result.message, L"Layout package could not be opened for read.");
        EXPECT_TRUE(snapshot == rich);
    }
    // A path that is not UTF-8 still gives a result, not an exception.
    DomainSnapshot snapshot;
    // The byte FF cannot occur in UTF-8. The first load fails because nothing has been saved there
    // yet; after the save, the same name has to work for reading.
    const std::filesystem::path odd = folder.Path() / std::string("bad-\xFF-name");
    EXPECT_EQ(DomainArchive::Load(odd, snapshot).code, CoreErrorCode::StorageFailed);
    ASSERT_TRUE(DomainArchive::Save(rich, odd).Succeeded());
    EXPECT_TRUE(DomainArchive::Load(odd, snapshot).Succeeded());
}

} // namespace
