/*
 * Checks two key tables against literal rows: one turns a Windows key and modifier flags into a
 * native key code, the other works out which character a key types. The lookups are called
 * directly, with no host or window, and share no state between rows.
 */
#include "browser-common/BrowserKeyCodes.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Browser::Platform;

TEST(BrowserKeyCodes, KeysMapToTheirKeyCodesOnAUsKeyboard)
{
    struct Case
    {
        std::uint32_t windowsKey;
        std::uint32_t modifiers;
        std::uint32_t native;
    };
    // Key 13 appears twice because the keypad flag changes its code from 36 to 104. Keys 93, 0 and
    // 255 expect 0, the result for a key without a native code.
    const Case cases[] = {
        {13, 0, 36},   {13, kBrowserKeyKeypadFlag, 104},
        {27, 0, 9},    {8, 0, 22},
        {9, 0, 23},    {32, 0, 65},
        {65, 0, 38},   {90, 0, 52},
        {48, 0, 19},   {49, 0, 10},
        {37, 0, 113},  {40, 0, 116},
        {112, 0, 67},  {121, 0, 76},
        {122, 0, 95},  {123, 0, 96},
        {124, 0, 191}, {131, 0, 198},
        {96, 0, 90},   {105, 0, 81},
        {160, 0, 50},  {165, 0, 108},
        {186, 0, 47},  {226, 0, 94},
        {93, 0, 0},    {0, 0, 0},
        {255, 0, 0},
    };
    for (const Case& row : cases)
    {
        EXPECT_EQ(ResolveBrowserNativeKeyCode(row.windowsKey, row.modifiers), row.native) << row.windowsKey;
    }
}

TEST(BrowserKeyCodes, KeysTypeTheirCharacters)
{
    struct Case
    {
        std::uint32_t windowsKey;
        std::uint32_t character;
        std::uint32_t modifiers;
        char16_t typed;
    };
    // A supplied character wins over the key: 65 with 0xE9 types 0xE9, while 65 with character 0
    // falls back to 'a', or 'A' with Shift. Control characters such as 9 and 0x7F type nothing,
    // and 0x1003B keeps only its low 16 bits, 0x003B.
    const Case cases[] = {
        {13, 0, 0, 13},
        {13, 0, kBrowserKeyKeypadFlag, 13},
        {8, 0, 0, 0},
        {9, 9, 0, 0},
        {27, 0, 0, 0},
        {37, 0, 0, 0},
        {124, 0, 0, 0},
        {46, 0x7F, 0, 0},
        {65, 0, 0, u'a'},
        {65, 0, kBrowserKeyShiftFlag, u'A'},
        {65, 0xE9, kBrowserKeyShiftFlag, 0xE9},
        {100, 0, 0, u'4'},
        {55, 0, 0, u'7'},
        {32, 0, 0, u' '},
        {93, 0, 0, 0},
        {186, 0x1003B, 0, 0x003B},
    };
    for (const Case& row : cases)
    {
        const BrowserKeyCharacters characters =
            ResolveBrowserKeyCharacters(row.windowsKey, row.character, row.modifiers);
        EXPECT_EQ(characters.character, row.typed) << row.windowsKey;
        // The unmodified character still follows Shift, so key 65 with Shift expects 'A' in both
        // fields.
        EXPECT_EQ(characters.unmodifiedCharacter, row.typed) << row.windowsKey;
    }
}

} // namespace
