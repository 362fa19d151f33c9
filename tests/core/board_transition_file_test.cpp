/*
 * Tests the JSON file that carries a collection's transition rules between boards. Encoding
 * replaces scene and transition ids with names, and decoding looks those names up again inside the
 * chosen collection, so much of the work here is about names that are missing, inactive,
 * duplicated or spelled differently. The tests start from one shared snapshot, change a copy where
 * needed, and compare message keys to tell which check refused the input. The last group repeats
 * the round trip through real files and covers paths, size limits and leftovers.
 */
#include "runtime/core/board/TransitionBoardFile.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;
namespace fs = std::filesystem;

SceneRecord Scene(const wchar_t* id, const wchar_t* name, const wchar_t* collection = L"c1")
{
    SceneRecord scene;
    scene.id = id;
    scene.name = name;
    scene.collection_id = collection;
    return scene;
}

SavedSceneTransitionRecord Transition(const wchar_t* id, const wchar_t* name, std::int32_t kind, bool active = true,
                                      const wchar_t* collection = L"c1")
{
    SavedSceneTransitionRecord transition;
    transition.id = id;
    transition.name = name;
    transition.transition_kind = kind;
    transition.is_active = active;
    transition.collection_id = collection;
    return transition;
}

TransitionBoardRuleRecord Rule(const wchar_t* id, const wchar_t* from, const wchar_t* to, const wchar_t* transition,
                               std::int32_t duration, const wchar_t* collection = L"c1")
{
    TransitionBoardRuleRecord rule;
    rule.id = id;
    rule.collection_id = collection;
    rule.from_scene_id = from;
    rule.to_scene_id = to;
    rule.transition_id = transition;
    rule.duration_ms = duration;
    return rule;
}

// The names collide on purpose. "main" (s2) and "Main" (s9) differ only in case but sit in
// different collections. "Fade" appears twice in c1, with kinds 2 and 9, and once more in c2 with
// kind 2. A lookup that ignored the collection or the kind would therefore find several matches.
// t3 is inactive, and r9 belongs to c2, so neither may turn up in results for c1.
DomainSnapshot Board()
{
    DomainSnapshot snapshot;
    CollectionRecord collection;
    collection.id = L"c1";
    collection.transition_board_enabled = true;
    CollectionRecord other;
    other.id = L"c2";
    snapshot.collections = {collection, other};
    snapshot.scenes = {Scene(L"s1", L"Intro \"A\""), Scene(L"s2", L"main"), Scene(L"s9", L"Main", L"c2")};
    snapshot.saved_scene_transitions = {Transition(L"t1", L"Fade", 2), Transition(L"t2", L"Fade", 9),
                                        Transition(L"t3", L"Old", 2, false), Transition(L"t9", L"Fade", 2, true, L"c2")};
    snapshot.transition_board_rules = {Rule(L"r1", L"s1", L"s2", L"t2", 750), Rule(L"r2", L"", L"s1", L"t1", 0),
                                       Rule(L"r9", L"s9", L"", L"t9", 1, L"c2")};
    return snapshot;
}

// The arguments are pasted in unescaped. Names must already carry their JSON escapes, and kind and
// duration are text so that a test can write values such as 2.0 or -1.
std::string RuleText(const std::string& from, const std::string& to, const std::string& transition,
                     const std::string& kind, const std::string& duration)
{
    return "{\"fromScene\": \"" + from + "\", \"toScene\": \"" + to + "\", \"transition\": \"" + transition +
           "\", \"transitionKind\": " + kind + ", \"durationMilliseconds\": " + duration + "}";
}

// A custom header must end with the opening bracket of the rules array, because the closing "]}"
// is added in each case.
std::string BoardText(const std::vector<std::string>& rules, const std::string& header = "")
{
    std::string text = header.empty()
                           ? "{\"format\": \"Orvex Transition Board\", \"version\": 1, \"enabled\": true, \"rules\": ["
                           : header;
    for (std::size_t i = 0; i < rules.size(); ++i)
    {
        text += (i == 0 ? "" : ",") + rules[i];
    }
    return text + "]}";
}

// The collection id is passed with blanks around it, so each decode through this helper also
// relies on the id being trimmed.
CoreResult Decode(const DomainSnapshot& snapshot, const std::string& text, bool& enabled,
                  std::vector<TransitionBoardRuleRecord>& rules)
{
    return DecodeTransitionBoardArchive(snapshot, L" c1 ", text, enabled, rules);
}

