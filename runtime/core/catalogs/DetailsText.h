#pragma once

#include "foundation/text/Ascii.h"
#include "foundation/text/Digits.h"

#include <cstddef>
#include <initializer_list>
#include <string_view>

// Hand-written readers of the one-line details texts of preset components. They take
// the place of regular expressions: nothing here recurses or backtracks without bound,
// so a text of the longest accepted length reads in one pass on a small stack.
namespace Orvex::Native::Core::DetailsText
{

inline constexpr bool IsAsciiDigit(wchar_t c) noexcept
{
    return Text::IsAsciiDigit(c);
}

// Tab, line feed, vertical tab, form feed, carriage return and space.
inline constexpr bool IsBlank(wchar_t c) noexcept
{
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

inline constexpr bool EqualsFoldingAscii(std::wstring_view a, std::wstring_view b) noexcept
{
    return Text::EqualsIgnoringAsciiCase(a, b);
}

// Reads a details text from the front, one grammar element at a time, with letter case
// ignored (ASCII only) in every fixed word. Each element takes the longest run it can
// and never gives any of it back: in these grammars a run always ends where the next
// fixed word begins, so that reading is the only one that can succeed. Nothing here
// recurses, so the longest texts need no more stack than the shortest.
class DetailsReader
{
public:
    explicit DetailsReader(std::wstring_view text) noexcept : text_(text) {}

    bool AtEnd() const noexcept { return position_ == text_.size(); }

    // Everything not read yet; reads it.
    std::wstring_view Rest() noexcept
    {
        const std::wstring_view rest = text_.substr(position_);
        position_ = text_.size();
        return rest;
    }

    bool Word(std::wstring_view word) noexcept
    {
        if (!EqualsFoldingAscii(text_.substr(position_, word.size()), word))
        {
            return false;
        }
        position_ += word.size();
        return true;
    }

    // One or more ASCII digits.
    bool Digits(std::wstring_view& out) noexcept { return Run(out, 1, IsAsciiDigit); }

    // The first of `choices` that stands here, as written in the text.
    bool OneOf(std::initializer_list<std::wstring_view> choices, std::wstring_view& out) noexcept
    {
        for (const std::wstring_view choice : choices)
        {
            const std::size_t start = position_;
            if (Word(choice))
            {
                out = text_.substr(start, choice.size());
                return true;
            }
        }
        return false;
    }

    // One or more ASCII hexadecimal digits of either case.
    bool HexDigits(std::wstring_view& out) noexcept
    {
        return Run(out, 1, [](wchar_t c) { return c < 0x80 && Text::HexDigitValue(static_cast<char>(c)) >= 0; });
    }

    // Any amount of ASCII white space.
    void Blanks() noexcept
    {
        std::wstring_view skipped;
        Run(skipped, 0, IsBlank);
    }

    // One or more characters other than ASCII white space.
    bool NonBlanks(std::wstring_view& out) noexcept
    {
        return Run(out, 1, [](wchar_t c) { return !IsBlank(c); });
    }

    // At least `minimum` characters other than `stop`.
    bool AllBut(wchar_t stop, std::size_t minimum, std::wstring_view& out) noexcept
    {
        return Run(out, minimum, [stop](wchar_t c) { return c != stop; });
    }

private:
    template <typename Predicate> bool Run(std::wstring_view& out, std::size_t minimum, Predicate accepts) noexcept
    {
        const std::size_t start = position_;
        while (position_ < text_.size() && accepts(text_[position_]))
        {
            ++position_;
        }
        out = text_.substr(start, position_ - start);
        return out.size() >= minimum;
    }

    std::wstring_view text_;
    std::size_t position_ = 0;
};

// "Video preset: <width> x <height>, <fps> fps, <kbps> kbps, keyframe <seconds>s, <rate control>."
struct VideoDetails
{
    std::wstring_view width, height, frameRate, bitrate, keyframe, rateControl;
};

inline bool MatchVideoDetails(std::wstring_view text, VideoDetails& out) noexcept
{
    DetailsReader reader(text);
    return reader.Word(L"Video preset: ") && reader.Digits(out.width) && reader.Word(L" x ") &&
           reader.Digits(out.height) && reader.Word(L", ") && reader.Digits(out.frameRate) && reader.Word(L" fps, ") &&
           reader.Digits(out.bitrate) && reader.Word(L" kbps, keyframe ") && reader.Digits(out.keyframe) &&
           reader.Word(L"s, ") && reader.OneOf({L"CBR", L"ABR", L"Quality"}, out.rateControl) && reader.Word(L".") &&
           reader.AtEnd();
}

// "Audio preset: <hz> Hz, <channels> channel(s), <kbps> kbps."
struct AudioDetails
{
    std::wstring_view sampleRate, channels, bitrate;
};

inline bool MatchAudioDetails(std::wstring_view text, AudioDetails& out) noexcept
{
    DetailsReader reader(text);
    return reader.Word(L"Audio preset: ") && reader.Digits(out.sampleRate) && reader.Word(L" Hz, ") &&
           reader.Digits(out.channels) && reader.Word(L" channel(s), ") && reader.Digits(out.bitrate) &&
           reader.Word(L" kbps.") && reader.AtEnd();
}

// Steps back over the text from its end: the calibration must close it.
class TailReader
{
public:
    explicit TailReader(std::wstring_view text) noexcept : text_(text) {}

    bool Word(std::wstring_view word) noexcept
    {
        if (text_.size() < word.size() || !EqualsFoldingAscii(text_.substr(text_.size() - word.size()), word))
        {
            return false;
        }
        text_.remove_suffix(word.size());
        return true;
    }

    bool Digits(std::wstring_view& out) noexcept
    {
        std::size_t start = text_.size();
        while (start > 0 && IsAsciiDigit(text_[start - 1]))
        {
            --start;
        }
        out = text_.substr(start);
        text_.remove_suffix(out.size());
        return !out.empty();
    }

    // The part in front of what was stepped over.
    std::wstring_view Remaining() const noexcept { return text_; }

private:
    std::wstring_view text_;
};

} // namespace Orvex::Native::Core::DetailsText
