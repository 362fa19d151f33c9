/*
 * Pins down the archive format byte by byte for both the writer and the reader. An archive is a
 * 26-byte name padded with NUL, a little-endian version word, sections that start with an 8-byte
 * count, and the shortcut document at the end. Many tests encode a small snapshot, find a field by
 * a computed offset or by a marker text placed just before it, patch the bytes and decode again.
 * Changing the header size, the section order or a record's fields therefore means updating the
 * helpers and also the offsets worked out inside the tests.
 */
#include "runtime/core/DomainArchive.h"

#include "tests/core/domain_archive_samples.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;
using namespace Orvex::Tests::ArchiveSamples;
using Bytes = std::vector<std::byte>;
using Kind = DomainArchive::Kind;

constexpr const char* kDomainMagic = "ORVEX_CORE_DOMAIN_ARCHIVE";
// The shortcut document of an empty binding list, as it closes an empty archive.
const std::string kBindingsHeader = "ORVEX_LOCAL_CONTROLS_CURRENT_V2\n";
// 26 name bytes plus the 4-byte version; the first section's count starts at this offset.
constexpr std::size_t kHeaderBytes = 30;

// For snapshots that must encode. A failure is reported but does not stop the test, which goes on
// with whatever bytes there are. Tests that expect a refusal call DomainArchive::Encode directly.
Bytes Encode(const DomainSnapshot& snapshot, Kind kind = Kind::Domain)
{
    Bytes bytes;
    const CoreResult result = DomainArchive::Encode(kind, snapshot, bytes);
    EXPECT_TRUE(result.Succeeded()) << std::string(result.message.begin(), result.message.end());
    return bytes;
}

CoreResult Decode(const Bytes& bytes, DomainSnapshot& snapshot, Kind kind = Kind::Domain)
{
    return DomainArchive::Decode(kind, bytes, snapshot);
}

// Converts one character at a time, which is right for ASCII messages; a wider character would be
// cut to its low byte.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Overwrites four bytes in place, lowest byte first, without growing the vector: 0x10002 becomes
// 02 00 01 00. Because at() throws past the end, an offset outside the archive stops the test
// instead of writing elsewhere.
void PutU32(Bytes& bytes, std::size_t offset, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
    {
        bytes.at(offset + i) = static_cast<std::byte>((value >> (8 * i)) & 0xFFU);
    }
}

void PutU64(Bytes& bytes, std::size_t offset, std::uint64_t value)
{
    for (std::size_t i = 0; i < 8; ++i)
    {
        bytes.at(offset + i) = static_cast<std::byte>((value >> (8 * i)) & 0xFFU);
    }
}

// The 8-byte form of counts, text lengths and display orders; U64(10) is 0A followed by seven zero
// bytes.
Bytes U64(std::uint64_t value)
{
    Bytes bytes(8);
    PutU64(bytes, 0, value);
    return bytes;
}

// The archive of an empty snapshot whose section `section` (1 to 42) holds `body`
// (its count and records) in place of its zero count.
Bytes WithSection(int section, const Bytes& body)
{
    Bytes bytes = Encode(DomainSnapshot{});
    // Works because a section of an empty archive is just its 8-byte count: section 4 starts at 30
    // + 8 * 3 = 54. The sections behind the replaced one keep their zero counts and shift by the
    // difference in length.
    const std::size_t offset = kHeaderBytes + 8 * static_cast<std::size_t>(section - 1);
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.begin() + static_cast<std::ptrdiff_t>(offset + 8));
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(offset), body.begin(), body.end());
    return bytes;
}

// The bytes one record adds to its section.
template <typename Record>
Bytes RecordBytes(std::vector<Record> DomainSnapshot::*member, const Record& record)
{
    DomainSnapshot snapshot;
    (snapshot.*member).push_back(record);
    // Compares the archive with and without the record, so the caller needs no section number.
    // This holds as long as the record adds bytes to its own section alone.
    const Bytes empty = Encode(DomainSnapshot{});
    const Bytes one = Encode(snapshot);
    // Everything before the section is the same; find where the two differ.
    std::size_t start = 0;
    // Stops at the lowest byte of the section's count, the first byte that differs. For an empty
    // scene group the archive grows by 36 bytes, so the result is the 36 bytes from start + 8.
    while (start < empty.size() && empty[start] == one[start])
    {
        ++start;
    }
    // The count went from 0 to 1 in its lowest byte; the record follows the count.
    return Bytes(one.begin() + static_cast<std::ptrdiff_t>(start + 8),
                 one.begin() + static_cast<std::ptrdiff_t>(start + 8 + one.size() - empty.size()));
}

// The offset right after the first occurrence of `marker` (a text written in UTF-8).
std::size_t After(const Bytes& bytes, std::string_view marker)
{
    // Takes the first match, so a marker must not occur earlier in the archive. The returned
    // offset is that of the field written after the marker text.
    const auto found = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const std::byte*>(marker.data()),
                                   reinterpret_cast<const std::byte*>(marker.data() + marker.size()));
    EXPECT_NE(found, bytes.end()) << marker;
    return static_cast<std::size_t>(found - bytes.begin()) + marker.size();
}

