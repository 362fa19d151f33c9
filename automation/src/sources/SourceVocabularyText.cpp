/*
 * Describes the settings of the two text source types, which overlap in large part. Numbers and
 * switches sit in one table that the dynamic text source sees only the front part of, so their
 * order is significant. Text values sit in a second table where each row is marked with the source
 * types it belongs to. TextSourceVocabulary hands out the static description of the first kind,
 * while TextSourceMembers builds a new filtered list of the second on each call.
 */
#include "automation/src/sources/SourceVocabulary.h"

#include <array>
#include <limits>

namespace Orvex::Native::Automation
{

namespace
{

constexpr MemberKind B = MemberKind::Boolean;
constexpr MemberKind U = MemberKind::Unsigned;
constexpr MemberKind S = MemberKind::Signed;
constexpr MemberKind R = MemberKind::Real;
// The largest unsigned 32-bit value, 2 to the power 32 less 1. A double holds it exactly, so using
// a real as the bound loses nothing.
constexpr double kColour = 4294967295.0;
// Used with a minus sign as the lower bound as well, because numeric_limits<double>::min() is the
// smallest positive normal number, not the most negative one. The range from -kRealMax to kRealMax
// takes in each finite number and leaves out the infinities.
constexpr double kRealMax = std::numeric_limits<double>::max();

// The dynamic text source visits the first 25 members, the text source all of them.
constexpr std::array<SettingMember, 29> kTextMembers{{
    {"fontSize", L"ui.5244808f24478b08", R, 1, 500, 34},
    {"fontUnderline", L"ui.1b75b4608a74876a", B, 0, 1},
    {"fontStrikeout", L"ui.6382ff433c54def0", B, 0, 1},
    {"antialiasing", L"ui.ae93f1bf6b0fcd2a", B, 0, 1, 1},
    {"verticalText", L"ui.43effd55165fd1b0", B, 0, 1},
    {"textColor", L"ui.04048a08a4cb5071", U, 0, kColour, 0xFFFFFFFFu},
    {"opacity", L"ui.TextSourcePropertiesDialog.16d5afe8d2b2", R, 0, 100, 100},
    {"gradientEnabled", L"ui.62da965fdcadd761", B, 0, 1},
    {"gradientColor", L"ui.66e070248ce97c0f", U, 0, kColour, 0xFFFFFFFFu},
    {"gradientOpacity", L"ui.3f86d54e5867f88e", R, 0, 100, 100},
    {"gradientDirection", L"ui.40c46b183735b4de", R, -kRealMax, kRealMax, 90},
    {"backgroundColor", L"ui.TextSourcePropertiesDialog.2eb31e1785c9", U, 0, kColour, 0x000000FFu},
    {"backgroundOpacity", L"ui.TextSourcePropertiesDialog.7d0c27646624", R, 0, 100},
    {"outlineEnabled", L"ui.db47a679e8e6056e", B, 0, 1},
    {"outlineColor", L"ui.15bb4180cf94313e", U, 0, kColour, 0xFFFFFFFFu},
    {"outlineSize", L"ui.TextSourcePropertiesDialog.d044501a5626", R, 1, 20, 2},
    {"outlineOpacity", L"ui.TextSourcePropertiesDialog.00a76f62c9bc", R, 0, 100, 100},
    {"chatlog", L"ui.2193335a5a402ce9", B, 0, 1},
    {"chatlogLines", L"ui.e0fc2711c61ff9a2", S, 1, 1000, 6},
    {"customTextExtentsEnabled", L"ui.fba3c0ded1d14b55", B, 0, 1},
    {"customWidth", L"ui.TextSourcePropertiesDialog.1304d95c8915", R, 1, 8192, 100},
    {"customHeight", L"ui.TextSourcePropertiesDialog.5c16c34c7917", R, 1, 8192, 100},
    {"customTextExtentsWrap", L"ui.53aed6bba80a3ee7", B, 0, 1, 1},
    {"autoShrink", L"ui.a1588c54c3cda5bf", B, 0, 1},
    {"wrap", L"ui.072567b851a52449", B, 0, 1, 1},
    {"width", L"ui.SolidSourcePropertiesDialog.f4a4a6667742", U, 1, 8192, 1920},
    {"height", L"ui.SolidSourcePropertiesDialog.676e3733a0ba", U, 1, 8192, 240},
    {"timerStartSeconds", L"ui.TextSourcePropertiesDialog.925f6bc41f09", R, 0, 86400},
    {"timerDurationSeconds", L"ui.TextSourcePropertiesDialog.3f4c30acf07d", R, 0, 86400, 60},
}};

// Tells which of the two text sources a row belongs to. TextSourceMembers works by exclusion, so
// Both is the value that is never filtered out.
enum class Visits
{
    Both,
    TextOnly,
    DynamicOnly,
};

// Pairs a member with its mark so that the mark stays in this table: callers receive the
// TextMember alone.
struct TextRow
{
    TextMember member;
    Visits visits;
};

// Seven rows are for both sources, four for dynamic text alone and six for the plain text source
// alone. In the first row the two names differ, "text" and "content"; in the others they are the
// same. The order here is the order in which callers receive the members.
constexpr std::array<TextRow, 17> kTextRows{{
    {{"text", "content", L"automation.sourceText.content.WorkspaceCommandModel.VisitTextSourceStrings", 8192, L"Text"},
     Visits::Both},
    {{"fontFamily", "fontFamily", L"text.f81339dabab80de2", 512, L"Arial"}, Visits::Both},
    {{"fontStyle", "fontStyle", L"ui.781a73fcbbd39758", 128, L"Normal"}, Visits::Both},
    {{"fontWeight", "fontWeight", L"automation.sourceText.fontWeight", 128, L"Normal"}, Visits::Both},
    {{"textTransform", "textTransform", L"ui.TextSourcePropertiesDialog.89b9adb1ce64", 128, L"None"}, Visits::Both},
    {{"horizontalAlignment", "horizontalAlignment", L"ui.0c1f3642a3163b07", 128, L"Left"}, Visits::Both},
    {{"verticalAlignment", "verticalAlignment", L"ui.d2447d32cdb7b347", 128, L"Top"}, Visits::Both},
    {{"group", "group", L"ui.TextSourcePropertiesDialog.09a70d48af79", 512, L"Default"}, Visits::DynamicOnly},
    {{"fixedPoint", "fixedPoint", L"ui.TextSourcePropertiesDialog.a0c160ad81f0", 128, L"TopLeft"}, Visits::DynamicOnly},
    {{"stretch", "stretch", L"ui.TextSourcePropertiesDialog.67595d1d9ca1", 128, L"Uniform"}, Visits::DynamicOnly},
    {{"aspectRatio", "aspectRatio", L"ui.TextSourcePropertiesDialog.6bb23bd263f5", 128, L"16:9"}, Visits::DynamicOnly},
    {{"textType", "textType", L"ui.TextSourcePropertiesDialog.7e7a1782804e", 128, L"Text"}, Visits::TextOnly},
    {{"textTimerFormat", "textTimerFormat", L"ui.TextSourcePropertiesDialog.fe12a79010c7", 128, L"mm:ss"}, Visits::TextOnly},
    {{"textTimerCustomFormat", "textTimerCustomFormat", L"ui.TextSourcePropertiesDialog.4f39273cbe86", 1024, L"hh:mm:ss"},
     Visits::TextOnly},
    {{"textDateTimeFormat", "textDateTimeFormat", L"ui.TextSourcePropertiesDialog.d4c19b8f07ea", 128, L"G"},
     Visits::TextOnly},
    {{"textDateTimeCustomFormat", "textDateTimeCustomFormat", L"ui.TextSourcePropertiesDialog.d09d300bc53d", 1024, L"yyyy-MM-dd HH:mm:ss"},
     Visits::TextOnly},
    {{"textDateTimeTimeZoneId", "textDateTimeTimeZoneId", L"ui.TextSourcePropertiesDialog.e5d602643fd4", 512, L"Local"},
     Visits::TextOnly},
}};

const SourceVocabulary kText{SourceType::TextGdi, {}, kTextMembers, false, false};
// The first 25 rows end with wrap, which leaves out width, height and the two timer members. A new
// row for both sources has to go before width, and both this 25 and the array size of 29 must grow
// by one; otherwise wrap would drop out of the dynamic text source.
const SourceVocabulary kDynamicText{SourceType::DynamicText, {}, std::span(kTextMembers).first(25), false, false};

} // namespace

// The two descriptions view the same table, so a changed range in a shared row applies to both
// sources. Any other type gives null.
const SourceVocabulary* TextSourceVocabulary(SourceType type) noexcept
{
    if (type == SourceType::TextGdi)
    {
        return &kText;
    }
    return type == SourceType::DynamicText ? &kDynamicText : nullptr;
}

// Copies the rows that fit the type, in table order: 13 for TextGdi and 11 for DynamicText. Other
// types give an empty list, not an error. The caller owns the copies and can change them without
// touching the table.
std::vector<TextMember> TextSourceMembers(SourceType type)
{
    std::vector<TextMember> members;
    if (type != SourceType::TextGdi && type != SourceType::DynamicText)
    {
        return members;
    }
    // Names the one mark to leave out, so a TextGdi source keeps Both and TextOnly, and a
    // DynamicText source keeps Both and DynamicOnly. The early return above is needed because any
    // type other than TextGdi would be treated as dynamic text here.
    const Visits excluded = type == SourceType::TextGdi ? Visits::DynamicOnly : Visits::TextOnly;
    for (const TextRow& row : kTextRows)
    {
        if (row.visits != excluded)
        {
            members.push_back(row.member);
            // A dynamic text source starts without text of its own.
            if (type == SourceType::DynamicText && std::string_view(row.member.key) == "text")
            {
                // Clears the copy just added, so the table and the plain text source keep the
                // start value "Text". The test goes by the key "text"; the second name of that
                // row, "content", would not match.
                members.back().initial = {};
            }
        }
    }
    return members;
}

} // namespace Orvex::Native::Automation
