/*
 * Renders the procedural shader effects and compares pixels with values worked out from the
 * parameters and the clock. One table of ids and parameter names feeds both the compile test and
 * Draw, which turns an entry into a definition and a configuration and hands them to Render. Tests
 * that follow the wall clock go through DrawAtTimeOfDay, which also returns the second the picture
 * belongs to, while the duration modes and animated scenes take their time from a FrameTiming.
 * Pixels are in BGRA order, so channel 2 is red and channel 3 is alpha.
 */
#include "tests/shader_filters/support/BodyDefinitions.h"

#include <gtest/gtest.h>

#include <ctime>
#include <deque>

using namespace Orvex::Tests::ShaderFilters;
using Orvex::Tests::Graphics::NearPixel;
namespace Sf = Orvex::ShaderFilters;

namespace
{

using Bgra = std::array<std::uint8_t, 4>;
constexpr Bgra kClear{0, 0, 0, 0};

// Ids that outlive the effect table.
const char* Keep(std::string id)
{
    // A deque keeps its elements in place when it grows at the end. In a vector a reallocation
    // would move the strings, and the pointers handed out earlier to short names would dangle.
    static std::deque<std::string> names;
    names.push_back(std::move(id));
    return names.back().c_str();
}

// Takes ids by value so the caller's list stays untouched. Only pointers are copied, so the texts
// must be literals or come from Keep.
std::vector<const char*> Join(std::vector<const char*> ids, const std::vector<const char*>& more)
{
    ids.insert(ids.end(), more.begin(), more.end());
    return ids;
}

// Expands one colour into its component parameter ids, in the order x, y, z, w. With alpha false
// the last is left out: "outline_color" gives outline_color_x, outline_color_y and
// outline_color_z.
std::vector<const char*> Colour(const char* prefix, bool alpha = true)
{
    std::vector<const char*> ids;
    for (const char* suffix : {"_x", "_y", "_z", "_w"})
    {
        // suffix[0] is the underscore, so the component letter is at index 1.
        if (alpha || suffix[1] != 'w')
        {
            ids.push_back(Keep(std::string(prefix) + suffix));
        }
    }
    return ids;
}

const std::vector<BodyParameters>& ProceduralEffects()
{
    // Built once, on the first call. Keep's deque is first used inside this lambda, so it is
    // complete before the table is and is destroyed after it; the table's pointers stay valid for
    // as long as the table exists.
    static const std::vector<BodyParameters> effects = []
    {
        // Four general ids, then a share and four colour components for each of ten slices: 4 + 10
        // * 5 = 54 parameters.
        std::vector<const char*> pie = {"inner_radius", "outer_radius", "start_angle", "total"};
        for (int i = 1; i <= 10; ++i)
        {
            pie.push_back(Keep("part_" + std::to_string(i)));
            pie = Join(pie, Colour(Keep("color_" + std::to_string(i))));
        }
        // These colours carry no alpha component, so six of them add 18 ids to the time offset.
        std::vector<const char*> analog = {"time_offset_hours"};
        for (const char* colour : {"background_color", "outline_color", "top_line_color", "hour_handle_color",
                                   "minute_handle_color", "second_handle_color"})
        {
            analog = Join(analog, Colour(colour, false));
        }
        std::vector<const char*> nixie = {"timeMode", "offsetHours", "offsetSeconds"};
        for (const char* colour : {"corecolor", "halocolor", "flarecolor", "anodecolor", "anodehighlightscolor"})
        {
            nixie = Join(nixie, Colour(colour, false));
        }
        return std::vector<BodyParameters>{
            {"orvex_shader_fireworks", {"show_stars", "show_flash", "use_transparancy"}, true},
            {"orvex_shader_fireworks2", {"Speed"}, true},
            {"orvex_shader_night_sky",
             Join(Join(Join(Join({"speed"}, Colour("SKY_COLOR")), Colour("STAR_COLOR")), Colour("LIGHT_SKY")),
                  Join(Colour("MOON_COLOR"),
                       {"SKY_LIGHTNESS", "number_stars", "Include_Clouds", "center_width_percentage",
                        "center_height_percentage", "Moon_Position_x", "Moon_Position_y", "moon_size", "moon_bump_size",
                        "Include_Moon", "Replace_Image_Color", "Apply_To_Image", "Alpha_Percentage"})),
             true},
            {"orvex_shader_seascape",
             Join(Join({"SEA_HEIGHT", "SEA_FREQ", "SEA_CHOPPY", "SEA_SPEED", "CAMERA_SPEED", "CAMERA_TURN_SPEED"},
                       Colour("SEA_BASE")),
                  Join(Colour("SEA_WATER_COLOR"), {"AA"})),
             true},
            {"orvex_shader_digital_rain", Join({"char_speed", "rain_speed", "glow_contrast"}, Colour("base_color")),
             true},
            {"orvex_shader_pie_chart", pie},
            {"orvex_shader_clock_analog", analog, true},
            {"orvex_shader_clock_digital_led",
             Join({"timeMode", "offsetHours", "offsetSeconds", "ampm", "showMatrix", "showOff"}, Colour("ledColor")),
             true},
            {"orvex_shader_clock_digital_nixie", nixie, true},
        };
    }();
    return effects;
}

using Values = std::vector<std::pair<std::u16string, double>>;
using Images = std::vector<std::pair<std::u16string, Picture>>;

// Seconds since local midnight, as the frame's time of day is read.
int LocalSeconds()
{
    // The sum is built from the wall clock's hour, minute and second, so on a day when the clocks
    // change it matches the displayed time and not the time elapsed since midnight.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

class ProceduralBodyTest : public BodyRenderTest
{
protected:
    // Builds the definition from the table entry for id, applies the given values and renders one
    // frame. Parameters missing from values are not set here and keep what ConfigFor provides,
    // which several tests use to check an effect's behaviour with a parameter left out.
    Picture Draw(const char* id, const Values& values, const Picture& input, FrameTiming timing = {},
                 const Images& images = {}, bool withImages = false)
    {
        const BodyParameters& effect = Effect(ProceduralEffects(), id);
        std::vector<Sf::ShaderFilterParameter> parameters;
        for (const char* parameter : effect.parameters)
        {
            parameters.push_back(N(parameter));
        }
        // withImages only declares the two file parameters; the pictures themselves come
        // separately through images. Passing true with no images therefore tests an effect whose
        // files have not been loaded.
        for (const char* image : {"glyphs", "noise"})
        {
            if (withImages)
            {
                Sf::ShaderFilterParameter entry;
                entry.id = Sf::A(image);
                entry.label = entry.id;
                entry.kind = Sf::kKindImageFile;
                entry.defaultText = u"picture.png";
                parameters.push_back(entry);
            }
        }
        // The parameter list is moved into the definition, so anything to be declared must be
        // added above this point.
        const Sf::ShaderFilterDefinition definition = TestDefinition(id, std::move(parameters));
        ConfigBuilder config = ConfigFor(definition, input.width, input.height);
        for (const auto& [parameter, value] : values)
        {
            config.Number(parameter, value);
        }
        return Render(definition, config, input, timing, images);
    }

    // Renders at the time of day, again if a second boundary passed during the frame;
    // the picture and the local seconds it shows.
    std::pair<Picture, int> DrawAtTimeOfDay(const char* id, const Values& values, const Picture& input)
    {
        // The effect reads the clock somewhere between the two LocalSeconds calls, so equal
        // readings pin the second it drew. If the clock goes from 3599 to 3600 meanwhile, the
        // picture could show either, and it is drawn again.
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            const int before = LocalSeconds();
            Picture picture = Draw(id, values, input);
            if (LocalSeconds() == before)
            {
                return {std::move(picture), before};
            }
        }
        // ADD_FAILURE does not leave the function. The empty picture returned next is what callers
        // must test for with ASSERT_FALSE before they read pixels.
        ADD_FAILURE() << "the second kept changing during the frame";
        return {};
    }
};

// The lit segments of the LED digit in cell `cell` of a picture of six cells, as a segment code.
int SegmentCode(const Picture& picture, int cell)
{
    // Sample points as fractions of a cell, in bit order: top, upper left, upper right, middle,
    // lower left, lower right, bottom. kDigitCodes relies on this order, so the two must change
    // together.
    const std::pair<double, double> centres[7] = {{0.5, 0.12},  {0.18, 0.31}, {0.82, 0.31}, {0.5, 0.5},
                                                  {0.18, 0.69}, {0.82, 0.69}, {0.5, 0.88}};
    const double cellWidth = picture.width / 6.0;
    int code = 0;
    for (int segment = 0; segment < 7; ++segment)
    {
        // In a picture 120 pixels wide a cell is 20 wide, so the upper left segment of cell 2 is
        // sampled at (2 + 0.18) * 20 = 43.6, column 43.
        const auto x = static_cast<std::uint32_t>((cell + centres[segment].first) * cellWidth);
        const auto y = static_cast<std::uint32_t>(centres[segment].second * picture.height);
        // The threshold of 200 separates lit segments from the faint unlit ones that showOff draws
        // with an alpha of about 56.
        code |= picture.At(x, y)[3] > 200 ? 1 << segment : 0;
    }
    return code;
}

// Indexed by digit, with bit n set when segment n is lit. A 1 lights the two right segments, 4 +
// 32 = 36; a 0 lights everything but the middle bar, 127 - 8 = 119.
constexpr int kDigitCodes[10] = {119, 36, 93, 109, 46, 107, 123, 37, 127, 111};

} // namespace

