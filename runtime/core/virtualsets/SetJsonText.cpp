/*
 * Appends fragments of JSON to a string the caller owns, so a larger text grows in place without a
 * document tree. Numbers go through AppendNumber with the caller's digit count, and strings
 * through conversion to UTF-8 and then escaping. The functions share no state, and the caller
 * supplies the separators and enclosing braces around them.
 */
#include "runtime/core/virtualsets/SetJsonText.h"

#include "foundation/json/Json.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/core/virtualsets/InvalidSet.h"
#include "runtime/core/virtualsets/NumberText.h"

#include <array>
#include <cmath>

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

constexpr double kRadiansPerDegree = 0.017453292519943295;

} // namespace

void WritePose(std::string& out, const Pose& pose, int digits)
{
    out += "{\"X\":";
    AppendNumber(out, pose.X, digits);
    out += ",\"Y\":";
    AppendNumber(out, pose.Y, digits);
    out += ",\"ZoomX\":";
    AppendNumber(out, pose.ZoomX, digits);
    out += ",\"ZoomY\":";
    AppendNumber(out, pose.ZoomY, digits);
    out += ",\"Rotation\":";
    AppendNumber(out, pose.Rotation, digits);
    // Presence decides here, not value: a tilt that is present but 0 is still written.
    if (pose.RotationX)
    {
        out += ",\"RotationX\":";
        AppendNumber(out, *pose.RotationX, digits);
    }
    if (pose.RotationY)
    {
        out += ",\"RotationY\":";
        AppendNumber(out, *pose.RotationY, digits);
    }
    if (pose.Crop)
    {
        out += ",\"Crop\":[";
        for (std::size_t index = 0; index < 4; ++index)
        {
            if (index > 0)
            {
                out += ',';
            }
            AppendNumber(out, (*pose.Crop)[index], digits);
        }
        out += ']';
    }
    out += '}';
}

void Quote(std::string& out, std::wstring_view text)
{
    // Converted before anything is appended, so text that fails to convert leaves `out` untouched.
    std::string utf8;
    if (!Text::TryWideToUtf8(text, utf8))
    {
        throw InvalidSet(L"virtualSet.error.format");
    }
    out += '"';
    out += Security::EscapeJsonString(utf8);
    out += '"';
}

// The leading comma means the enclosing object must be open and already hold a member.
void WriteLayerOutline(std::string& out, double rotateX, double rotateY, int digits)
{
    if (rotateX == 0.0 && rotateY == 0.0)
    {
        return;
    }
    const double sa = std::sin(rotateX * kRadiansPerDegree);
    const double ca = std::cos(rotateX * kRadiansPerDegree);
    const double sb = std::sin(rotateY * kRadiansPerDegree);
    const double cb = std::cos(rotateY * kRadiansPerDegree);
    const double w = 16.0 / 9.0;
    const double p = w * sb;
    // Perspective divisors of the four corners. With rotateX 0 and rotateY 30, p is about 0.889,
    // giving 0.111 on the left and 1.889 on the right; at 35 degrees p exceeds 1, d1 turns
    // negative and no outline is written.
    const double d1 = 1.0 - ca * p + sa;
    const double d2 = 1.0 + ca * p + sa;
    const double d3 = 1.0 + ca * p - sa;
    const double d4 = 1.0 - ca * p - sa;
    // Also refuses NaN denominators.
    if (!(d1 > 1e-4) || !(d2 > 1e-4) || !(d3 > 1e-4) || !(d4 > 1e-4))
    {
        return;
    }
    // Untilted, these would be (-1,-1), (1,-1), (1,1), (-1,1); x is in half-widths, so w appears
    // only through p.
    const std::array<std::array<double, 2>, 4> corners{{
        {-cb / d1, (-ca - p * sa) / d1},
        {cb / d2, (p * sa - ca) / d2},
        {cb / d3, (ca + p * sa) / d3},
        {-cb / d4, (ca - p * sa) / d4},
    }};
    out += ",\"Outline\":[";
    for (std::size_t index = 0; index < corners.size(); ++index)
    {
        if (index > 0)
        {
            out += ',';
        }
        out += "{\"X\":";
        AppendNumber(out, corners[index][0], digits);
        out += ",\"Y\":";
        AppendNumber(out, corners[index][1], digits);
        out += '}';
    }
    out += ']';
}

} // namespace Orvex::Native::Core::VirtualSets
