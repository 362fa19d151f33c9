/*
 * Turns a host config into the checked state of one effect, and fits each frame's data to that
 * state. BuildShaderFilterState matches the values to the definition's parameters, writes one
 * uniform row per parameter, assigns texture slots and then derives the expansion, output size and
 * fingerprint, in that order, as each step reads what the earlier ones wrote. For each frame
 * NormalizeAuxiliaryTextureSlots records which slots are bound, and RefreshFrameUniforms reads
 * that record, so it has to run second. Bad host input throws std::invalid_argument, while a
 * definition that lacks an expected parameter throws std::logic_error.
 */
#include "shader-filters/ShaderFilterState.h"

#include "shader-filters/ShaderFilterErrors.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <unordered_map>

namespace Orvex::ShaderFilters
{
namespace
{

// Counted in UTF-16 units without the terminator: a text of exactly 32768 units is accepted and
// one more is refused.
constexpr std::size_t kMaxTextValue = 32768;
constexpr std::uint64_t kMaxValues = 4096;
constexpr std::size_t kMaxParameters = 64;
constexpr std::uint32_t kMaxInputSide = 16384;
constexpr std::uint64_t kMaxOutputSide = 16384;

// The position in the definition is also the row in uniforms.effectParameters, so reordering
// parameters moves their uniform rows as well. Returns -1 for an unknown id; each caller must test
// for that before indexing.
int ParameterIndex(const ShaderFilterState& state, std::u16string_view id)
{
    const auto& parameters = state.definition->parameters;
    for (std::size_t i = 0; i < parameters.size(); ++i)
    {
        if (parameters[i].id == id)
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Returns 0 to 15 and throws for any other unit, so callers need no error value.
int HexDigit(char16_t unit)
{
    if (unit >= u'0' && unit <= u'9')
    {
        return unit - u'0';
    }
    if (unit >= u'a' && unit <= u'f')
    {
        return unit - u'a' + 10;
    }
    if (unit >= u'A' && unit <= u'F')
    {
        return unit - u'A' + 10;
    }
    ThrowInvalid("Shader filter color value is invalid.");
}

// Halves go away from zero, whatever the current floating-point rounding mode: 2.5 gives 3 and
// -2.5 gives -3.
double RoundHalfAway(double value)
{
    return std::round(value);
}

// A running 64-bit hash: each byte is xored in and the result multiplied, so the order of the
// calls matters as much as the data.
struct Fnv
{
    std::uint64_t hash = 0x14650fb0739d0383ULL;

    void Bytes(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i)
        {
            hash = (hash ^ bytes[i]) * 0x100000001b3ULL;
        }
    }

    void U32(std::uint32_t value)
    {
        // The bytes are taken out by shifts, lowest first, so the hash of an integer does not
        // depend on the machine's byte order. Text does the same for its 16-bit units.
        const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                        static_cast<unsigned char>(value >> 16),
                                        static_cast<unsigned char>(value >> 24)};
        Bytes(bytes, 4);
    }

    void Text(const std::u16string& text)
    {
        for (const char16_t unit : text)
        {
            const unsigned char bytes[2] = {static_cast<unsigned char>(unit), static_cast<unsigned char>(unit >> 8)};
            Bytes(bytes, 2);
        }
    }
};

// Values are computed in double and narrowed to float only here.
void SetVector(float (&target)[4], double x, double y, double z, double w)
{
    target[0] = static_cast<float>(x);
    target[1] = static_cast<float>(y);
    target[2] = static_cast<float>(z);
    target[3] = static_cast<float>(w);
}

// Works out how far certain effects draw beyond the input and writes the result back into the
// expand_* rows, where ApplyGeometry and the uniforms pick it up. `any` reports that the picture
// grows through such a margin, and `maintain` that the output should keep the input's size. For
// effects not named here both stay false and the configured sides are left alone.
void ApplyEffectExpansion(ShaderFilterState& state, bool& any, bool& maintain)
{
    const std::u16string& id = state.definition->id;
    constexpr std::u16string_view kSides[] = {u"expand_left", u"expand_right", u"expand_top", u"expand_bottom"};
    if (id == u"orvex_shader_padding")
    {
        const double padding = NumberParameter(state, u"padding_amount");
        for (const auto side : kSides)
        {
            // The common padding is added to each side's own value: expand_left 10 with
            // padding_amount 5 becomes 15. One positive side is enough to set `any`.
            const double value = NumberParameter(state, side) + padding;
            SetNumberParameter(state, side, value);
            any = any || value > 0;
        }
        maintain = NumberParameter(state, u"maintain_resolution") > 0.5;
        return;
    }
    bool changes = false;
    double margin = 0;
    if (id == u"orvex_shader_stroke_advance")
    {
        const double position = NumberParameter(state, u"stroke_position");
        // At stroke positions 2 and 4 no margin is derived, so the configured sides stay as they
        // are.
        if (position != 2 && position != 4)
        {
            changes = true;
            // The mode is an enum stored as a float, so it is compared at the midpoints: 2 takes
            // the explicit amount, 1 derives the margin from the stroke (size 6 and offset 2 give
            // 8), and 0 adds nothing.
            const double pad = NumberParameter(state, u"stroke_padding");
            margin = pad > 1.5   ? NumberParameter(state, u"padding_amount")
                     : pad > 0.5 ? NumberParameter(state, u"stroke_size") + NumberParameter(state, u"stroke_offset")
                                 : 0;
        }
    }
    else if (id == u"orvex_shader_glow_advance" || id == u"orvex_shader_shadow_advance")
    {
        if (!(NumberParameter(state, u"glow_position") > 1.5))
        {
            changes = true;
            const double pad = NumberParameter(state, u"glow_padding");
            const double size = NumberParameter(state, u"glow_size");
            if (pad > 1.5)
            {
                margin = NumberParameter(state, u"padding_amount");
            }
            else if (pad > 0.5)
            {
                // The automatic margin has to cover the soft falloff. A glow of size 10 gives 35;
                // a shadow with distance 8, softness 4 and size 2 gives 8 + 14 + 2 = 24.
                margin = id == u"orvex_shader_glow_advance"
                             ? size * 3.5
                             : NumberParameter(state, u"glow_offset_distance") +
                                   NumberParameter(state, u"shadow_softness") * 3.5 + size;
            }
        }
    }
    else if (id == u"orvex_shader_frame_style")
    {
        for (const auto count : {u"shape_sides", u"shape_points"})
        {
            const double value = NumberParameter(state, count);
            // A fraction is refused rather than rounded, so the shader receives exactly the count
            // the host set.
            if (value != RoundHalfAway(value))
            {
                ThrowInvalid("Frame shape point counts must be whole numbers.");
            }
        }
        // The border needs room only if it can be seen and is not at the lowest position value.
        // Switched off, fully transparent or at that position, it counts as 0 here and in the sums
        // below.
        const double border =
            NumberParameter(state, u"border_enabled") > 0.5 && ColorAlphaParameter(state, u"border_color") > 0 &&
                    NumberParameter(state, u"border_opacity") > 0 && NumberParameter(state, u"border_position") > 0.5
                ? NumberParameter(state, u"border_width")
                : 0;
        const bool shadowOn = NumberParameter(state, u"shadow_enabled") > 0.5 &&
                              NumberParameter(state, u"shadow_opacity") > 0 &&
                              ColorAlphaParameter(state, u"shadow_color") > 0;
        const bool glowOn = NumberParameter(state, u"glow_enabled") > 0.5 &&
                            NumberParameter(state, u"glow_opacity") > 0 &&
                            ColorAlphaParameter(state, u"glow_color") > 0;
        // Glow and shadow start from the outer edge of the border, so its width is added to their
        // reach.
        const double glow = glowOn ? NumberParameter(state, u"glow_softness") + border : border;
        double softness = 0;
        double offsetX = 0;
        double offsetY = 0;
        if (shadowOn)
        {
            softness = NumberParameter(state, u"shadow_softness") + border;
            offsetX = NumberParameter(state, u"shadow_offset_x");
            offsetY = NumberParameter(state, u"shadow_offset_y");
        }
        const double extra = border > 0 || shadowOn || glowOn ? 1 : 0;
        // The larger of shadow and glow reach decides, rounded up, plus one pixel when anything is
        // drawn. With border 4, shadow softness 10, offsets -6 and 3 and no glow: horizontal is
        // ceil(max(14 + 6, 4)) + 1 = 21 and vertical is ceil(max(14 + 3, 4)) + 1 = 18.
        const double horizontal = std::ceil(std::max(softness + std::fabs(offsetX), glow)) + extra;
        const double vertical = std::ceil(std::max(softness + std::fabs(offsetY), glow)) + extra;
        // The configured sides are overwritten, not combined. Opposite sides get the same value
        // because the offset enters by its absolute size, which keeps the picture centred.
        SetNumberParameter(state, u"expand_left", horizontal);
        SetNumberParameter(state, u"expand_right", horizontal);
        SetNumberParameter(state, u"expand_top", vertical);
        SetNumberParameter(state, u"expand_bottom", vertical);
        any = horizontal > 0 || vertical > 0;
        maintain = true;
        return;
    }
    if (changes)
    {
        any = margin > 0;
        maintain = NumberParameter(state, u"maintain_resolution") > 0.5;
        for (const auto side : kSides)
        {
            // A side the user has set larger than the margin keeps its value; the margin is only a
            // lower limit.
            SetNumberParameter(state, side, std::max(margin, NumberParameter(state, side)));
        }
    }
}

// Computes the output size and the mapping from output to input from the sides that
// ApplyEffectExpansion left. With a derived margin the expanded area is also grown to the input's
// aspect ratio, so that the picture is not distorted when it is fitted back to the input's size.
void ApplyGeometry(ShaderFilterState& state, bool any, bool maintain)
{
    const bool expansion = state.definition->expansionEnabled;
    const auto side = [&](std::u16string_view id)
    {
        // The rounded side passes through 32 unsigned bits, so a negative one such as -5 becomes
        // 4294967291. Outside the frame style, that makes the size check below reject it. The
        // 64-bit result keeps the sums and products that follow from overflowing.
        return static_cast<std::uint64_t>(
            static_cast<std::uint32_t>(static_cast<std::int64_t>(ExpansionParameter(state, id))));
    };
    const std::uint64_t left = side(u"expand_left");
    const std::uint64_t right = side(u"expand_right");
    const std::uint64_t top = side(u"expand_top");
    const std::uint64_t bottom = side(u"expand_bottom");
    const std::uint64_t inputWidth = state.inputWidth;
    const std::uint64_t inputHeight = state.inputHeight;
    const std::uint64_t W = inputWidth + left + right;
    const std::uint64_t H = inputHeight + top + bottom;
    // The offset takes the unrounded side value, while the sizes above use whole pixels. With
    // expansion disabled both the sides and the offsets are zero.
    double x0 = expansion ? NumberParameter(state, u"expand_left") : 0;
    double y0 = expansion ? NumberParameter(state, u"expand_top") : 0;
    std::uint64_t w = W;
    std::uint64_t h = H;
    double m = static_cast<double>(W);
    double l = static_cast<double>(H);
    if (any)
    {
        std::uint64_t k = W;
        std::uint64_t d = inputWidth;
        // Compares the two growth ratios W / inputWidth and H / inputHeight by cross-multiplying,
        // without division. The larger ratio k / d is used for both axes, so the result covers the
        // whole expanded area.
        if (W * inputHeight < H * inputWidth)
        {
            k = H;
            d = inputHeight;
        }
        // Integer division rounded up. Input 1920x1080 with 10 pixels on each side gives W 1940
        // and H 1100; the height ratio 1100 / 1080 is larger, so w is 1956 (from 1955.56) and h is
        // 1100.
        w = (inputWidth * k + d - 1) / d;
        h = (inputHeight * k + d - 1) / d;
        if (maintain)
        {
            // The output keeps the input's size in this case, so the exact fractional extent is
            // used and the aspect ratio holds precisely. Otherwise the extent must equal the
            // whole-pixel output size.
            m = static_cast<double>(inputWidth * k) / static_cast<double>(d);
            l = static_cast<double>(inputHeight * k) / static_cast<double>(d);
        }
        else
        {
            m = static_cast<double>(w);
            l = static_cast<double>(h);
        }
        // The area gained by the aspect correction is split evenly between both sides. In the
        // example w - W is 16, so x0 goes from 10 to 18 while y0 stays 10.
        x0 += (m - static_cast<double>(W)) * 0.5;
        y0 += (l - static_cast<double>(H)) * 0.5;
    }
    const bool frameStyle = state.definition->id == u"orvex_shader_frame_style";
    // The frame style is exempt from the upper limit: it sets `maintain`, so when it expands its
    // output has the input's size and w and h are not used as texture sizes.
    if (w == 0 || h == 0 || (!frameStyle && (w > kMaxOutputSide || h > kMaxOutputSide)))
    {
        ThrowInvalid("Shader filter expansion exceeds the supported GPU texture size.");
    }
    if (any && maintain)
    {
        state.outputWidth = state.inputWidth;
        state.outputHeight = state.inputHeight;
    }
    else
    {
        state.outputWidth = static_cast<std::uint32_t>(w);
        state.outputHeight = static_cast<std::uint32_t>(h);
    }
    SetVector(state.uniforms.outputSize, state.outputWidth, state.outputHeight, 1.0 / state.outputWidth,
              1.0 / state.outputHeight);
    // Holds the extent the output covers, measured in input pixels, followed by the position of
    // the input's top left corner inside it.
    SetVector(state.uniforms.outputToInput, m, l, x0, y0);
}

// Hashes the sizes, the mapping, the parameter rows and the texture and text settings. Values that
// change with each frame, such as time and audio levels, are left out, so the result changes only
// with the configuration. UpdateVisual compares it to decide on a rebuild.
std::uint64_t Fingerprint(const ShaderFilterState& state)
{
    Fnv fnv;
    fnv.U32(state.inputWidth);
    fnv.U32(state.inputHeight);
    fnv.U32(state.outputWidth);
    fnv.U32(state.outputHeight);
    fnv.Bytes(state.uniforms.outputToInput, sizeof(state.uniforms.outputToInput));
    fnv.Bytes(state.uniforms.effectParameters, sizeof(state.uniforms.effectParameters));
    for (const ShaderTextureSetting& setting : state.textureSettings)
    {
        fnv.Text(setting.parameterId);
        fnv.Text(setting.value);
        fnv.U32(setting.kind);
    }
    for (const ShaderTextSetting& setting : state.textSettings)
    {
        fnv.Text(setting.parameterId);
        fnv.Text(setting.value);
    }
    return fnv.hash;
}

// Seconds since local midnight: 14:30:15 gives 50400 + 1800 + 15 = 52215. If the clock cannot be
// read the result is 0, the same as at midnight.
double LocalTimeOfDay()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr)
    {
        return 0;
    }
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
}

} // namespace