// Turns a decode into one string, with "loaded" for success, so accepted and refused input can be
// compared in the same way.
std::string FailureOf(const Bytes& bytes, Kind kind = Kind::Domain)
{
    DomainSnapshot snapshot;
    const CoreResult result = Decode(bytes, snapshot, kind);
    return result.Succeeded() ? "loaded" : Narrow(result.message);
}

TEST(DomainArchiveFormat, AnEmptySnapshotIsTheHeaderZeroCountsAndTheBindingsHeader)
{
    const Bytes bytes = Encode(DomainSnapshot{});
    Bytes expected(26, std::byte{0}); // NUL padding after the 25 letters
    std::memcpy(expected.data(), kDomainMagic, 25);
    // The version word 116, lowest byte first.
    for (const std::byte b : Bytes{std::byte{116}, std::byte{0}, std::byte{0}, std::byte{0}})
    {
        expected.push_back(b);
    }
    // Grows the 30 header bytes by 42 * 8 to 366. The document's length field and its 32
    // characters follow, which makes 406 bytes for an empty archive.
    expected.resize(expected.size() + 43 * 8 - 8, std::byte{0}); // 42 counts and the face assets
    const Bytes length = U64(kBindingsHeader.size());
    expected.insert(expected.end(), length.begin(), length.end());
    for (const char c : kBindingsHeader)
    {
        expected.push_back(static_cast<std::byte>(c));
    }
    EXPECT_EQ(bytes, expected);

    // Starts from a filled snapshot, so equality with an empty one shows that decoding replaces
    // the target's content and does not add to it.
    DomainSnapshot loaded = RichSnapshot(1);
    ASSERT_TRUE(Decode(bytes, loaded).Succeeded());
    EXPECT_EQ(loaded, DomainSnapshot{});

    // Bytes after the bindings are not read.
    Bytes longer = bytes;
    longer.push_back(std::byte{0xFF});
    EXPECT_EQ(FailureOf(longer), "loaded");
}

TEST(DomainArchiveFormat, RefusesOtherHeadersVersionsAndKinds)
{
    const DomainSnapshot rich = RichSnapshotWithoutFaces(2, false);
    const Bytes package = Encode(rich, Kind::CollectionPackage);
    // Starts as a copy of rich, so the comparison after the refusal shows that a failed decode
    // leaves the target alone.
    DomainSnapshot target = rich;
    const CoreResult wrongKind = Decode(package, target, Kind::LayoutPackage);
    EXPECT_EQ(wrongKind.code, CoreErrorCode::InvalidData);
    EXPECT_EQ(wrongKind.message, L"Layout package header does not match the current clean-rebuild format.");
    EXPECT_EQ(target, rich);
    // The same bytes load under their own kind, so the refusal above came from the kind and not
    // from the content.
    EXPECT_EQ(Decode(package, target, Kind::CollectionPackage).code, CoreErrorCode::Ok);
    const Bytes layout = Encode(rich, Kind::LayoutPackage);
    // 20 letters and 6 NULs: the shorter name is padded to the same 26 bytes, so the version word
    // stays at offset 26.
    EXPECT_EQ(std::memcmp(layout.data(), "ORVEX_LAYOUT_PACKAGE\0\0\0\0\0\0", 26), 0);
    EXPECT_EQ(FailureOf(layout, Kind::Domain),
              "Project data could not be loaded."); // "Core domain archive ..." is replaced for the user

    const Bytes empty = Encode(DomainSnapshot{});
    // The two neighbours of the current 116, and zero. An older version is refused just like a
    // newer one.
    for (const std::uint32_t version : {115U, 117U, 0U})
    {
        Bytes changed = empty;
        PutU32(changed, 26, version);
        DomainSnapshot snapshot;
        const CoreResult result = Decode(changed, snapshot, Kind::Domain);
        EXPECT_EQ(result.code, CoreErrorCode::InvalidData) << version;
        // The sentence names the schema, so the user sees the generic text.
        EXPECT_EQ(result.message, L"Project data could not be loaded.");
    }
    // The name field is complete, but the version word has 0 to 3 of its 4 bytes. The layout name
    // is patched in so that the decode gets past the name check for that kind.
    for (std::size_t size = 26; size < 30; ++size)
    {
        Bytes cut(empty.begin(), empty.begin() + static_cast<std::ptrdiff_t>(size));
        std::memcpy(cut.data(), "ORVEX_LAYOUT_PACKAGE\0\0\0\0\0\0", 26);
        DomainSnapshot snapshot;
        // The message names the domain archive, so the user sees the generic text.
        EXPECT_EQ(Decode(cut, snapshot, Kind::LayoutPackage).message, L"Project data could not be loaded.");
    }
    // One byte short of the name field, although all 20 letters are there. This counts as a wrong
    // header, not as a missing version, and so keeps the message that names the package.
    Bytes shortHeader(empty.begin(), empty.begin() + 25);
    std::memcpy(shortHeader.data(), "ORVEX_LAYOUT_PACKAGE\0\0\0\0\0", 25);
    EXPECT_EQ(FailureOf(shortHeader, Kind::LayoutPackage),
              "Layout package header does not match the current clean-rebuild format.");
}

