// Drafts of layered sources: the strict decoder, the encoder's exact text and the
// first draft of a set from the library.

#include "runtime/core/virtualsets/VirtualSetDrafts.h"

#include "foundation/text/TextEncoding.h"
#include "tests/support/ScopedLocale.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

// Both ids meet the layer id rule of exactly 32 lower-case hexadecimal digits. They differ from
// each other, so a pair of slots can have valid, distinct ids.
constexpr wchar_t kIdA[] = L"0123456789abcdef0123456789abcdef";
constexpr wchar_t kIdB[] = L"fedcba9876543210fedcba9876543210";

// Holds just the five members a pose must have. Crop, RotationX and RotationY are optional and
// left out.
const std::wstring kPose = L"{\"X\":0,\"Y\":0,\"ZoomX\":1,\"ZoomY\":1,\"Rotation\":0}";

// Builds one slot without TemplateIndex or LayerId, which a virtual set accepts. The extra text is
// pasted in after Visible, so it has to bring its own leading comma.
std::wstring SlotText(const std::wstring& extra = L"", const std::wstring& pose = kPose)
{
    return L"{\"SourceId\":\"src\",\"Pose\":" + pose + L",\"Visible\":true" + extra + L"}";
}

// The tail follows the slot array directly and must begin with a comma unless it is empty. The
// default selects no zoom step, which is valid even with a zoom count of 0; passing an empty tail
// drops the required ZoomIndex altogether.
std::wstring DraftText(const std::wstring& slots, const std::wstring& tail = L",\"ZoomIndex\":-1")
{
    return L"{\"Slots\":[" + slots + L"]" + tail + L"}";
}

std::wstring PoseText(const std::wstring& members)
{
    return L"{" + members + L"}";
}

// Joins the given number of free slots with commas. With TemplateIndex -1 they use up no layers,
// and with a different id each they break no uniqueness rule, so only the number of slots can
// decide whether the draft is accepted.
std::wstring ManySlots(std::size_t count)
{
    std::wstring slots;
    for (std::size_t index = 0; index < count; ++index)
    {
        if (index > 0)
        {
            slots += L",";
        }
        std::wstring id = L"00000000000000000000000000000000";
        const std::wstring number = std::to_wstring(index);
        // Overwrites the end of the zeros with the decimal index, keeping the length at 32: index
        // 12 gives thirty zeros and then 12. Decimal digits are also valid hexadecimal digits, so
        // the id stays well formed.
        id.replace(id.size() - number.size(), number.size(), number);
        slots += SlotText(L",\"TemplateIndex\":-1,\"LayerId\":\"" + id + L"\"");
    }
    return slots;
}

// One text with the layer count, zoom step count and kind it is decoded against. The same text can
// be valid for one set and refused for another, so these belong to the case as much as the text
// does.
struct DecodeCase
{
    const char* name;
    std::wstring text;
    std::size_t layers;
    std::size_t zooms;
    Kind kind;
    bool accepted;
};