// Null gives an empty text. The length is checked while scanning, so a text without a terminator
// is read for at most 32769 units before it is refused.
std::u16string CopyBounded(const char16_t* text)
{
    if (text == nullptr)
    {
        return {};
    }
    std::size_t length = 0;
    while (text[length] != u'\0')
    {
        if (++length > kMaxTextValue)
        {
            ThrowInvalid("Shader filter text value exceeds the supported limit.");
        }
    }
    return std::u16string(text, length);
}

// The whole text must be one finite number in the C notation, whatever the locale: "1,5", " 1",
// "1.5x" and an empty text are refused.
double ParseNumber(std::u16string_view text)
{
    std::string ascii;
    ascii.reserve(text.size());
    for (const char16_t unit : text)
    {
        // Units outside ASCII are refused before narrowing; a plain cast would drop the high byte
        // and could turn a foreign character into a digit.
        if (unit >= 128)
        {
            ThrowInvalid("Shader filter numeric value is invalid.");
        }
        ascii.push_back(static_cast<char>(unit));
    }
    // Classic stream reading without skipped whitespace: an optional sign, digits,
    // point and exponent; from_chars takes no '+', so it is stepped over here.
    const char* begin = ascii.data();
    const char* end = begin + ascii.size();
    // Only a plus sign that is followed by something other than a minus is skipped. "+5" is read
    // as 5, while "+-5" and a lone "+" keep their plus and fail in from_chars.
    if (begin != end && *begin == '+' && begin + 1 != end && *(begin + 1) != '-')
    {
        ++begin;
    }
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    // from_chars also accepts "inf" and "nan", which the finite test turns away. The comparison of
    // stop with end catches trailing characters.
    if (ascii.empty() || error != std::errc() || stop != end || !std::isfinite(value))
    {
        ThrowInvalid("Shader filter numeric value is invalid.");
    }
    return value;
}

