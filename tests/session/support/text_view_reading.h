#pragma once

// Reads the texts of the runtime's view records back as wide text, one UTF-16 unit a
// character (the fixtures' texts are all in the Basic Multilingual Plane).
#include "orvex/runtime/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Orvex::Tests::Session
{

inline std::wstring Read(const OrvexRuntimeTextView& view)
{
    std::wstring text;
    for (std::uint64_t index = 0; index < view.length; ++index)
    {
        text.push_back(static_cast<wchar_t>(view.data[index]));
    }
    return text;
}

inline std::vector<std::wstring> Read(const OrvexRuntimeTextView* views, std::uint64_t count)
{
    std::vector<std::wstring> texts;
    for (std::uint64_t index = 0; index < count; ++index)
    {
        texts.push_back(Read(views[index]));
    }
    return texts;
}

} // namespace Orvex::Tests::Session
