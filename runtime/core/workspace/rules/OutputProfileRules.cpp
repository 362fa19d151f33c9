/*
 * Brings the text fields of output profiles into one canonical spelling and answers small
 * questions about them. Apart from the folder functions, which also depend on the environment, the
 * code here works on its arguments alone. The Normalize functions for formats and modes pass
 * unknown words on instead of failing, so acceptance is a separate question for the IsSupported
 * and IsKnown checks. Folder text goes through trimming, variable expansion, the step to an
 * absolute path and lexical clean-up, in that order.
 */
#include "runtime/core/workspace/rules/OutputProfileRules.h"
#include "runtime/core/registries/SourceTypeRegistry.h"

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/Paths.h"
#include "runtime/core/workspace/WorkspaceText.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

namespace Orvex::Native::Core
{
namespace
{

bool IsNameCharacter(wchar_t c) noexcept
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_';
}

std::wstring EnvironmentValue(std::wstring_view name)
{
    std::string narrow;
    for (const wchar_t c : name)
    {
        // The cast loses nothing, because ExpandEnvironment passes only names whose characters
        // IsNameCharacter accepts, and those are all ASCII.
        narrow.push_back(static_cast<char>(c));
    }
    const char* value = std::getenv(narrow.c_str());
    // An unset variable and one set to nothing both give empty text.
    return value == nullptr ? std::wstring() : Paths::ToWideText(Paths::FromUtf8Text(value));
}

// Expands "$NAME" and "${NAME}" (names of letters, digits and "_"); anything else stays.
std::wstring ExpandEnvironment(std::wstring_view text)
{
    std::wstring result;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != L'$' || i + 1 >= text.size())
        {
            result.push_back(text[i]);
            continue;
        }
        const bool braced = text[i + 1] == L'{';
        std::size_t end = i + (braced ? 2 : 1);
        while (end < text.size() && IsNameCharacter(text[end]))
        {
            ++end;
        }
        const std::size_t nameStart = i + (braced ? 2 : 1);
        // With no name after the "$", or no closing brace, only the "$" is copied here; the
        // following rounds copy the rest as ordinary text.
        if (end == nameStart || (braced && (end >= text.size() || text[end] != L'}')))
        {
            result.push_back(text[i]);
            continue;
        }
        // The value is not scanned again, so a "$" inside it stays literal.
        result += EnvironmentValue(text.substr(nameStart, end - nameStart));
        // Leaves i on the last character used, since the loop adds one. For "${HOME}/x" that is
        // the brace at 6, for "$HOME/x" the "E" at 4, and copying resumes at the slash in both.
        i = braced ? end : end - 1;
    }
    return result;
}

} // namespace

std::wstring NormalizeRecordingFormat(std::wstring_view format)
{
    std::wstring_view trimmed = TrimWhitespaceView(format);
    if (!trimmed.empty() && trimmed.front() == L'.')
    {
        trimmed.remove_prefix(1);
    }
    // Lower-casing comes before the alias checks, which compare exactly: " .M2TS " becomes "m2ts"
    // here and then "ts".
    std::wstring lower = LowerCaseText(trimmed);
    if (lower == L"matroska")
    {
        return L"mkv";
    }
    if (lower == L"mpegts" || lower == L"m2ts")
    {
        return L"ts";
    }
    if (lower == L"mpeg" || lower == L"mpegps")
    {
        return L"mpg";
    }
    if (lower == L"rawvideo" || lower == L"raw-video" || lower == L"yuv")
    {
        return L"raw";
    }
    return lower;
}

bool IsSupportedRecordingFormat(std::wstring_view format)
{
    const std::wstring normalized = NormalizeRecordingFormat(format);
    for (const wchar_t* known : {L"mkv", L"mp4", L"mov", L"mxf", L"ts", L"mpg", L"avi", L"raw", L"wav"})
    {
        if (normalized == known)
        {
            return true;
        }
    }
    return false;
}