TEST(VirtualSetDrafts, DecoderAcceptsAndRefusesEachRule)
{
    const std::wstring ml = L",\"TemplateIndex\":0,\"LayerId\":\"" + std::wstring(kIdA) + L"\"";
    // Same template as the text above but another id. Together they show that a multilayer draft
    // may repeat a template as long as the layer ids differ.
    const std::wstring ml2 = L",\"TemplateIndex\":0,\"LayerId\":\"" + std::wstring(kIdB) + L"\"";
    // Limits are probed on both sides where possible: 256 slots pass and 257 fail, X 1000 passes
    // and 1000.5 fails. With 3 zoom steps the index may run from -1 to 2, and 1.0 passes because
    // its value is whole. A slot without TemplateIndex takes its own position, so two such slots
    // need two layers, and a multilayer slot must state it. The crop 0.2, 0.1, 0.2, 0.9 fails
    // because its left and right edges coincide.
    const DecodeCase cases[] = {
        {"no slot", DraftText(L""), 4, 0, Kind::VirtualSet, false},
        {"256 slots", DraftText(ManySlots(256)), 1, 0, Kind::VirtualSet, true},
        {"257 slots", DraftText(ManySlots(257)), 1, 0, Kind::VirtualSet, false},
        {"no zoom index", DraftText(SlotText(), L""), 1, 0, Kind::VirtualSet, false},
        {"fractional zoom index", DraftText(SlotText(), L",\"ZoomIndex\":0.5"), 1, 3, Kind::VirtualSet, false},
        {"zoom index past the steps", DraftText(SlotText(), L",\"ZoomIndex\":3"), 1, 3, Kind::VirtualSet, false},
        {"zoom index -2", DraftText(SlotText(), L",\"ZoomIndex\":-2"), 1, 3, Kind::VirtualSet, false},
        {"zoom index 1", DraftText(SlotText(), L",\"ZoomIndex\":1"), 1, 3, Kind::VirtualSet, true},
        {"zoom index 1.0", DraftText(SlotText(), L",\"ZoomIndex\":1.0"), 1, 3, Kind::VirtualSet, true},
        {"zoom index without steps", DraftText(SlotText(), L",\"ZoomIndex\":0"), 1, 0, Kind::VirtualSet, false},
        {"implicit templates 0 and 1", DraftText(SlotText() + L"," + SlotText()), 2, 0, Kind::VirtualSet, true},
        {"implicit template past the layers", DraftText(SlotText() + L"," + SlotText()), 1, 0, Kind::VirtualSet, false},
        {"repeated template", DraftText(SlotText(L",\"TemplateIndex\":0") + L"," + SlotText(L",\"TemplateIndex\":0")),
         2, 0, Kind::VirtualSet, false},
        {"multilayer template twice with two ids", DraftText(SlotText(ml) + L"," + SlotText(ml2)), 1, 0,
         Kind::Multilayer, true},
        {"multilayer layer id twice", DraftText(SlotText(ml) + L"," + SlotText(ml)), 1, 0, Kind::Multilayer, false},
        {"multilayer without template index", DraftText(SlotText(L",\"LayerId\":\"" + std::wstring(kIdA) + L"\"")), 1,
         0, Kind::Multilayer, false},
        {"layer id of 31",
         DraftText(SlotText(L",\"TemplateIndex\":-1,\"LayerId\":\"0123456789abcdef0123456789abcde\"")), 1, 0,
         Kind::Multilayer, false},
        {"layer id of 33",
         DraftText(SlotText(L",\"TemplateIndex\":-1,\"LayerId\":\"0123456789abcdef0123456789abcdef0\"")), 1, 0,
         Kind::Multilayer, false},
        {"upper-case layer id",
         DraftText(SlotText(L",\"TemplateIndex\":-1,\"LayerId\":\"0123456789ABCDEF0123456789abcdef\"")), 1, 0,
         Kind::Multilayer, false},
        {"free virtual set slot without layer id", DraftText(SlotText(L",\"TemplateIndex\":-1")), 1, 0,
         Kind::VirtualSet, false},
        {"inverted crop",
         DraftText(SlotText(L"", PoseText(L"\"X\":0,\"Y\":0,\"ZoomX\":1,\"ZoomY\":1,\"Rotation\":0,"
                                          L"\"Crop\":[0.2,0.1,0.2,0.9]"))),
         1, 0, Kind::VirtualSet, false},
        {"full crop",
         DraftText(SlotText(L"", PoseText(L"\"X\":0,\"Y\":0,\"ZoomX\":1,\"ZoomY\":1,\"Rotation\":0,"
                                          L"\"Crop\":[0,0,1,1]"))),
         1, 0, Kind::VirtualSet, true},
        {"crop of three",
         DraftText(SlotText(L"", PoseText(L"\"X\":0,\"Y\":0,\"ZoomX\":1,\"ZoomY\":1,\"Rotation\":0,"
                                          L"\"Crop\":[0,0,1]"))),
         1, 0, Kind::VirtualSet, false},
        {"X 1000", DraftText(SlotText(L"", PoseText(L"\"X\":1000,\"Y\":0,\"ZoomX\":1,\"ZoomY\":1,\"Rotation\":0"))), 1,
         0, Kind::VirtualSet, true},
        {"X 1000.5", DraftText(SlotText(L"", PoseText(L"\"X\":1000.5,\"Y\":0,\"ZoomX\":1,\"ZoomY\":1,\"Rotation\":0"))),
         1, 0, Kind::VirtualSet, false},
        {"ZoomX 0", DraftText(SlotText(L"", PoseText(L"\"X\":0,\"Y\":0,\"ZoomX\":0,\"ZoomY\":1,\"Rotation\":0"))), 1, 0,
         Kind::VirtualSet, false},
        {"Rotation 3600",
         DraftText(SlotText(L"", PoseText(L"\"X\":0,\"Y\":0,\"ZoomX\":1,\"ZoomY\":1,\"Rotation\":3600"))), 1, 0,
         Kind::VirtualSet, true},
        {"RotationX 3600.5",
         DraftText(SlotText(L"", PoseText(L"\"X\":0,\"Y\":0,\"ZoomX\":1,\"ZoomY\":1,\"Rotation\":0,"
                                          L"\"RotationX\":3600.5"))),
         1, 0, Kind::VirtualSet, false},
        {"pose without Y", DraftText(SlotText(L"", PoseText(L"\"X\":0,\"ZoomX\":1,\"ZoomY\":1,\"Rotation\":0"))), 1, 0,
         Kind::VirtualSet, false},
        {"visible as a number",
         L"{\"Slots\":[{\"SourceId\":\"\",\"Pose\":" + kPose + L",\"Visible\":1}],\"ZoomIndex\":-1}", 1, 0,
         Kind::VirtualSet, false},
        {"source id of 513 bytes",
         L"{\"Slots\":[{\"SourceId\":\"" + std::wstring(513, L'a') + L"\",\"Pose\":" + kPose +
             L",\"Visible\":true}],\"ZoomIndex\":-1}",
         1, 0, Kind::VirtualSet, false},
        {"more import sources than slots", DraftText(SlotText(), L",\"ZoomIndex\":-1,\"ImportSources\":[\"a\",\"b\"]"),
         1, 0, Kind::VirtualSet, false},
        {"empty import source", DraftText(SlotText(), L",\"ZoomIndex\":-1,\"ImportSources\":[\"\"]"), 1, 0,
         Kind::VirtualSet, false},
        {"bad base pose", DraftText(SlotText(), L",\"ZoomIndex\":-1,\"BasePose\":{\"X\":0}"), 1, 0, Kind::VirtualSet,
         false},
        {"not an object", L"[1]", 1, 0, Kind::VirtualSet, false},
        {"trailing text", DraftText(SlotText()) + L"x", 1, 0, Kind::VirtualSet, false},
        {"lone surrogate",
         L"{\"Slots\":[{\"SourceId\":\"\xD800\",\"Pose\":" + kPose +
             L",\"Visible\":true}],"
             L"\"ZoomIndex\":-1}",
         1, 0, Kind::VirtualSet, false},
    };
    for (const DecodeCase& entry : cases)
    {
        Draft draft;
        // A marker no accepted case could leave behind, since 7 lies beyond the 3 steps offered at
        // most. Finding it after a refusal shows that the decoder did not write this member before
        // it had checked the whole text.
        draft.ZoomIndex = 7;
        const bool accepted = DecodeDraft(entry.text, entry.layers, entry.zooms, draft, entry.kind);
        EXPECT_EQ(accepted, entry.accepted) << entry.name;
        if (!accepted)
        {
            EXPECT_EQ(draft.ZoomIndex, 7) << entry.name << ": a refused text left the draft changed";
        }
    }
}