TEST(DomainArchiveFormat, EmptyRecordsHaveTheirFormatSizes)
{
    struct Case
    {
        const char* name;
        std::function<Bytes()> bytes;
        std::size_t size;
    };
    auto scene = [] {
        SceneRecord scene;
        // Text fields with default content are cleared before measuring, because a text adds its
        // bytes on top of its 8-byte length. The sizes below count empty texts.
        scene.transition_id.clear();
        return RecordBytes(&DomainSnapshot::scenes, scene);
    };
    const std::vector<Case> cases = {
        {"scene", scene, 196},
        {"scene item", [] { return RecordBytes(&DomainSnapshot::scene_items, SceneItemRecord{}); }, 148},
        {"item layout state", [] { return RecordBytes(&DomainSnapshot::scene_item_layout_states, SceneItemLayoutStateRecord{}); }, 116},
        {"source", [] { return RecordBytes(&DomainSnapshot::source_definitions, SourceDefinitionRecord{}); }, 88},
        {"scene group", [] { return RecordBytes(&DomainSnapshot::scene_groups, SceneGroupRecord{}); }, 36},
        {"saved transition",
         [] {
             SavedSceneTransitionRecord transition;
             transition.color.clear();
             transition.luma_wipe_name.clear();
             transition.shader.shader_swap_background_color.clear();
             transition.shader.shader_page_color.clear();
             transition.browser.url.clear();
             return RecordBytes(&DomainSnapshot::saved_scene_transitions, transition);
         },
         488},
        {"auto switcher", [] { return RecordBytes(&DomainSnapshot::auto_switchers, AutoSwitcherRecord{}); }, 52},
        {"switcher item",
         [] {
             AutoSwitcherRecord switcher;
             AutoSwitcherItemRecord item;
             item.transition.transition_name.clear();
             item.transition.transition_color.clear();
             item.transition.transition_luma_wipe_name.clear();
             item.transition.shader.shader_swap_background_color.clear();
             item.transition.shader.shader_page_color.clear();
             item.transition.browser.url.clear();
             switcher.items.push_back(item);
             // An item can only be written inside a switcher. The empty switcher takes 52 bytes,
             // as the case before shows, so cutting those off the front leaves the 512 bytes the
             // item adds.
             const Bytes both = RecordBytes(&DomainSnapshot::auto_switchers, switcher);
             return Bytes(both.begin() + 52, both.end());
         },
         512},
        {"board rule", [] { return RecordBytes(&DomainSnapshot::transition_board_rules, TransitionBoardRuleRecord{}); }, 44},
        {"multiview", [] { return RecordBytes(&DomainSnapshot::multiviews, MultiviewRecord{}); }, 59},
        {"broadcast account", [] { return RecordBytes(&DomainSnapshot::broadcast_accounts, BroadcastAccountRecord{}); }, 96},
        {"content group", [] { return RecordBytes(&DomainSnapshot::dynamic_content_groups, DynamicContentGroupRecord{}); }, 32},
        {"content item", [] { return RecordBytes(&DomainSnapshot::dynamic_content_items, DynamicContentItemRecord{}); }, 120},
        {"media template", [] { return RecordBytes(&DomainSnapshot::dynamic_media_templates, DynamicMediaTemplateRecord{}); }, 56},
        {"template layout state",
         [] { return RecordBytes(&DomainSnapshot::dynamic_media_template_layout_states, DynamicMediaTemplateLayoutStateRecord{}); },
         76},
        {"direct render settings (a render profile less its own fields)",
         [] {
             RenderProfileRecord profile;
             profile.video_preset_id.clear();
             profile.audio_preset_id.clear();
             profile.codec_profile_id.clear();
             profile.video_color_profile_id.clear();
             profile.resize_policy_id.clear();
             // The part after the settings is 64 + 12 + 8 = 84 bytes, so of the 140 bytes written
             // the first 56 belong to the settings.
             const Bytes whole = RecordBytes(&DomainSnapshot::render_profiles, profile);
             // 8 empty texts, 3 words and 2 flags follow the settings.
             return Bytes(whole.begin(), whole.end() - (8 * 8 + 3 * 4 + 2 * 4));
         },
         56},
    };
    for (const Case& c : cases)
    {
        // A different size here is a different format: archives written before would no longer
        // line up with the reader unless the version word changes too.
        const Bytes bytes = c.bytes();
        EXPECT_EQ(bytes.size(), c.size) << c.name;
    }
}

