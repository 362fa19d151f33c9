#include "runtime/core/sound/SoundEffectsLibrary.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/sound/SoundEffectsDocuments.h"
#include "runtime/core/sound/TransitionSoundTargets.h"

#include <algorithm>
#include <stdexcept>

namespace Orvex::Native::Core::SoundEffects
{
namespace
{

constexpr std::size_t kLongestId = 160;
constexpr std::size_t kLongestContext = 512;
constexpr wchar_t kNotUpdatedKey[] = L"sfx.native.library.de03edebc7";
constexpr wchar_t kUnreadableKey[] = L"sfx.native.library.22c0f9f17d";

bool IsIdCharacter(wchar_t c) noexcept
{
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'-' || c == L'.' ||
           c == L':' || c == L'_';
}

CoreResult Refused(const wchar_t* key)
{
    return Localization::Failure(CoreErrorCode::InvalidArgument, key);
}

} // namespace

bool IsPrintableText(std::wstring_view text) noexcept
{
    return std::all_of(text.begin(), text.end(),
                       [](wchar_t c)
                       {
                           const auto value = static_cast<std::int32_t>(c);
                           return value >= 32 && value != 127;
                       });
}

bool IsValidId(std::wstring_view id) noexcept
{
    return !id.empty() && id.size() <= kLongestId && std::all_of(id.begin(), id.end(), IsIdCharacter);
}

bool IsValidTransitionContext(std::wstring_view context) noexcept
{
    return !context.empty() && context.size() <= kLongestContext && IsPrintableText(context);
}

void AddDefaultPads(State& state)
{
    for (unsigned n = 1; n <= kDefaultPadCount; ++n)
    {
        Pad pad;
        pad.id = L"pad_default_" + std::to_wstring(n);
        pad.name = L"Pad " + std::to_wstring(n);
        state.pads.push_back(std::move(pad));
    }
}

CoreResult CopyTransitionSoundSettings(std::wstring_view document, const std::map<std::wstring, std::wstring>& idMap,
                                       std::wstring& out)
{
    out.clear();
    if (document.empty())
    {
        return CoreOk();
    }
    State copy;
    try
    {
        const Security::JsonValue root = ParseDocument(document);
        if (ReadInteger(root, "version") != 1)
        {
            return Refused(kNotUpdatedKey);
        }
        for (const auto& [context, soundId] : ReadTransitionSounds(root))
        {
            std::wstring remapped = RemapTransitionSoundTarget(context, idMap);
            if (remapped.empty())
            {
                continue;
            }
            if (!copy.transitionSounds.emplace(std::move(remapped), soundId).second)
            {
                return Refused(kNotUpdatedKey);
            }
        }
        if (copy.transitionSounds.empty())
        {
            return CoreOk();
        }
        AddDefaultPads(copy);
        out = EncodeCollection(copy);
    }
    catch (const std::invalid_argument&)
    {
        out.clear();
        return Refused(kUnreadableKey);
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core::SoundEffects