// The first slot omits TemplateIndex and gets 0 from its position, while the second states -1 and
// so has to carry a LayerId. Crop, AssetPose and BasePose are given as null without causing a
// refusal, and the unknown member Other is ignored.
TEST(VirtualSetDrafts, DecodedDraftCarriesEveryMemberAndNullsCountAsAbsent)
{
    const std::wstring text =
        L"{\"Slots\":[{\"SourceId\":\"cam\",\"Pose\":{\"X\":0.5,\"Y\":-0.25,\"ZoomX\":0.5,\"ZoomY\":0.5,"
        L"\"Rotation\":10,\"RotationY\":20,\"Crop\":null},\"Visible\":false,\"AssetPose\":null,\"Other\":1},"
        L"{\"SourceId\":\"\",\"Pose\":" +
        kPose + L",\"Visible\":true,\"TemplateIndex\":-1,\"LayerId\":\"" + kIdA +
        L"\"}],\"ZoomIndex\":1,\"BasePose\":null,\"ImportSources\":[\"cam\"]}";
    Draft draft;
    // Two layers and two zoom steps are offered, so ZoomIndex 1 is the last valid step. One import
    // source is within the limit of the two slots.
    ASSERT_TRUE(DecodeDraft(text, 2, 2, draft, Kind::VirtualSet));
    ASSERT_EQ(draft.Slots.size(), 2u);
    EXPECT_EQ(draft.Slots[0].SourceId, L"cam");
    EXPECT_EQ(draft.Slots[0].TemplateIndex, 0);
    EXPECT_FALSE(draft.Slots[0].Visible);
    EXPECT_DOUBLE_EQ(draft.Slots[0].Pose.X, 0.5);
    EXPECT_EQ(draft.Slots[0].Pose.RotationY, 20.0);
    EXPECT_FALSE(draft.Slots[0].Pose.Crop.has_value());
    EXPECT_TRUE(draft.Slots[0].LayerId.empty());
    EXPECT_EQ(draft.Slots[1].TemplateIndex, -1);
    EXPECT_EQ(draft.Slots[1].LayerId, kIdA);
    EXPECT_EQ(draft.ZoomIndex, 1);
    EXPECT_FALSE(draft.BasePose.has_value());
    EXPECT_EQ(draft.ImportSources, std::vector<std::wstring>{L"cam"});
    // The zoom is resolved by the caller, not the decoder.
    EXPECT_EQ(draft.Zoom, Pose{});
}

