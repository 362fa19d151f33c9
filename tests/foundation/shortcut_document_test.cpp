/*
 * Pins down the text form in which a list of shortcut bindings is stored: a header line, then one
 * line per binding with 14 escaped fields between tabs. Documents are put together from raw
 * fields, one of them is spoiled or stretched to a limit, and the result goes through the parser.
 * Both expectation helpers start from a list that already holds a sentinel, so a rejection shows
 * that it changed nothing and a success shows that it replaced the old content. The last tests
 * call the escaping, splitting and number steps directly.
 */
#include "foundation/shortcuts/ShortcutBindings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;

// The line feed belongs to the header: the same text without it is among the rejected documents.
constexpr std::wstring_view kHeaderLine = L"ORVEX_LOCAL_CONTROLS_CURRENT_V2\n";
// Rejections share this one text whatever the cause, so the table tests name the failing row
// through SCOPED_TRACE.
constexpr std::wstring_view kInvalidMessage = L"Shortcut assignments contain invalid or duplicate values.";

// Fills the three texts that may not be empty (id, command and control) and leaves the rest at the
// record's defaults, which must themselves survive a round trip.
ShortcutBindingRecord Binding(std::wstring id)
{
    ShortcutBindingRecord binding;
    binding.bindingId = std::move(id);
    binding.commandId = L"scene.switch";
    binding.controlId = L"Ctrl+K";
    return binding;
}

// One document line from its 14 raw (already escaped) fields.
std::wstring Line(const std::vector<std::wstring>& fields)
{
    std::wstring line;
    for (std::size_t index = 0; index < fields.size(); ++index)
    {
        // The tab goes in front of each field but the first, so 14 fields get 13 tabs. An extra
        // tab at the end would read as a fifteenth, empty field.
        if (index > 0)
        {
            line += L'\t';
        }
        line += fields[index];
    }
    return line + L'\n';
}

// The positions are used as indexes by the tests below: 0 id, 1 command, 2 device kind, 3 action
// kind, 4 enabled, 5 web controller flag, 6 control, 7 display or source, 8 scope, 9 title, 10
// description, 11 duration, 12 parameters, 13 collection.
std::vector<std::wstring> ValidFields(std::wstring id = L"b1")
{
    return {std::move(id), L"scene.switch", L"1", L"1", L"1", L"0",  L"Ctrl+K",
            L"",           L"Global",       L"",  L"",  L"",  L"{}", L""};
}

// Built anew on each call, so ExpectRejected compares the parsed list with an untouched copy.
std::vector<ShortcutBindingRecord> SentinelList()
{
    ShortcutBindingRecord sentinel = Binding(L"existing");
    sentinel.title = L"kept";
    return {sentinel};
}

void ExpectRejected(const std::wstring& document)
{
    std::vector<ShortcutBindingRecord> bindings = SentinelList();
    const CoreResult result = ParseShortcutBindings(document, bindings);
    EXPECT_EQ(result.code, CoreErrorCode::InvalidState);
    EXPECT_EQ(result.message, kInvalidMessage);
    EXPECT_EQ(result.messageKey, L"native.64abe9987e62399b");
    EXPECT_EQ(bindings, SentinelList()) << "a rejected document must leave the list as it was";
}

// Hands the parsed list back for further checks. A fatal ASSERT cannot be used here, because it
// returns without a value; callers therefore assert the size before they index.
std::vector<ShortcutBindingRecord> ExpectAccepted(const std::wstring& document)
{
    std::vector<ShortcutBindingRecord> bindings = SentinelList();
    const CoreResult result = ParseShortcutBindings(document, bindings);
    EXPECT_TRUE(result.Succeeded()) << std::string(result.message.begin(), result.message.end());
    return bindings;
}

TEST(ShortcutDocument, DataKeyNamesTheStoredSetting)
{
    EXPECT_EQ(std::wstring_view(kShortcutBindingsDataKey), L"automation.localControls.bindings");
}

TEST(ShortcutDocument, EmptyListIsTheHeaderAlone)
{
    EXPECT_EQ(SerializeShortcutBindings({}), kHeaderLine);
    EXPECT_TRUE(ExpectAccepted(std::wstring(kHeaderLine)).empty());
}

TEST(ShortcutDocument, EmptyTextClearsTheList)
{
    // Text of length zero is accepted without a header, while other text that lacks the header at
    // its start is refused.
    EXPECT_TRUE(ExpectAccepted(L"").empty());
}

