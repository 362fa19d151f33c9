#include "runtime/abi/SourceProviderCommandArgs.h"

#include "runtime/abi/RuntimeStatus.h"
#include "runtime/session/UiLocalization.h"

namespace Orvex::Native::Runtime
{

namespace
{

constexpr std::uint32_t kButtonFlags = 0x100 | 0x200 | 0x400;

// The flag bits each kind accepts; nothing for a kind that never crosses the boundary
// (0, 11, 16 to 99 and every gap of the table).
std::optional<std::uint32_t> AllowedFlags(std::uint32_t kind) noexcept
{
    switch (kind)
    {
    case 1:
        return 0x1;
    case 3:
        return 0x1700;
    case 4:
    case 5:
        return 0x0F00;
    case 6:
        return 0x4700;
    case 10:
        return 0x2000;
    case 2:
    case 7:
    case 8:
    case 9:
    case 12:
    case 13:
    case 14:
    case 15:
        return 0;
    default:
        break;
    }
    if ((kind >= 100 && kind <= 105) || (kind >= 120 && kind <= 124) || (kind >= 130 && kind <= 134) ||
        (kind >= 140 && kind <= 142) || (kind >= 200 && kind <= 203))
    {
        return 0;
    }
    return std::nullopt;
}

bool IsEmptyText(const OrvexRuntimeChar16* text) noexcept
{
    return text == nullptr || text[0] == 0;
}

OrvexRuntimeStatus Refusal(std::wstring message)
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, std::move(message));
}

OrvexRuntimeStatus RefusalOf(std::wstring_view key)
{
    return Refusal(UiMessage(key));
}

// The kind's own requirement; nothing when it holds.
std::optional<OrvexRuntimeStatus> KindRequirement(const OrvexRuntimeSourceProviderCommandArgs& args)
{
    switch (args.kind)
    {
    case 2:
        if (IsEmptyText(args.text))
        {
            return Refusal(L"Browser navigation command requires a target URL.");
        }
        break;
    case 4:
    case 6:
        if (args.x < 0 || args.y < 0)
        {
            return RefusalOf(L"native.d16a28ba6cea16e3");
        }
        break;
    case 7:
    case 8:
        if (args.virtualKey == 0)
        {
            return RefusalOf(L"native.2d52dd100adfd5ea");
        }
        break;
    case 9:
        if (IsEmptyText(args.text) && args.character == 0)
        {
            return RefusalOf(L"native.RuntimeAbi.86cc4de071a3");
        }
        break;
    case 103:
        if (args.timeNs < 0)
        {
            return RefusalOf(L"native.ef5cb311eee56ae2");
        }
        break;
    case 124:
    case 134:
        if (args.index < 0)
        {
            return RefusalOf(L"native.508aeea09f4bdeb3");
        }
        break;
    case 200:
        if (IsEmptyText(args.text))
        {
            return RefusalOf(L"native.dad4a671ddde2556");
        }
        break;
    case 202:
        if (IsEmptyText(args.text))
        {
            return RefusalOf(L"native.eed86e9406e17319");
        }
        break;
    default:
        break;
    }
    return std::nullopt;
}

} // namespace

std::optional<OrvexRuntimeStatus> ParseSourceProviderCommandArgs(const OrvexRuntimeSourceProviderCommandArgs* args,
                                                                 Providers::SourceProviderCommand& command)
{
    if (args == nullptr || args->size != sizeof(OrvexRuntimeSourceProviderCommandArgs) || args->sourceId == nullptr)
    {
        return Refusal(L"Source provider command arguments did not match the B1 ABI contract.");
    }
    const std::optional<std::uint32_t> allowed = AllowedFlags(args->kind);
    if (!allowed)
    {
        return Refusal(L"Source provider command kind is unsupported.");
    }
    command.kind = args->kind;
    if ((args->flags & ~*allowed) != 0)
    {
        return Refusal(L"Source provider command flags are invalid for this command.");
    }
    if (args->kind == 4 || args->kind == 5)
    {
        const std::uint32_t buttons = args->flags & kButtonFlags;
        if (buttons == 0 || (buttons & (buttons - 1)) != 0)
        {
            return RefusalOf(L"native.9436fd2605157c1e");
        }
    }
    if (std::optional<OrvexRuntimeStatus> refused = KindRequirement(*args))
    {
        return refused;
    }
    command.flags = args->flags;
    command.text = args->text == nullptr ? std::wstring() : Orvex::Native::Abi::FromAbiText(args->text);
    command.intArgument0 = args->x;
    command.intArgument1 = args->y;
    command.uintArgument0 = static_cast<std::uint32_t>(args->wheelDelta);
    command.uintArgument1 = args->virtualKey;
    command.uintArgument2 = args->nativeKeyCode;
    command.uintArgument3 = args->character;
    command.uintArgument4 = args->modifiers;
    command.secondaryText.clear();
    command.position0 = args->timeNs;
    command.position1 = args->index;
    return std::nullopt;
}

} // namespace Orvex::Native::Runtime