// The stored draft decoder gives what the strict decoder gives for the text it is handed
// now, whatever it decoded before for the same source: an edited draft, other counts or
// another kind are decoded afresh, and a refused text leaves the draft as it was.
TEST(VirtualSetDrafts, StoredDraftDecodingFollowsEveryEditOfTheText)
{
    // The two texts differ only in X, 0.5 against 0.25, so the decoded X tells which of them a
    // result was built from.
    const std::wstring half = DraftText(SlotText(L"", L"{\"X\":0.5,\"Y\":0,\"ZoomX\":1,\"ZoomY\":1,\"Rotation\":0}"));
    const std::wstring quarter =
        DraftText(SlotText(L"", L"{\"X\":0.25,\"Y\":0,\"ZoomX\":1,\"ZoomY\":1,\"Rotation\":0}"));
    // The expected x is only read for accepted steps; refused ones carry 0.0 as a filler.
    struct Step
    {
        const char* name;
        const wchar_t* sourceId;
        std::wstring text;
        std::size_t layers;
        Kind kind;
        bool accepted;
        double x;
    };
    // The order matters, because each step meets whatever earlier ones left behind for its source
    // id. The same quarter text is refused with 0 layers, as its slot needs template 0, and
    // refused as multilayer, as it states no TemplateIndex, then accepted again once count and
    // kind return. Reordering the steps would lose these transitions.
    const Step steps[] = {
        {"first decoding", L"src_stored_a", half, 1, Kind::VirtualSet, true, 0.5},
        {"same text again", L"src_stored_a", half, 1, Kind::VirtualSet, true, 0.5},
        {"edited text", L"src_stored_a", quarter, 1, Kind::VirtualSet, true, 0.25},
        {"another source keeps its own", L"src_stored_b", half, 1, Kind::VirtualSet, true, 0.5},
        {"first source after the other", L"src_stored_a", quarter, 1, Kind::VirtualSet, true, 0.25},
        {"too few layers for the same text", L"src_stored_a", quarter, 0, Kind::VirtualSet, false, 0.0},
        {"another kind for the same text", L"src_stored_a", quarter, 1, Kind::Multilayer, false, 0.0},
        {"counts back", L"src_stored_a", quarter, 1, Kind::VirtualSet, true, 0.25},
        {"text made invalid", L"src_stored_a", quarter + L"x", 1, Kind::VirtualSet, false, 0.0},
        {"text back to the first", L"src_stored_a", half, 1, Kind::VirtualSet, true, 0.5},
    };
    for (const Step& step : steps)
    {
        Draft draft;
        draft.ZoomIndex = 7;
        const bool accepted = DecodeStoredDraft(step.sourceId, step.text, step.layers, 0, draft, step.kind);
        // The strict decoder runs on the same input as a reference, so the table's expectation is
        // checked against both decoders and not just the stored one.
        Draft strict;
        EXPECT_EQ(DecodeDraft(step.text, step.layers, 0, strict, step.kind), step.accepted) << step.name;
        // A mismatch ends the test here, as the slot checks below would otherwise read a draft
        // that was not filled.
        ASSERT_EQ(accepted, step.accepted) << step.name;
        if (!accepted)
        {
            EXPECT_EQ(draft.ZoomIndex, 7) << step.name << ": a refused text left the draft changed";
            continue;
        }
        ASSERT_EQ(draft.Slots.size(), 1u) << step.name;
        EXPECT_DOUBLE_EQ(draft.Slots[0].Pose.X, step.x) << step.name;
        // Comparing the encoded texts covers slots, poses, ids and base pose in one go, without
        // listing members.
        EXPECT_EQ(EncodeDraft(draft), EncodeDraft(strict)) << step.name;
        EXPECT_EQ(draft.ZoomIndex, strict.ZoomIndex) << step.name;
    }
}