std::wstring NormalizeRecordingIsoOutputMode(std::wstring_view mode)
{
    const std::wstring_view trimmed = TrimWhitespaceView(mode);
    if (EqualIgnoreCase(trimmed, L"BusMixAndSeparateFiles") || EqualIgnoreCase(trimmed, L"bus-mix-and-separate-files"))
    {
        return L"BusMixAndSeparateFiles";
    }
    // An unknown mode keeps its own letter case, so it can still be told from the canonical
    // spelling.
    return std::wstring(trimmed);
}

std::wstring NormalizeOutputAlphaChannelMode(std::wstring_view mode)
{
    const std::wstring_view trimmed = TrimWhitespaceView(mode);
    if (EqualIgnoreCase(trimmed, L"none") || EqualIgnoreCase(trimmed, L"opaque"))
    {
        return L"None";
    }
    if (EqualIgnoreCase(trimmed, L"premultiplied"))
    {
        return L"Premultiplied";
    }
    if (EqualIgnoreCase(trimmed, L"straight"))
    {
        return L"Straight";
    }
    return std::wstring(trimmed);
}

bool IsKnownOutputAlphaChannelMode(std::wstring_view mode) noexcept
{
    // Compares exactly, so "straight" is known only after NormalizeOutputAlphaChannelMode has
    // turned it into "Straight".
    return mode == L"None" || mode == L"Premultiplied" || mode == L"Straight";
}

std::wstring NormalizeOutputAudioDeviceId(std::wstring_view deviceId)
{
    const std::wstring_view trimmed = TrimWhitespaceView(deviceId);
    return trimmed.empty() ? std::wstring(L"default") : std::wstring(trimmed);
}

bool IsFixedAudioBusId(std::wstring_view id) noexcept
{
    // The size test comes first because front() on an empty view is undefined.
    return id.size() == 1 && id.front() >= L'A' && id.front() <= L'H';
}

bool IsLayoutRenderSettingsProfileId(std::wstring_view renderProfileId) noexcept
{
    return renderProfileId.empty() || renderProfileId == kDefaultRenderProfileId;
}

bool OutputCustomRenderPresetIdsEmpty(const OutputProfileRecord& profile) noexcept
{
    return profile.video_preset_id.empty() && profile.audio_preset_id.empty() && profile.codec_profile_id.empty() &&
           profile.video_color_profile_id.empty() && profile.resize_policy_id.empty();
}

std::wstring NormalizeFolderPath(std::wstring_view folder)
{
    const std::wstring_view trimmed = TrimWhitespaceView(folder);
    if (trimmed.empty())
    {
        return {};
    }
    const std::wstring expanded = ExpandEnvironment(trimmed);
    std::filesystem::path path = Paths::FromWideText(expanded);
    // Expansion has to come first: "$HOME/x" has no root until the variable is replaced, and would
    // otherwise be placed below the current directory.
    if (!path.has_root_directory())
    {
        std::error_code error;
        path = std::filesystem::absolute(path, error);
        if (error)
        {
            // When the current directory cannot be used, the expanded text is returned without
            // lexical clean-up.
            return expanded;
        }
    }
    // Resolves "." and ".." in the text alone, so "/a/b/../c" becomes "/a/c" without the folder
    // having to exist.
    return Paths::ToWideText(path.lexically_normal());
}

std::vector<std::wstring> SourceIdsForCollection(const std::vector<SourceDefinitionRecord>& sources,
                                                 std::wstring_view collectionId)
{
    constexpr std::uint32_t kReplaySourceType = static_cast<std::uint32_t>(SourceType::Replay);
    std::vector<std::wstring> ids;
    // No collection owns nothing (the shared Replay sources need a collection too).
    if (collectionId.empty())
    {
        return ids;
    }
    for (const SourceDefinitionRecord& source : sources)
    {
        // A source without a collection counts only if it is a Replay source; such a source is
        // therefore listed for every non-empty collection id.
        if (source.collection_id == collectionId ||
            (source.collection_id.empty() && source.source_type_value == kReplaySourceType))
        {
            ids.push_back(source.id);
        }
    }
    return ids;
}

std::wstring DefaultRecordingOutputFolderPath()
{
    try
    {
        return NormalizeFolderPath(Paths::ToWideText(Orvex::Platform::Foundation::ResolveVideosDirectory()));
    }
    catch (const std::exception&)
    {
        return {};
    }
}

} // namespace Orvex::Native::Core
