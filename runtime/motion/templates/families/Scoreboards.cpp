// Scoreboards for a two-sided match: a panel with both names, their scores, a clock and
// a line of match detail, all bound, the scores fading on every data change. One shape
// lays the sides across, the other stacks them; the cricket row widens its scores.

#include "runtime/motion/templates/TemplateBuilder.h"
#include "runtime/motion/templates/TemplateFamilies.h"
#include "runtime/motion/templates/TemplateTables.h"

#include <string>

namespace Orvex::Native::Motion::Templates::Detail
{

namespace
{

// Turns each row of ScoreboardDesigns() into one catalog template. BuildScoreboard first derives
// size, position and corner radius from the layout number, then draws either the stacked or the
// side-by-side arrangement. Both branches store the ids of the same six texts in a ScoreTexts, and
// the shared tail uses those ids to limit the texts to a single line, bind them to data and
// animate the scores. A new branch must therefore fill in the whole set.
struct ScoreTexts
{
    std::wstring HomeTeam, AwayTeam, HomeScore, AwayScore, Clock, Period;
};

void BuildScoreboard(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings,
                     const ScoreboardDesign& design)
{
    // The design's palette number is used directly as an index, so it has to lie within
    // Palettes().
    const Palette& p = Palettes()[static_cast<std::size_t>(design.Palette)];
    const bool stacked = design.Layout == 3;
    const bool wide = design.Layout == 4;
    const bool cricket = design.Key == L"Cricket-Scoreline";
    const double w = stacked ? 440 : (wide ? 880 : 740);
    const double h = stacked ? 146 : 110;
    // A wide board is centred on a 1920 frame: (1920 - 880) / 2 = 520. The others start 24 from
    // the left.
    const double x = wide ? (1920 - w) / 2 : 24;
    // Bottom boards end at 1056 whatever their height: a 110 high one starts at 946, a stacked one
    // of 146 at 910.
    const double y = design.Bottom ? 1056 - h : 24;
    const double radius = design.Layout == 0 || design.Layout == 3 ? 3 : 10;

    TemplateBuilder b(L"Scoreboards", std::wstring(design.Key), L"orvex-built-in-score-" + std::wstring(design.Key),
                      std::wstring(design.DisplayName), settings);
    const std::wstring background(p.Background);
    const std::wstring surface(p.Surface);
    const std::wstring accent(p.Accent);
    const std::wstring foreground(p.Foreground);
    const std::wstring muted(p.MutedForeground);
    ScoreTexts ids;
    if (stacked)
    {
        b.Corner(b.Rectangle(L"Scoreboard", x, y, w, h, background, 0, 100), radius);
        b.Rectangle(L"Home Color", x, y, 5, 58, accent, 0, 100);
        // The stacked heights add up to the panel: a 58 row, a 1 high divider, another 58 row and
        // a 29 detail strip make 146. Changing one of them means moving what lies below it and
        // adjusting h.
        b.Rectangle(L"Away Color", x, y + 59, 5, 58, std::wstring(p.AccentTint), 0, 100);
        b.Rectangle(L"Row Divider", x + 12, y + 58, w - 24, 1, surface, 0, 100);
        b.Rectangle(L"Match Detail", x, y + 117, w, 29, surface, 0, 100);
        ids.HomeTeam = b.Text(L"Home Team", x + 20, y + 6, 286, 46, L"PLAYER ONE", 25, foreground, L"Bold", L"Left",
                              L"Middle", L"Text");
        ids.AwayTeam = b.Text(L"Away Team", x + 20, y + 65, 286, 46, L"PLAYER TWO", 25, foreground, L"Bold", L"Left",
                              L"Middle", L"Text");
        ids.HomeScore =
            b.Text(L"Home Score", x + 326, y + 4, 94, 50, L"6", 32, accent, L"Bold", L"Center", L"Middle", L"Text");
        ids.AwayScore =
            b.Text(L"Away Score", x + 326, y + 63, 94, 50, L"4", 32, accent, L"Bold", L"Center", L"Middle", L"Text");
        ids.Clock = b.Text(L"Clock", x + 284, y + 118, 136, 26, L"32:18", 19, foreground, L"SemiBold", L"Right",
                           L"Middle", L"Text");
        ids.Period =
            b.Text(L"Period", x + 20, y + 118, 240, 26, L"SET 2", 18, muted, L"SemiBold", L"Left", L"Middle", L"Text");
    }
    else
    {
        const double score = cricket ? 140 : 88;
        // The well holds two score boxes plus 32 for gaps and separator, and the team names share
        // what is left. With w = 740, normal scores give a well of 2 * 88 + 32 = 208 and sides of
        // 266; cricket gives 312 and 214, so its names get less room.
        const double well = 2 * score + 32;
        const double side = (w - well) / 2;
        const double wellX = x + side;
        const double size = cricket ? 34 : 40;
        b.Corner(b.Rectangle(L"Scoreboard", x, y, w, 110, background, 0, 100), radius);
        b.Rectangle(L"Home Color", x, y, 5, 110, accent, 0, 100);
        b.Rectangle(L"Away Color", x + w - 5, y, 5, 110, std::wstring(p.AccentTint), 0, 100);
        b.Rectangle(L"Score Well", wellX, y, well, 74, surface, 0, 100);
        b.Rectangle(L"Match Detail", x, y + 76, w, 34, surface, 0, 100);
        ids.HomeTeam = b.Text(L"Home Team", x + 20, y + 12, side - 32, 54, L"HOME", 28, foreground, L"Bold", L"Left",
                              L"Middle", L"Text");
        // Starts 14 past the well's right edge and ends 18 short of the panel's, which keeps the
        // name clear of the colour bar at that end.
        ids.AwayTeam = b.Text(L"Away Team", wellX + 2 * score + 46, y + 12, side - 32, 54, L"AWAY", 28, foreground,
                              L"Bold", L"Right", L"Middle", L"Text");
        // Across the well run a gap of 8, the home score, the 16 wide separator, the away score
        // and another 8, which is the 32 added to the well's width above.
        ids.HomeScore = b.Text(L"Home Score", wellX + 8, y + 6, score, 62, L"2", size, accent, L"Bold", L"Center",
                               L"Middle", L"Text");
        ids.AwayScore = b.Text(L"Away Score", wellX + score + 24, y + 6, score, 62, L"1", size, accent, L"Bold",
                               L"Center", L"Middle", L"Text");
        b.Text(L"Score Separator", wellX + score + 8, y + 6, 16, 62, L"\u2013", 24, muted, L"Normal", L"Center",
               L"Middle", L"Text");
        ids.Clock = b.Text(L"Clock", x + w - 184, y + 78, 164, 29, L"12:48", 21, foreground, L"Bold", L"Right",
                           L"Middle", L"Text");
        // The width of w - 230 ends this text 26 before the clock begins, so a long period name
        // cannot run into it.
        ids.Period = b.Text(L"Period", x + 20, y + 78, w - 230, 29, L"FIRST HALF", 19, muted, L"SemiBold", L"Left",
                            L"Middle", L"Text");
    }
    for (const std::wstring* id :
         {&ids.HomeTeam, &ids.AwayTeam, &ids.HomeScore, &ids.AwayScore, &ids.Clock, &ids.Period})
    {
        b.SingleLine(*id);
    }
    b.Bind(ids.HomeTeam, L"HomeTeam", L"Home team", stacked ? L"PLAYER ONE" : L"HOME", L"Text", L"Text");
    b.Bind(ids.AwayTeam, L"AwayTeam", L"Away team", stacked ? L"PLAYER TWO" : L"AWAY", L"Text", L"Text");
    b.Bind(ids.HomeScore, L"HomeScore", L"Home score", cricket ? L"152/4" : (stacked ? L"6" : L"2"), L"Text", L"Text");
    b.Bind(ids.AwayScore, L"AwayScore", L"Away score", cricket ? L"148/8" : (stacked ? L"4" : L"1"), L"Text", L"Text");
    // Cricket changes the label and the default but keeps the Clock key, so one set of data fields
    // drives each kind of board.
    b.Bind(ids.Clock, L"Clock", cricket ? L"Overs" : L"Clock", cricket ? L"18.2 OV" : L"12:48", L"Text", L"Text");
    b.Bind(ids.Period, L"Period", L"Match detail", cricket ? L"TARGET 153" : (stacked ? L"SET 2" : L"FIRST HALF"),
           L"Text", L"Text");
    // The direction follows the edge where the board sits: Down at the bottom, Up at the top.
    b.AnimateComposition(design.Bottom ? L"Down" : L"Up");
    b.Animate(ids.HomeScore, L"Data Change In", L"fade", L"None", 0.18, 0);
    b.Animate(ids.AwayScore, L"Data Change In", L"fade", L"None", 0.18, 0);
    catalog.push_back(b.Finish());
}

} // namespace

void BuildScoreboardTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings)
{
    for (const ScoreboardDesign& design : ScoreboardDesigns())
    {
        BuildScoreboard(catalog, settings, design);
    }
}

} // namespace Orvex::Native::Motion::Templates::Detail