// An empty string means the text was accepted, which is why the tables below use L"" as the key of
// their valid rows.
std::wstring DecodeKey(const DomainSnapshot& snapshot, const std::string& text)
{
    bool enabled = false;
    std::vector<TransitionBoardRuleRecord> rules;
    const CoreResult result = Decode(snapshot, text, enabled, rules);
    return result.Succeeded() ? L"" : result.messageKey;
}

TEST(TransitionBoardFile, AnEmptyBoardHasTheFixedLayout)
{
    DomainSnapshot snapshot = Board();
    snapshot.transition_board_rules.clear();
    snapshot.collections[0].transition_board_enabled = false;
    std::string archive = "stale";
    ASSERT_TRUE(EncodeTransitionBoardArchive(snapshot, L"c1", {}, archive).Succeeded());
    // The layout is compared byte for byte, including the two spaces between the brackets of an
    // empty list and the final line break.
    EXPECT_EQ(archive, "{\n  \"format\": \"Orvex Transition Board\",\n  \"version\": 1,\n  \"enabled\": false,\n"
                       "  \"rules\": [  ]\n}\n");
}

TEST(TransitionBoardFile, EncodesRulesByNameAndDecodesThemBack)
{
    const DomainSnapshot snapshot = Board();
    std::string archive;
    // An empty id list selects the collection's rules as a whole: r1 and r2 are written, while r9
    // from c2 is left out.
    ASSERT_TRUE(EncodeTransitionBoardArchive(snapshot, L" c1\t", {}, archive).Succeeded());
    // Both rules name the transition "Fade", and only the kind tells t2 (9) from t1 (2). An unset
    // scene is written as an empty name, and the quotes inside "Intro "A"" are escaped.
    EXPECT_EQ(archive,
              "{\n  \"format\": \"Orvex Transition Board\",\n  \"version\": 1,\n  \"enabled\": true,\n  \"rules\": [\n"
              "    {\"fromScene\": \"Intro \\\"A\\\"\", \"toScene\": \"main\", \"transition\": \"Fade\", "
              "\"transitionKind\": 9, \"durationMilliseconds\": 750},\n"
              "    {\"fromScene\": \"\", \"toScene\": \"Intro \\\"A\\\"\", \"transition\": \"Fade\", "
              "\"transitionKind\": 2, \"durationMilliseconds\": 0}\n"
              "  ]\n}\n");

    bool enabled = false;
    std::vector<TransitionBoardRuleRecord> rules;
    ASSERT_TRUE(Decode(snapshot, archive, enabled, rules).Succeeded());
    EXPECT_TRUE(enabled);
    // The expected rules have blank ids because the file holds none; a caller has to assign its
    // own. The scene and transition ids are back, resolved from the names: "Fade" with kind 9
    // becomes t2, and with kind 2 becomes t1.
    std::vector<TransitionBoardRuleRecord> expected = {Rule(L"", L"s1", L"s2", L"t2", 750),
                                                       Rule(L"", L"", L"s1", L"t1", 0)};
    EXPECT_EQ(rules, expected);

    // A selection keeps the stored order.
    ASSERT_TRUE(EncodeTransitionBoardArchive(snapshot, L"c1", {L"r2"}, archive).Succeeded());
    ASSERT_TRUE(Decode(snapshot, archive, enabled, rules).Succeeded());
    // Selecting r2 alone leaves only the second of the two expected rules.
    EXPECT_EQ(rules, std::vector<TransitionBoardRuleRecord>{expected[1]});
}