TEST(VirtualSetDrafts, EditorMembersAreReadOnlyWhenAskedFor)
{
    // A free slot with a valid id, which needs no template layer. Every refusal in this test
    // therefore comes from the editor members.
    const std::wstring slot = SlotText(L",\"TemplateIndex\":-1,\"LayerId\":\"" + std::wstring(kIdA) + L"\"");
    Draft draft;
    std::optional<std::size_t> selected;
    bool editAsset = true;

    // The draft has one slot, so the only valid selection is 0 and index 1 is refused. The next
    // call passes the same text without the output pointer, and the bad index is then not looked
    // at.
    EXPECT_FALSE(DecodeDraft(DraftText(slot, L",\"ZoomIndex\":-1,\"SelectedSlot\":1"), 1, 0, draft, Kind::Multilayer,
                             &selected, nullptr));
    EXPECT_TRUE(DecodeDraft(DraftText(slot, L",\"ZoomIndex\":-1,\"SelectedSlot\":1"), 1, 0, draft, Kind::Multilayer));
    ASSERT_TRUE(DecodeDraft(DraftText(slot, L",\"ZoomIndex\":-1,\"SelectedSlot\":0,\"EditAsset\":true"), 1, 0, draft,
                            Kind::Multilayer, &selected, &editAsset));
    EXPECT_EQ(selected, std::optional<std::size_t>(0));
    EXPECT_TRUE(editAsset);

    // Unlike Crop or BasePose, a null EditAsset does not count as absent: it is refused when the
    // flag is asked for. Leaving the member out is accepted, as the next call shows.
    EXPECT_FALSE(DecodeDraft(DraftText(slot, L",\"ZoomIndex\":-1,\"EditAsset\":null"), 1, 0, draft, Kind::Multilayer,
                             nullptr, &editAsset));
    // The flag still holds true from the accepted call above, so reading false here shows that the
    // decoder writes it even when the member is missing.
    ASSERT_TRUE(DecodeDraft(DraftText(slot), 1, 0, draft, Kind::Multilayer, nullptr, &editAsset));
    EXPECT_FALSE(editAsset) << "an absent EditAsset reads as false";

    // Virtual set drafts never touch the flag.
    editAsset = true;
    // The text says false while the variable holds true, so a write by the decoder would show.
    ASSERT_TRUE(DecodeDraft(DraftText(SlotText(), L",\"ZoomIndex\":-1,\"EditAsset\":false"), 1, 0, draft,
                            Kind::VirtualSet, nullptr, &editAsset));
    EXPECT_TRUE(editAsset);
}

