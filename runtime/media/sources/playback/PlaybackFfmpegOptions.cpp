#include "runtime/media/sources/playback/PlaybackFfmpegOptions.h"

#include "foundation/text/Ascii.h"
#include "runtime/media/sources/playback/PlaybackSourceSettings.h"

#include <array>

namespace Orvex::Native::Media::Sources::Playback
{

namespace
{

// Options the playback worker sets itself, or that would redirect what is read.
constexpr std::array<std::wstring_view, 18> kReservedOptionNames{L"i",
                                                                 L"f",
                                                                 L"vf",
                                                                 L"filter",
                                                                 L"filter:v",
                                                                 L"filter_complex",
                                                                 L"pix_fmt",
                                                                 L"map",
                                                                 L"an",
                                                                 L"sn",
                                                                 L"dn",
                                                                 L"reconnect",
                                                                 L"reconnect_at_eof",
                                                                 L"reconnect_streamed",
                                                                 L"reconnect_on_network_error",
                                                                 L"reconnect_on_http_error",
                                                                 L"reconnect_delay_max",
                                                                 L"buffer_size"};

bool IsReserved(std::wstring_view lowered) noexcept
{
    for (const std::wstring_view name : kReservedOptionNames)
    {
        if (name == lowered)
        {
            return true;
        }
    }
    return false;
}

MediaResult Refuse(std::wstring_view key, std::wstring detail = {})
{
    return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, key, std::move(detail));
}

} // namespace

MediaResult ParseFilePlaybackFfmpegOptions(std::wstring_view text, std::vector<FilePlaybackFfmpegInputOption>& options)
{
    options.clear();
    if (Trim(text).empty())
    {
        return OkMediaResult();
    }

    std::vector<std::wstring> tokens;
    std::wstring token;
    wchar_t quote = 0;
    for (const wchar_t c : text)
    {
        if (quote == 0 && (c == L'\'' || c == L'"'))
        {
            quote = c;
        }
        else if (quote != 0 && c == quote)
        {
            quote = 0;
        }
        else if (quote == 0 && Core::Text::IsAsciiSpace(c))
        {
            if (!token.empty())
            {
                tokens.push_back(std::move(token));
                token.clear();
            }
        }
        else
        {
            token.push_back(c);
        }
    }
    if (quote != 0)
    {
        return Refuse(L"native.e5e144db80eb6b05");
    }
    if (!token.empty())
    {
        tokens.push_back(std::move(token));
    }

    for (std::size_t index = 0; index < tokens.size(); index += 2)
    {
        const std::wstring& flag = tokens[index];
        if (flag.size() < 2 || flag[0] != L'-' || flag[1] == L'-')
        {
            return Refuse(L"native.7c19d3526efed6fd");
        }
        std::wstring name = flag.substr(1);
        if (IsReserved(LowerInvariant(name)))
        {
            return Refuse(L"native.1953154ade868d75", std::move(name));
        }
        if (index + 1 >= tokens.size())
        {
            return Refuse(L"native.d46cb2555a35dd51", std::move(name));
        }
        const std::wstring& value = tokens[index + 1];
        const std::wstring loweredValue = LowerInvariant(value);
        if (value.starts_with(L'-') || loweredValue.starts_with(L"pipe:") || loweredValue.starts_with(L"file:"))
        {
            return Refuse(L"native.c21f6f25d54de312", std::move(name));
        }
        options.push_back({std::move(name), value});
    }
    return OkMediaResult();
}

} // namespace Orvex::Native::Media::Sources::Playback