TEST(TransitionBoardFile, EncodingRefusesMissingContent)
{
    struct Case
    {
        const char* name;
        // The lambdas capture nothing, so they convert to a plain function pointer.
        void (*change)(DomainSnapshot&);
        std::vector<std::wstring> ruleIds;
        const wchar_t* key;
    };
    // The records named here do exist in the snapshot, apart from the erased collection, yet do
    // not qualify: r9 and s9 belong to c2, and t3 is inactive. A repeated id is refused with the
    // same key as a rule of another collection. One unusable reference fails the whole export; the
    // rule is not skipped.
    const std::vector<Case> cases = {
        {"missing collection", [](DomainSnapshot& s) { s.collections.erase(s.collections.begin()); }, {},
         L"native.4ac043d04d32a13e"},
        {"an id twice", [](DomainSnapshot&) {}, {L"r1", L"r1"}, L"native.a45518cbc301f40b"},
        {"another collection's rule", [](DomainSnapshot&) {}, {L"r1", L"r9"}, L"native.a45518cbc301f40b"},
        {"inactive transition", [](DomainSnapshot& s) { s.transition_board_rules[0].transition_id = L"t3"; }, {},
         L"native.f1e542468253cdb2"},
        {"missing scene", [](DomainSnapshot& s) { s.transition_board_rules[1].to_scene_id = L"s9"; }, {},
         L"native.f1e542468253cdb2"},
    };
    for (const Case& item : cases)
    {
        // Each case changes a fresh board, so no change reaches the next case.
        DomainSnapshot snapshot = Board();
        item.change(snapshot);
        // A failed export must empty the output, so that old text cannot be mistaken for a new
        // archive.
        std::string archive = "stale";
        const CoreResult result = EncodeTransitionBoardArchive(snapshot, L"c1", item.ruleIds, archive);
        EXPECT_EQ(result.messageKey, item.key) << item.name;
        EXPECT_TRUE(archive.empty()) << item.name;
    }
}

TEST(TransitionBoardFile, DecodingChecksTheFileAndResolvesNames)
{
    const DomainSnapshot snapshot = Board();
    // Both scene names are empty, so this rule depends only on finding the transition: "Fade" with
    // kind 2 is t1.
    const std::string fade = RuleText("", "", "Fade", "2", "10");
    struct Case
    {
        const char* name;
        std::string text;
        const wchar_t* key;
    };
    // Stops before the rules member so that the first case can insert an unknown member ahead of
    // it.
    const std::string header = "{\"format\": \"Orvex Transition Board\", \"version\": 1, \"enabled\": true, ";
    // The keys separate the stages: unreadable JSON, wrong header, a rule that is no object, bad
    // field types, then names that do not resolve. Durations are accepted up to 4294967295, the
    // largest unsigned 32-bit value. Kind 4294967298 is 2^32 + 2; cut to 32 bits it would become 2
    // and wrongly match t1, so it must be reported as not found. In the last row "main" and "MAIN"
    // are both s2, so the two rules clash over one scene pair although their transitions differ.
    const std::vector<Case> cases = {
        {"valid with an unknown member", BoardText({fade}, header + "\"extra\": [1], \"rules\": ["), L""},
        {"not JSON", "{", L"native.85f88d545c5995a4"},
        {"empty", "", L"native.85f88d545c5995a4"},
        {"an array", "[]", L"native.85f88d545c5995a4"},
        {"format in capitals",
         BoardText({}, "{\"format\": \"ORVEX Transition Board\", \"version\": 1, \"enabled\": true, \"rules\": ["),
         L"native.1dc402c86489bbf0"},
        {"version 2",
         BoardText({}, "{\"format\": \"Orvex Transition Board\", \"version\": 2, \"enabled\": true, \"rules\": ["),
         L"native.1dc402c86489bbf0"},
        {"version as text",
         BoardText({}, "{\"format\": \"Orvex Transition Board\", \"version\": \"1\", \"enabled\": true, \"rules\": ["),
         L"native.1dc402c86489bbf0"},
        {"version 1.0",
         BoardText({}, "{\"format\": \"Orvex Transition Board\", \"version\": 1.5, \"enabled\": true, \"rules\": ["),
         L"native.1dc402c86489bbf0"},
        {"enabled missing", BoardText({}, "{\"format\": \"Orvex Transition Board\", \"version\": 1, \"rules\": ["),
         L"native.1dc402c86489bbf0"},
        {"a rule that is not an object", BoardText({"1"}), L"native.80c4cab5cd079592"},
        {"scene as number",
         BoardText({"{\"fromScene\": 1, \"toScene\": \"\", \"transition\": \"Fade\", \"transitionKind\": 2, "
                    "\"durationMilliseconds\": 1}"}),
         L"native.283c3472ca07ad16"},
        {"NUL in a name", BoardText({RuleText("a\\u0000b", "", "Fade", "2", "1")}), L"native.283c3472ca07ad16"},
        {"blank transition", BoardText({RuleText("", "", " \\t", "2", "1")}), L"native.0c40251d5b658b80"},
        {"kind as number", BoardText({RuleText("", "", "Fade", "2.0", "1")}), L"native.0c40251d5b658b80"},
        {"duration 4294967295", BoardText({RuleText("", "", "Fade", "2", "4294967295")}), L""},
        {"duration 4294967296", BoardText({RuleText("", "", "Fade", "2", "4294967296")}), L"native.0c40251d5b658b80"},
        {"duration -1", BoardText({RuleText("", "", "Fade", "2", "-1")}), L"native.0c40251d5b658b80"},
        {"trimmed names in other case", BoardText({RuleText(" MAIN ", "intro \\\"a\\\"", "fADE", "9", "1")}), L""},
        {"unknown scene", BoardText({RuleText("Nowhere", "", "Fade", "2", "1")}), L"native.1fffdc8054956297"},
        {"another collection's transition only", BoardText({RuleText("", "", "Fade", "5", "1")}),
         L"native.5bbc0424c62602ed"},
        {"inactive transition", BoardText({RuleText("", "", "Old", "2", "1")}), L"native.5bbc0424c62602ed"},
        {"kind too large", BoardText({RuleText("", "", "Fade", "4294967298", "1")}), L"native.5bbc0424c62602ed"},
        {"same pair in two spellings",
         BoardText({RuleText("main", "", "Fade", "2", "1"), RuleText("MAIN", "", "Fade", "9", "2")}),
         L"native.ac837bab02a392cb"},
    };
    for (const Case& item : cases)
    {
        EXPECT_EQ(DecodeKey(snapshot, item.text), item.key) << item.name;
    }

    DomainSnapshot ambiguous = snapshot;
    // A second scene in c1 now matches "main" when case is ignored. The decoder refuses to choose
    // between s2 and s3; s9 never counted, as it belongs to c2.
    ambiguous.scenes.push_back(Scene(L"s3", L"MAIN"));
    EXPECT_EQ(DecodeKey(ambiguous, BoardText({RuleText("main", "", "Fade", "2", "1")})), L"native.639f6c35bae711fc");
    // t4 clashes with t1 on both name and kind; t2 has kind 9 and does not count. The rule has
    // empty scene names, so the ambiguous scenes added above cannot fail first.
    ambiguous.saved_scene_transitions.push_back(Transition(L"t4", L"fade", 2));
    EXPECT_EQ(DecodeKey(ambiguous, BoardText({fade})), L"native.bcb6f00ad5b44941");

    bool enabled = false;
    std::vector<TransitionBoardRuleRecord> rules;
    // The text is a valid board, so the missing collection c3 is the only reason to fail.
    EXPECT_EQ(DecodeTransitionBoardArchive(snapshot, L"c3", BoardText({}), enabled, rules).messageKey,
              L"native.TransitionBoardArchive.ef2ab3c927a4");
    // The flag is read before a later rule fails.
    EXPECT_TRUE(Decode(snapshot, BoardText({"1"}), enabled, rules).Failed());
    EXPECT_TRUE(enabled);
}