TEST(ShaderProceduralBodies, EveryBodyAssemblesCompilesAndDeclaresWhatItReads)
{
    // Runs over the whole table, so a new entry is covered without a change here.
    ExpectFamilyCompiles(ProceduralEffects());
}

using ShaderProceduralBodiesRendering = ProceduralBodyTest;

TEST_F(ShaderProceduralBodiesRendering, ThePieChartsSlicesFollowTheirShares)
{
    // 160 x 90: the chart stays round; radius 100 reaches the top and bottom edges.
    const Picture input = SolidPicture(160, 90, {0, 0, 0, 255});
    // Shares of 1 and 3 out of 4 give a red quarter and a green three quarters. Each colour needs
    // its w component as well, because the expected slices are opaque.
    Values values = {{u"inner_radius", 20}, {u"outer_radius", 90}, {u"total", 4},     {u"part_1", 1},   {u"part_2", 3},
                     {u"color_1_x", 1},     {u"color_1_w", 1},     {u"color_2_y", 1}, {u"color_2_w", 1}};
    const Picture chart = Draw("orvex_shader_pie_chart", values, input);
    // Maps a turn and a radius in the chart's units to a pixel. Radius 100 is half the height, 45
    // pixels, so turn 0.03 at radius 60 lies 27 pixels from the centre, at (106, 50).
    const auto at = [&](const Picture& picture, double turn, double radius)
    {
        const double r = radius / 200.0;
        const double x = 80 + std::cos(turn * 6.28318530718) * r * 90;
        const double y = 45 + std::sin(turn * 6.28318530718) * r * 90;
        return picture.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    };
    const Bgra red{0, 0, 255, 255};
    const Bgra green{0, 255, 0, 255};
    // The first quarter turn from +x towards +y (clockwise on screen) is part 1.
    EXPECT_TRUE(NearPixel(at(chart, 0.03, 60), red));
    EXPECT_TRUE(NearPixel(at(chart, 0.22, 60), red));
    // 0.22 and 0.28 lie on either side of the boundary at 0.25, and 0.97 checks that the second
    // slice runs on to the end of the circle.
    EXPECT_TRUE(NearPixel(at(chart, 0.28, 60), green));
    EXPECT_TRUE(NearPixel(at(chart, 0.97, 60), green));
    // Inside the inner radius and beyond the outer one nothing is drawn.
    EXPECT_TRUE(NearPixel(chart.At(80, 45), kClear));
    EXPECT_TRUE(NearPixel(at(chart, 0.1, 96), kClear));
    // Turn 0 reads row 45, whose pixel centres lie half a pixel towards +y, so it falls just
    // inside part 1. The outer edge is at 40.5 pixels: radius 93 lands beyond it and 86 within it.
    EXPECT_TRUE(NearPixel(at(chart, 0.0, 93), kClear));
    EXPECT_TRUE(NearPixel(at(chart, 0.0, 86), red));
    EXPECT_TRUE(NearPixel(chart.At(2, 2), kClear));
    // A start angle of 90 degrees turns the chart by a quarter.
    values.push_back({u"start_angle", 90});
    const Picture turned = Draw("orvex_shader_pie_chart", values, input);
    // Part 1 now covers turns 0.25 to 0.5, so the two colours swap at these points.
    EXPECT_TRUE(NearPixel(at(turned, 0.03, 60), green));
    EXPECT_TRUE(NearPixel(at(turned, 0.28, 60), red));
    // With no total, one share after zero shares fills the whole ring; all-zero shares leave it empty.
    const Picture whole = Draw("orvex_shader_pie_chart",
                               {{u"outer_radius", 90}, {u"part_3", 1}, {u"color_3_z", 1}, {u"color_3_w", 1}}, input);
    // The three turns are spread round the circle, so a slice that covered only part of it would
    // miss at least one of them. Blue comes first in BGRA, hence the 255 in the first channel.
    for (const double turn : {0.05, 0.4, 0.8})
    {
        EXPECT_TRUE(NearPixel(at(whole, turn, 50), {255, 0, 0, 255})) << turn;
    }
    const Picture empty = Draw("orvex_shader_pie_chart", {{u"outer_radius", 90}, {u"color_3_w", 1}}, input);
    // A limit of 0 demands an exact match in every pixel, so a colour without a share must leave
    // no trace.
    EXPECT_LE(WorstDifference(empty, SolidPicture(160, 90, kClear)), 0);
}

