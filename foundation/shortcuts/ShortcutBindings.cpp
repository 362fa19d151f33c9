#include "foundation/shortcuts/ShortcutBindings.h"

#include "foundation/json/Json.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/TextEncoding.h"

#include <charconv>
#include <cstddef>
#include <limits>
#include <string>
#include <unordered_set>

namespace Orvex::Native::Core
{

const wchar_t kShortcutBindingsDataKey[] = L"automation.localControls.bindings";

namespace
{

constexpr std::wstring_view kHeader = L"ORVEX_LOCAL_CONTROLS_CURRENT_V2";
constexpr std::size_t kFieldCount = 14;
constexpr std::size_t kMaxDocumentCharacters = 8388608;
constexpr std::size_t kMaxBindings = 8192;
constexpr std::size_t kMaxBindingIdCharacters = 256;
constexpr std::size_t kMaxFieldCharacters = 8192;
constexpr std::size_t kMaxParameterCharacters = 65536;
constexpr std::wstring_view kReservedIdPrefix = L"catalog:";
constexpr std::wstring_view kInvalidDocumentKey = L"native.64abe9987e62399b";

// Field positions in a document line.
enum Field : std::size_t
{
    BindingId = 0,
    CommandId,
    DeviceKind,
    ActionKind,
    Enabled,
    ShowInWebController,
    ControlId,
    DisplayOrSource,
    Scope,
    Title,
    Description,
    DurationText,
    CommandParameters,
    CollectionId,
};

void AppendEscaped(std::wstring& out, std::wstring_view field)
{
    for (wchar_t c : field)
    {
        switch (c)
        {
        case L'\t':
            out += L"\\t";
            break;
        case L'\n':
            out += L"\\n";
            break;
        case L'\r':
            out += L"\\r";
            break;
        case L'\\':
            out += L"\\\\";
            break;
        default:
            out += c;
            break;
        }
    }
}

void AppendNumber(std::wstring& out, std::uint32_t value)
{
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof(digits), value);
    (void)ec;
    out.append(digits, end);
}

bool IsFlag(const std::wstring& field)
{
    return field == L"0" || field == L"1";
}

// A JSON object whose member values are scalars, strings or arrays of strings only.
bool IsFlatParameterObject(const std::wstring& parameters)
{
    std::string utf8;
    if (!Text::TryWideToUtf8(parameters, utf8))
    {
        return false;
    }
    Security::JsonValue root;
    std::wstring error;
    if (!Security::ParseJson(utf8, root, error, Security::kDefaultJsonMaxBytes))
    {
        return false;
    }
    const Security::JsonObject* object = root.ObjectValue();
    if (object == nullptr)
    {
        return false;
    }
    for (const auto& [name, value] : *object)
    {
        switch (value.Kind())
        {
        case Security::JsonType::Null:
        case Security::JsonType::Object:
            return false;
        case Security::JsonType::Array:
            for (const Security::JsonValue& item : *value.ArrayValue())
            {
                if (item.Kind() != Security::JsonType::String)
                {
                    return false;
                }
            }
            break;
        default:
            break;
        }
    }
    return true;
}

// Checks one split line and builds its binding; false when any value is invalid.
bool BuildBinding(std::vector<std::wstring>& fields, ShortcutBindingRecord& binding)
{
    const std::wstring& id = fields[BindingId];
    if (id.empty() || id.starts_with(kReservedIdPrefix) || id.size() > kMaxBindingIdCharacters)
    {
        return false;
    }
    if (fields[CommandId].empty() || fields[ControlId].empty())
    {
        return false;
    }
    unsigned deviceKind = 0;
    unsigned actionKind = 0;
    if (!ShortcutDocument::Number(fields[DeviceKind], deviceKind) ||
        !ShortcutDocument::Number(fields[ActionKind], actionKind))
    {
        return false;
    }
    if (deviceKind < 1 || deviceKind > 5 || actionKind < 1 || actionKind > 4)
    {
        return false;
    }
    if (!IsFlag(fields[Enabled]) || !IsFlag(fields[ShowInWebController]))
    {
        return false;
    }
    for (std::size_t index = 0; index < kFieldCount; ++index)
    {
        if (index != CommandParameters && fields[index].size() > kMaxFieldCharacters)
        {
            return false;
        }
    }
    if (!ShortcutDocument::ParametersReadable(fields[CommandParameters]))
    {
        return false;
    }

    binding = ShortcutBindingRecord{};
    binding.bindingId = std::move(fields[BindingId]);
    binding.commandId = std::move(fields[CommandId]);
    binding.deviceKind = deviceKind;
    binding.actionKind = actionKind;
    binding.enabled = fields[Enabled] == L"1";
    binding.showInWebController = fields[ShowInWebController] == L"1";
    binding.controlId = std::move(fields[ControlId]);
    binding.displayOrSource = std::move(fields[DisplayOrSource]);
    binding.scope = std::move(fields[Scope]);
    binding.title = std::move(fields[Title]);
    binding.description = std::move(fields[Description]);
    binding.durationText = std::move(fields[DurationText]);
    binding.commandParameters = std::move(fields[CommandParameters]);
    binding.collectionId = std::move(fields[CollectionId]);
    return true;
}

CoreResult InvalidDocument()
{
    return Localization::Failure(CoreErrorCode::InvalidState, kInvalidDocumentKey);
}

} // namespace