// Seventeen significant digits are enough to give any double back exactly, which is why 0.1 is
// written as 0.10000000000000001. The German locale would turn the point into a comma if the
// encoder formatted through it.
TEST(VirtualSetDrafts, EncoderWritesSeventeenDigitsWithoutTheProcessLocale)
{
    Orvex::Tests::ScopedLocale german("de_DE.UTF-8");
    Draft draft;
    Slot slot;
    slot.SourceId = L"cam \"1\"";
    slot.Pose.X = 0.1;
    slot.Pose.ZoomY = 1e-6;
    // Only this turn is set, so RotationX appears in the expected text and RotationY does not.
    // Crop likewise appears for the slot's pose but not for its AssetPose.
    slot.Pose.RotationX = 2.5;
    slot.Pose.Crop = CropRect{0.0, 0.0, 0.5, 1.0};
    slot.TemplateIndex = 0;
    draft.Slots.push_back(slot);
    draft.ZoomIndex = 2;
    draft.BasePose = Pose{};
    // Set here but missing from the expected text: the encoder leaves import sources out.
    draft.ImportSources = {L"cam"};
    // The comparison is byte for byte, so member order counts too. LayerId is written even when
    // empty, and AssetPose even when it is the default pose.
    EXPECT_EQ(EncodeDraft(draft),
              "{\"Slots\":[{\"SourceId\":\"cam \\\"1\\\"\",\"Pose\":{\"X\":0.10000000000000001,\"Y\":0,\"ZoomX\":1,"
              "\"ZoomY\":9.9999999999999995e-07,\"Rotation\":0,\"RotationX\":2.5,\"Crop\":[0,0,0.5,1]},"
              "\"Visible\":true,\"TemplateIndex\":0,\"LayerId\":\"\",\"AssetPose\":{\"X\":0,\"Y\":0,\"ZoomX\":1,"
              "\"ZoomY\":1,\"Rotation\":0}}],\"ZoomIndex\":2,\"BasePose\":{\"X\":0,\"Y\":0,\"ZoomX\":1,\"ZoomY\":1,"
              "\"Rotation\":0}}");
}

