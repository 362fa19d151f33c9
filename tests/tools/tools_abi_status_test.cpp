/*
 * Checks how status and text records are built, converted and released. MakeStatus and
 * ConvertStatus turn wide strings into a status whose message and detail are UTF-16, the helpers
 * below compare those texts, and a dispose call then releases what the record owns. SafeString
 * covers the opposite direction, from UTF-16 to wide text, and the string list puts many texts
 * under a single owner. Whether a record is released depends on its owner field, so the tests look
 * at owner as closely as at the text.
 */
#include "tools/src/ToolsAbiStatus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

namespace
{

using namespace Orvex::Native::Tools;

// What a caller reads in place of a message that names a path or cannot be encoded.
constexpr std::u16string_view genericFailure = u"Tool operation could not be completed.";

std::u16string TextOf(const OrvexToolsOwnedString& value)
{
    // The length decides where the text ends, not the terminator. A null record and an empty text
    // both give an empty string here, so a test that must tell them apart also uses IsEmptyRecord.
    return value.data == nullptr ? std::u16string() : std::u16string(value.data, value.length);
}

bool IsEmptyRecord(const OrvexToolsOwnedString& value)
{
    return value.data == nullptr && value.length == 0 && value.owner == nullptr;
}

// The text is terminated, owned by its own allocation, and its length leaves the
// terminator out.
void ExpectOwnedText(const OrvexToolsOwnedString& value, std::u16string_view expected)
{
    // A failed ASSERT leaves only this helper. It keeps the reads below off a null pointer, while
    // the calling test goes on and still disposes its record.
    ASSERT_NE(value.data, nullptr);
    EXPECT_EQ(value.owner, static_cast<const void*>(value.data));
    EXPECT_EQ(TextOf(value), expected);
    // The index is one past the counted text: for "abc" the length is 3 and data[3] must be the
    // terminator.
    EXPECT_EQ(value.data[value.length], u'\0');
}

TEST(ToolsAbiStatus, MessagesAreSanitizedAndCarriedAsOwnedUtf16)
{
    struct Case
    {
        const char* name;
        std::wstring message;
        std::u16string expected;
    };
    // Each row changes one thing. Outer blanks go and a line break becomes one space. U+1F3AC is a
    // surrogate pair in UTF-16, so that text has 13 code units. 501 letters are cut to 500 and
    // gain three dots, 503 units in all.
    const Case cases[] = {
        {"path", L"Failed to open C:\\Media\\clip.mp4", std::u16string(genericFailure)},
        {"safe words stay", L"Encoders2 busy", u"Encoders2 busy"},
        {"one line", L"  first\nsecond  ", u"first second"},
        {"beyond the basic plane", L"Clip \U0001F3AC ready", u"Clip \U0001F3AC ready"},
        {"long", std::wstring(501, L'a'), std::u16string(500, u'a') + u"..."},
        // Text that is no Unicode cannot be encoded; the caller still learns of the failure.
        {"not unicode", std::wstring(1, static_cast<wchar_t>(0xD800)), std::u16string(genericFailure)},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        OrvexToolsStatus status = MakeStatus(OrvexToolsStatusFailed, test.message);
        // A literal instead of sizeof, so a change in the size a status reports fails here.
        EXPECT_EQ(status.size, 64u);
        EXPECT_EQ(status.code, OrvexToolsStatusFailed);
        EXPECT_EQ(status.reserved, 0u);
        ExpectOwnedText(status.message, test.expected);
        EXPECT_TRUE(IsEmptyRecord(status.detail));
        DisposeToolsStatus(&status);
    }
}

TEST(ToolsAbiStatus, EmptyTextsOwnNothingAndUnsafeDetailsAreDropped)
{
    // An empty message stays empty; the generic sentence does not take its place.
    OrvexToolsStatus ok = MakeStatus(OrvexToolsStatusOk, L"", L"");
    EXPECT_EQ(ok.size, 64u);
    EXPECT_TRUE(IsEmptyRecord(ok.message));
    EXPECT_TRUE(IsEmptyRecord(ok.detail));
    DisposeToolsStatus(&ok);

    // A path in the detail drops the detail altogether, whereas a path in the message is replaced
    // by the generic sentence.
    OrvexToolsStatus unsafe = MakeStatus(OrvexToolsStatusFailed, L"Encoders2 busy", L"Could not open /tmp/clip.mov");
    EXPECT_TRUE(IsEmptyRecord(unsafe.detail));
    DisposeToolsStatus(&unsafe);

    OrvexToolsStatus safe = MakeStatus(OrvexToolsStatusFailed, L"Encoders2 busy", L"Queue full");
    ExpectOwnedText(safe.detail, u"Queue full");
    DisposeToolsStatus(&safe);
}

TEST(ToolsAbiStatus, DisposalZeroesTheRecordAndIsHarmlessTwiceOrOnNull)
{
    OrvexToolsStatus status = MakeStatus(OrvexToolsStatusBusy, L"Encoders2 busy", L"Queue full");
    DisposeToolsStatus(&status);
    const OrvexToolsStatus zero{};
    // Compares the whole record, so size, code and reserved must be zero along with both texts.
    EXPECT_EQ(std::memcmp(&status, &zero, sizeof(status)), 0);
    // The second call meets the zeroed record, whose null owners leave nothing to release.
    DisposeToolsStatus(&status);
    DisposeToolsStatus(nullptr);

    OrvexToolsOwnedString text = MakeOwnedToolsString(L"abc");
    DisposeOwnedToolsString(&text);
    EXPECT_TRUE(IsEmptyRecord(text));
    DisposeOwnedToolsString(&text);
    DisposeOwnedToolsString(nullptr);

    // A record that owns nothing is left exactly as it is.
    static const char16_t borrowed[] = u"x";
    // Data with a null owner is borrowed text. Disposal goes by owner, so it neither frees nor
    // clears such a record.
    OrvexToolsOwnedString unowned{borrowed, 1, 0, nullptr};
    DisposeOwnedToolsString(&unowned);
    EXPECT_EQ(unowned.data, borrowed);
    EXPECT_EQ(unowned.length, 1u);
}

TEST(ToolsAbiStatus, ToolStatusesConvertToInterfaceCodesWithTheirMessageAndNoDetail)
{
    // The last row casts 42, which matches none of the codes above, to show that an unknown value
    // becomes Failed.
    const std::pair<ToolStatusCode, OrvexToolsStatusCode> codes[] = {
        {ToolStatusCode::Ok, OrvexToolsStatusOk},
        {ToolStatusCode::InvalidArgument, OrvexToolsStatusInvalidArgument},
        {ToolStatusCode::Conflict, OrvexToolsStatusConflict},
        {ToolStatusCode::NotFound, OrvexToolsStatusNotFound},
        {ToolStatusCode::Busy, OrvexToolsStatusBusy},
        {ToolStatusCode::ShuttingDown, OrvexToolsStatusClosing},
        {ToolStatusCode::Unavailable, OrvexToolsStatusUnavailable},
        {ToolStatusCode::Canceled, OrvexToolsStatusCanceled},
        {ToolStatusCode::Failed, OrvexToolsStatusFailed},
        {static_cast<ToolStatusCode>(42), OrvexToolsStatusFailed},
    };
    for (const auto& [tool, expected] : codes)
    {
        SCOPED_TRACE(static_cast<unsigned>(tool));
        // MakeStatus carried the detail "Queue full" in an earlier test, so its absence here comes
        // from the conversion and not from the filter on details.
        OrvexToolsStatus status = ConvertStatus(ToolStatus{tool, L"Encoders2 busy", L"Queue full", L""});
        EXPECT_EQ(status.code, expected);
        ExpectOwnedText(status.message, u"Encoders2 busy");
        EXPECT_TRUE(IsEmptyRecord(status.detail));
        DisposeToolsStatus(&status);
    }
}

TEST(ToolsAbiStatus, AMessageKeyGivesItsTextInTheInterfaceLanguageAndAnUnknownKeyTheMessage)
{
    // The fourth field is the message key. When it is known, its text wins over "Bad options".
    OrvexToolsStatus keyed =
        ConvertStatus(ToolStatus{ToolStatusCode::InvalidArgument, L"Bad options", L"", L"status.257c98dc86fe44ca"});
    ExpectOwnedText(keyed.message, u"Check the selected options and try again.");
    DisposeToolsStatus(&keyed);

    OrvexToolsStatus unknown =
        ConvertStatus(ToolStatus{ToolStatusCode::InvalidArgument, L"Bad options", L"", L"status.no-such-key"});
    ExpectOwnedText(unknown.message, u"Bad options");
    DisposeToolsStatus(&unknown);
}

TEST(ToolsAbiStatus, SafeStringReadsZeroTerminatedUtf16)
{
    EXPECT_EQ(SafeString(nullptr), L"");
    EXPECT_EQ(SafeString(u""), L"");
    EXPECT_EQ(SafeString(u"clip \U0001F3AC.mp4"), L"clip \U0001F3AC.mp4");
    // 0xDC00 is the second half of a surrogate pair without its first half. The whole text is
    // given up, including the valid 'a' before it.
    const char16_t unpaired[] = {u'a', static_cast<char16_t>(0xDC00), u'\0'};
    EXPECT_EQ(SafeString(unpaired), L"");
}

TEST(ToolsAbiStatus, TextListsOwnEveryTextInOneOwnerAndDisposeWhole)
{
    OrvexToolsStringListDescriptor list{};
    list.size = sizeof(list);
    // The empty text and the lone surrogate both become empty records but keep their places, so
    // indexes in the list still match those of the input.
    ASSERT_TRUE(FillToolsStringList({L"/videos/a.MP4", L"", L"/videos/B \U0001F3AC.mov",
                                     std::wstring(1, static_cast<wchar_t>(0xD800)),
                                     L"/videos/a long name that no short text buffer holds.mkv"},
                                    list));
    EXPECT_EQ(list.size, 32u);
    ASSERT_NE(list.owner, nullptr);
    ASSERT_EQ(list.count, 5u);
    ASSERT_NE(list.items, nullptr);
    const std::u16string expected[] = {u"/videos/a.MP4", u"", u"/videos/B \U0001F3AC.mov", u"",
                                       u"/videos/a long name that no short text buffer holds.mkv"};
    for (std::uint32_t index = 0; index < list.count; ++index)
    {
        SCOPED_TRACE(index);
        const OrvexToolsOwnedString& item = list.items[index];
        // Items carry no owner of their own; the list's owner holds their characters, and they end
        // with the list.
        EXPECT_EQ(item.owner, nullptr);
        EXPECT_EQ(TextOf(item), expected[index]);
        if (!expected[index].empty())
        {
            EXPECT_EQ(item.data[item.length], u'\0');
        }
        else
        {
            EXPECT_TRUE(IsEmptyRecord(item));
        }
    }
    DisposeToolsStringList(&list);
    const OrvexToolsStringListDescriptor zero{};
    EXPECT_EQ(std::memcmp(&list, &zero, sizeof(list)), 0);
    DisposeToolsStringList(&list);
    DisposeToolsStringList(nullptr);

    OrvexToolsStringListDescriptor empty{};
    empty.size = sizeof(empty);
    // An empty input counts as success and gives a null items pointer, so readers must go by
    // count.
    ASSERT_TRUE(FillToolsStringList({}, empty));
    EXPECT_EQ(empty.count, 0u);
    EXPECT_EQ(empty.items, nullptr);
    DisposeToolsStringList(&empty);
}

} // namespace
