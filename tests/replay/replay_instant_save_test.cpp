/*
 * Pins two pure functions of instant replay saving through tables of input and expected output.
 * One turns a layout name into a file stem behind a fixed prefix, and the other clamps the
 * configured length of a marked span. Nothing is written to disk.
 */
#include "runtime/replay/ReplayInstantSave.h"

#include <gtest/gtest.h>

#include <string>

namespace Orvex::Native::Replay
{
namespace
{

TEST(ReplayInstantSave, TheLayoutNameBecomesAFileStemFileSystemsAccept)
{
    struct Case
    {
        std::wstring name;
        std::wstring stem;
    };
    // Each forbidden or control character becomes one underscore, but a tab at the edge is
    // trimmed, so a name of blanks falls back to Layout. The literal is split after \x01 because
    // the following "e" would be read as another hex digit.
    const Case cases[] = {
        {L"  Main: Game? 1. ", L"instant replay_Main_ Game_ 1"},
        {L"Studio", L"instant replay_Studio"},
        {L"a\"b*c/d<e>f\\g|h", L"instant replay_a_b_c_d_e_f_g_h"},
        {L"tab\there\x01" L"end", L"instant replay_tab_here_end"},
        {L"", L"instant replay_Layout"},
        {L" \t ", L"instant replay_Layout"},
        {L". . ..", L"instant replay_Layout"},
        {L"Wide\x00e9 \x5c4f", L"instant replay_Wide\x00e9 \x5c4f"},
        // Trailing dots and spaces go one by one, whichever comes first.
        {L"End . .", L"instant replay_End"},
    };
    for (const Case& item : cases)
    {
        EXPECT_EQ(SanitizeInstantReplayExportFileName(item.name), item.stem)
            << std::string(item.name.begin(), item.name.end());
    }
}

TEST(ReplayInstantSave, ALongNameIsCutTo120CharactersBeforeThePrefix)
{
    const std::wstring longName(200, L'x');
    EXPECT_EQ(SanitizeInstantReplayExportFileName(longName), L"instant replay_" + std::wstring(120, L'x'));

    // A cut that ends in dots and spaces loses them as well.
    const std::wstring cutAtDots = std::wstring(117, L'y') + L". ." + std::wstring(40, L'z');
    // The first 120 characters are 117 y's plus ". .", so trimming has to run after the cut.
    EXPECT_EQ(SanitizeInstantReplayExportFileName(cutAtDots), L"instant replay_" + std::wstring(117, L'y'));

    // Nothing but dots within the cut leaves nothing usable.
    const std::wstring onlyDotsWithinTheCut = std::wstring(130, L'.') + L"tail";
    EXPECT_EQ(SanitizeInstantReplayExportFileName(onlyDotsWithinTheCut), L"instant replay_Layout");

    const std::wstring exactly120(120, L'w');
    EXPECT_EQ(SanitizeInstantReplayExportFileName(exactly120), L"instant replay_" + exactly120);
}

TEST(ReplayInstantSave, TheMarkedSpanStaysWithinOneAnd600Seconds)
{
    struct Case
    {
        std::int64_t configured;
        std::int64_t marked;
    };
    // The ends are inclusive: 1 and 600 pass unchanged, while 0 and 601 move to the nearest end.
    const Case cases[] = {{-5, 1}, {0, 1}, {1, 1}, {30, 30}, {600, 600}, {601, 600}, {900, 600}};
    for (const Case& item : cases)
    {
        EXPECT_EQ(InstantReplayMarkSeconds(item.configured), item.marked) << item.configured;
    }
}

} // namespace
} // namespace Orvex::Native::Replay
