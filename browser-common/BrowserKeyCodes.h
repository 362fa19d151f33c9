#pragma once

#include <cstdint>

// Key commands carry a Windows virtual-key code, an optional native key code, a
// character and the engine's modifier flags. The engine takes DOM key events, whose
// native code is the X11 key code of the key on a US keyboard (evdev code + 8); the
// tables here are those of a US keyboard.
namespace Orvex::Native::Browser::Platform
{

inline constexpr std::uint32_t kBrowserKeyShiftFlag = 0x2u;
inline constexpr std::uint32_t kBrowserKeyKeypadFlag = 0x200u;

struct BrowserKeyCharacters
{
    char16_t character = 0;
    char16_t unmodifiedCharacter = 0;
};

// The X11 key code of the key, 0 for a key without one.
std::uint32_t ResolveBrowserNativeKeyCode(std::uint32_t windowsKeyCode, std::uint32_t modifiers) noexcept;

// The characters the key types: 13 for Enter, nothing (0) for Backspace, Tab, Escape
// and the navigation and function keys; otherwise the given character, or the key's
// own letter, digit or space when none is given.
BrowserKeyCharacters ResolveBrowserKeyCharacters(std::uint32_t windowsKeyCode, std::uint32_t character,
                                                 std::uint32_t modifiers) noexcept;

} // namespace Orvex::Native::Browser::Platform