// Reads two digits starting at index, so index + 1 must lie inside the text: "7F" gives 16 * 7 +
// 15 = 127.
std::uint8_t HexByte(std::u16string_view text, std::size_t index)
{
    return static_cast<std::uint8_t>(16 * HexDigit(text[index]) + HexDigit(text[index + 1]));
}

// Decides, from the frame numbers, which of two history images is read as the previous frame and
// which is written now. History carries over only between directly consecutive frames of the same
// size. currentCommitted is only cleared here; it must be set elsewhere once a frame's image is
// really written, otherwise the next frame finds no valid history.
ShaderTemporalHistoryState::Frame ShaderTemporalHistoryState::BeginFrame(std::uint64_t frameIndex,
                                                                         std::uint64_t sourceSequence,
                                                                         std::uint32_t frameWidth,
                                                                         std::uint32_t frameHeight)
{
    // Taken before reset overwrites the stored size, since the returned value still needs the
    // comparison.
    const bool sizeChanged = frameWidth != width || frameHeight != height;
    const auto reset = [&]
    {
        width = frameWidth;
        height = frameHeight;
        previousIndex = 0;
        currentIndex = 1;
        previousValid = false;
        currentCommitted = false;
        initialized = true;
    };
    if (!initialized)
    {
        if (sizeChanged)
        {
            reset();
        }
        else
        {
            initialized = true;
        }
    }
    else
    {
        // A step back or a gap means the stored image is not the frame before this one: 9 after 7
        // starts over. A source sequence of 0 is not compared.
        const bool discontinuity = frameIndex < lastFrameIndex || frameIndex > lastFrameIndex + 1 ||
                                   (sourceSequence != 0 && sourceSequence < lastSourceSequence);
        if (sizeChanged || discontinuity)
        {
            reset();
        }
        else if (frameIndex == lastFrameIndex + 1)
        {
            // For frame 8 after frame 7, the image written in 7 becomes the previous one, and it
            // counts as valid only if 7 was committed. A repeated frame number reaches neither
            // branch, so the same roles and validity are returned again.
            std::swap(previousIndex, currentIndex);
            previousValid = currentCommitted;
            currentCommitted = false;
        }
    }
    lastFrameIndex = frameIndex;
    lastSourceSequence = sourceSequence;
    return {initialized && sizeChanged, previousValid, previousIndex, currentIndex};
}

