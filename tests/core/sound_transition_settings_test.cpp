// The collection document of a copied collection: its transition sounds follow the
// copied ids, next to the default pads; unreadable or colliding documents are refused.

#include "runtime/core/sound/SoundEffectsDocuments.h"
#include "runtime/core/sound/SoundEffectsLibrary.h"

#include "tests/core/support/N_SessionAssertions.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace Orvex::Native::Core::SoundEffects
{
namespace
{

using Testing::FailsWith;
using Testing::Succeeds;

// Pins down the exact text EncodeCollection writes and what CopyTransitionSoundSettings makes of a
// source document. The copy reads the document, replaces the ids inside its targets through the
// map it is given, and writes a new document with the default pads and no favourites, or an empty
// string when no binding is left. Document() builds the inputs and DefaultPadsJson() the expected
// pads; the output starts as stale text where the tests check that it is overwritten or cleared.
constexpr wchar_t kNotUpdated[] = L"sfx.native.library.de03edebc7";
// This key is for documents that can't be read as the format; kNotUpdated is for well-formed ones
// that can't be used, such as version 2 or two targets that end up the same.
constexpr wchar_t kUnreadable[] = L"sfx.native.library.22c0f9f17d";

// The ten default pads as the collection document writes them.
std::wstring DefaultPadsJson()
{
    std::wstring pads;
    for (int n = 1; n <= 10; ++n)
    {
        // The conversion to wstring is needed because the choice before it yields a plain pointer,
        // and two pointers can't be added.
        pads += (n == 1 ? L"" : L",") + std::wstring(L"{\"id\":\"pad_default_") + std::to_wstring(n) +
                L"\",\"name\":\"Pad " + std::to_wstring(n) + L"\",\"soundId\":\"\",\"loop\":false,\"imageFile\":\"\"}";
    }
    return pads;
}

// The version goes in as raw text, so a case can pass a quoted 1 or 1.0 and get a string or a
// fraction. The favourite is there to show that a copy leaves it behind.
std::wstring Document(const std::wstring& bindings, const std::wstring& version = L"1")
{
    return L"{\"version\":" + version + L",\"pads\":[],\"favourites\":[\"snd_a\"],\"transitionSounds\":[" + bindings +
           L"]}";
}

TEST(SoundEffectsDocuments, TheDefaultPadsAreTenNumberedUnassignedPads)
{
    State state;
    AddDefaultPads(state);
    ASSERT_EQ(state.pads.size(), 10u);
    EXPECT_EQ(state.pads.front().id, L"pad_default_1");
    EXPECT_EQ(state.pads.front().name, L"Pad 1");
    EXPECT_EQ(state.pads.back().id, L"pad_default_10");
    EXPECT_EQ(state.pads.back().name, L"Pad 10");
    for (const Pad& pad : state.pads)
    {
        EXPECT_TRUE(pad.soundId.empty());
        EXPECT_FALSE(pad.loop);
        EXPECT_TRUE(pad.imageFile.empty());
    }
}

TEST(SoundEffectsDocuments, TheCollectionDocumentIsCompactWithEveryMemberInOrder)
{
    State state;
    state.pads.push_back(Pad{L"pad_1", L"Say \"hi\" \\ now", L"snd_a", true, L"art.png"});
    state.favourites = {L"snd_a", L"snd_b"};
    // The map sorts its keys, so guest:in comes out before scene:b whatever the order here.
    state.transitionSounds = {{L"scene:b", L"snd_b"}, {L"guest:in", L"snd_a"}};
    EXPECT_EQ(EncodeCollection(state),
              L"{\"version\":1,\"pads\":[{\"id\":\"pad_1\",\"name\":\"Say \\\"hi\\\" \\\\ now\",\"soundId\":\"snd_a\","
              L"\"loop\":true,\"imageFile\":\"art.png\"}],\"favourites\":[\"snd_a\",\"snd_b\"],"
              L"\"transitionSounds\":[{\"context\":\"guest:in\",\"soundId\":\"snd_a\"},"
              L"{\"context\":\"scene:b\",\"soundId\":\"snd_b\"}]}");

    EXPECT_EQ(EncodeCollection(State{}), L"{\"version\":1,\"pads\":[],\"favourites\":[],\"transitionSounds\":[]}");

    State control;
    // The encoder doesn't apply the name rules of the state check: a tab becomes a short escape,
    // 0x01 becomes a four-digit hex escape and 0x7f is written as it is.
    control.pads.push_back(Pad{L"pad_1", L"tab\there\x01\x7f", L"", false, L""});
    EXPECT_EQ(EncodeCollection(control),
              L"{\"version\":1,\"pads\":[{\"id\":\"pad_1\",\"name\":\"tab\\there\\u0001\x7f\","
              L"\"soundId\":\"\",\"loop\":false,\"imageFile\":\"\"}],\"favourites\":[],"
              L"\"transitionSounds\":[]}");

    State invalid;
    // A high surrogate with no partner isn't valid UTF-16, and the encoder throws instead of
    // writing it or a replacement.
    invalid.favourites.push_back(std::wstring(1, static_cast<wchar_t>(0xD800)));
    EXPECT_THROW(EncodeCollection(invalid), std::invalid_argument);
}

TEST(SoundEffectsDocuments, ACopyRewritesTheTargetsNextToTheDefaultPads)
{
    // An id mapped to empty text counts as not mapped, so its binding is dropped like those of
    // scn_unmapped and och_a. guest:in holds no id and is kept as it is, and item:itm_old:show
    // keeps its ending while the middle part is replaced.
    const std::map<std::wstring, std::wstring> ids = {
        {L"scn_old", L"scn_new"}, {L"itm_old", L"itm_new"}, {L"scn_blank", L""}};
    std::wstring out = L"stale";
    ASSERT_TRUE(Succeeds(
        CopyTransitionSoundSettings(Document(L"{\"context\":\"scene:scn_old\",\"soundId\":\"snd_a\"},"
                                             L"{\"context\":\"item:itm_old:show\",\"soundId\":\"snd_b\",\"volume\":3},"
                                             L"{\"context\":\"guest:in\",\"soundId\":\"snd_c\"},"
                                             L"{\"context\":\"scene:scn_unmapped\",\"soundId\":\"snd_d\"},"
                                             L"{\"context\":\"scene:scn_blank\",\"soundId\":\"snd_e\"},"
                                             L"{\"context\":\"overlay-channel:och_a\",\"soundId\":\"snd_f\"}"),
                                    ids, out)));
    // The source's pads and favourites stay behind; the copy shows the default pads.
    EXPECT_EQ(out, L"{\"version\":1,\"pads\":[" + DefaultPadsJson() +
                       L"],\"favourites\":[],\"transitionSounds\":["
                       L"{\"context\":\"guest:in\",\"soundId\":\"snd_c\"},"
                       L"{\"context\":\"item:itm_new:show\",\"soundId\":\"snd_b\"},"
                       L"{\"context\":\"scene:scn_new\",\"soundId\":\"snd_a\"}]}");
}

TEST(SoundEffectsDocuments, NothingLeftToCopyGivesNoDocument)
{
    const std::map<std::wstring, std::wstring> ids = {{L"scn_old", L"scn_new"}};
    // The last case has one id the map lacks and one target with no id after the colon; both
    // bindings are dropped, which leaves nothing to write. That counts as success, unlike a
    // refusal, though the output is empty both times.
    const std::wstring cases[] = {
        L"",
        Document(L""),
        Document(
            L"{\"context\":\"scene:scn_gone\",\"soundId\":\"snd_a\"},{\"context\":\"scene:\",\"soundId\":\"snd_b\"}"),
    };
    for (const std::wstring& document : cases)
    {
        std::wstring out = L"stale";
        EXPECT_TRUE(Succeeds(CopyTransitionSoundSettings(document, ids, out)));
        EXPECT_TRUE(out.empty());
    }
}

TEST(SoundEffectsDocuments, RefusedDocumentsLeaveNoOutput)
{
    // Both ids lead to scn_same, so scene:scn_a and scene:scn_b would turn into one target. A
    // target repeated in the source itself is a different matter and makes the document
    // unreadable.
    const std::map<std::wstring, std::wstring> ids = {{L"scn_a", L"scn_same"}, {L"scn_b", L"scn_same"}};
    const struct
    {
        std::wstring document;
        const wchar_t* key;
    } cases[] = {
        {Document(L"", L"2"), kNotUpdated},
        // Two targets that the copy would bind twice.
        {Document(L"{\"context\":\"scene:scn_a\",\"soundId\":\"snd_a\"},{\"context\":\"scene:scn_b\",\"soundId\":\"snd_"
                  L"b\"}"),
         kNotUpdated},
        {Document(L"", L"\"1\""), kUnreadable},
        {Document(L"", L"1.0"), kUnreadable},
        {L"{\"pads\":[],\"favourites\":[],\"transitionSounds\":[]}", kUnreadable},
        {L"{\"version\":1,\"pads\":[],\"favourites\":[]}", kUnreadable},
        {L"{\"version\":1,\"transitionSounds\":{}}", kUnreadable},
        {L"not json", kUnreadable},
        {L"[1]", kUnreadable},
        {std::wstring(L"{\"version\":1,\"transitionSounds\":[]}") + static_cast<wchar_t>(0xDC00), kUnreadable},
        {Document(L"{\"context\":\"guest:in\",\"soundId\":\"snd_a\"},{\"context\":\"guest:in\",\"soundId\":\"snd_b\"}"),
         kUnreadable},
        {Document(L"{\"context\":\"guest:in\",\"soundId\":\"bad id\"}"), kUnreadable},
        {Document(L"{\"context\":\"\",\"soundId\":\"snd_a\"}"), kUnreadable},
        {Document(L"{\"context\":\"guest:in\\u0007\",\"soundId\":\"snd_a\"}"), kUnreadable},
        {Document(L"{\"context\":\"guest:in\"}"), kUnreadable},
        {Document(L"{\"context\":7,\"soundId\":\"snd_a\"}"), kUnreadable},
        {Document(L"\"guest:in\""), kUnreadable},
    };
    for (const auto& c : cases)
    {
        std::wstring out = L"stale";
        EXPECT_TRUE(FailsWith(CopyTransitionSoundSettings(c.document, ids, out), CoreErrorCode::InvalidArgument, c.key))
            << std::string(c.document.begin(), c.document.end());
        EXPECT_TRUE(out.empty());
    }
}

TEST(SoundEffectsDocuments, TargetsAndSoundIdsAreReadToTheirLimits)
{
    const std::map<std::wstring, std::wstring> ids;
    // The prefix quick: takes 6 of the 512 characters, leaving 506. One more x below makes 513 and
    // is refused, as is a sound id of 161 where 160 passes.
    const std::wstring longest(512 - 6, L'x');
    std::wstring out;
    EXPECT_TRUE(Succeeds(CopyTransitionSoundSettings(
        Document(L"{\"context\":\"quick:" + longest + L"\",\"soundId\":\"" + std::wstring(160, L'a') + L"\"}"), ids,
        out)));
    EXPECT_TRUE(FailsWith(CopyTransitionSoundSettings(
                              Document(L"{\"context\":\"quick:" + longest + L"x\",\"soundId\":\"snd_a\"}"), ids, out),
                          CoreErrorCode::InvalidArgument, kUnreadable));
    EXPECT_TRUE(FailsWith(
        CopyTransitionSoundSettings(
            Document(L"{\"context\":\"guest:in\",\"soundId\":\"" + std::wstring(161, L'a') + L"\"}"), ids, out),
        CoreErrorCode::InvalidArgument, kUnreadable));
}

} // namespace
} // namespace Orvex::Native::Core::SoundEffects