TEST(ShortcutDocument, SerializesFieldsInOrder)
{
    // Neighbouring fields get different values, such as 2 and 3 for the kinds and 0 and 1 for the
    // flags, so two swapped columns would show.
    ShortcutBindingRecord binding = Binding(L"b1");
    binding.deviceKind = 2;
    binding.actionKind = 3;
    binding.enabled = false;
    binding.showInWebController = true;
    binding.displayOrSource = L"Display";
    binding.scope = L"Viruzi Dedovazu";
    binding.title = L"Title";
    binding.description = L"Desc";
    binding.durationText = L"5s";
    binding.commandParameters = L"{\"sceneId\":\"s1\"}";
    binding.collectionId = L"c1";
    EXPECT_EQ(SerializeShortcutBindings({binding}), std::wstring(kHeaderLine) +
                                                        L"b1\tscene.switch\t2\t3\t0\t1\tCtrl+K\tDisplay\tViruzi "
                                                        L"Dedovazu\tTitle\tDesc\t5s\t{\"sceneId\":\"s1\"}\tc1\n");
}

TEST(ShortcutDocument, RoundTripKeepsControlCharactersAndBackslashes)
{
    ShortcutBindingRecord first = Binding(L"id\\with\ttab");
    first.title = L"line\nfeed\rreturn\\\\";
    // A backslash followed by the letter t. Unless the backslash itself is escaped, reading the
    // document back would turn the pair into a tab.
    first.description = L"\\t is not a tab";
    first.displayOrSource = L"\t\n\r\\";
    first.commandParameters = L"{\"text\":\"a\\tb\",\"flag\":true,\"count\":3,\"ids\":[\"x\",\"y\"]}";
    // The last character lies beyond U+FFFF and is written as a single unit, which needs a wchar_t
    // wider than 16 bits.
    first.durationText = L"\x00e9\x4e2d\x1f600";
    ShortcutBindingRecord second = Binding(L"second");
    second.enabled = false;
    second.scope.clear();
    second.collectionId = L"collection";

    const std::wstring document = SerializeShortcutBindings({first, second});
    // Only line ends are raw line feeds: the header, and one per binding.
    EXPECT_EQ(std::count(document.begin(), document.end(), L'\n'), 3);
    EXPECT_EQ(document.find(L'\r'), std::wstring::npos);
    EXPECT_EQ(ExpectAccepted(document), (std::vector<ShortcutBindingRecord>{first, second}));
}

TEST(ShortcutDocument, ParsesDefaultsFlagsAndNumbers)
{
    std::vector<std::wstring> fields = ValidFields();
    // Leading zeros do not count: 0005 is 5 and 0004 is 4. These are also the highest kinds
    // accepted, since device kind 6 and action kind 5 are rejected below.
    fields[2] = L"0005";
    fields[3] = L"0004";
    fields[4] = L"0";
    fields[5] = L"1";
    fields[8] = L"";
    const auto bindings = ExpectAccepted(std::wstring(kHeaderLine) + Line(fields));
    ASSERT_EQ(bindings.size(), 1u);
    EXPECT_EQ(bindings[0].deviceKind, 5u);
    EXPECT_EQ(bindings[0].actionKind, 4u);
    EXPECT_FALSE(bindings[0].enabled);
    EXPECT_TRUE(bindings[0].showInWebController);
    EXPECT_EQ(bindings[0].scope, L"") << "an empty scope field is taken as it is";
}

TEST(ShortcutDocument, LastLineNeedNotEndWithLineFeedAndBlankLinesAreSkipped)
{
    std::wstring second = Line(ValidFields(L"b2"));
    // Drops the final line feed, so the last binding ends with the document itself.
    second.pop_back();
    const auto bindings =
        ExpectAccepted(std::wstring(kHeaderLine) + L"\n" + Line(ValidFields(L"b1")) + L"\n\n" + second);
    ASSERT_EQ(bindings.size(), 2u);
    EXPECT_EQ(bindings[0].bindingId, L"b1");
    EXPECT_EQ(bindings[1].bindingId, L"b2");
}

