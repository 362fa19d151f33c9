#pragma once

#include <filesystem>
#include <initializer_list>
#include <string_view>

// Where the speech tool keeps its files below the application data folder
// (A/"Tools"/"Speech": the settings file, the catalog cache, the models and downloads).
namespace Orvex::Native::Tools::Speech
{

// The application data folder followed by `segments`; empty when the folder cannot be
// resolved or a segment is unusable. Never throws: the speech tool then goes on
// without that storage and reports it where the storage is needed.
std::filesystem::path ResolveSpeechDataPath(std::initializer_list<std::wstring_view> segments) noexcept;

} // namespace Orvex::Native::Tools::Speech