std::wstring SerializeShortcutBindings(const std::vector<ShortcutBindingRecord>& bindings)
{
    std::wstring document;
    std::size_t estimate = kHeader.size() + 1;
    for (const ShortcutBindingRecord& binding : bindings)
    {
        estimate += 40 + binding.bindingId.size() + binding.commandId.size() + binding.controlId.size() +
                    binding.displayOrSource.size() + binding.scope.size() + binding.title.size() +
                    binding.description.size() + binding.durationText.size() + binding.commandParameters.size() +
                    binding.collectionId.size();
    }
    document.reserve(estimate);

    document += kHeader;
    document += L'\n';
    for (const ShortcutBindingRecord& binding : bindings)
    {
        AppendEscaped(document, binding.bindingId);
        document += L'\t';
        AppendEscaped(document, binding.commandId);
        document += L'\t';
        AppendNumber(document, binding.deviceKind);
        document += L'\t';
        AppendNumber(document, binding.actionKind);
        document += L'\t';
        document += binding.enabled ? L'1' : L'0';
        document += L'\t';
        document += binding.showInWebController ? L'1' : L'0';
        for (const std::wstring* field :
             {&binding.controlId, &binding.displayOrSource, &binding.scope, &binding.title, &binding.description,
              &binding.durationText, &binding.commandParameters, &binding.collectionId})
        {
            document += L'\t';
            AppendEscaped(document, *field);
        }
        document += L'\n';
    }
    return document;
}

CoreResult ParseShortcutBindings(const std::wstring& text, std::vector<ShortcutBindingRecord>& bindings)
{
    if (text.size() > kMaxDocumentCharacters)
    {
        return InvalidDocument();
    }
    if (text.empty())
    {
        bindings.clear();
        return CoreOk();
    }

    const std::wstring_view document(text);
    const std::size_t headerEnd = document.find(L'\n');
    if (headerEnd == std::wstring_view::npos || document.substr(0, headerEnd) != kHeader)
    {
        return InvalidDocument();
    }

    std::vector<ShortcutBindingRecord> parsed;
    std::unordered_set<std::wstring> seenIds;
    std::vector<std::wstring> fields;
    fields.reserve(kFieldCount + 1);

    std::size_t position = headerEnd + 1;
    while (position < document.size())
    {
        std::size_t lineEnd = document.find(L'\n', position);
        if (lineEnd == std::wstring_view::npos)
        {
            lineEnd = document.size();
        }
        const std::wstring_view line = document.substr(position, lineEnd - position);
        position = lineEnd + 1;
        if (line.empty())
        {
            continue;
        }

        if (!ShortcutDocument::Fields(line, fields) || parsed.size() >= kMaxBindings)
        {
            return InvalidDocument();
        }
        // Checked before the binding takes the field over.
        if (seenIds.contains(fields[BindingId]))
        {
            return InvalidDocument();
        }
        ShortcutBindingRecord binding;
        if (!BuildBinding(fields, binding))
        {
            return InvalidDocument();
        }
        seenIds.insert(binding.bindingId);
        parsed.push_back(std::move(binding));
    }

    bindings = std::move(parsed);
    return CoreOk();
}

namespace ShortcutDocument
{

std::wstring Escape(std::wstring_view field)
{
    std::wstring escaped;
    escaped.reserve(field.size());
    AppendEscaped(escaped, field);
    return escaped;
}

bool Fields(std::wstring_view line, std::vector<std::wstring>& fields)
{
    fields.assign(1, std::wstring{});
    for (std::size_t index = 0; index < line.size(); ++index)
    {
        const wchar_t c = line[index];
        if (c == L'\t')
        {
            fields.emplace_back();
            continue;
        }
        if (c != L'\\')
        {
            fields.back() += c;
            continue;
        }
        if (++index == line.size())
        {
            return false;
        }
        switch (line[index])
        {
        case L'\\':
            fields.back() += L'\\';
            break;
        case L'n':
            fields.back() += L'\n';
            break;
        case L'r':
            fields.back() += L'\r';
            break;
        case L't':
            fields.back() += L'\t';
            break;
        default:
            return false;
        }
    }
    return fields.size() == kFieldCount;
}

bool Number(std::wstring_view text, unsigned& value)
{
    std::string utf8;
    if (!Text::TryWideToUtf8(text, utf8) || utf8.empty())
    {
        return false;
    }
    for (char c : utf8)
    {
        if (c < '0' || c > '9')
        {
            return false;
        }
    }
    std::uint32_t parsed = 0;
    const auto [end, ec] = std::from_chars(utf8.data(), utf8.data() + utf8.size(), parsed);
    if (ec != std::errc{} || end != utf8.data() + utf8.size())
    {
        return false;
    }
    value = parsed;
    return true;
}

bool ParametersReadable(const std::wstring& parameters)
{
    return parameters.size() <= kMaxParameterCharacters && IsFlatParameterObject(parameters);
}

} // namespace ShortcutDocument

} // namespace Orvex::Native::Core