TEST(ShortcutDocument, BindingIdsAreComparedExactly)
{
    // Ids that differ in case are two bindings; the same id twice makes the whole document
    // invalid.
    const auto bindings =
        ExpectAccepted(std::wstring(kHeaderLine) + Line(ValidFields(L"Key")) + Line(ValidFields(L"key")));
    EXPECT_EQ(bindings.size(), 2u);
    ExpectRejected(std::wstring(kHeaderLine) + Line(ValidFields(L"key")) + Line(ValidFields(L"key")));
}

TEST(ShortcutDocument, RejectsBadHeaders)
{
    const std::wstring line = Line(ValidFields());
    // The header must match to the character and stand at the very start. A line feed in front of
    // it is refused, although empty lines after it are skipped.
    for (const std::wstring& document : {
             std::wstring(L"ORVEX_LOCAL_CONTROLS_CURRENT_V2\r\n") + line,
             std::wstring(L"ORVEX_LOCAL_CONTROLS_CURRENT_V2"),
             std::wstring(L"ORVEX_LOCAL_CONTROLS_CURRENT_V1\n") + line,
             std::wstring(L" ORVEX_LOCAL_CONTROLS_CURRENT_V2\n"),
             line,
             std::wstring(L"\n") + std::wstring(kHeaderLine),
         })
    {
        SCOPED_TRACE(std::string(document.begin(), document.end()));
        ExpectRejected(document);
    }
}

TEST(ShortcutDocument, RejectsInvalidLines)
{
    struct Case
    {
        const char* what;
        std::size_t field;
        std::wstring value;
    };
    const std::wstring longText(8193, L'a');
    // Each value replaces one raw field and is not escaped, so the backslashes reach the reader as
    // written. 4294967297 is 2^32 + 1 and would pass as device kind 1 if it were cut to 32 bits.
    // 0xD800 is half of a surrogate pair and no character by itself. Parameters must be an object
    // whose values are strings, numbers, booleans or arrays of strings; null, nested objects and
    // mixed arrays are refused.
    const Case cases[] = {
        {"empty id", 0, L""},
        {"reserved id", 0, L"catalog:scene.switch"},
        {"id over 256 characters", 0, std::wstring(257, L'i')},
        {"empty command", 1, L""},
        {"empty control", 6, L""},
        {"device kind 0", 2, L"0"},
        {"device kind 6", 2, L"6"},
        {"device kind with sign", 2, L"+1"},
        {"device kind with blank", 2, L" 1"},
        {"device kind empty", 2, L""},
        {"device kind beyond 32 bits", 2, L"4294967297"},
        {"device kind not a scalar value", 2, std::wstring(1, static_cast<wchar_t>(0xD800))},
        {"action kind 0", 3, L"0"},
        {"action kind 5", 3, L"5"},
        {"enabled not a flag", 4, L"true"},
        {"enabled 2", 4, L"2"},
        {"web controller flag empty", 5, L""},
        {"overlong title", 9, longText},
        {"overlong collection", 13, longText},
        {"parameters empty", 12, L""},
        {"parameters an array", 12, L"[]"},
        {"parameters a string", 12, L"\"x\""},
        {"parameters broken", 12, L"{\"a\":"},
        {"parameter null", 12, L"{\"a\":null}"},
        {"parameter object", 12, L"{\"a\":{}}"},
        {"parameter array with a number", 12, L"{\"a\":[\"x\",1]}"},
        {"parameters overlong", 12, L"{\"a\":\"" + std::wstring(65536, L'x') + L"\"}"},
        {"escape of x", 9, L"a\\xb"},
        {"lone trailing backslash", 13, L"c1\\"},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        std::vector<std::wstring> fields = ValidFields();
        fields[entry.field] = entry.value;
        // A valid line comes first, so the parser has already read one good binding when it meets
        // the bad one and must still leave the caller's list alone.
        ExpectRejected(std::wstring(kHeaderLine) + Line(ValidFields(L"good")) + Line(fields));
    }
}

TEST(ShortcutDocument, RejectsWrongFieldCountsAndBlankOnlyLines)
{
    std::vector<std::wstring> thirteen = ValidFields();
    thirteen.pop_back();
    std::vector<std::wstring> fifteen = ValidFields();
    fifteen.push_back(L"extra");
    ExpectRejected(std::wstring(kHeaderLine) + Line(thirteen));
    ExpectRejected(std::wstring(kHeaderLine) + Line(fifteen));
    // Only a line of length zero is skipped. A single blank or carriage return counts as a line
    // with one field and fails the count of 14.
    ExpectRejected(std::wstring(kHeaderLine) + Line(ValidFields()) + L" \n");
    ExpectRejected(std::wstring(kHeaderLine) + Line(ValidFields()) + L"\r\n");
}

