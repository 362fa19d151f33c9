/*
 * Checks that a theme name resolves to a row of four 32-bit colour values, and that unlisted names
 * get the default row.
 */
#include "runtime/core/settings/ApplicationThemePalette.h"

#include <gtest/gtest.h>

namespace
{

using Orvex::Native::Core::ApplicationThemePalette;
using Orvex::Native::Core::ResolveApplicationThemePalette;

TEST(ApplicationThemePalette, NamedRowsAndTheDefault)
{
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ(ResolveApplicationThemePalette(L"light"),
              (ApplicationThemePalette{0xFFFFFFFFu, 0xFF25364Au, 0xFF005FB8u, 0xFFE8EEF6u}));
    EXPECT_EQ(ResolveApplicationThemePalette(L"windows-native")[3], 0xFFF3F3F3u);
    EXPECT_EQ(ResolveApplicationThemePalette(L"high-contrast")[2], 0xFF00D9F5u);
    const ApplicationThemePalette fallback{0xFF1F2937u, 0xFFE5E7EBu, 0xFF2F3FA3u, 0xFF1F2937u};
    // "dark" yields the same row as an unknown or empty name.
    EXPECT_EQ(ResolveApplicationThemePalette(L"dark"), fallback);
    EXPECT_EQ(ResolveApplicationThemePalette(L"Light"), fallback); // names compare exactly
    EXPECT_EQ(ResolveApplicationThemePalette(L""), fallback);
}

} // namespace
