/*
 * Tests how the ABI records are built, converted and disposed of, along with the text filter and
 * the UTF-16 conversions they depend on. A status is typically made with MakeStatus or ToStatus,
 * read field by field, and then handed to DisposeRuntimeStatus, because its strings own heap
 * memory. Correlation numbers come from a counter shared by the whole process, so tests here
 * compare neighbouring values or a lower bound, and a helper process checks the very first number.
 * The disposal tests look at raw bytes: the size must stay and everything behind it must be zero.
 */
#include "runtime/abi/RuntimeStatus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using namespace Orvex::Native::Runtime;
namespace Abi = Orvex::Native::Abi;

// Copies by length, not up to a terminator. An empty owned string has null data, so that case is
// answered before a pointer is handed to the string constructor. The result is a copy and stays
// valid after the value is disposed of.
std::u16string Text(const OrvexRuntimeOwnedString& value)
{
    return value.data == nullptr ? std::u16string() : std::u16string(value.data, value.length);
}

// An empty string still states its size of 32. That separates it from the strings in a bare
// OkStatus record, whose size is 0 and which fail this check.
bool IsEmptyOwnedString(const OrvexRuntimeOwnedString& value)
{
    return value.size == 32 && value.data == nullptr && value.length == 0 && value.owner == nullptr;
}

// Works on any record that begins with a 32-bit size. The parameter size is the number of bytes to
// inspect, while expectedSize is the value the record must store about itself.
bool IsAllZeroExceptSize(const void* record, std::size_t size, std::uint32_t expectedSize)
{
    const auto* bytes = static_cast<const unsigned char*>(record);
    std::uint32_t storedSize = 0;
    std::memcpy(&storedSize, bytes, sizeof(storedSize));
    // Starts at byte 4, right behind the size field, and covers padding as well as members, so a
    // disposal that clears members one by one could leave bytes that fail here.
    for (std::size_t index = sizeof(std::uint32_t); index < size; ++index)
    {
        if (bytes[index] != 0)
        {
            return false;
        }
    }
    return storedSize == expectedSize;
}

TEST(RuntimeStatus, SuccessIgnoresSeverityAndRecoverabilityAndCarriesTheProductWord)
{
    // Code 0 is passed with a detail, native error 17, severity 4 and recoverability 5. The record
    // must still come back with severity 1 and zeros or empty strings for the rest, so success
    // overrides what the caller asked for.
    OrvexRuntimeStatus status = MakeStatus(0, L"", L"detail", 17, DeriveStatusCategory, 4, 5);
    EXPECT_EQ(status.size, 184u);
    EXPECT_EQ(status.code, 0u);
    EXPECT_EQ(status.category, 0u);
    EXPECT_EQ(status.severity, 1u);
    EXPECT_EQ(status.recoverability, 0u);
    EXPECT_EQ(status.nativeError, 0u);
    // No component was passed, so this is the default one.
    EXPECT_EQ(Text(status.component), u"Orvex");
    EXPECT_EQ(status.component.size, 32u);
    EXPECT_TRUE(IsEmptyOwnedString(status.operation));
    EXPECT_TRUE(IsEmptyOwnedString(status.message));
    EXPECT_TRUE(IsEmptyOwnedString(status.technicalDetails));
    // The terminator sits one past the counted length, so C callers can read the data as a
    // terminated string.
    EXPECT_EQ(status.component.data[status.component.length], u'\0');
    // The process id fills the upper 32 bits and the thread id the lower 32. Process 5 with thread
    // 7 would give 0x500000007.
    EXPECT_EQ(status.processThreadId >> 32, static_cast<std::uint64_t>(getpid()));
    EXPECT_EQ(status.processThreadId & 0xFFFFFFFFu, status.threadId);
    // The bound lies in the year 2020 when counted in milliseconds. A clock value in seconds,
    // about 1.7 billion, would fall far below it.
    EXPECT_GT(status.unixTimeMilliseconds, 1'600'000'000'000u);
    DisposeRuntimeStatus(status);
}