bool UsesTemporalHistory(const ShaderFilterDefinition& definition)
{
    return definition.id == u"orvex_shader_motion_blur";
}

// Reads the first component of the parameter's row, where numbers, booleans and enums are stored.
// A missing id is an error in the definition rather than in the host's input, hence the contract
// exception.
double NumberParameter(const ShaderFilterState& state, std::u16string_view id)
{
    const int index = ParameterIndex(state, id);
    if (index < 0)
    {
        ThrowContract("Shader filter parameter contract is incomplete.");
    }
    return state.uniforms.effectParameters[index][0];
}

void SetNumberParameter(ShaderFilterState& state, std::u16string_view id, double value)
{
    const int index = ParameterIndex(state, id);
    if (index < 0)
    {
        ThrowContract("Shader filter parameter contract is incomplete.");
    }
    state.uniforms.effectParameters[index][0] = static_cast<float>(value);
}

// Alpha is in the fourth component, scaled to 0 to 1. The row must belong to a colour parameter;
// the other kinds leave that component alone.
double ColorAlphaParameter(const ShaderFilterState& state, std::u16string_view id)
{
    const int index = ParameterIndex(state, id);
    if (index < 0)
    {
        ThrowContract("Frame style color contract is incomplete.");
    }
    return state.uniforms.effectParameters[index][3];
}