TEST_F(ShaderProceduralBodiesRendering, TheAnalogueClocksHandsPointAtTheTimeOfDay)
{
    const Picture input = SolidPicture(160, 90, {0, 0, 0, 0});
    // One pure colour per hand lets each be measured in its own channel: hour in blue, minute in
    // green, second in red. The grey background of 0.2 becomes 51 in all three.
    const Values colours = {{u"hour_handle_color_z", 1},  {u"minute_handle_color_y", 1}, {u"second_handle_color_x", 1},
                            {u"background_color_x", 0.2}, {u"background_color_y", 0.2},  {u"background_color_z", 0.2}};
    const auto [clock, seconds] = DrawAtTimeOfDay("orvex_shader_clock_analog", colours, input);
    ASSERT_FALSE(clock.bgra.empty());
    const double turn = 6.28318530718;
    // Angles run clockwise from +x because y points down, so a quarter turn is taken off to put
    // twelve o'clock at the top. At 03:00:00 the hour hand gets 3 / 12 - 1 / 4 = 0 turns and
    // points right. The hour and minute hands move continuously between their marks.
    const double hourAngle = std::fmod(seconds / 3600.0, 12.0) / 12.0 * turn - turn / 4;
    const double minuteAngle = std::fmod(seconds / 60.0, 60.0) / 60.0 * turn - turn / 4;
    const double secondAngle = std::fmod(seconds, 60.0) / 60.0 * turn - turn / 4;
    // The hands are a pixel wide or less at this size: sum how far one channel rises above
    // the background over the 5 x 5 pixels around a point of the dial.
    const auto ink = [&](double angle, double radius, std::size_t channel)
    {
        const int cx = static_cast<int>(80 + std::cos(angle) * radius * 90);
        const int cy = static_cast<int>(45 + std::sin(angle) * radius * 90);
        int sum = 0;
        for (int y = cy - 2; y <= cy + 2; ++y)
        {
            for (int x = cx - 2; x <= cx + 2; ++x)
            {
                // 51 is the background level. Clamping at zero keeps pixels darker than the
                // background from cancelling the ink of a hand.
                sum += std::max(0, int(clock.At(std::uint32_t(x), std::uint32_t(y))[channel]) - 51);
            }
        }
        return sum;
    };
    constexpr std::size_t kBlue = 0, kGreen = 1, kRed = 2;
    // The remainder folds the difference into half a turn either way, so angles on both sides of
    // the wrap count as close: 6.2 and 0.1 are 0.18 apart, not 6.1. The limit of 0.35 is about 20
    // degrees.
    const auto apart = [](double a, double b) { return std::abs(std::remainder(a - b, 6.28318530718)) > 0.35; };
    SCOPED_TRACE(testing::Message() << "local seconds " << seconds);
    // The second hand alone reaches 0.365; the minute hand 0.3 and the hour hand 0.17
    // unless a longer hand covers them.
    EXPECT_GT(ink(secondAngle, 0.365, kRed), 150);
    if (apart(minuteAngle, secondAngle))
    {
        EXPECT_GT(ink(minuteAngle, 0.3, kGreen), 150);
    }
    // The hour hand is the shortest, so either of the others can hide it and both must be clear of
    // it.
    if (apart(hourAngle, secondAngle) && apart(hourAngle, minuteAngle))
    {
        EXPECT_GT(ink(hourAngle, 0.17, kBlue), 150);
    }
    // Half a turn away from the second hand is the background; beyond the dial no alpha.
    const double away = secondAngle + 3.14159265;
    if (apart(away, minuteAngle) && apart(away, hourAngle))
    {
        EXPECT_EQ(ink(away, 0.365, kRed) + ink(away, 0.365, kGreen) + ink(away, 0.365, kBlue), 0);
    }
    // The dial ends within 45 pixels of the centre. These two points lie 77 and about 78 pixels
    // out, while (80, 4) is about 41 above the centre and still on the dial.
    EXPECT_EQ(clock.At(3, 45)[3], 0);
    EXPECT_EQ(clock.At(150, 80)[3], 0);
    EXPECT_EQ(clock.At(80, 4)[3], 255);
}