TEST(RuntimeStatus, DerivesCategoryAndDefaultRecoverabilityFromTheCode)
{
    struct Case
    {
        OrvexRuntimeStatusCode code;
        OrvexRuntimeErrorCategory category;
        OrvexRuntimeErrorRecoverability recoverability;
        OrvexRuntimeErrorCategory expectedCategory;
        OrvexRuntimeErrorRecoverability expectedRecoverability;
    };
    // A category of 255 asks for one derived from the code, and 255 is also the answer for codes
    // 3, 4, 8 and 10. A recoverability of 0 asks for the default, which is 3 for codes 6 and 7 and
    // 2 for the other failures. Explicit values win: {6, 255, 4} derives category 3 but keeps
    // recoverability 4. Success keeps an explicit category of 14 yet drops recoverability 3 to 0.
    const Case cases[] = {
        {1, 255, 0, 1, 2}, {2, 255, 0, 2, 2}, {3, 255, 0, 255, 2}, {4, 255, 0, 255, 2}, {5, 255, 0, 3, 2},
        {6, 255, 0, 3, 3}, {7, 255, 0, 3, 3}, {8, 255, 0, 255, 2}, {9, 255, 0, 1, 2},   {10, 255, 0, 255, 2},
        {8, 14, 3, 14, 3}, {7, 3, 1, 3, 1},   {6, 255, 4, 3, 4},   {0, 14, 3, 14, 0},
    };
    for (const Case& item : cases)
    {
        OrvexRuntimeStatus status = MakeStatus(item.code, L"Message", {}, 0, item.category, 2, item.recoverability);
        EXPECT_EQ(status.category, item.expectedCategory) << "code " << item.code;
        EXPECT_EQ(status.recoverability, item.expectedRecoverability) << "code " << item.code;
        // Every row passes severity 2, so failures show it unchanged and the success row shows it
        // forced to 1.
        EXPECT_EQ(status.severity, item.code == 0 ? 1u : 2u) << "code " << item.code;
        DisposeRuntimeStatus(status);
    }
}

TEST(RuntimeStatus, KeepsNoTechnicalDetailOrNativeError)
{
    // Even a failure drops the detail and the native error given here, so the file path in the
    // detail does not reach the caller. Only the message survives.
    OrvexRuntimeStatus status = MakeStatus(8, L"Saving failed.", L"errno 13 at /home/user/file", 13);
    EXPECT_EQ(status.nativeError, 0u);
    EXPECT_TRUE(IsEmptyOwnedString(status.technicalDetails));
    EXPECT_EQ(Text(status.message), u"Saving failed.");
    DisposeRuntimeStatus(status);
}

TEST(RuntimeStatus, CorrelationNumbersAdvanceByOneAndOkStatusCarriesNone)
{
    // A success built by MakeStatus draws a number too, which is why the failure made right after
    // it must hold exactly the next one. Another status built between the two calls would break
    // that check.
    OrvexRuntimeStatus first = MakeStatus(0, {});
    OrvexRuntimeStatus second = MakeStatus(8, L"Failed.");
    // Earlier tests in the same process may have drawn numbers already, so only the lower bound is
    // known.
    EXPECT_GE(first.correlationId, 1u);
    EXPECT_EQ(second.correlationId, first.correlationId + 1);
    DisposeRuntimeStatus(first);
    DisposeRuntimeStatus(second);

    // Unlike MakeStatus(0, ...), this draws no correlation number and records no process or
    // thread. Its strings have size 0, not the 32 of an empty owned string.
    OrvexRuntimeStatus ok = OkStatus();
    EXPECT_EQ(ok.size, 184u);
    EXPECT_EQ(ok.code, 0u);
    EXPECT_EQ(ok.severity, 1u);
    EXPECT_EQ(ok.correlationId, 0u);
    EXPECT_EQ(ok.processThreadId, 0u);
    EXPECT_EQ(ok.component.size, 0u);
    EXPECT_EQ(ok.message.size, 0u);
    EXPECT_EQ(ok.technicalDetails.size, 0u);
}