// Returns the side in whole pixels, or 0 without any lookup when the definition does not expand,
// so such a definition need not have expand_* parameters.
double ExpansionParameter(const ShaderFilterState& state, std::u16string_view id)
{
    if (!state.definition->expansionEnabled)
    {
        return 0;
    }
    const int index = ParameterIndex(state, id);
    if (index < 0)
    {
        ThrowContract("Shader filter expansion contract is incomplete.");
    }
    return RoundHalfAway(state.uniforms.effectParameters[index][0]);
}

ShaderFilterState BuildShaderFilterState(const OrvexFilterProviderVisualInstanceConfig* config,
                                         const ShaderFilterDefinition& definition)
{
    // These checks come before the config's arrays and texts are read. The parameter limit also
    // bounds the row index into effectParameters, since each parameter takes one row.
    if (config == nullptr || config->size < sizeof(OrvexFilterProviderVisualInstanceConfig) ||
        config->filterId == nullptr || config->inputWidth < 1 || config->inputWidth > kMaxInputSide ||
        config->inputHeight < 1 || config->inputHeight > kMaxInputSide || config->pixelFormat != 1 ||
        config->valueCount > kMaxValues || (config->valueCount > 0 && config->values == nullptr) ||
        definition.parameters.size() > kMaxParameters)
    {
        ThrowInvalid("Shader filter configuration is invalid.");
    }
    if (CopyBounded(config->filterId) != definition.id)
    {
        ThrowInvalid("Shader filter identity does not match its definition.");
    }
    // Maps each id to the host's own record. The pointers refer to config->values and are used
    // only during this call; what has to last is copied into the state.
    std::unordered_map<std::u16string, const OrvexFilterProviderParameterValue*> index;
    index.max_load_factor(1.0F);
    index.reserve(config->valueCount);
    for (std::uint64_t i = 0; i < config->valueCount; ++i)
    {
        const OrvexFilterProviderParameterValue& value = config->values[i];
        if (value.size < sizeof(OrvexFilterProviderParameterValue) || value.parameterId == nullptr)
        {
            ThrowInvalid("Shader filter parameter is incomplete.");
        }
        std::u16string id = CopyBounded(value.parameterId);
        // emplace reports whether the id was new, so a second value for the same parameter is
        // refused rather than silently overriding the first.
        if (id.empty() || !index.emplace(std::move(id), &value).second)
        {
            ThrowInvalid("Shader filter parameter is duplicated.");
        }
    }

    ShaderFilterState state;
    state.definition = &definition;
    state.inputWidth = config->inputWidth;
    state.inputHeight = config->inputHeight;
    SetVector(state.uniforms.inputSize, state.inputWidth, state.inputHeight, 1.0 / state.inputWidth,
              1.0 / state.inputHeight);
    state.uniforms.identity[0] = static_cast<float>(definition.effectNumber);

    int slotCounter = 0;
    std::uint32_t previousKind = 0;
    for (std::size_t i = 0; i < definition.parameters.size(); ++i)
    {
        const ShaderFilterParameter& parameter = definition.parameters[i];
        const OrvexFilterProviderParameterValue* value = nullptr;
        // A matched entry is removed, so whatever remains after the loop names a parameter this
        // definition does not have. Without a match the value stays null and the default text is
        // used.
        if (const auto found = index.find(parameter.id); found != index.end())
        {
            value = found->second;
            index.erase(found);
        }
        float(&slot)[4] = state.uniforms.effectParameters[i];
        const auto textOf = [&](const char* wrongKind)
        {
            if (value == nullptr)
            {
                return parameter.defaultText;
            }
            if (value->valueKind != ORVEX_FILTER_PROVIDER_VALUE_TEXT)
            {
                ThrowInvalid(wrongKind);
            }
            // A text value with a null pointer gives an empty text, not the parameter's default.
            return CopyBounded(value->textValue);
        };
        switch (parameter.kind)
        {
        case kKindNumber:
        {
            double number = 0;
            if (value == nullptr)
            {
                number = ParseNumber(parameter.defaultText);
            }
            else
            {
                // A value of the wrong kind becomes NaN, so the finite test below rejects it
                // together with real NaN and infinity.
                number = value->valueKind == ORVEX_FILTER_PROVIDER_VALUE_NUMBER ? value->numberValue : NAN;
            }
            // Defaults pass through the same check as host values. Both limits are inclusive and
            // are compared in double, before the value is narrowed to float.
            if (!std::isfinite(number) ||
                (parameter.bounded && !(number >= parameter.minimum && number <= parameter.maximum)))
            {
                ThrowInvalid("Shader filter numeric parameter is invalid.");
            }
            slot[0] = static_cast<float>(number);
            break;
        }
        case kKindBoolean:
        {
            bool flag = false;
            if (value != nullptr)
            {
                if (value->valueKind != ORVEX_FILTER_PROVIDER_VALUE_BOOLEAN)
                {
                    ThrowInvalid("Shader filter boolean parameter is invalid.");
                }
                flag = value->booleanValue != 0;
            }
            else if (parameter.defaultText == u"true")
            {
                // Only the exact texts "true" and "false" are accepted as a default.
                flag = true;
            }
            else if (parameter.defaultText != u"false")
            {
                ThrowInvalid("Shader filter boolean value is invalid.");
            }
            slot[0] = flag ? 1.0F : 0.0F;
            break;
        }
        case kKindText:
        {
            std::u16string text = textOf("Shader filter text parameter is invalid.");
            // A read-only text is still checked for kind and length, but it is not stored and so
            // does not enter the fingerprint.
            if ((parameter.editorFlags & kEditorReadOnly) == 0)
            {
                state.textSettings.push_back({parameter.id, std::move(text)});
            }
            break;
        }
        case kKindColor:
        {
            const std::u16string text = textOf("Shader filter color parameter is invalid.");
            // The form is #AARRGGBB, alpha first, while the row is stored as red, green, blue,
            // alpha. "#80FF0000" gives 1, 0, 0 and 128 / 255, about 0.502. The length test also
            // keeps the HexByte reads inside the text.
            if (text.size() != 9 || text[0] != u'#')
            {
                ThrowInvalid("Shader filter color value is invalid.");
            }
            const double alpha = HexByte(text, 1);
            slot[0] = static_cast<float>(HexByte(text, 3) / 255.0);
            slot[1] = static_cast<float>(HexByte(text, 5) / 255.0);
            slot[2] = static_cast<float>(HexByte(text, 7) / 255.0);
            slot[3] = static_cast<float>(alpha / 255.0);
            break;
        }
        case kKindEnum:
        {
            const std::u16string text = textOf("Shader filter enum parameter is invalid.");
            bool selectable = false;
            for (const ShaderFilterOption& option : parameter.options)
            {
                // The text has to equal an option id exactly, so "2.0" does not select "2". The
                // ids must themselves be numbers, since the chosen one is parsed into the row.
                selectable = selectable || option.id == text;
            }
            if (!selectable)
            {
                ThrowInvalid("Shader filter enum parameter is not selectable.");
            }
            slot[0] = static_cast<float>(ParseNumber(text));
            break;
        }
        case kKindImageFile:
        case kKindSource:
        {
            ShaderTextureSetting setting;
            setting.parameterId = parameter.id;
            setting.kind = parameter.kind;
            setting.value = textOf("Shader filter texture parameter is invalid.");
            // The audio source supplies no image, so it takes no texture slot. With -1, a texture
            // bound to it is refused in NormalizeAuxiliaryTextureSlots.
            if (parameter.kind == kKindSource && parameter.id == u"audio_source")
            {
                setting.slot = -1;
            }
            else if (parameter.kind == kKindImageFile && previousKind == kKindSource)
            {
                // An image file directly after a source is its alternative and shares its slot.
                // Source, image, image gives the slots 0, 0 and 1, because the second image no
                // longer follows a source.
                setting.slot = slotCounter > 0 ? slotCounter - 1 : 0;
            }
            else
            {
                if (slotCounter >= 3)
                {
                    ThrowContract("Shader filter texture-slot contract exceeds the provider limit.");
                }
                setting.slot = slotCounter++;
            }
            // Checks the pair from the source's side. An audio_source that comes before any slot
            // has been given out leaves a following image file with no slot to share.
            if (parameter.kind == kKindSource && i + 1 < definition.parameters.size() &&
                definition.parameters[i + 1].kind == kKindImageFile && slotCounter == 0)
            {
                ThrowContract("Shader filter paired texture-slot contract is invalid.");
            }
            state.textureSettings.push_back(std::move(setting));
            break;
        }
        default:
            ThrowInvalid("Shader filter parameter kind is unsupported.");
        }
        // Set for every kind, so any parameter placed between a source and an image file separates
        // the pair.
        previousKind = parameter.kind;
    }
    if (!index.empty())
    {
        ThrowInvalid("Shader filter configuration contains an unknown parameter.");
    }
    bool any = false;
    bool maintain = false;
    // The order is fixed: the expansion changes the side rows, the geometry reads them, and the
    // fingerprint hashes the results of both.
    ApplyEffectExpansion(state, any, maintain);
    ApplyGeometry(state, any, maintain);
    state.fingerprint = Fingerprint(state);
    // Kept so that UpdateVisual can tell when the compiled program no longer matches the settings.
    state.compiledLoopCounts = CompiledLoopCountDefines(definition, config);
    return state;
}