TEST_F(ShaderProceduralBodiesRendering, TheDigitalClockShowsItsSixDigits)
{
    const Picture input = SolidPicture(120, 40, {0, 0, 0, 0});
    const Values led = {{u"ledColor_x", 1}, {u"ledColor_y", 0.5}, {u"ledColor_w", 1}};
    const auto [clock, seconds] = DrawAtTimeOfDay("orvex_shader_clock_digital_led", led, input);
    ASSERT_FALSE(clock.bgra.empty());
    // Splits the seconds into HHMMSS digits. For 45296, which is 12:34:56, the tens of minutes are
    // 45296 / 600 = 75, and 75 % 6 = 3.
    const int digits[6] = {seconds / 36000,   seconds / 3600 % 10, seconds / 600 % 6,
                           seconds / 60 % 10, seconds % 60 / 10,   seconds % 10};
    for (int cell = 0; cell < 6; ++cell)
    {
        EXPECT_EQ(SegmentCode(clock, cell), kDigitCodes[digits[cell]]) << "cell " << cell << " at " << seconds;
    }
    // A duration mode counts the render time: 3725 seconds show 010205, the unlit
    // segments at 0.22 of the LED's alpha with showOff.
    Values counted = led;
    counted.push_back({u"timeMode", 1});
    counted.push_back({u"showOff", 1});
    // The time comes from the frame timing here, so the result is fixed and needs no retry against
    // the wall clock.
    const Picture duration = Draw("orvex_shader_clock_digital_led", counted, input, {1, 3725.0, 1, 1});
    const int shown[6] = {0, 1, 0, 2, 0, 5};
    for (int cell = 0; cell < 6; ++cell)
    {
        EXPECT_EQ(SegmentCode(duration, cell), kDigitCodes[shown[cell]]) << "cell " << cell;
    }
    // The middle bar of the first 0 is unlit.
    EXPECT_NEAR(duration.At(10, 20)[3], 56, 2);
    // Twelve-hour display: 00:00:00 shows as 12 and 23:00 as 11.
    Values ampm = counted;
    ampm.push_back({u"ampm", 1});
    // In the 24-hour display the first two digits at time 0 would be 0 and 0, so both cells prove
    // the change to 12.
    EXPECT_EQ(SegmentCode(Draw("orvex_shader_clock_digital_led", ampm, input, {1, 0.0, 1, 1}), 0), kDigitCodes[1]);
    EXPECT_EQ(SegmentCode(Draw("orvex_shader_clock_digital_led", ampm, input, {1, 0.0, 1, 1}), 1), kDigitCodes[2]);
    // Only the second digit is read: it is 1 for 11, where a 24-hour display would show the 3 of
    // 23.
    EXPECT_EQ(SegmentCode(Draw("orvex_shader_clock_digital_led", ampm, input, {1, 23 * 3600.0, 1, 1}), 1),
              kDigitCodes[1]);
}