// The session's results become status records field by field; a bare success stays
// the bare record, and a failure built by the session has its texts filtered already.
TEST(RuntimeStatus, SessionResultsConvertFieldByField)
{
    // A plain success takes the OkStatus form, with no number and no component, instead of going
    // through the full record that MakeStatus fills.
    OrvexRuntimeStatus ok = ToStatus(RuntimeOk());
    EXPECT_EQ(ok.code, 0u);
    EXPECT_EQ(ok.correlationId, 0u);
    EXPECT_EQ(ok.component.size, 0u);

    const RuntimeResult closing = MakeResult(RuntimeCode::Closing, L"Please wait.", ErrorCategory::Lifecycle,
                                             ErrorSeverity::Information, ErrorRecoverability::RetryLater);
    // The default component is already set in the session's result, before any conversion to a
    // status.
    EXPECT_EQ(closing.component, L"Orvex");
    OrvexRuntimeStatus status = ToStatus(closing);
    EXPECT_EQ(status.code, ORVEX_RUNTIME_STATUS_CLOSING);
    EXPECT_EQ(status.category, ORVEX_RUNTIME_CATEGORY_LIFECYCLE);
    EXPECT_EQ(status.severity, ORVEX_RUNTIME_SEVERITY_INFORMATION);
    EXPECT_EQ(status.recoverability, ORVEX_RUNTIME_RECOVERABILITY_RETRY_LATER);
    EXPECT_EQ(Text(status.message), u"Please wait.");
    EXPECT_EQ(Text(status.component), u"Orvex");
    EXPECT_GE(status.correlationId, 1u);
    DisposeRuntimeStatus(status);

    // Both texts are replaced while the result is built, each with its own wording: the message
    // about a database row gets the request text, the operation with a drive path gets the
    // operation text. The component passes unchanged. The derived category becomes Unclassified,
    // and a recoverability of None becomes AbandonOperation.
    const RuntimeResult filtered =
        MakeResult(RuntimeCode::NotFound, L"The database row is gone.", DeriveCategory, ErrorSeverity::Warning,
                   ErrorRecoverability::None, L"Scenes", L"Open C:\\x");
    EXPECT_EQ(filtered.message, L"Request could not be completed.");
    EXPECT_EQ(filtered.operation, L"The operation could not be completed.");
    EXPECT_EQ(filtered.component, L"Scenes");
    EXPECT_EQ(filtered.category, ErrorCategory::Unclassified);
    EXPECT_EQ(filtered.recoverability, ErrorRecoverability::AbandonOperation);
    // The variable can be reused only because its former strings were disposed of above. Plain
    // assignment would otherwise overwrite their owner pointers and leak them.
    status = ToStatus(filtered);
    EXPECT_EQ(status.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(status.severity, ORVEX_RUNTIME_SEVERITY_WARNING);
    EXPECT_EQ(Text(status.operation), u"The operation could not be completed.");
    DisposeRuntimeStatus(status);
}

TEST(RuntimeStatus, TheFirstStatusOfAProcessCarriesCorrelationOne)
{
    // The counter in this process depends on which tests ran before, so the first number can be
    // seen only in a fresh process. The helper reports its verdict through its exit code, and the
    // build must define the directory it lies in.
    const std::string program = std::string(ORVEX_TEST_HELPER_DIR) + "/I_first_status_main";
    const int result = std::system(program.c_str());
    // A result of -1 means no child could be started. The exit code may be read only once
    // WIFEXITED confirms a normal end, so both checks stop the test on failure.
    ASSERT_NE(result, -1);
    ASSERT_TRUE(WIFEXITED(result));
    EXPECT_EQ(WEXITSTATUS(result), 0);
}

TEST(RuntimeStatus, ComponentAndOperationPassTheTextRule)
{
    // Component and operation are filtered separately: the component is replaced as a whole while
    // the operation beside it stays as given.
    OrvexRuntimeStatus status =
        MakeStatus(8, L"Failed.", {}, 0, DeriveStatusCategory, 3, 2, L"Runtime registry", L"Save");
    EXPECT_EQ(Text(status.component), u"Request could not be completed.");
    EXPECT_EQ(Text(status.operation), u"Save");
    DisposeRuntimeStatus(status);
}

TEST(RuntimeStatus, DisposeLeavesOnlyTheSizeAndIsHarmlessTwice)
{
    OrvexRuntimeStatus status = MakeStatus(4, L"Not there.", {}, 0, DeriveStatusCategory, 3, 2, L"Files", L"Open");
    DisposeRuntimeStatus(status);
    EXPECT_TRUE(IsAllZeroExceptSize(&status, sizeof(status), 184));
    // The first call cleared the owner pointers, so the second finds nothing to free and must
    // leave the same bytes.
    DisposeRuntimeStatus(status);
    EXPECT_TRUE(IsAllZeroExceptSize(&status, sizeof(status), 184));
}

TEST(RuntimeStatus, InvalidMessageTextThrowsWithoutLeaking)
{
    // One wchar_t holding half of a surrogate pair is no valid character, so the conversion to
    // UTF-16 has to refuse it.
    EXPECT_THROW(MakeStatus(8, std::wstring(1, static_cast<wchar_t>(0xD800))), std::invalid_argument);
    // The message and component are valid and only the operation is bad, 0x110000 being one past
    // the last Unicode value. The caller receives no record to dispose of, so anything converted
    // before the exception must be released inside MakeStatus.
    EXPECT_THROW(
        MakeStatus(8, L"Fine.", {}, 0, DeriveStatusCategory, 3, 2, L"Area", std::wstring(1, wchar_t(0x110000))),
        std::invalid_argument);
}

TEST(UserVisibleText, ReplacesTechnicalWording)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* expected;
    };
    // Two replacement sentences exist, and the wording found decides which one is used. Case does
    // not matter, as the two URL rows show. "Path" counts only as a whole word: "Path missing." is
    // replaced, but "Paths." and "Pathway closed." stay. An empty text stays empty, and a text
    // that passes keeps its own capitals.
    const Case cases[] = {
        {L"", L""},
        {L"Check the selected options and try again.", L"Check the selected options and try again."},
        {L"Keep THIS Case.", L"Keep THIS Case."},
        {L"Open the URL again.", L"Request could not be completed."},
        {L"Open the uRl again.", L"Request could not be completed."},
        {L"The haystack was searched.", L"Request could not be completed."},
        {L"Runtime handle is stale or no longer owned by this process.", L"Request could not be completed."},
        {L"Runtime create arguments did not match the C0 ABI contract.", L"Request could not be completed."},
        {L"The output flag is wrong.", L"Request could not be completed."},
        {L"Saved in C:\\Videos.", L"The operation could not be completed."},
        {L"Share \\\\server failed.", L"The operation could not be completed."},
        {L"Visit ftp://host.", L"The operation could not be completed."},
        {L"The file path is missing.", L"The operation could not be completed."},
        {L"Path missing.", L"The operation could not be completed."},
        {L"Paths.", L"Paths."},
        {L"Pathway closed.", L"Pathway closed."},
        {L"An Exception occurred.", L"The operation could not be completed."},
        {L"HRESULT 5.", L"The operation could not be completed."},
    };
    for (const Case& item : cases)
    {
        // The label narrows each wide character to one char, which loses nothing because the texts
        // in the table are ASCII.
        EXPECT_EQ(SanitizeUserVisibleRuntimeText(item.text), item.expected)
            << std::string(item.text, item.text + std::wcslen(item.text));
    }
}