// Both limits are tested at the last accepted value and one step beyond it.
TEST(TransitionBoardFile, CountsRulesAndBytes)
{
    const DomainSnapshot snapshot = Board();
    // The elements are plain numbers, not rules. With 100,001 of them the key is the one for the
    // count, which shows that the count is checked before the content of any element.
    std::string many = "{\"format\": \"Orvex Transition Board\", \"version\": 1, \"enabled\": false, \"rules\": [";
    for (int i = 0; i < 100000; ++i)
    {
        many += (i == 0 ? "1" : ",1");
    }
    // Exactly 100,000 pass the count and fail on their content.
    EXPECT_EQ(DecodeKey(snapshot, many + "]}"), L"native.80c4cab5cd079592");
    EXPECT_EQ(DecodeKey(snapshot, many + ",1]}"), L"native.97a7e0b2b1626891");

    std::string padded = BoardText({});
    // Blanks after the closing brace are legal JSON, so only the length changes. One byte more
    // gives the same key as text that cannot be parsed.
    padded.append(kTransitionBoardTextLimit - padded.size(), ' ');
    EXPECT_EQ(DecodeKey(snapshot, padded), L"");
    EXPECT_EQ(DecodeKey(snapshot, padded + " "), L"native.85f88d545c5995a4");
}

// GoogleTest builds a new fixture object for each test, so each one gets its own folder member.
class TransitionBoardFiles : public ::testing::Test
{
protected:
    Orvex::Tests::TemporaryFolder folder_;
};

