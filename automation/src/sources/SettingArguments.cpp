/*
 * Checks single setting arguments against a kind and a range, and indexes a payload's arguments by
 * key. The kind number selects which value field is read: 1 boolean, 2 integer, 3 real, 4 text.
 * MemberValid chooses the check from a vocabulary member, so the Prepare functions need no range
 * code for scalar settings.
 */
#include "automation/src/sources/ConfiguredSourceValidation.h"

#include "automation/src/sources/SourceVocabulary.h"

#include <cmath>

namespace Orvex::Native::Automation
{

bool ValidBoolean(const OrvexRuntimeCoreSourceSettingArg& argument) noexcept
{
    return argument.kind == 1 && argument.booleanValue <= 1;
}

bool IntegerIn(const OrvexRuntimeCoreSourceSettingArg& argument, std::int64_t minimum, std::int64_t maximum) noexcept
{
    return argument.kind == 2 && argument.int64Value >= minimum && argument.int64Value <= maximum;
}

// Both ends are included, and NaN and infinities are refused before the comparison.
bool RealIn(const OrvexRuntimeCoreSourceSettingArg& argument, double minimum, double maximum) noexcept
{
    return argument.kind == 3 && std::isfinite(argument.doubleValue) && argument.doubleValue >= minimum &&
           argument.doubleValue <= maximum;
}

// Length is counted in code points, not wide characters. A minimum of 0 accepts empty text and a
// minimum of 1 refuses it.
bool TextUpTo(const OrvexRuntimeCoreSourceSettingArg& argument, std::size_t minimum, std::size_t maximum) noexcept
{
    const std::size_t length = CodePoints(argument.textValue);
    return argument.kind == 4 && length >= minimum && length <= maximum;
}

bool MemberValid(const SettingMember& member, const OrvexRuntimeCoreSourceSettingArg& argument) noexcept
{
    switch (member.kind)
    {
    case MemberKind::Boolean:
        return ValidBoolean(argument);
    case MemberKind::Unsigned:
    case MemberKind::Signed:
        // Compared as reals: a bound need not fit a 64-bit integer.
        return argument.kind == 2 && static_cast<double>(argument.int64Value) >= member.minimum &&
               static_cast<double>(argument.int64Value) <= member.maximum;
    case MemberKind::Real:
        return RealIn(argument, member.minimum, member.maximum);
    }
    return false;
}

// The map holds addresses of the arguments, not copies, so they must outlive it. On failure the
// entries added before the bad one remain, so callers should not use the map after false.
bool UniqueArguments(const OrvexAutomationCoreDomainMutationPayload& payload, SettingArgumentMap& arguments)
{
    for (const OrvexRuntimeCoreSourceSettingArg& argument : ArgumentsOf(payload))
    {
        if (argument.size != sizeof(OrvexRuntimeCoreSourceSettingArg) ||
            !arguments.emplace(PayloadText(argument.key), &argument).second)
        {
            return false;
        }
    }
    return true;
}

} // namespace Orvex::Native::Automation
