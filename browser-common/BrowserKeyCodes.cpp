/*
 * Translates Windows virtual-key codes into X11 key codes and into typed characters, both for a US
 * keyboard. The two resolvers share the key tests and flags but keep no state, so they can be
 * called in any order. Runs of consecutive key codes index an array by their distance from the
 * first code, and the remaining keys are searched in a table of pairs. The order of the tests
 * matters for characters, where the first matching rule wins.
 */
#include "browser-common/BrowserKeyCodes.h"

#include <array>
#include <utility>

namespace Orvex::Native::Browser::Platform
{
namespace
{

constexpr std::uint32_t kEnter = 13;
// Evdev code 96 plus 8.
constexpr std::uint32_t kKeypadEnterKeyCode = 104;

// Windows virtual-key code and the X11 key code of that key on a US keyboard.
constexpr std::pair<std::uint8_t, std::uint8_t> kNamedKeys[] = {
    {8, 22},   {9, 23},    {12, 84},  {13, 36},   {20, 66},  {27, 9},   {32, 65},   {33, 112}, {34, 117},
    {35, 115}, {36, 110},  {37, 113}, {38, 111},  {39, 114}, {40, 116}, {45, 118},  {46, 119}, {47, 146},
    {91, 133}, {92, 134},  {106, 63}, {107, 86},  {109, 82}, {110, 91}, {111, 106}, {160, 50}, {161, 62},
    {162, 37}, {163, 105}, {164, 64}, {165, 108}, {186, 47}, {187, 21}, {188, 59},  {189, 20}, {190, 60},
    {191, 61}, {192, 49},  {219, 34}, {220, 51},  {221, 35}, {222, 48}, {226, 94},
};

// '0' to '9'.
constexpr std::array<std::uint8_t, 10> kDigits = {19, 10, 11, 12, 13, 14, 15, 16, 17, 18};
// 'A' to 'Z'.
constexpr std::array<std::uint8_t, 26> kLetters = {38, 56, 54, 40, 26, 41, 42, 43, 31, 44, 45, 46, 58,
                                                   57, 32, 33, 24, 27, 39, 28, 30, 55, 25, 53, 29, 52};
// Keypad 0 to 9.
constexpr std::array<std::uint8_t, 10> kKeypadDigits = {90, 87, 88, 89, 83, 84, 85, 79, 80, 81};
// F1 to F20.
constexpr std::array<std::uint8_t, 20> kFunctionKeys = {67, 68, 69,  70,  71,  72,  73,  74,  75,  76,
                                                        95, 96, 191, 192, 193, 194, 195, 196, 197, 198};

// Asked before the supplied character is looked at, so these keys stay silent even when the
// command carries one.
bool TypesNothing(std::uint32_t key) noexcept
{
    // Backspace, Tab and Escape, the navigation and editing keys, and F1 to F20.
    return key == 8 || key == 9 || key == 27 || (key >= 33 && key <= 40) || (key >= 45 && key <= 47) ||
           (key >= 112 && key <= 131);
}

} // namespace

std::uint32_t ResolveBrowserNativeKeyCode(std::uint32_t windowsKeyCode, std::uint32_t modifiers) noexcept
{
    // Both Enter keys share virtual-key code 13 and only the flag separates them; without it the
    // search below finds 36. This test must therefore come before the search.
    if (windowsKeyCode == kEnter && (modifiers & kBrowserKeyKeypadFlag) != 0)
    {
        return kKeypadEnterKeyCode;
    }
    if (windowsKeyCode >= 48 && windowsKeyCode <= 57)
    {
        return kDigits[windowsKeyCode - 48];
    }
    // For example 'C' is 67, index 2, which gives 54.
    if (windowsKeyCode >= 65 && windowsKeyCode <= 90)
    {
        return kLetters[windowsKeyCode - 65];
    }
    if (windowsKeyCode >= 96 && windowsKeyCode <= 105)
    {
        return kKeypadDigits[windowsKeyCode - 96];
    }
    if (windowsKeyCode >= 112 && windowsKeyCode <= 131)
    {
        return kFunctionKeys[windowsKeyCode - 112];
    }
    // No key here lies in the ranges handled above, so each pair is reachable.
    for (const auto& [key, code] : kNamedKeys)
    {
        if (key == windowsKeyCode)
        {
            return code;
        }
    }
    return 0;
}

BrowserKeyCharacters ResolveBrowserKeyCharacters(std::uint32_t windowsKeyCode, std::uint32_t character,
                                                 std::uint32_t modifiers) noexcept
{
    char16_t value = 0;
    // Enter gives 13 whatever character was supplied.
    if (windowsKeyCode == kEnter)
    {
        value = 13;
    }
    else if (TypesNothing(windowsKeyCode))
    {
        value = 0;
    }
    else if (character != 0)
    {
        value = static_cast<char16_t>(character & 0xFFFFu);
    }
    else if (windowsKeyCode >= 65 && windowsKeyCode <= 90)
    {
        // The virtual-key code of a letter is its capital, and adding 32 makes it small: 65 gives
        // 'A' with Shift and 97, 'a', without.
        value = static_cast<char16_t>((modifiers & kBrowserKeyShiftFlag) != 0 ? windowsKeyCode : windowsKeyCode + 32);
    }
    else if (windowsKeyCode >= 48 && windowsKeyCode <= 57)
    {
        value = static_cast<char16_t>(windowsKeyCode);
    }
    else if (windowsKeyCode >= 96 && windowsKeyCode <= 105)
    {
        // Keypad digits start 48 above the characters: 96 becomes 48, '0', and 105 becomes 57,
        // '9'.
        value = static_cast<char16_t>(windowsKeyCode - 48);
    }
    else if (windowsKeyCode == 32)
    {
        value = u' ';
    }
    // Keys that matched no rule, such as 186 without a supplied character, arrive here with 0.
    return {value, value};
}

} // namespace Orvex::Native::Browser::Platform