// Rewrites only the uniforms that differ from frame to frame; parameter rows, sizes and mapping
// stay as built. It relies on auxiliarySlotBound, so NormalizeAuxiliaryTextureSlots must have run
// for the same frame before.
void RefreshFrameUniforms(ShaderFilterState& state, const OrvexFilterProviderVisualFrame& frame)
{
    OrvexShaderEffectUniforms& uniforms = state.uniforms;
    // Both counters are cut to 24 bits, the range in which a float holds every whole number
    // exactly. They wrap from 16777215 to 0 instead of losing single steps. A time that is not
    // finite becomes 0.
    SetVector(uniforms.timing, std::isfinite(frame.timeSeconds) ? frame.timeSeconds : 0.0,
              static_cast<double>(frame.frameIndex & 0xFFFFFFU), static_cast<double>(frame.sourceSequence & 0xFFFFFFU),
              LocalTimeOfDay());
    SetVector(uniforms.identity, state.definition != nullptr ? state.definition->effectNumber : 0, frame.colorSpace,
              frame.transferFunction, frame.inputFlags & 0x1FU);
    // Limits a level to the range 0 to 1: -0.2 gives 0 and 1.7 gives 1.
    const auto level = [](float value) { return value < 0 ? 0.0 : std::min(1.0, static_cast<double>(value)); };
    SetVector(uniforms.audio, level(frame.audioLevels[0]), level(frame.audioLevels[1]), 0, 0);
    // A size of zero marks a slot without a texture, so sizes from the previous frame must not
    // remain.
    std::memset(uniforms.auxiliarySizes, 0, sizeof(uniforms.auxiliarySizes));
    const auto count = std::min<std::uint64_t>(static_cast<std::uint32_t>(frame.auxiliaryTextureCount), 3);
    for (std::uint64_t j = 0; j < count && frame.auxiliaryTextures != nullptr; ++j)
    {
        const OrvexFilterProviderVisualTextureBinding& binding = frame.auxiliaryTextures[j];
        // A placeholder has a valid texture and size too, but its slot is not marked as bound, so
        // its size stays zero and it can be told from a real texture.
        if (binding.texture != nullptr && binding.textureView != nullptr && binding.width != 0 && binding.height != 0 &&
            state.auxiliarySlotBound[j])
        {
            SetVector(uniforms.auxiliarySizes[j], binding.width, binding.height, 1.0 / binding.width,
                      1.0 / binding.height);
        }
    }
}