TEST(AbiText, ConvertsScalarsAndSurrogatePairs)
{
    EXPECT_EQ(Abi::ToAbiText(L""), u"");
    EXPECT_EQ(Abi::ToAbiText(L"A\u00e9\uffff"), u"A\u00e9\uffff");
    // A value above 0xFFFF takes two units. 0x1F600 less 0x10000 is 0xF600; its upper ten bits,
    // 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
    EXPECT_EQ(Abi::ToAbiText(std::wstring(1, wchar_t(0x1F600))), (std::u16string{char16_t(0xD83D), char16_t(0xDE00)}));
    EXPECT_EQ(Abi::ToAbiText(std::wstring(1, wchar_t(0x10FFFF))), (std::u16string{char16_t(0xDBFF), char16_t(0xDFFF)}));
    const std::wstring longText(100, L'x');
    EXPECT_EQ(Abi::ToAbiText(longText), std::u16string(100, u'x'));

    // Three UTF-16 units shrink to two wide characters, which relies on a wchar_t of 32 bits.
    EXPECT_EQ(Abi::FromAbiText(std::u16string{char16_t(0xD83D), char16_t(0xDE00), u'a'}),
              (std::wstring{wchar_t(0x1F600), L'a'}));
    // The cast picks the pointer overload, where null counts as empty text.
    EXPECT_EQ(Abi::FromAbiText(static_cast<const char16_t*>(nullptr)), L"");
    EXPECT_EQ(Abi::FromAbiText(u"plain"), L"plain");
}

TEST(AbiText, RefusesInvalidText)
{
    // Both ends of the surrogate range, the first value past Unicode, and all bits set. The last
    // is negative where wchar_t is signed, so a plain upper bound on the signed value would let it
    // through.
    for (const std::uint32_t scalar : {0xD800u, 0xDFFFu, 0x110000u, 0xFFFFFFFFu})
    {
        try
        {
            Abi::ToAbiText(std::wstring(1, static_cast<wchar_t>(scalar)));
            ADD_FAILURE() << scalar;
        }
        catch (const std::invalid_argument& failure)
        {
            EXPECT_STREQ(failure.what(), "Invalid Unicode text.");
        }
    }
    // A low half alone, a high half at the end, a high half before a letter, and a high half
    // before a complete pair. In the last one the final two units are valid together, but the
    // first still has no partner.
    const std::u16string invalid[] = {
        {char16_t(0xDC00)},
        {u'a', char16_t(0xD83D)},
        {char16_t(0xD83D), u'a'},
        {char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)},
    };
    for (const auto& text : invalid)
    {
        try
        {
            // This direction throws the same type with a different message, so the message is
            // compared too.
            Abi::FromAbiText(text);
            ADD_FAILURE() << "accepted";
        }
        catch (const std::invalid_argument& failure)
        {
            EXPECT_STREQ(failure.what(), "Invalid UTF-16 text.");
        }
    }
}