TEST(DomainArchiveFormat, PacksTheSceneAndCollectionWords)
{
    SceneRecord scene;
    // The type takes bits 0 to 7, the arrangement bits 8 and 9, the margin bits 10 to 20 and the
    // padding bits 21 to 31. Here 2 + (3 << 8) + (24 << 10) + (8 << 21) is 0x01006302, stored as
    // 02 63 00 01.
    scene.scene_type = 2;
    scene.auto_arrange = 3;
    scene.auto_arrange_margin = 24;
    scene.auto_arrange_padding = 8;
    Bytes bytes = RecordBytes(&DomainSnapshot::scenes, scene);
    // id, collection, parent group, name (4 x 8 with lengths), order, hidden flag.
    const std::size_t wordAt = 4 * 8 + 8 + 4;
    EXPECT_EQ(Bytes(bytes.begin() + wordAt, bytes.begin() + wordAt + 4),
              (Bytes{std::byte{0x02}, std::byte{0x63}, std::byte{0x00}, std::byte{0x01}}));
    scene.scene_type = 0;
    scene.auto_arrange = 0;
    // 2047 is the largest 11-bit value. Both fields at their maximum give 0xFFFFFC00, so neither
    // reaches into the other or into the type and arrangement bits below.
    scene.auto_arrange_margin = 2047;
    scene.auto_arrange_padding = 2047;
    bytes = RecordBytes(&DomainSnapshot::scenes, scene);
    EXPECT_EQ(Bytes(bytes.begin() + wordAt, bytes.begin() + wordAt + 4),
              (Bytes{std::byte{0x00}, std::byte{0xFC}, std::byte{0xFF}, std::byte{0xFF}}));

    // Values that do not fit their bits are refused, not spilled.
    for (const auto& change : std::vector<std::function<void(SceneRecord&)>>{
             [](SceneRecord& s) { s.scene_type = 256; }, [](SceneRecord& s) { s.scene_type = -1; },
             [](SceneRecord& s) { s.auto_arrange = 4; }, [](SceneRecord& s) { s.auto_arrange_margin = 2048; },
             [](SceneRecord& s) { s.auto_arrange_padding = 2048; }})
    {
        DomainSnapshot snapshot;
        change(snapshot.scenes.emplace_back());
        // A byte already in the buffer shows that a refused encode leaves the caller's output as
        // it was.
        Bytes out = {std::byte{7}};
        const CoreResult result = DomainArchive::Encode(Kind::Domain, snapshot, out);
        EXPECT_EQ(result.code, CoreErrorCode::InvalidState);
        EXPECT_EQ(out, Bytes{std::byte{7}});
    }

    // The collection word: level, floating interface (bit 16), glass blur (bit 17).
    CollectionRecord collection;
    // Both flags on the default level 2 give the word 0x00030002, stored as 02 00 03 00.
    collection.use_floating_ui = true;
    collection.use_glass_blur = true;
    // With stage 1 alone set, the three stage bytes must read 0, 0, 1, which shows that they are
    // written in falling order.
    collection.normal_user_scenes_stage1 = true;
    bytes = RecordBytes(&DomainSnapshot::collections, collection);
    // Adds up the length fields and letters of the 12 texts that open the record, to find the
    // appearance word behind them. size() equals the UTF-8 length only while these texts are
    // ASCII.
    std::size_t textBytes = 0;
    for (const std::wstring* text : {&collection.id, &collection.name, &collection.brand_primary_color,
                                     &collection.brand_secondary_color, &collection.brand_primary_text_color,
                                     &collection.brand_secondary_text_color, &collection.brand_font,
                                     &collection.default_camera_id, &collection.default_audio_input_id,
                                     &collection.host_name, &collection.host_headline, &collection.assets_directory})
    {
        textBytes += 8 + text->size();
    }
    EXPECT_EQ(Bytes(bytes.begin() + textBytes, bytes.begin() + textBytes + 4),
              (Bytes{std::byte{0x02}, std::byte{0x00}, std::byte{0x03}, std::byte{0x00}}));
    // Stage 3, 2, 1 after the 13 profile flags.
    const std::size_t stages = textBytes + 4 + 13;
    EXPECT_EQ(Bytes(bytes.begin() + stages, bytes.begin() + stages + 3),
              (Bytes{std::byte{0}, std::byte{0}, std::byte{1}}));

    DomainSnapshot one;
    one.collections.push_back(collection);
    const Bytes archive = Encode(one);
    DomainSnapshot loaded;
    ASSERT_TRUE(Decode(archive, loaded).Succeeded());
    EXPECT_EQ(loaded, one);
    // Refused in turn: floating interface at level 0, level 1, level 3, the unused bit 18, and
    // glass blur at level 0.
    for (const std::uint32_t word : {0x10000U, 0x1U, 0x3U, 0x40002U, 0x20000U})
    {
        Bytes changed = archive;
        // Collections are the first section, so the record starts after the header and one 8-byte
        // count.
        PutU32(changed, kHeaderBytes + 8 + textBytes, word);
        DomainSnapshot snapshot;
        const CoreResult result = Decode(changed, snapshot);
        EXPECT_EQ(result.message, L"Collection appearance is invalid.") << word;
        EXPECT_EQ(result.code, CoreErrorCode::InvalidData);
    }
    // The accepted words are level 0 and level 2 without flags, and level 2 with the floating
    // interface alone. The two flags do not have to be set together.
    for (const std::uint32_t word : {0x0U, 0x2U, 0x10002U})
    {
        Bytes changed = archive;
        PutU32(changed, kHeaderBytes + 8 + textBytes, word);
        DomainSnapshot snapshot;
        EXPECT_TRUE(Decode(changed, snapshot).Succeeded()) << word;
    }

    // The writer refuses what its reader would.
    for (const auto& change : std::vector<std::function<void(CollectionRecord&)>>{
             [](CollectionRecord& c) { c.functionality_level = 1; },
             [](CollectionRecord& c) {
                 // The same pairing as the word 0x20000 above, which the reader refuses.
                 c.functionality_level = 0;
                 c.use_glass_blur = true;
             }})
    {
        DomainSnapshot snapshot;
        change(snapshot.collections.emplace_back());
        Bytes out;
        const CoreResult result = DomainArchive::Encode(Kind::Domain, snapshot, out);
        EXPECT_EQ(result.code, CoreErrorCode::InvalidState);
        EXPECT_EQ(result.message, L"Collection appearance is invalid.");
    }
}

