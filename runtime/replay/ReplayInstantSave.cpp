/*
 * Turns a layout name into the file stem of an instant replay and bounds the span such a save
 * marks. Both functions depend on their arguments alone and keep no state.
 */
#include "runtime/replay/ReplayInstantSave.h"

#include "foundation/text/WideClasses.h"

#include <algorithm>

namespace Orvex::Native::Replay
{
namespace
{

constexpr std::wstring_view kStemPrefix = L"instant replay_";
constexpr std::wstring_view kEmptyNameStand = L"Layout";

// Values below 32 are control characters.
bool IsRefusedFileNameCharacter(wchar_t character) noexcept
{
    if (character < 32)
    {
        return true;
    }
    switch (character)
    {
    case L'"':
    case L'*':
    case L'/':
    case L':':
    case L'<':
    case L'>':
    case L'?':
    case L'\\':
    case L'|':
        return true;
    default:
        return false;
    }
}

void DropTrailingDotsAndSpaces(std::wstring& text)
{
    while (!text.empty() && (text.back() == L'.' || text.back() == L' '))
    {
        text.pop_back();
    }
}

} // namespace

std::wstring SanitizeInstantReplayExportFileName(std::wstring_view name)
{
    const std::wstring_view trimmed = Core::Text::TrimWideSpace(name);
    std::wstring cleaned(trimmed);
    std::replace_if(cleaned.begin(), cleaned.end(), IsRefusedFileNameCharacter, L'_');
    cleaned = std::wstring(Core::Text::TrimWideSpace(cleaned));
    // For "a/b." the replacement gives "a_b.", this step "a_b", and the stem is "instant
    // replay_a_b".
    DropTrailingDotsAndSpaces(cleaned);
    // The limit applies before the 15-character prefix is added, so a stem can reach 135
    // characters.
    if (cleaned.size() > kInstantReplayNameMaximumLength)
    {
        // The cut can leave a dot or a space at the new end.
        cleaned.resize(kInstantReplayNameMaximumLength);
        DropTrailingDotsAndSpaces(cleaned);
    }
    // Reached by a name such as "...", but not by "?", which has become an underscore.
    if (cleaned.empty())
    {
        cleaned = kEmptyNameStand;
    }
    std::wstring stem(kStemPrefix);
    stem += cleaned;
    return stem;
}

std::int64_t InstantReplayMarkSeconds(std::int64_t configuredMaximumSeconds) noexcept
{
    // Zero and negative settings give 1, and 900 gives 600.
    return std::clamp<std::int64_t>(configuredMaximumSeconds, 1, kInstantReplayMarkMaximumSeconds);
}

} // namespace Orvex::Native::Replay
