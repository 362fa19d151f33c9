#pragma once

// Trigger command parameters as the executor sees them: one JSON object text, the
// readers of optional parameters that a payload takes, and the set-or-remove edit of
// one parameter. Also the name a new trigger rule is offered.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/RuntimeResult.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Runtime
{

// The value kinds a command parameter stores in its value's kind field.
inline constexpr std::uint32_t kTriggerParameterTextKind = 1;
inline constexpr std::uint32_t kTriggerParameterBooleanKind = 2;
inline constexpr std::uint32_t kTriggerParameterIntegerKind = 3;
inline constexpr std::uint32_t kTriggerParameterDoubleKind = 4;
inline constexpr std::uint32_t kTriggerParameterJsonKind = 5;

// The parameters as one compact JSON object in stored order ("{}" without any):
// texts quoted and escaped, Booleans and integers bare, doubles with 17 significant
// digits and the point always shown (classic locale), a JSON fragment as it is; an
// unknown kind is written as its text. Throws std::runtime_error when an escaped text
// cannot be read back as wide text.
std::wstring TriggerParameterJson(const std::vector<Core::TriggerCommandParameterRecord>& parameters);

// The first parameter with exactly this key: absent leaves `value` alone; an integer
// from 0 to 4,294,967,295 is stored; anything else is code 1.
RuntimeResult ReadOptionalTriggerUInt32Parameter(const std::vector<Core::TriggerCommandParameterRecord>& parameters,
                                                 std::wstring_view key, std::uint32_t& value);

// The first parameter with exactly this key: absent or an empty text gives null; a
// text is copied as UTF-16 onto the end of `ownedTexts` (which keeps it alive while the
// caller's payload points at it); another kind is code 1.
RuntimeResult ReadOptionalTriggerTextParameter(const std::vector<Core::TriggerCommandParameterRecord>& parameters,
                                               std::wstring_view key, std::deque<std::u16string>& ownedTexts,
                                               const char16_t*& text);

// The parameters of a run-command action from a flat JSON object text (null, empty,
// white space or "{}" give none): members in ascending key order, keys trimmed and
// unique, strings as text, Booleans, integers, finite numbers, arrays of strings as
// their compact JSON text and null as an empty text. Anything else is code 1; `out`
// may then hold the parameters read before the fault.
RuntimeResult ParseTriggerCommandParametersJson(const char16_t* json,
                                                std::vector<Core::TriggerCommandParameterRecord>& out);

// Sets or removes the parameter of the same key: a replaced one keeps its place, a new
// one goes to the end, removing an absent one does nothing.
void UpdateTriggerActionParameter(std::vector<Core::TriggerCommandParameterRecord>& parameters,
                                  const Core::TriggerCommandParameterRecord& parameter, bool remove);

// "Trigger" and one more than the highest number among the scope's rule names and the
// extra names that read "trigger" (any case of A-Z) and digits; empty when no number
// is left.
std::wstring SuggestTriggerRuleName(const Core::DomainSnapshot& domain, std::wstring_view collectionId,
                                    std::int32_t scopeKind, std::wstring_view scopeId,
                                    const std::vector<std::wstring>& extraNames);

} // namespace Orvex::Native::Runtime