TEST(DomainArchiveFormat, ChecksTheFlagWordsThatOnlyTakeZeroOrOne)
{
    // Recording storage flags (backup segmentation bit 0, reclaim bit 1) follow the
    // backup file name template.
    OutputProfileRecord profile;
    profile.audio_tracks.clear();
    // A text that occurs nowhere else in the archive, so After() leads to the flag word written
    // next.
    profile.broadcast_backup_file_name_template = L"template-marker";
    DomainSnapshot snapshot;
    snapshot.output_profiles.push_back(profile);
    const Bytes archive = Encode(snapshot);
    const std::size_t flagsAt = After(archive, "template-marker");
    // Default flags are zero. Checking this first catches a layout change that would make the
    // patches below hit some other field.
    ASSERT_EQ(archive[flagsAt], std::byte{0});
    struct Flags
    {
        std::uint32_t word;
        std::int32_t segmentation;
        bool reclaim;
    };
    // Word 3 is both bits together. Encoding the loaded snapshot must return the patched bytes, so
    // no flag gets lost or swapped on the way in or out.
    for (const Flags& f : {Flags{0, 0, false}, Flags{1, 1, false}, Flags{2, 0, true}, Flags{3, 1, true}})
    {
        Bytes changed = archive;
        PutU32(changed, flagsAt, f.word);
        DomainSnapshot loaded;
        ASSERT_TRUE(Decode(changed, loaded).Succeeded()) << f.word;
        EXPECT_EQ(loaded.output_profiles[0].broadcast_backup_segmentation_mode, f.segmentation);
        EXPECT_EQ(loaded.output_profiles[0].recording_reclaim_enabled, f.reclaim);
        EXPECT_EQ(Encode(loaded), changed);
    }
    Bytes four = archive;
    // Bit 2 is not assigned, and the reader refuses it instead of dropping it silently.
    PutU32(four, flagsAt, 4);
    EXPECT_EQ(FailureOf(four), "Unknown recording storage flags.");
    // Segmentation has a single bit in the word, so a 2 written as it stands would read back as
    // the reclaim flag. The writer refuses it with the reader's message.
    snapshot.output_profiles[0].broadcast_backup_segmentation_mode = 2;
    Bytes out;
    EXPECT_EQ(DomainArchive::Encode(Kind::Domain, snapshot, out).message, L"Unknown recording storage flags.");

    // The effect words of a scene item: code 1 with messages of their own.
    SceneItemRecord item;
    // Makes the word behind the marker 1, so the offset check below can tell it from the zeros
    // around it.
    item.visual_filter_solo = true;
    item.gallery_group_id = L"gallery-marker";
    DomainSnapshot items;
    items.scene_items.push_back(item);
    const Bytes itemArchive = Encode(items);
    const std::size_t soloAt = After(itemArchive, "gallery-marker");
    ASSERT_EQ(itemArchive[soloAt], std::byte{1});
    struct Word
    {
        std::size_t offset;
        std::uint32_t value;
        const char* message;
    };
    // The edge word sits 4 bytes after the solo word. 0xFFFFFFFF is -1 when taken as signed, so a
    // check for values above 1 alone would not be enough in that case. The two entries with value
    // 1 show that patching as such does no harm.
    for (const Word& w : {Word{soloAt, 2, "The effect scope is invalid."},
                          Word{soloAt + 4, 2, "The effect edge selection is invalid."},
                          Word{soloAt + 4, 0xFFFFFFFF, "The effect edge selection is invalid."},
                          Word{soloAt, 1, "loaded"}, Word{soloAt + 4, 1, "loaded"}})
    {
        Bytes changed = itemArchive;
        PutU32(changed, w.offset, w.value);
        DomainSnapshot loaded;
        const CoreResult result = Decode(changed, loaded);
        EXPECT_EQ(result.Succeeded() ? "loaded" : Narrow(result.message), w.message);
        if (result.Failed())
        {
            // These words fail with InvalidArgument, while the preset word below fails with
            // InvalidData; callers see different codes for similar damage.
            EXPECT_EQ(result.code, CoreErrorCode::InvalidArgument);
        }
    }

    // A filter preset item's enabled word.
    FilterPresetRecord preset;
    FilterPresetItemRecord presetItem;
    presetItem.enabled = true;
    presetItem.node_kind = L"kind-marker";
    preset.items.push_back(presetItem);
    DomainSnapshot presets;
    presets.filter_presets.push_back(preset);
    Bytes presetArchive = Encode(presets);
    const std::size_t enabledAt = After(presetArchive, "kind-marker");
    ASSERT_EQ(presetArchive[enabledAt], std::byte{1});
    // Here a 2 is refused, whereas the ordinary flags of a collection take any non-zero value as
    // true.
    PutU32(presetArchive, enabledAt, 2);
    DomainSnapshot loaded;
    const CoreResult refused = Decode(presetArchive, loaded);
    EXPECT_EQ(refused.code, CoreErrorCode::InvalidData);
    EXPECT_EQ(refused.messageKey, L"native.5234023e4304e753");
    EXPECT_EQ(refused.message, L"Invalid filter preset enabled state.");
}