TEST_F(ShaderProceduralBodiesRendering, AnimatedScenesRepeatAtOneTimeAndChangeAtAnother)
{
    const Picture input =
        MakePicture(64, 36,
                    [](std::uint32_t x, std::uint32_t y) -> Bgra {
                        // The factors keep both ramps within a byte: 63 * 4 = 252 and 35 * 7 =
                        // 245.
                        return {static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 7), 90, 255};
                    });
    const Picture white = SolidPicture(16, 16, {255, 255, 255, 255});
    struct Case
    {
        const char* id;
        Values values;
        bool images;
    };
    // Each case sets enough parameters for visible motion. The fireworks, for one, stay plain
    // black without their stars or flashes, and a constant picture would fail the comparison
    // between two times.
    const std::vector<Case> cases = {
        {"orvex_shader_fireworks", {{u"show_stars", 1}, {u"show_flash", 1}}, false},
        {"orvex_shader_fireworks2", {{u"Speed", 100}}, false},
        {"orvex_shader_night_sky",
         {{u"speed", 100},
          {u"SKY_COLOR_z", 0.4},
          {u"LIGHT_SKY_x", 1},
          {u"LIGHT_SKY_y", 1},
          {u"Include_Clouds", 1},
          {u"Alpha_Percentage", 100}},
         false},
        {"orvex_shader_seascape",
         {{u"SEA_HEIGHT", 0.6},
          {u"SEA_FREQ", 0.16},
          {u"SEA_SPEED", 1},
          {u"SEA_BASE_z", 1},
          {u"SEA_BASE_w", 1},
          {u"SEA_WATER_COLOR_y", 1},
          {u"SEA_WATER_COLOR_w", 1}},
         false},
        {"orvex_shader_digital_rain",
         {{u"rain_speed", 0.3}, {u"glow_contrast", 1}, {u"base_color_y", 1}, {u"base_color_w", 1}},
         true},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.id);
        const Images images = entry.images ? Images{{u"glyphs", white}, {u"noise", white}} : Images{};
        const Picture a = Draw(entry.id, entry.values, input, {3, 2.25, 3, 1}, images, entry.images);
        const Picture b = Draw(entry.id, entry.values, input, {3, 2.25, 3, 1}, images, entry.images);
        const Picture later = Draw(entry.id, entry.values, input, {40, 13.7, 40, 1}, images, entry.images);
        // Equal timings must match byte for byte, which rules out any dependence on the wall clock
        // or on state left by an earlier frame. The later frame has to differ by more than 2
        // somewhere, beyond rounding noise.
        EXPECT_EQ(a.bgra, b.bgra);
        EXPECT_GT(WorstDifference(a, later), 2);
    }
    // Without flashes or stars the fireworks are black, transparent when asked.
    EXPECT_LE(WorstDifference(Draw("orvex_shader_fireworks", {}, input), SolidPicture(64, 36, {0, 0, 0, 255})), 0);
    // The input is opaque here, so the transparency must come from the effect itself.
    EXPECT_LE(WorstDifference(Draw("orvex_shader_fireworks", {{u"use_transparancy", 1}}, input),
                              SolidPicture(64, 36, kClear)),
              0);
    // The seascape is opaque over a transparent input; the rain without its glyphs shows the input.
    const Picture sea = Draw("orvex_shader_seascape", {{u"SEA_BASE_w", 1}}, SolidPicture(64, 36, kClear));
    EXPECT_EQ(sea.At(10, 30)[3], 255);
    // The last argument declares the glyph and noise files while the image list stays empty.
    EXPECT_LE(WorstDifference(Draw("orvex_shader_digital_rain", {{u"base_color_w", 1}}, input, {}, {}, true), input),
              1);
}

