#pragma once

#include <string_view>

namespace Orvex::CameraExtension
{

// The extension's failures go to the system log at error level and to standard error.
void LogCameraExtensionError(std::string_view text) noexcept;

inline constexpr std::string_view kCouldNotInitializeText = "Orvex camera extension could not initialize.";
inline constexpr std::string_view kDeviceNotRegisteredText = "An Orvex camera device could not be registered.";
inline constexpr std::string_view kStreamsNotRegisteredText = "Orvex camera streams could not be registered.";
inline constexpr std::string_view kPlaceholderNotPreparedText = "Orvex camera placeholder could not be prepared.";

} // namespace Orvex::CameraExtension