TEST(DomainArchiveFormat, ReadsAnyNonZeroFlagAsTrueAndWritesOne)
{
    CollectionRecord collection;
    collection.is_active = true;
    collection.show_scene_preview = false;
    DomainSnapshot snapshot;
    snapshot.collections.push_back(collection);
    Bytes archive = Encode(snapshot);
    std::size_t textBytes = 0;
    for (const std::wstring* text : {&collection.id, &collection.name, &collection.brand_primary_color,
                                     &collection.brand_secondary_color, &collection.brand_primary_text_color,
                                     &collection.brand_secondary_text_color, &collection.brand_font,
                                     &collection.default_camera_id, &collection.default_audio_input_id,
                                     &collection.host_name, &collection.host_headline, &collection.assets_directory})
    {
        textBytes += 8 + text->size();
    }
    const std::size_t record = kHeaderBytes + 8;
    // The record starts at offset 38. After the texts and the 4-byte appearance word come the
    // one-byte profile flags, of which this is the sixth.
    const std::size_t showScenePreview = record + textBytes + 4 + 5; // a bool8
    // The 16 covers the 13 profile flags and the 3 stage bytes; the 8 is the length field of the
    // quick access text, which has to be empty here.
    const std::size_t isActive = record + textBytes + 4 + 16 + 8;    // a bool32 after the quick access text
    ASSERT_EQ(archive[isActive], std::byte{1});
    // Both patched values, 7 and 2, are non-zero without being 1. The snapshot keeps just the
    // truth value, so the rewritten archive holds 1 and is not a byte-for-byte copy of the one
    // read.
    PutU32(archive, isActive, 7);
    archive[showScenePreview] = std::byte{2};
    DomainSnapshot loaded;
    ASSERT_TRUE(Decode(archive, loaded).Succeeded());
    EXPECT_TRUE(loaded.collections[0].is_active);
    EXPECT_TRUE(loaded.collections[0].show_scene_preview);
    const Bytes rewritten = Encode(loaded);
    EXPECT_EQ(rewritten[isActive], std::byte{1});
    EXPECT_EQ(rewritten[showScenePreview], std::byte{1});
}