// Sorts the host's bindings, which may come in any order, into the slots BuildShaderFilterState
// assigned. The resulting frame points into the caller's slots array, which must therefore live as
// long as the frame is used.
void NormalizeAuxiliaryTextureSlots(const OrvexFilterProviderVisualFrame& frame, ShaderFilterState& state,
                                    OrvexFilterProviderVisualTextureBinding (&slots)[3],
                                    OrvexFilterProviderVisualFrame& normalizedFrame)
{
    const auto count = static_cast<std::uint32_t>(frame.auxiliaryTextureCount);
    if (count > 3 || (count > 0 && frame.auxiliaryTextures == nullptr))
    {
        ThrowInvalid("Shader filter auxiliary texture collection is invalid.");
    }
    normalizedFrame = frame;
    // Cleared on every call, so neither the caller's uninitialized array nor the bindings of an
    // earlier frame show through.
    std::memset(slots, 0, sizeof(slots));
    state.auxiliarySlotBound = {};
    if (count == 0)
    {
        normalizedFrame.auxiliaryTextures = nullptr;
        normalizedFrame.auxiliaryTextureCount = 0;
        return;
    }
    int highest = -1;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const OrvexFilterProviderVisualTextureBinding& binding = frame.auxiliaryTextures[i];
        if (binding.size < sizeof(OrvexFilterProviderVisualTextureBinding) || binding.bindingId == nullptr ||
            binding.texture == nullptr || binding.textureView == nullptr || binding.width == 0 || binding.height == 0 ||
            binding.pixelFormat != 1)
        {
            ThrowInvalid("Shader filter auxiliary texture is invalid.");
        }
        std::size_t length = 0;
        // Stops after 1025 units at the latest, so an identifier without a terminator is not read
        // further. Up to 1024 units are accepted.
        while (length <= 1024 && binding.bindingId[length] != u'\0')
        {
            ++length;
        }
        if (length < 1 || length > 1024)
        {
            ThrowInvalid("Shader filter auxiliary texture identifier is invalid.");
        }
        const std::u16string_view id(binding.bindingId, length);
        const ShaderTextureSetting* match = nullptr;
        for (const ShaderTextureSetting& setting : state.textureSettings)
        {
            // A setting with an empty value does not count, so the host may bind a texture only
            // for a parameter that has been given one.
            if (setting.parameterId == id && !setting.value.empty())
            {
                match = &setting;
                break;
            }
        }
        // Besides unknown ids and settings without a slot, this refuses a second texture for the
        // same slot, which happens when both halves of a source and image pair are bound.
        if (match == nullptr || match->slot < 0 || match->slot > 2 || state.auxiliarySlotBound[match->slot])
        {
            ThrowInvalid("Shader filter auxiliary texture binding is invalid.");
        }
        slots[match->slot] = binding;
        state.auxiliarySlotBound[match->slot] = true;
        highest = std::max(highest, match->slot);
    }
    // Gaps below the highest bound slot are filled with the frame's input texture, so that each
    // entry passed on has a valid image. With only slot 2 bound, slots 0 and 1 become placeholders
    // and the count is 3; with only slot 0 bound there are none and the count is 1.
    for (int j = 0; j < highest; ++j)
    {
        if (state.auxiliarySlotBound[j])
        {
            continue;
        }
        OrvexFilterProviderVisualTextureBinding& placeholder = slots[j];
        placeholder.size = sizeof(OrvexFilterProviderVisualTextureBinding);
        placeholder.bindingId = u"orvex_unused_texture_slot";
        placeholder.texture = frame.inputTexture;
        placeholder.textureView = frame.inputTextureView;
        placeholder.width = frame.inputWidth;
        placeholder.height = frame.inputHeight;
        placeholder.pixelFormat = frame.pixelFormat;
        placeholder.colorSpace = frame.colorSpace;
        placeholder.transferFunction = frame.transferFunction;
        placeholder.sequence = frame.sourceSequence;
    }
    normalizedFrame.auxiliaryTextures = slots;
    normalizedFrame.auxiliaryTextureCount = static_cast<std::uint64_t>(highest + 1);
}

} // namespace Orvex::ShaderFilters