TEST_F(ShaderProceduralBodiesRendering, TheNixieClocksRingsShowItsSixDigits)
{
    // Cells 200 pixels wide, and a middle row through the cells' centres, where the ring
    // is a plateau of full core colour whose distance from the centre tells the digit.
    const Picture input = SolidPicture(1200, 41, {0, 0, 0, 0});
    // Turns each cell's ring back into a digit by measuring its radius along the middle row. The
    // radius is 0.19 of a cell for 0 and grows by 0.012, or 2.4 pixels, for each step.
    const auto digitsShown = [](const Picture& clock)
    {
        std::array<int, 6> digits{};
        for (int cell = 0; cell < 6; ++cell)
        {
            double sum = 0;
            int count = 0;
            // Only the right half is scanned. The ring crosses the row on both sides, and
            // averaging the two crossings would give the centre instead of the radius.
            for (std::uint32_t x = cell * 200 + 100; x < std::uint32_t(cell * 200 + 200); ++x)
            {
                if (clock.At(x, 20)[2] >= 254)
                {
                    sum += x;
                    ++count;
                }
            }
            // The 0.5 moves from column index to pixel centre. In cell 1 a plateau averaging
            // column 349.5 gives 150 / 200 - 0.5 = 0.25, and 0.06 / 0.012 = 5. With no plateau the
            // radius is 0 and the result is -16, which matches no digit.
            const double radius = count > 0 ? (sum / count + 0.5 - cell * 200) / 200 - 0.5 : 0;
            digits[cell] = int(std::lround((radius - 0.19) / 0.012));
        }
        return digits;
    };
    const Values core = {{u"timeMode", 1}, {u"corecolor_x", 1}};
    // 12:34:56 and 07:08:09 in the duration mode show every digit.
    EXPECT_EQ(digitsShown(Draw("orvex_shader_clock_digital_nixie", core, input, {1, 45296.25, 1, 1})),
              (std::array<int, 6>{1, 2, 3, 4, 5, 6}));
    // The fractions of a second keep both times away from a whole second, where a small rounding
    // error could change the last digit.
    EXPECT_EQ(digitsShown(Draw("orvex_shader_clock_digital_nixie", core, input, {1, 25689.5, 1, 1})),
              (std::array<int, 6>{0, 7, 0, 8, 0, 9}));
    // The time of day mode shows the time of day read around the frame.
    const auto [clock, seconds] = DrawAtTimeOfDay("orvex_shader_clock_digital_nixie", {{u"corecolor_x", 1}}, input);
    ASSERT_FALSE(clock.bgra.empty());
    EXPECT_EQ(digitsShown(clock), (std::array<int, 6>{seconds / 36000, seconds / 3600 % 10, seconds / 600 % 6,
                                                      seconds / 60 % 10, seconds % 60 / 10, seconds % 10}))
        << seconds;
}