TEST(DomainArchiveFormat, StringsAreStrictUtf8WithinTheirLimit)
{
    // Content group texts as the probe: id, source id, name, order.
    auto group = [](const Bytes& id) {
        // Builds section 4 by hand with one group around the given id bytes; source id and name
        // stay empty. The writer produces valid UTF-8, so broken sequences can reach the reader
        // only this way.
        Bytes body = U64(1);
        const Bytes length = U64(id.size());
        body.insert(body.end(), length.begin(), length.end());
        body.insert(body.end(), id.begin(), id.end());
        for (int i = 0; i < 2; ++i)
        {
            const Bytes empty = U64(0);
            body.insert(body.end(), empty.begin(), empty.end());
        }
        const Bytes order = U64(2);
        body.insert(body.end(), order.begin(), order.end());
        return WithSection(4, body);
    };
    // In turn: an overlong NUL, the surrogate U+D800 in encoded form, a value above U+10FFFF, a
    // continuation byte without a lead byte, and a three-byte sequence cut after two bytes.
    for (const Bytes& bad : {Bytes{std::byte{0xC0}, std::byte{0x80}}, Bytes{std::byte{0xED}, std::byte{0xA0}, std::byte{0x80}},
                             Bytes{std::byte{0xF4}, std::byte{0x90}, std::byte{0x80}, std::byte{0x80}},
                             Bytes{std::byte{0x80}}, Bytes{std::byte{0xE2}, std::byte{0x82}}})
    {
        DomainSnapshot snapshot;
        const CoreResult result = Decode(group(bad), snapshot);
        EXPECT_EQ(result.code, CoreErrorCode::InvalidData);
        EXPECT_EQ(result.message, L"Project data could not be loaded.");
    }
    // Decodes to U+1F600, NUL and the letter a. The expected length of 3 counts the emoji as one
    // wchar_t and so relies on a 32-bit wchar_t. The NUL in the middle shows that the length
    // field, not a terminator, ends a text.
    const Bytes emoji = {std::byte{0xF0}, std::byte{0x9F}, std::byte{0x98}, std::byte{0x80},
                         std::byte{0x00}, std::byte{'a'}};
    DomainSnapshot snapshot;
    ASSERT_TRUE(Decode(group(emoji), snapshot).Succeeded());
    EXPECT_EQ(snapshot.dynamic_content_groups[0].id, std::wstring(L"\U0001F600\0a", 3));
    EXPECT_EQ(snapshot.dynamic_content_groups[0].display_order, 2);

    // One ASCII letter per text and order 2: 35 bytes.
    DynamicContentGroupRecord letters;
    // Three texts of 8 + 1 bytes and an 8-byte order make up the 35 bytes, with no padding or
    // separators between fields.
    letters.id = L"a";
    letters.source_id = L"b";
    letters.name = L"c";
    letters.display_order = 2;
    const Bytes expected = {std::byte{1}, std::byte{0}, std::byte{0}, std::byte{0}, std::byte{0}, std::byte{0},
                            std::byte{0}, std::byte{0}, std::byte{'a'}, std::byte{1}, std::byte{0}, std::byte{0},
                            std::byte{0}, std::byte{0}, std::byte{0}, std::byte{0}, std::byte{0}, std::byte{'b'},
                            std::byte{1}, std::byte{0}, std::byte{0}, std::byte{0}, std::byte{0}, std::byte{0},
                            std::byte{0}, std::byte{0}, std::byte{'c'}, std::byte{2}, std::byte{0}, std::byte{0},
                            std::byte{0}, std::byte{0}, std::byte{0}, std::byte{0}, std::byte{0}};
    EXPECT_EQ(RecordBytes(&DomainSnapshot::dynamic_content_groups, letters), expected);

    // The writer refuses surrogates, also as a pair of code units.
    for (const std::wstring& text : {std::wstring(L"a\xD800"), std::wstring(L"\xD83D\xDE00")})
    {
        DomainSnapshot bad;
        bad.dynamic_content_groups.emplace_back().name = text;
        Bytes out;
        const CoreResult result = DomainArchive::Encode(Kind::Domain, bad, out);
        EXPECT_EQ(result.code, CoreErrorCode::InvalidState);
    }

    // Exactly 16 MiB passes both ways; one byte more is refused by the writer (6) and
    // the reader (5).
    DomainSnapshot big;
    // An ASCII letter is one UTF-8 byte, so the number of letters is also the number of bytes that
    // the limit applies to.
    big.dynamic_content_groups.emplace_back().name.assign(16777216, L'x');
    Bytes bigArchive;
    ASSERT_TRUE(DomainArchive::Encode(Kind::Domain, big, bigArchive).Succeeded());
    DomainSnapshot bigLoaded;
    ASSERT_TRUE(Decode(bigArchive, bigLoaded).Succeeded());
    EXPECT_EQ(bigLoaded.dynamic_content_groups[0].name.size(), 16777216U);
    big.dynamic_content_groups[0].name.push_back(L'x');
    Bytes out;
    EXPECT_EQ(DomainArchive::Encode(Kind::Domain, big, out).code, CoreErrorCode::InvalidState);
    // The name's length field: section 4 count, then id and source id (empty).
    const std::size_t nameLength = kHeaderBytes + 3 * 8 + 8 + 16;
    // Raises the length field and adds no letter. The order and the later counts still follow the
    // name, so the declared length fits in the file and it is the limit that refuses it, not the
    // end of the data.
    PutU64(bigArchive, nameLength, 16777217);
    DomainSnapshot refused;
    EXPECT_EQ(Decode(bigArchive, refused).code, CoreErrorCode::InvalidData);

    // A string of declared length 10 that ends after 4 bytes.
    Bytes cut = U64(1);
    const Bytes ten = U64(10);
    cut.insert(cut.end(), ten.begin(), ten.end());
    Bytes file = Encode(DomainSnapshot{});
    // Cuts the empty archive right before the count of section 4. What is appended becomes that
    // section, and the file ends inside the group's id.
    file.resize(kHeaderBytes + 3 * 8);
    file.insert(file.end(), cut.begin(), cut.end());
    file.insert(file.end(), {std::byte{'a'}, std::byte{'b'}, std::byte{'c'}, std::byte{'d'}});
    EXPECT_EQ(Decode(file, refused).code, CoreErrorCode::InvalidData);
}