TEST_F(TransitionBoardFiles, ExportAndImportGoThroughWholeFiles)
{
    const DomainSnapshot snapshot = Board();
    // The "new" folder does not exist yet, so the export has to create it.
    const fs::path file = folder_.Path() / "new" / "board.json";
    ASSERT_TRUE(ExportTransitionBoardFile(snapshot, L"c1", {}, file).Succeeded());
    EXPECT_FALSE(fs::exists(folder_.Path() / "new" / "board.json.tmp"));
    bool enabled = false;
    std::vector<TransitionBoardRuleRecord> rules;
    ASSERT_TRUE(ImportTransitionBoardFile(snapshot, L"c1", file, enabled, rules).Succeeded());
    EXPECT_EQ(rules.size(), 2U);

    // Appending an empty part leaves a path that ends in a separator and has no file name. It is
    // refused before the "dir" folder is created, with the same key as a wholly empty path.
    const CoreResult folderPath = ExportTransitionBoardFile(snapshot, L"c1", {}, folder_.Path() / "dir" / "");
    EXPECT_EQ(folderPath.messageKey, L"native.080533291c8efcee");
    EXPECT_FALSE(fs::exists(folder_.Path() / "dir"));
    EXPECT_EQ(ExportTransitionBoardFile(snapshot, L"c1", {}, {}).messageKey, L"native.080533291c8efcee");
    // Here an existing regular file stands where the parent folder should be, so the folder cannot
    // be created and the key is a different one.
    EXPECT_EQ(ExportTransitionBoardFile(snapshot, L"c1", {}, file / "x.json").messageKey, L"native.b04c020c247bb8c7");

    // A folder in the target's place cannot be replaced; no temporary file stays.
    const fs::path occupied = folder_.Path() / "occupied.json";
    // The inner folder keeps the target from being empty, and the last check shows that the failed
    // export left its content alone.
    fs::create_directories(occupied / "inside");
    EXPECT_EQ(ExportTransitionBoardFile(snapshot, L"c1", {}, occupied).messageKey, L"native.43cb1ee5cffaf95d");
    EXPECT_FALSE(fs::exists(folder_.Path() / "occupied.json.tmp"));
    EXPECT_TRUE(fs::exists(occupied / "inside"));
}

TEST_F(TransitionBoardFiles, ImportRefusesOversizedAndMissingFiles)
{
    const DomainSnapshot snapshot = Board();
    const fs::path file = folder_.Path() / "big.json";
    {
        // A valid board padded with blanks to one byte over the file limit, so nothing but the
        // size can cause the refusal. The stream below is a temporary and closes the file before
        // the import reads it.
        std::string text = BoardText({});
        text.append(kTransitionBoardFileLimit + 1 - text.size(), ' ');
        std::ofstream(file, std::ios::binary) << text;
    }
    // Both outputs start with other than their empty values, so the checks prove that a refused
    // import resets them.
    bool enabled = true;
    std::vector<TransitionBoardRuleRecord> rules = {TransitionBoardRuleRecord{}};
    EXPECT_EQ(ImportTransitionBoardFile(snapshot, L"c1", file, enabled, rules).messageKey, L"native.901d4837eee333a8");
    EXPECT_FALSE(enabled);
    EXPECT_TRUE(rules.empty());
    // Cutting the file to the limit removes one trailing blank, so the JSON stays whole.
    fs::resize_file(file, kTransitionBoardFileLimit);
    // A file of the limit is read and decoded with that limit (over the text limit).
    EXPECT_TRUE(ImportTransitionBoardFile(snapshot, L"c1", file, enabled, rules).Succeeded());

    // A missing file and a folder give the same key as an oversized file, so a caller cannot tell
    // these cases apart by the key.
    EXPECT_EQ(ImportTransitionBoardFile(snapshot, L"c1", folder_.Path() / "missing.json", enabled, rules).messageKey,
              L"native.901d4837eee333a8");
    EXPECT_EQ(ImportTransitionBoardFile(snapshot, L"c1", folder_.Path(), enabled, rules).messageKey,
              L"native.901d4837eee333a8");
    // The file itself is acceptable, so the failure comes from decoding for the unknown collection
    // c3. The key is the decoder's own key with the name of the import step appended, so code that
    // compares keys must expect both forms.
    EXPECT_EQ(ImportTransitionBoardFile(snapshot, L"c3", file, enabled, rules).messageKey,
              L"native.TransitionBoardArchive.ef2ab3c927a4.TransitionBoardArchive.ImportTransitionBoardFile");
}

} // namespace
