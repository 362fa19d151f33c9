/*
 * Runs help queries as registry commands and turns a link into QR module text. RunHelpCatalogQuery
 * packs UTF-8 arguments into a core mutation payload and sends it through the registry;
 * ExecuteHelpCatalogQuery, the handler, checks the payload's shape, turns its texts back into
 * UTF-8, asks the catalog and widens the JSON answer. Refusals travel as rejected results and
 * become std::invalid_argument again in RunHelpCatalogQuery. ExecuteLinkQrEncode shares the
 * payload type but goes to the runtime instead of the catalog. Nothing is kept between calls.
 */
#include "automation/src/HelpCatalogCommands.h"

#include "automation/src/AutomationRecords.h"
#include "automation/src/AutomationUiMessages.h"
#include "automation/src/CoreCommandHandlers.h"
#include "automation/src/HelpCatalog.h"
#include "automation/src/InvocationRecords.h"

#include "foundation/text/TextEncoding.h"

#include "orvex/runtime/qr_code.h"

#include <cstring>
#include <stdexcept>

namespace Orvex::Native::Automation
{

namespace
{

constexpr std::uint32_t HelpQueryOperation = 186;
constexpr std::uint32_t CoreDomainMutationSize = sizeof(OrvexAutomationCoreDomainMutationPayload);
// Applied twice by ReadHelpQueryText, to the code units and then to the UTF-8 bytes: 100
// characters of two bytes each pass the first test and fail the second at 200 bytes. It equals the
// byte limit Help::Search sets.
constexpr std::size_t HelpTextLimit = 160;
constexpr std::size_t HelpIdLimit = 192;
// Also bounds the byte offset of an excerpt, since UnusedFieldsEmpty tests value2 for all three
// commands.
constexpr std::uint32_t HelpOffsetLimit = 100000;
constexpr std::uint32_t HelpPageLimit = 40;
constexpr std::size_t LinkTextLimit = 4096;
// The word after the six numbers, which the help queries require to be zero too.
constexpr std::size_t CheckedWordOffset = 1208;
// A text answer whose form the command defines (here the QR modules), not JSON.
constexpr std::uint32_t TextAnswerKind = 5;

constexpr const wchar_t* InvalidQueryKey =
    L"automation.workspace.job.invalid.CoreCommandHandlers.ExecuteHelpCatalogQuery";
constexpr const wchar_t* LinkQrKey = L"link.share.qr.unavailable.CoreCommandHandlers.RegisterCoreCommandHandlers";

OrvexAutomationCommandResult Rejected(const wchar_t* key)
{
    return MakeCommandResult(ORVEX_AUTOMATION_RESULT_REJECTED, 0, AutomationUiMessage(key));
}

// Copies the bytes instead of casting, so the record needs no particular alignment. The copy is
// shallow: its text pointers still lead to the caller's memory, which must stay alive while the
// handler runs.
OrvexAutomationCoreDomainMutationPayload ReadPayload(const OrvexAutomationCommandInvocation& invocation) noexcept
{
    OrvexAutomationCoreDomainMutationPayload payload;
    std::memcpy(&payload, PayloadRecord(invocation), sizeof(payload));
    return payload;
}

// The fields no help query uses, all empty; value2 within its limit.
bool UnusedFieldsEmpty(const OrvexAutomationCoreDomainMutationPayload& payload) noexcept
{
    const bool texts = payload.text2 == nullptr && payload.text3 == nullptr && payload.text6 == nullptr &&
                       payload.text7 == nullptr && payload.text8 == nullptr && payload.text9 == nullptr;
    const bool counts = payload.textCount == 0 && payload.settingCount == 0 && payload.switcherItemCount == 0;
    const bool values = payload.value1 == 0 && payload.value4 == 0 && payload.value5 == 0 && payload.value6 == 0 &&
                        payload.value7 == 0 && payload.value8 == 0 && payload.value9 == 0;
    // A comparison with zero is false for not-a-number, which is refused with the rest.
    const bool numbers = payload.number1 == 0.0 && payload.number2 == 0.0 && payload.number3 == 0.0 &&
                         payload.number4 == 0.0 && payload.number5 == 0.0 && payload.number6 == 0.0;
    const bool words = payload.flags == 0 && ReadAt<std::uint32_t>(payload.transitionOverride, 0) == 0 &&
                       ReadAt<std::uint32_t>(&payload, CheckedWordOffset) == 0;
    // text1, text4, text5 and value3 are left to QueryCatalog, because whether they may be set
    // depends on the command.
    return texts && counts && values && numbers && words && payload.value2 <= HelpOffsetLimit;
}

// The catalog's answer; `shaped` false (and nothing asked) for a request whose fields
// do not fit its command. std::invalid_argument for a text the payload cannot carry
// or a query the catalog refuses.
std::string QueryCatalog(std::uint32_t commandId, const OrvexAutomationCoreDomainMutationPayload& payload, bool& shaped)
{
    // Cleared first, so each early return below reports a misfit without setting it again.
    shaped = false;
    if (commandId == HelpSearchCommandId)
    {
        // An article id has no place in a search, and a limit of 0 is refused rather than read as
        // a default: 1 and 40 pass, 0 and 41 do not.
        if (payload.text1 != nullptr || payload.value3 == 0 || payload.value3 > HelpPageLimit)
        {
            return {};
        }
        shaped = true;
        const std::string query = ReadHelpQueryText(payload.text4, HelpTextLimit);
        const std::string section = ReadHelpQueryText(payload.text5, HelpTextLimit);
        return Help::Search(query, section, payload.value2, payload.value3);
    }
    // Neither id command takes a query, section or limit. value2 is the byte offset of an excerpt,
    // but an article comes whole, so there it must be 0.
    if (payload.text4 != nullptr || payload.text5 != nullptr || payload.value3 != 0 ||
        (commandId == HelpArticleCommandId && payload.value2 != 0))
    {
        return {};
    }
    const std::string id = ReadHelpQueryText(payload.text1, HelpIdLimit);
    // A null id and an empty one both arrive here as the empty text and count as a misfit.
    if (id.empty())
    {
        return {};
    }
    shaped = true;
    return commandId == HelpArticleCommandId ? Help::Article(id) : Help::ReadForAssistant(id, payload.value2);
}

// Frees the runtime's QR matrix on every path.
class HeldMatrix
{
public:
    // The size goes in after the member's zero initialization, so the matrix is in a defined state
    // for the destructor even when encoding fails.
    HeldMatrix() noexcept { matrix_.size = sizeof(matrix_); }
    ~HeldMatrix() { orvex_runtime_qr_code_matrix_dispose(&matrix_); }
    HeldMatrix(const HeldMatrix&) = delete;
    HeldMatrix& operator=(const HeldMatrix&) = delete;