TEST(VirtualSetDrafts, EncodingAndDecodingGiveTheSameDraftBackWithoutImportSources)
{
    Draft draft;
    draft.Kind = Kind::Multilayer;
    for (const wchar_t* id : {kIdA, kIdB})
    {
        Slot slot;
        slot.SourceId = L"source-\u00e9";
        // A third has no exact decimal or binary form, so it would come back changed if the
        // encoder wrote too few digits.
        slot.Pose.X = 1.0 / 3.0;
        slot.Pose.Rotation = -17.25;
        slot.Pose.RotationY = 0.0;
        slot.AssetPose.ZoomX = 2.0;
        slot.AssetPose.Crop = CropRect{0.25, 0.0, 1.0, 0.75};
        // Both slots share template 0, which the multilayer kind allows because their layer ids
        // differ.
        slot.TemplateIndex = 0;
        slot.LayerId = id;
        // This compares addresses, not characters. It works because the loop takes its pointers
        // from these same arrays, making the first slot visible and the second hidden.
        slot.Visible = id == kIdA;
        draft.Slots.push_back(slot);
    }
    Pose base;
    base.X = 0.3;
    base.ZoomY = 0.7;
    draft.BasePose = base;
    draft.ImportSources = {L"source-\u00e9"};

    const std::string text = EncodeDraft(draft);
    std::wstring wide;
    // The encoder returns UTF-8 while the decoder takes wide text, so the accented source id also
    // passes through this conversion.
    ASSERT_TRUE(Text::TryUtf8ToWide(text, wide));
    Draft decoded;
    // One layer is enough for both slots. With no zoom steps offered, the draft's untouched
    // ZoomIndex has to be -1 for this to be accepted.
    ASSERT_TRUE(DecodeDraft(wide, 1, 0, decoded, Kind::Multilayer));
    ASSERT_EQ(decoded.Slots.size(), 2u);
    for (std::size_t index = 0; index < 2; ++index)
    {
        EXPECT_EQ(decoded.Slots[index].Pose, draft.Slots[index].Pose);
        EXPECT_EQ(decoded.Slots[index].AssetPose, draft.Slots[index].AssetPose);
        EXPECT_EQ(decoded.Slots[index].LayerId, draft.Slots[index].LayerId);
        EXPECT_EQ(decoded.Slots[index].Visible, draft.Slots[index].Visible);
    }
    EXPECT_EQ(decoded.BasePose, draft.BasePose);
    EXPECT_TRUE(decoded.ImportSources.empty());
}

TEST(VirtualSetDrafts, EncodingTextThatIsNotUnicodeThrows)
{
    Draft draft;
    Slot slot;
    // Half of a surrogate pair has no UTF-8 form. The encoder throws instead of writing a
    // replacement, and the decoder refuses the same unit when it meets it in a source id.
    slot.SourceId = std::wstring(1, static_cast<wchar_t>(0xD800));
    draft.Slots.push_back(slot);
    EXPECT_ANY_THROW(EncodeDraft(draft));
}

// Slot n copies pose, visibility and asset pose from layer n and takes n as its TemplateIndex. The
// first layer departs from the defaults in all three, so a member that was not copied would show.
TEST(VirtualSetDrafts, LibraryDraftFillsOneSlotPerLayerWithFreshIdsForMultilayerLayouts)
{
    Set set;
    set.Kind = Kind::Multilayer;
    Layer first;
    first.Pose.X = -0.5;
    first.Visible = false;
    first.AssetPose.ZoomX = 2.0;
    set.Layers = {first, Layer{}};
    const Draft draft = CreateLibraryDraft(set);
    ASSERT_EQ(draft.Slots.size(), 2u);
    EXPECT_EQ(draft.Slots[0].Pose, first.Pose);
    EXPECT_FALSE(draft.Slots[0].Visible);
    EXPECT_EQ(draft.Slots[0].AssetPose, first.AssetPose);
    EXPECT_EQ(draft.Slots[1].TemplateIndex, 1);
    EXPECT_TRUE(IsLayerId(draft.Slots[0].LayerId));
    EXPECT_NE(draft.Slots[0].LayerId, draft.Slots[1].LayerId);
    EXPECT_EQ(draft.ZoomIndex, -1);

    // Only the kind changes between the two calls. Virtual set slots are left without ids, which
    // the decoder accepts as long as a slot refers to a template layer.
    set.Kind = Kind::VirtualSet;
    const Draft virtualSet = CreateLibraryDraft(set);
    EXPECT_TRUE(virtualSet.Slots[0].LayerId.empty());
}

TEST(VirtualSetDrafts, NewIdsAreThirtyTwoLowerCaseHexDigitsAndDiffer)
{
    // A set drops repeated values, so it reaches 16 entries only if no two of the ids are equal.
    std::set<std::wstring> seen;
    for (int index = 0; index < 16; ++index)
    {
        const std::wstring id = NewId();
        EXPECT_TRUE(IsLayerId(id));
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 16u);
}

} // namespace
} // namespace Orvex::Native::Core::VirtualSets
