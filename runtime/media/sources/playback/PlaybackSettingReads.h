#pragma once

#include "runtime/media/providers/SourceProvider.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The reads of the playback, SRT and RIST inputs' settings: only the first entry of a
// key is looked at, and an entry of another kind, or a number that does not fit, reads
// as nothing so the caller's fall-back applies.
namespace Orvex::Native::Media::Sources::Playback
{

// Text and Path entries.
std::optional<std::wstring> ReadTextSetting(const Runtime::Providers::SourceProviderSettings& settings,
                                            std::wstring_view key);
std::optional<bool> ReadBoolSetting(const Runtime::Providers::SourceProviderSettings& settings, std::wstring_view key);
// Int entries widened, Double entries as they are.
std::optional<double> ReadNumberSetting(const Runtime::Providers::SourceProviderSettings& settings,
                                        std::wstring_view key);
// Int entries that fit, and finite Double entries rounded half away from zero that fit.
std::optional<std::int32_t> ReadInt32Setting(const Runtime::Providers::SourceProviderSettings& settings,
                                             std::wstring_view key);

} // namespace Orvex::Native::Media::Sources::Playback