    OrvexRuntimeQrCodeMatrix matrix_{};
};

// The code units before the terminator, or limit + 1 when there are more than limit.
std::size_t BoundedLength(const char16_t* text, std::size_t limit) noexcept
{
    // Reads no further than text[limit]. With a limit of 3, "abc" gives 3 and "abcdef" gives 4
    // after four units are read, so a missing terminator cannot lead the scan on. `text` must not
    // be null.
    std::size_t length = 0;
    while (length <= limit && text[length] != 0)
    {
        ++length;
    }
    return length;
}

} // namespace

bool IsHelpCatalogQueryCommand(std::uint32_t commandId) noexcept
{
    return commandId == HelpSearchCommandId || commandId == HelpArticleCommandId || commandId == HelpExcerptCommandId;
}

std::string ReadHelpQueryText(const char16_t* text, std::size_t limit)
{
    if (text == nullptr)
    {
        return {};
    }
    const std::size_t length = BoundedLength(text, limit);
    if (length > limit)
    {
        throw std::invalid_argument("Invalid help text");
    }
    const std::wstring wide = FromAbiText(text, length);
    std::string utf8;
    for (const wchar_t character : wide)
    {
        // FromAbiText hands out scalar values only.
        Core::Text::Detail::AppendUtf8Scalar(static_cast<std::uint32_t>(character), utf8);
        // Tested after each character, so the result stops growing within one character of the
        // limit.
        if (utf8.size() > limit)
        {
            throw std::invalid_argument("Invalid help text");
        }
    }
    return utf8;
}

OrvexAutomationCommandResult ExecuteHelpCatalogQuery(const OrvexAutomationCommandInvocation& invocation)
{
    // The kind comes first because it decides whether the record's bytes may be read as this
    // struct at all.
    if (invocation.payload.kind != PayloadKind::CoreDomainMutation)
    {
        return Rejected(InvalidQueryKey);
    }
    const OrvexAutomationCoreDomainMutationPayload payload = ReadPayload(invocation);
    if (payload.size != CoreDomainMutationSize || payload.operation != HelpQueryOperation ||
        !UnusedFieldsEmpty(payload) || !IsHelpCatalogQueryCommand(invocation.commandId))
    {
        return Rejected(InvalidQueryKey);
    }
    std::string json;
    // A misfit, an overlong text, an unknown article and a page past the end all give the same
    // rejection. Other exceptions pass through to the caller.
    try
    {
        bool shaped = false;
        json = QueryCatalog(invocation.commandId, payload, shaped);
        if (!shaped)
        {
            return Rejected(InvalidQueryKey);
        }
    }
    catch (const std::invalid_argument&)
    {
        return Rejected(InvalidQueryKey);
    }
    std::wstring wide;
    // A failure here lies in the catalog's content and not in the request, so it is thrown instead
    // of answered as a rejection.
    if (!Core::Text::TryUtf8ToWide(json, wide))
    {
        throw std::runtime_error("Invalid help content");
    }
    return CoreCommandJsonResult(wide);
}

std::string RunHelpCatalogQuery(CommandRegistry& registry, std::uint32_t commandId, std::string_view text,
                                std::string_view secondText, std::uint32_t offset, std::uint32_t limit)
{
    // Payload texts end at the first zero unit, so a query with a zero byte inside would silently
    // be cut there: "ab", zero, "cd" would search for "ab".
    if (!IsHelpCatalogQueryCommand(commandId) || text.find('\0') != std::string_view::npos ||
        secondText.find('\0') != std::string_view::npos)
    {
        throw std::invalid_argument("Invalid help request");
    }
    std::wstring wideText;
    std::wstring wideSecond;
    if (!Core::Text::TryUtf8ToWide(text, wideText) || !Core::Text::TryUtf8ToWide(secondText, wideSecond))
    {
        throw std::invalid_argument("Invalid help request");
    }
    // The payload holds bare pointers into these two strings, so they must outlive the Execute
    // call below.
    const std::u16string first = ToAbiText(wideText);
    const std::u16string second = ToAbiText(wideSecond);

    OrvexAutomationCommandInvocation invocation{};
    invocation.size = InvocationSize;
    invocation.commandId = commandId;
    invocation.payload.size = PayloadSize;
    invocation.payload.kind = PayloadKind::CoreDomainMutation;
    invocation.context.size = ContextSize;
    invocation.context.origin = ORVEX_AUTOMATION_ORIGIN_VIEWER;
    OrvexAutomationCoreDomainMutationPayload payload{};
    payload.size = CoreDomainMutationSize;
    payload.operation = HelpQueryOperation;
    (commandId == HelpSearchCommandId ? payload.text4 : payload.text1) = first.c_str();
    // The id commands demand a null text5, while a search reads null as the empty section, so null
    // suits all three. The first text is passed even when empty; as an id it is then refused by
    // the handler.
    payload.text5 = second.empty() ? nullptr : second.c_str();
    payload.value2 = offset;
    payload.value3 = limit;
    std::memcpy(invocation.payload.record.bytes, &payload, sizeof(payload));

    OrvexAutomationCommandResult result = registry.Execute(invocation);
    // The form Rejected gives: code and lifecycle both have to match, and any other unsuccessful
    // result ends as the runtime error below.
    const bool refused = result.code == ORVEX_AUTOMATION_RESULT_REJECTED && result.lifecycle == 0;
    const bool answered = result.code == ORVEX_AUTOMATION_RESULT_SUCCEEDED &&
                          result.dataKind == ORVEX_AUTOMATION_DATA_JSON && result.data.data != nullptr;
    std::wstring wide;
    bool readable = false;
    // An unreadable answer must not leave before the result is released, so the exception ends
    // here and `readable` stays false.
    try
    {
        if (answered)
        {
            wide = FromAbiText(result.data.data, result.data.length);
            readable = true;
        }
    }
    catch (const std::invalid_argument&)
    {
    }
    // Released before either throw below; the text was already copied into `wide`.
    DisposeCommandResult(result);
    if (refused)
    {
        throw std::invalid_argument("Invalid help request");
    }
    std::string json;
    if (!readable || !Core::Text::TryWideToUtf8(wide, json))
    {
        throw std::runtime_error("Could not read Help resources");
    }
    return json;
}

OrvexAutomationCommandResult ExecuteLinkQrEncode(const OrvexAutomationCommandInvocation& invocation)
{
    if (invocation.context.origin != ORVEX_AUTOMATION_ORIGIN_DESKTOP ||
        invocation.payload.kind != PayloadKind::CoreDomainMutation)
    {
        return Rejected(LinkQrKey);
    }
    const OrvexAutomationCoreDomainMutationPayload payload = ReadPayload(invocation);
    // The order matters: null is ruled out before the first unit is read, and an empty link before
    // the length is scanned.
    if (payload.text4 == nullptr || payload.text4[0] == 0 ||
        BoundedLength(payload.text4, LinkTextLimit) > LinkTextLimit)
    {
        return Rejected(LinkQrKey);
    }
    HeldMatrix held;
    const OrvexRuntimeStatus status = orvex_runtime_qr_code_encode(payload.text4, &held.matrix_);
    if (status.code != ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        return RuntimeStatusToCommandResult(status, {});
    }
    // Disposal needs a mutable status, hence the copy. The failure path hands the status to
    // RuntimeStatusToCommandResult instead.
    OrvexRuntimeStatus done = status;
    orvex_runtime_status_dispose(&done);
    const OrvexRuntimeQrCodeMatrix& matrix = held.matrix_;
    std::wstring text = std::to_wstring(matrix.dimension);
    text.push_back(L':');
    // One character a module after the prefix: a dimension of 21 with 441 modules gives "21:" and
    // 441 digits, 444 characters in all.
    text.reserve(text.size() + matrix.moduleCount);
    for (std::uint64_t index = 0; index < matrix.moduleCount; ++index)
    {
        text.push_back(matrix.modules[index] != 0 ? L'1' : L'0');
    }
    OrvexAutomationCommandResult result = CoreCommandJsonResult(text);
    // The result was built as a JSON answer; without this the host would be told to expect JSON.
    result.dataKind = TextAnswerKind;
    return result;
}

} // namespace Orvex::Native::Automation
