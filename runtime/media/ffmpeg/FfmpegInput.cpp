/*
 * Opens media inputs through FFmpeg, from either a local file or a URL, and lets blocking I/O be
 * abandoned by a callback or a deadline. A caller first resolves a path into a locator, then
 * passes its text to OpenFormatInputWithOptions, which sets up options and interruption, opens the
 * context and probes its streams. The InputIoInterruption object is shared between the caller and
 * FFmpeg, which polls it through a raw pointer. Calling ArmInputIo before a blocking step restarts
 * the deadline, and CheckInputIo turns an expired or cancelled state into a result.
 */
#include "runtime/media/ffmpeg/FfmpegInput.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"

#include <chrono>
#include <system_error>

namespace Orvex::Native::Media
{
namespace fs = std::filesystem;

namespace
{

// The steady clock keeps deadlines unaffected by changes to the system time. Its epoch is
// arbitrary, so values are only useful compared with each other.
std::int64_t SteadyMilliseconds() noexcept
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Frees a context that avformat_open_input left behind after a failure.
void DiscardContext(const FunctionTable& ffmpeg, AVFormatContext*& context)
{
    if (context == nullptr)
    {
        return;
    }
    // A context that already has a format or an I/O handle needs the full close; a bare one only
    // needs its memory freed.
    if (context->iformat != nullptr || context->pb != nullptr)
    {
        ffmpeg.avformat_close_input(&context);
    }
    else
    {
        ffmpeg.avformat_free_context(context);
    }
    // avformat_free_context takes the pointer by value and cannot clear it, so it is cleared here.
    context = nullptr;
}

} // namespace

// The callback is asked first and the deadline second, so either one is enough to abort. A
// deadline of 0 means no time limit.
bool InputIoInterruption::ShouldAbort() const noexcept
{
    if (shouldInterrupt)
    {
        try
        {
            if (shouldInterrupt())
            {
                return true;
            }
        }
        catch (...)
        {
            // The function is noexcept and is reached from FFmpeg's C code, so an exception must
            // stop here. A callback that throws counts as a request to abort.
            return true;
        }
    }
    return deadlineMilliseconds != 0 && SteadyMilliseconds() >= deadlineMilliseconds;
}

// FFmpeg abandons the blocking call when this returns nonzero. The opaque pointer must be an
// InputIoInterruption, as the cast is unchecked.
int InputIoInterruption::Interrupt(void* opaque) noexcept
{
    return opaque != nullptr && static_cast<const InputIoInterruption*>(opaque)->ShouldAbort() ? 1 : 0;
}

bool LooksLikeMediaUrl(std::wstring_view text)
{
    if (text.size() < 3)
    {
        return false;
    }
    const std::size_t separator = text.find(L"://");
    if (separator == std::wstring_view::npos || separator == 0)
    {
        return false;
    }
    for (wchar_t c : text.substr(0, separator))
    {
        if (!Core::Text::IsAsciiAlphanumeric(c) && c != L'+' && c != L'-' && c != L'.')
        {
            return false;
        }
    }
    return true;
}

std::wstring WidenAscii(std::string_view text)
{
    std::wstring wide;
    wide.reserve(text.size());
    for (char c : text)
    {
        // Going through unsigned char stops bytes of 0x80 and above from being sign-extended: 0xE9
        // becomes 0x00E9, not a value with its high bits set. Bytes are widened one by one,
        // without decoding UTF-8.
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    }
    return wide;
}

// Empty text is an error, and in that case `out` is left as it was. If a character cannot be
// encoded, `out` is cleared so that no partial text remains.
MediaResult WideToUtf8(std::wstring_view text, std::string& out)
{
    if (text.empty())
    {
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.65af2ffc7fab77cf");
    }
    out.clear();
    out.reserve(text.size());
    for (wchar_t unit : text)
    {
        if (!Core::Text::Detail::AppendUtf8Scalar(static_cast<std::uint32_t>(unit), out))
        {
            out.clear();
            return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.58e1acf0aeafb4c6");
        }
    }
    return OkMediaResult();
}

MediaResult InputFailure(std::wstring message, std::wstring detail, int ffmpegError)
{
    MediaResult result = MakeMediaResult(MediaErrorCode::InvalidArgument, std::move(message), std::move(detail));
    // FFmpeg errors are negative, so the cast wraps: -5 is stored as 4294967291. Casting back to a
    // 32-bit int gives the original code.
    result.nativeCode = static_cast<std::uint32_t>(ffmpegError);
    return result;
}

// URLs are recognized first because they would fail the file checks below. Each branch fills a
// local locator and moves it out only on success, so a failure leaves the caller's `locator`
// unchanged.
MediaResult ResolveFfmpegInputLocator(const fs::path& path, const wchar_t* notFoundMessage,
                                      const wchar_t* notAbsoluteMessage, FfmpegInputLocator& locator)
{
    const std::wstring text = Core::Paths::ToWideText(path);
    if (LooksLikeMediaUrl(text))
    {
        FfmpegInputLocator url;
        url.path = path;
        url.wideText = text;
        url.isUrl = true;
        if (MediaResult converted = WideToUtf8(url.wideText, url.utf8Text); converted.Failed())
        {
            return converted;
        }
        locator = std::move(url);
        return OkMediaResult();
    }
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // A directory gets here without a system error, so it is reported as not found with native
    // code 0.
    if (error || !fs::is_regular_file(status))
    {
        return MakeMediaResult(MediaErrorCode::NotFound, notFoundMessage, text, static_cast<std::uint32_t>(error.value()));
    }
    // Makes the locator independent of later changes to the current directory.
    const fs::path absolute = fs::absolute(path, error);
    if (error)
    {
        return MakeMediaResult(MediaErrorCode::InvalidArgument, notAbsoluteMessage, text,
                               static_cast<std::uint32_t>(error.value()));
    }
    FfmpegInputLocator file;
    file.path = absolute;
    file.wideText = Core::Paths::ToWideText(absolute);
    if (MediaResult converted = WideToUtf8(file.wideText, file.utf8Text); converted.Failed())
    {
        return converted;
    }
    locator = std::move(file);
    return OkMediaResult();
}

// `context` is overwritten without being freed, so it must not hold an open input on entry. On
// success the caller owns it and must keep `interruption` alive for as long as the context is in
// use.
MediaResult OpenFormatInputWithOptions(const FunctionTable& ffmpeg, const std::wstring& wideText,
                                       const std::string& utf8Text, const FfmpegInputOpenOptions& options,
                                       const wchar_t* openFailedMessage, const wchar_t* streamInfoFailedMessage,
                                       AVFormatContext*& context, std::unique_ptr<InputIoInterruption>& interruption)
{
    context = nullptr;
    // Left null when no format is named, which makes FFmpeg detect the format itself.
    const AVInputFormat* forcedFormat = nullptr;
    if (!options.formatName.empty())
    {
        std::string name;
        if (MediaResult converted = WideToUtf8(options.formatName, name); converted.Failed())
        {
            return converted;
        }
        forcedFormat = ffmpeg.av_find_input_format(name.c_str());
        if (forcedFormat == nullptr)
        {
            return InputFailure(L"FFmpeg input format is not available in the locked runtime.", options.formatName,
                                AVERROR_DEMUXER_NOT_FOUND);
        }
    }

    AVDictionary* dictionary = nullptr;
    struct DictionaryGuard
    {
        const FunctionTable& ffmpeg;
        // Held by reference because avformat_open_input replaces the dictionary with one of unused
        // entries; the guard frees whichever is current on every return.
        AVDictionary*& dictionary;
        ~DictionaryGuard() { ffmpeg.av_dict_free(&dictionary); }
    } guard{ffmpeg, dictionary};

    for (const FfmpegInputOption& option : options.options)
    {
        if (option.name.empty())
        {
            return MakeMediaResult(MediaErrorCode::InvalidArgument, L"FFmpeg input option name is empty.");
        }
        std::string name;
        std::string value;
        if (MediaResult converted = WideToUtf8(option.name, name); converted.Failed())
        {
            return converted;
        }
        if (MediaResult converted = WideToUtf8(option.value, value); converted.Failed())
        {
            return converted;
        }
        // With flags 0 FFmpeg copies both strings, so the locals may go out of scope. A repeated
        // name overwrites the earlier value.
        if (const int stored = ffmpeg.av_dict_set(&dictionary, name.c_str(), value.c_str(), 0); stored < 0)
        {
            return MakeMediaResult(MediaErrorCode::InvalidArgument, L"FFmpeg input option could not be stored.",
                                   option.name, static_cast<std::uint32_t>(stored));
        }
    }

    const bool interruptible = static_cast<bool>(options.shouldInterrupt) || options.timeoutMilliseconds != 0;
    if (interruptible)
    {
        auto made = std::make_unique<InputIoInterruption>();
        made->shouldInterrupt = options.shouldInterrupt;
        made->timeoutMilliseconds = options.timeoutMilliseconds;
        interruption = std::move(made);
    }
    // FFmpeg allocates the context itself unless something must be set on it before opening.
    if (options.noBuffer || interruptible)
    {
        context = ffmpeg.avformat_alloc_context();
        if (context == nullptr)
        {
            return MakeMediaResult(MediaErrorCode::OperationFailed, L"FFmpeg could not allocate an input context.",
                                   wideText);
        }
        if (options.noBuffer)
        {
            context->flags |= AVFMT_FLAG_NOBUFFER;
        }
        if (interruptible)
        {
            // Must be installed before the open call, which can itself block on I/O. The pointer
            // stays valid if the unique_ptr is moved, since the object does not move.
            context->interrupt_callback.callback = &InputIoInterruption::Interrupt;
            context->interrupt_callback.opaque = interruption.get();
            ArmInputIo(interruption);
        }
    }

    if (const int opened = ffmpeg.avformat_open_input(&context, utf8Text.c_str(), forcedFormat, &dictionary);
        opened < 0)
    {
        DiscardContext(ffmpeg, context);
        return InputFailure(openFailedMessage, AvErrorDetail(ffmpeg, opened), opened);
    }

    // Entries still in the dictionary are options that neither the format nor the protocol
    // recognized.
    if (ffmpeg.av_dict_count(dictionary) > 0)
    {
        std::wstring unconsumed = wideText;
        bool reported = false;
        // An empty key with the ignore-suffix flag matches every entry, and passing the previous
        // entry continues the walk.
        for (const AVDictionaryEntry* entry = ffmpeg.av_dict_get(dictionary, "", nullptr, AV_DICT_IGNORE_SUFFIX);
             entry != nullptr; entry = ffmpeg.av_dict_get(dictionary, "", entry, AV_DICT_IGNORE_SUFFIX))
        {
            const std::string_view key = entry->key != nullptr ? entry->key : "";
            bool optional = false;
            if (!key.empty())
            {
                // The last option of a name is the one whose flag counts.
                for (auto option = options.options.rbegin(); option != options.options.rend(); ++option)
                {
                    std::string name;
                    if (WideToUtf8(option->name, name).Succeeded() && name == key)
                    {
                        // If a name is given first as required and later as optional, the later
                        // one decides, matching the value that was stored.
                        optional = !option->required;
                        break;
                    }
                }
            }
            if (!optional)
            {
                unconsumed += L" " + WidenAscii(key);
                reported = true;
            }
        }
        if (reported)
        {
            ffmpeg.avformat_close_input(&context);
            return InputFailure(L"FFmpeg did not consume every requested input option.", unconsumed,
                                AVERROR_OPTION_NOT_FOUND);
        }
    }

    // Probing gets a fresh time budget: with a timeout of 5000, opening and probing may each take
    // about 5 seconds.
    ArmInputIo(interruption);
    if (const int found = ffmpeg.avformat_find_stream_info(context, nullptr); found < 0)
    {
        ffmpeg.avformat_close_input(&context);
        return InputFailure(streamInfoFailedMessage, AvErrorDetail(ffmpeg, found), found);
    }
    return OkMediaResult();
}

// Reports a callback abort and an expired deadline alike as Cancelled. Without an interruption
// object the result is always success.
MediaResult CheckInputIo(const std::unique_ptr<InputIoInterruption>& interruption)
{
    if (interruption && interruption->ShouldAbort())
    {
        return MakeLocalizedMediaResult(MediaErrorCode::Cancelled, L"native.input.interrupted", {},
                                        static_cast<std::uint32_t>(AVERROR_EXIT));
    }
    return OkMediaResult();
}

void ArmInputIo(const std::unique_ptr<InputIoInterruption>& interruption) noexcept
{
    if (!interruption)
    {
        return;
    }
    // A timeout of 0 clears the deadline. Otherwise it counts from now: a timeout of 5000 armed at
    // 20000 aborts from 25000 on. The deadline stays in force until the next call, so rearm before
    // each new blocking step.
    interruption->deadlineMilliseconds =
        interruption->timeoutMilliseconds == 0 ? 0 : SteadyMilliseconds() + interruption->timeoutMilliseconds;
}

} // namespace Orvex::Native::Media