TEST(ShortcutDocument, AcceptsFieldsAtTheirLimits)
{
    std::vector<std::wstring> fields = ValidFields(std::wstring(256, L'i'));
    fields[9] = std::wstring(8192, L't');
    // The frame {"a":""} takes 8 characters, so 65528 letters bring the field to exactly 65536.
    fields[12] = L"{\"a\":\"" + std::wstring(65536 - 8, L'x') + L"\"}";
    ASSERT_EQ(fields[12].size(), 65536u);
    const auto bindings = ExpectAccepted(std::wstring(kHeaderLine) + Line(fields));
    ASSERT_EQ(bindings.size(), 1u);
    EXPECT_EQ(bindings[0].title.size(), 8192u);
}

TEST(ShortcutDocument, HoldsAtMost8192Bindings)
{
    std::vector<ShortcutBindingRecord> list;
    for (int index = 0; index < 8192; ++index)
    {
        // The index keeps the ids distinct; repeated ids would be rejected before the count could
        // matter.
        list.push_back(Binding(L"b" + std::to_wstring(index)));
    }
    const std::wstring full = SerializeShortcutBindings(list);
    EXPECT_EQ(ExpectAccepted(full).size(), 8192u);
    ExpectRejected(full + Line(ValidFields(L"one-too-many")));
}

TEST(ShortcutDocument, RejectsTextOverTheSizeLimit)
{
    // A blank tail would be skipped; only the length makes this document invalid.
    std::wstring document = std::wstring(kHeaderLine) + Line(ValidFields());
    // Pads with line feeds to one character over 8388608. The second resize removes just one of
    // them, and the same document is accepted.
    document.resize(8388609, L'\n');
    ExpectRejected(document);
    document.resize(8388608);
    EXPECT_EQ(ExpectAccepted(document).size(), 1u);
}

TEST(ShortcutDocument, EscapeAndFields)
{
    EXPECT_EQ(ShortcutDocument::Escape(L"a\tb\nc\rd\\e"), L"a\\tb\\nc\\rd\\\\e");
    EXPECT_EQ(ShortcutDocument::Escape(L"plain \x00e9"), L"plain \x00e9");

    std::vector<std::wstring> fields{L"stale"};
    // An empty line still yields one empty field. The result is false because one is not 14, and
    // the stale entry is replaced even so.
    EXPECT_FALSE(ShortcutDocument::Fields(L"", fields));
    EXPECT_EQ(fields, std::vector<std::wstring>{L""});

    // Splitting happens at raw tabs, while a backslash with t is content. The first field
    // therefore holds a real tab after decoding, and the 13 raw tabs give 14 fields.
    const std::wstring line = L"a\\t\\n\\r\\\\\t\t\t\t\t\t\t\t\t\t\t\t\tlast";
    ASSERT_TRUE(ShortcutDocument::Fields(line, fields));
    ASSERT_EQ(fields.size(), 14u);
    EXPECT_EQ(fields[0], L"a\t\n\r\\");
    EXPECT_EQ(fields[1], L"");
    EXPECT_EQ(fields[13], L"last");
}

TEST(ShortcutDocument, Number)
{
    struct Case
    {
        std::wstring text;
        bool ok;
        unsigned value;
    };
    // The value decides, not the length: twenty digits with leading zeros give 7, while 4294967296
    // is one too large for 32 bits. U+0661 is a digit in Unicode but not in ASCII, and is refused.
    const Case cases[] = {
        {L"0", true, 0},
        {L"0001", true, 1},
        {L"4294967295", true, 4294967295u},
        {L"4294967296", false, 0},
        {L"", false, 0},
        {L"-1", false, 0},
        {L"+1", false, 0},
        {L"1 ", false, 0},
        {L"1a", false, 0},
        {L"\x0661", false, 0},
        {L"00000000000000000007", true, 7},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(std::string(entry.text.begin(), entry.text.end()));
        unsigned value = 99;
        EXPECT_EQ(ShortcutDocument::Number(entry.text, value), entry.ok);
        // The value is compared for accepted text alone; what it holds after a failure is left
        // open, so callers should not rely on it.
        if (entry.ok)
        {
            EXPECT_EQ(value, entry.value);
        }
    }
}

} // namespace