TEST(OwnedValues, StringsAndBuffersCopyAndDispose)
{
    OrvexRuntimeOwnedString empty = MakeOwnedString(L"");
    EXPECT_TRUE(IsEmptyOwnedString(empty));

    // The letter takes one unit and 0x1F600 takes two, so the length is 3 and the terminator sits
    // at index 3.
    OrvexRuntimeOwnedString text = MakeOwnedString(std::wstring{L'a', wchar_t(0x1F600)});
    EXPECT_EQ(text.size, 32u);
    EXPECT_EQ(text.length, 3u);
    EXPECT_NE(text.owner, nullptr);
    EXPECT_EQ(text.data[3], u'\0');
    DisposeOwnedString(text);
    EXPECT_TRUE(IsEmptyOwnedString(text));
    DisposeOwnedString(text);
    EXPECT_TRUE(IsEmptyOwnedString(text));

    // An empty buffer has neither data nor owner and needs no disposal.
    OrvexRuntimeOwnedBuffer none = MakeOwnedBuffer(std::vector<std::byte>{});
    EXPECT_TRUE(IsAllZeroExceptSize(&none, sizeof(none), 32));
    OrvexRuntimeOwnedBuffer bytes = MakeOwnedBuffer(std::vector<std::uint8_t>{1, 2, 3});
    ASSERT_EQ(bytes.length, 3u);
    EXPECT_EQ(bytes.data[2], 3);
    DisposeOwnedBuffer(bytes);
    EXPECT_TRUE(IsAllZeroExceptSize(&bytes, sizeof(bytes), 32));
    DisposeOwnedBuffer(bytes);
    EXPECT_TRUE(IsAllZeroExceptSize(&bytes, sizeof(bytes), 32));
}

TEST(OwnedValues, ListsAndValuesFreeWhatTheirKindOwns)
{
    OrvexRuntimeOwnedList list{};
    list.size = 40;
    // A non-zero member makes it visible that disposal clears more than the owner.
    list.field0 = 7;
    // The record takes over this allocation through an untyped pointer, so it must have exactly
    // the type the disposal function deletes.
    auto* listOwner = new OwnedArrayOwner{std::make_unique<std::byte[]>(16)};
    list.owner = listOwner;
    DisposeOwnedList(list);
    EXPECT_TRUE(IsAllZeroExceptSize(&list, sizeof(list), 40));
    DisposeOwnedList(list);
    EXPECT_TRUE(IsAllZeroExceptSize(&list, sizeof(list), 40));

    OrvexRuntimeValue text{};
    text.size = 56;
    text.kind = ORVEX_RUNTIME_VALUE_KIND_TEXT;
    // For text the owner sits in pointer40 and is a string object; for an array the same slot
    // holds an OwnedArrayOwner. The kind alone tells disposal which type to delete.
    text.pointer40 = new OwnedWideString{u"value"};
    DisposeRuntimeValue(text);
    EXPECT_TRUE(IsAllZeroExceptSize(&text, sizeof(text), 56));

    // The size is left at 0 here, yet 56 is expected afterwards, so disposal writes the size
    // itself.
    OrvexRuntimeValue array{};
    array.kind = ORVEX_RUNTIME_VALUE_KIND_ARRAY;
    array.pointer40 = new OwnedArrayOwner{std::make_unique<std::byte[]>(8)};
    DisposeRuntimeValue(array);
    EXPECT_TRUE(IsAllZeroExceptSize(&array, sizeof(array), 56));

    OrvexRuntimeValue record{};
    record.kind = ORVEX_RUNTIME_VALUE_KIND_RECORD;
    record.pointer40 = reinterpret_cast<void*>(0x1234); // not owned by kind 7
    // A record keeps its owner in pointer48. Freeing pointer40 as the array case does would delete
    // the made-up address above.
    record.pointer48 = new OwnedArrayOwner{std::make_unique<std::byte[]>(8)};
    DisposeRuntimeValue(record);
    EXPECT_TRUE(IsAllZeroExceptSize(&record, sizeof(record), 56));

    OrvexRuntimeValue number{};
    number.kind = 2;
    number.pointer40 = reinterpret_cast<void*>(0x40); // a number's bits, owned by nobody
    DisposeRuntimeValue(number);
    EXPECT_TRUE(IsAllZeroExceptSize(&number, sizeof(number), 56));
}

} // namespace