TEST(DomainArchiveFormat, CountsAreLimitedAtEveryLevelBeforeAnythingIsRead)
{
    struct Case
    {
        const char* name;
        int section;
        Bytes prefix; // the record bytes before the nested count
    };
    // A count of 1,000,001 is refused by the count check; 1,000,000 passes it and then
    // meets the end of the file.
    for (int section = 1; section <= 42; ++section)
    {
        if (section == 37)
        {
            continue; // the face asset section has its own limit
        }
        // The last value is the largest a 64-bit count can hold; multiplied by a record size it
        // would wrap around, so it has to be refused before such a calculation.
        for (const std::uint64_t count : {1000001ULL, 1000000ULL, ~0ULL})
        {
            // A filled target gives the comparison below something to lose: a refusal must leave
            // all of it in place.
            DomainSnapshot snapshot = RichSnapshotWithoutFaces(3, false);
            const DomainSnapshot before = snapshot;
            const CoreResult result = Decode(WithSection(section, U64(count)), snapshot);
            EXPECT_EQ(result.code, CoreErrorCode::InvalidData) << section << " " << count;
            EXPECT_TRUE(snapshot == before);
        }
    }

    // Nested: a multiview's scene list, a layout's destinations (its own message), a
    // profile's tracks (at most 64, code 6 whatever follows).
    MultiviewRecord multiview;
    Bytes body = U64(1);
    const Bytes mv = RecordBytes(&DomainSnapshot::multiviews, multiview);
    // Leaves out the last 16 bytes of the empty record, which begin with the count of the scene
    // list. The oversized count appended next then takes that count's place.
    body.insert(body.end(), mv.begin(), mv.end() - 16);
    Bytes tooMany = body;
    const Bytes over = U64(1000001);
    tooMany.insert(tooMany.end(), over.begin(), over.end());
    EXPECT_EQ(FailureOf(WithSection(14, tooMany)), "Project data could not be loaded.");

    OutputProfileRecord profile;
    // The largest number of tracks accepted, shown to pass through the writer and the reader
    // before 65 is tried.
    profile.audio_tracks.assign(64, AudioTrackRouteRecord{});
    DomainSnapshot profiles;
    profiles.output_profiles.push_back(profile);
    const Bytes withTracks = Encode(profiles);
    DomainSnapshot loaded;
    ASSERT_TRUE(Decode(withTracks, loaded).Succeeded());
    EXPECT_EQ(loaded.output_profiles[0].audio_tracks.size(), 64U);
    profiles.output_profiles[0].audio_tracks.emplace_back();
    Bytes out;
    const CoreResult refusedWrite = DomainArchive::Encode(Kind::Domain, profiles, out);
    EXPECT_EQ(refusedWrite.code, CoreErrorCode::InvalidState);
    EXPECT_EQ(refusedWrite.message, L"Check the selected options and try again.");
    // Patch the track count of the written file to 65.
    profile.audio_tracks.clear();
    DomainSnapshot noTracks;
    noTracks.output_profiles.push_back(profile);
    Bytes file = Encode(noTracks);
    const Bytes zeroTracks = Encode(noTracks);
    (void)zeroTracks;
    // The empty track list is the first 8-byte zero after the alpha channel mode text.
    const std::wstring& alpha = profile.alpha_channel_mode;
    // The mode text must not be empty or occur earlier in the file, or the search would stop at
    // the wrong place and the patch would hit another field.
    std::string alphaUtf8(alpha.begin(), alpha.end());
    auto found = std::search(file.begin(), file.end(), reinterpret_cast<const std::byte*>(alphaUtf8.data()),
                             reinterpret_cast<const std::byte*>(alphaUtf8.data() + alphaUtf8.size()));
    ASSERT_NE(found, file.end());
    const std::size_t tracksAt = static_cast<std::size_t>(found - file.begin()) + alphaUtf8.size();
    PutU64(file, tracksAt, 65);
    DomainSnapshot refused;
    const CoreResult tracks = Decode(file, refused);
    // The reader reports InvalidState for too many tracks, while the oversized section counts
    // above end in InvalidData.
    EXPECT_EQ(tracks.code, CoreErrorCode::InvalidState);
    // With the zero put back the file loads, so the patched count was the sole cause of the
    // refusal.
    PutU64(file, tracksAt, 0);
    EXPECT_TRUE(Decode(file, refused).Succeeded());
    EXPECT_TRUE(refused.output_profiles[0].audio_tracks.empty());

    // A snapshot whose vector the reader would refuse is not written.
    DomainSnapshot huge;
    // One record past the limit, then exactly the limit. The writer keeps the same bound as the
    // reader, so a snapshot of this size that it writes can also be loaded again.
    huge.scene_tab_settings.resize(1000001);
    EXPECT_EQ(DomainArchive::Encode(Kind::Domain, huge, out).code, CoreErrorCode::InvalidState);
    huge.scene_tab_settings.resize(1000000);
    ASSERT_TRUE(DomainArchive::Encode(Kind::Domain, huge, out).Succeeded());
    DomainSnapshot hugeLoaded;
    ASSERT_TRUE(Decode(out, hugeLoaded).Succeeded());
    EXPECT_EQ(hugeLoaded.scene_tab_settings.size(), 1000000U);
}

} // namespace
