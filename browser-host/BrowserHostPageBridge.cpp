/*
 * Decides what a page may ask of the host and builds the script that lets it ask. One constant
 * table of names, required levels and owning batches feeds the lookups, the exposed name list and
 * the generated script, so these cannot drift apart. A call is answered with JSON text, from its
 * name and the page's control level alone. Published regions take a separate path: the text is
 * measured and parsed, the entries are range-checked, and the result is judged as a layout. No
 * function here keeps state between calls.
 */
#include "browser-host/BrowserHostPageBridge.h"

#include "foundation/json/Json.h"

#include <algorithm>
#include <array>

namespace Orvex::BrowserHost
{

namespace Json = ::Orvex::Native::Core::Security;
using ::Orvex::Native::Browser::BrowserIpcRegion;

namespace
{

// The level is the least control level that may call the function. The batch is just quoted in
// refusals and has no part in the decision.
struct TrustedPageFunction
{
    std::wstring_view name;
    std::int32_t requiredLevel;
    std::wstring_view owningBatch;
};

// The script exposes the rows in this order. The count is fixed apart from the list: one row too
// many does not compile, but one too few leaves a row with an empty name, which an empty call name
// would then match.
constexpr std::array<TrustedPageFunction, kTrustedPageFunctionCount> kTrustedPageFunctions = {{
    {L"getControlLevel", 0, L"B1-BROWSER"},
    {L"getStatus", 1, L"B1-BROWSER"},
    {L"getCurrentScene", 2, L"E1"},
    {L"getScenes", 2, L"E1"},
    {L"getTransitions", 2, L"TR0"},
    {L"getCurrentTransition", 2, L"TR0"},
    {L"saveReplayBuffer", 3, L"R0"},
    {L"startReplayBuffer", 4, L"R0"},
    {L"stopReplayBuffer", 4, L"R0"},
    {L"setCurrentScene", 4, L"E1"},
    {L"setCurrentTransition", 4, L"TR0"},
    {L"startRecording", 5, L"O0"},
    {L"stopRecording", 5, L"O0"},
    {L"pauseRecording", 5, L"O0"},
    {L"unpauseRecording", 5, L"O0"},
    {L"startStreaming", 5, L"O0"},
    {L"stopStreaming", 5, L"O0"},
    {L"startVirtualcam", 5, L"O-VCAM"},
    {L"stopVirtualcam", 5, L"O-VCAM"},
}};

// The names are copied out at compile time because callers receive a plain pointer to consecutive
// names, which the table's rows cannot provide.
constexpr auto kFunctionNames = []
{
    std::array<std::wstring_view, kTrustedPageFunctionCount> names{};
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        names[i] = kTrustedPageFunctions[i].name;
    }
    return names;
}();

constexpr std::wstring_view kBrowserBatch = L"B1-BROWSER";
// Fixed text: the values are not queried from anywhere, and outputOwnerAvailable is false
// alongside them.
constexpr std::wstring_view kStatusReply =
    L"{\"ok\":true,\"recording\":false,\"streaming\":false,\"recordingPaused\":false,\"replaybuffer\":false,"
    L"\"virtualcam\":false,\"outputOwnerAvailable\":false,\"owningBatch\":\"O0\"}";
constexpr std::wstring_view kUnknownFunctionMessage =
    L"Browser trusted page function is not registered by the native Browser bridge.";
constexpr std::wstring_view kPermissionDeniedMessage =
    L"Browser page permission level does not allow this trusted page function.";
constexpr std::wstring_view kOwnerUnavailableMessage =
    L"Browser trusted page function is recognized, but its owning native subsystem is not active in this batch.";

// Compares row by row, exactly and with case. The pointer refers to the constant table, so it
// stays valid; null means an unknown name.
const TrustedPageFunction* FindFunction(std::wstring_view name) noexcept
{
    for (const TrustedPageFunction& function : kTrustedPageFunctions)
    {
        if (function.name == name)
        {
            return &function;
        }
    }
    return nullptr;
}

// A JSON integer from 0 to 8192.
bool ReadCoordinate(const Json::JsonValue& entry, std::string_view name, std::uint32_t& out)
{
    const std::int64_t* value = Json::JsonInteger(Json::JsonFind(&entry, name));
    if (value == nullptr || *value < 0 || *value > kMaxVisualRegionCoordinate)
    {
        return false;
    }
    out = static_cast<std::uint32_t>(*value);
    return true;
}

// 1 to 20 ASCII digits whose value fits in 64 bits.
bool ReadRegionId(const Json::JsonValue& entry, std::uint64_t& out)
{
    // As text the id keeps all 64 bits, while a script number is exact only up to 2^53. Twenty
    // digits is the length of the largest value, 18446744073709551615.
    const std::string* text = Json::JsonString(Json::JsonFind(&entry, "id"));
    if (text == nullptr || text->empty() || text->size() > 20)
    {
        return false;
    }
    std::uint64_t value = 0;
    for (const char c : *text)
    {
        if (c < '0' || c > '9')
        {
            return false;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, since unsigned overflow would wrap unnoticed. With value
        // 1844674407370955161 a last digit 5 gives the limit 1844674407370955161 and passes; a 6
        // gives 1844674407370955160 and is refused.
        if (value > (UINT64_MAX - digit) / 10)
        {
            return false;
        }
        value = value * 10 + digit;
    }
    out = value;
    return true;
}

} // namespace

// Returns the first of count names; the array is static, so the caller frees nothing.
const std::wstring_view* BrowserTrustedPageFunctionNames(std::size_t& count) noexcept
{
    count = kFunctionNames.size();
    return kFunctionNames.data();
}

bool IsBrowserTrustedPageFunction(std::wstring_view name) noexcept
{
    return FindFunction(name) != nullptr;
}

// The unknown level is a marker, not a rank, so it has to be tested before levels are compared, as
// the evaluation below does.
std::int32_t BrowserTrustedPageRequiredPermission(std::wstring_view name) noexcept
{
    const TrustedPageFunction* function = FindFunction(name);
    return function != nullptr ? function->requiredLevel : kUnknownFunctionLevel;
}

// Unknown names fall to the Browser batch, so that the unknown_function reply can still state an
// owner.
std::wstring_view OwnerBatchForFunction(std::wstring_view name) noexcept
{
    const TrustedPageFunction* function = FindFunction(name);
    return function != nullptr ? function->owningBatch : kBrowserBatch;
}

// Returns the text with its surrounding quotes, ready to be placed as a JSON value. Characters
// from 0x20 up, other than quote and backslash, pass through unchanged.
std::wstring JsonString(std::wstring_view text)
{
    static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
    std::wstring out;
    out.reserve(text.size() + 2);
    out.push_back(L'"');
    for (const wchar_t c : text)
    {
        switch (c)
        {
        case L'\b': out += L"\\b"; break;
        case L'\t': out += L"\\t"; break;
        case L'\n': out += L"\\n"; break;
        case L'\f': out += L"\\f"; break;
        case L'\r': out += L"\\r"; break;
        case L'"': out += L"\\\""; break;
        case L'\\': out += L"\\\\"; break;
        default:
            if (static_cast<std::uint32_t>(c) < 0x20)
            {
                out += L"\\u00";
                out.push_back(kHex[(c >> 4) & 0xF]);
                out.push_back(kHex[c & 0xF]);
            }
            else
            {
                out.push_back(c);
            }
        }
    }
    out.push_back(L'"');
    return out;
}

// The shape shared by the refusals. The levels are written as bare numbers, the texts through
// JsonString.
std::wstring BridgeEnvelope(std::wstring_view code, std::wstring_view message, std::uint32_t controlLevel,
                            std::int32_t requiredLevel, std::wstring_view owningBatch)
{
    return L"{\"ok\":false,\"error\":" + JsonString(code) + L",\"message\":" + JsonString(message) +
           L",\"controlLevel\":" + std::to_wstring(controlLevel) + L",\"requiredLevel\":" +
           std::to_wstring(requiredLevel) + L",\"owningBatch\":" + JsonString(owningBatch) + L"}";
}

// The tests run from general to specific: unknown name, too low a level, the two functions
// answered here, and then the rest, which are allowed but have no active owner. At level 3,
// startRecording needs 5 and is denied; at level 5 it yields owner_unavailable.
TrustedPageBridgeResult EvaluateBrowserTrustedPageBridgeCall(std::wstring_view name, std::uint32_t controlLevel)
{
    TrustedPageBridgeResult result;
    // A configured level above the maximum counts as the maximum, in the comparison as well as in
    // the reply.
    result.controlLevel = std::min(controlLevel, kMaxPageControlLevel);
    result.requiredLevel = BrowserTrustedPageRequiredPermission(name);
    const std::wstring_view batch = OwnerBatchForFunction(name);
    if (result.requiredLevel == kUnknownFunctionLevel)
    {
        result.status = TrustedPageBridgeStatus::UnknownFunction;
        result.reply = BridgeEnvelope(L"unknown_function", kUnknownFunctionMessage, result.controlLevel,
                                      result.requiredLevel, batch);
    }
    else if (static_cast<std::int64_t>(result.controlLevel) < result.requiredLevel)
    {
        result.status = TrustedPageBridgeStatus::PermissionDenied;
        result.reply = BridgeEnvelope(L"permission_denied", kPermissionDeniedMessage, result.controlLevel,
                                      result.requiredLevel, batch);
    }
    else if (name == L"getStatus")
    {
        result.status = TrustedPageBridgeStatus::Answered;
        result.reply = kStatusReply;
    }
    else if (name == L"getControlLevel")
    {
        result.status = TrustedPageBridgeStatus::Answered;
        // A bare number is valid JSON, so the page's callback receives a number rather than an
        // object.
        result.reply = std::to_wstring(result.controlLevel);
    }
    else
    {
        result.status = TrustedPageBridgeStatus::OwnerUnavailable;
        result.reply = BridgeEnvelope(L"owner_unavailable", kOwnerUnavailableMessage, result.controlLevel,
                                      result.requiredLevel, batch);
    }
    return result;
}

// Measures text as a script's length property does, so host limits agree with those in the page.
// It expects valid UTF-8: the bytes C3 A9 count 1, the bytes F0 9F 98 80 count 2.
std::size_t Utf16LengthOfUtf8(std::string_view utf8) noexcept
{
    std::size_t units = 0;
    for (const char c : utf8)
    {
        const auto byte = static_cast<unsigned char>(c);
        // A lead byte starts a code point; a four-byte one needs a surrogate pair.
        if ((byte & 0xC0) != 0x80)
        {
            units += byte >= 0xF0 ? 2 : 1;
        }
    }
    return units;
}

// All or nothing: one bad entry refuses the whole text, and the caller then keeps the regions it
// has.
std::optional<std::vector<BrowserIpcRegion>> ParseVisualRegionsText(std::string_view utf8, std::uint32_t width,
                                                                    std::uint32_t height)
{
    if (Utf16LengthOfUtf8(utf8) > kMaxVisualRegionsText)
    {
        return std::nullopt;
    }
    Json::JsonValue root;
    std::wstring error;
    // Four bytes per permitted UTF-16 unit is enough room, as a unit takes at most three bytes in
    // UTF-8.
    if (!Json::ParseJson(utf8, root, error, 4 * kMaxVisualRegionsText))
    {
        return std::nullopt;
    }
    const Json::JsonValue::Array* entries = Json::JsonArrayValue(Json::JsonFind(&root, "regions"));
    if (entries == nullptr || entries->size() > ::Orvex::Native::Browser::kBrowserIpcMaxRegions)
    {
        return std::nullopt;
    }
    std::vector<BrowserIpcRegion> regions;
    regions.reserve(entries->size());
    for (const Json::JsonValue& entry : *entries)
    {
        BrowserIpcRegion region;
        if (entry.ObjectValue() == nullptr || !ReadRegionId(entry, region.id) || !ReadCoordinate(entry, "x", region.x) ||
            !ReadCoordinate(entry, "y", region.y) || !ReadCoordinate(entry, "width", region.width) ||
            !ReadCoordinate(entry, "height", region.height))
        {
            return std::nullopt;
        }
        regions.push_back(region);
    }
    // Entries that are valid alone can still be wrong together or for this picture size, so the
    // layout is checked once the list is complete.
    if (!::Orvex::Native::Browser::IsValidBrowserIpcRegionLayout(regions, width, height))
    {
        return std::nullopt;
    }
    return regions;
}

// The regions flag is written into the script as a literal, so with false a page never gets
// publishVisualRegions. A call without a callback carries id 0, to which the host sends no reply;
// callbacks are numbered from 1 and removed when answered.
std::string BuildPageBridgeScript(bool regions)
{
    std::string names;
    for (const TrustedPageFunction& function : kTrustedPageFunctions)
    {
        // Copying wide characters one by one into a narrow string works because the table's names
        // are plain ASCII; they also hold no quote that would need escaping. The result reads
        // 'getControlLevel', 'getStatus' and so on.
        names += (names.empty() ? "'" : ", '") + std::string(function.name.begin(), function.name.end()) + "'";
    }
    // Runs before the page's own scripts in every frame: it takes the two bindings off
    // the global object so only these functions can report. A refused call yields
    // undefined; a sent one true.
    return R"script((() => {
  const send = window.)script" +
           std::string(kTrustedCommandBindingName) + R"script(;
  const publish = window.)script" +
           std::string(kVisualRegionsBindingName) + R"script(;
  delete window.)script" +
           std::string(kTrustedCommandBindingName) + R"script(;
  delete window.)script" +
           std::string(kVisualRegionsBindingName) + R"script(;
  if (typeof send !== 'function' || window.__orvexTrustedReply) { return; }
  const callbacks = new Map();
  let last = 0;
  Object.defineProperty(window, '__orvexTrustedReply', { value: (id, text) => {
    const callback = callbacks.get(id);
    if (!callback) { return; }
    callbacks.delete(id);
    let value = null;
    try { value = JSON.parse(text); } catch (error) { value = null; }
    callback.call(undefined, value);
  } });
  const argument = (value) => {
    if (typeof value === 'boolean' || typeof value === 'string') { return value; }
    if (typeof value === 'number') { return Number.isFinite(value) ? value : null; }
    return null;
  };
  const source = {};
  Object.defineProperty(source, 'apiVersion', { value: '1.0', enumerable: true });
  for (const name of [)script" +
           names + R"script(]) {
    source[name] = function (...args) {
      let id = 0;
      if (typeof args[0] === 'function') {
        id = last = (last + 1) >>> 0;
        callbacks.set(id, args[0]);
        args = args.slice(1);
      }
      send(JSON.stringify({ id, name, args: args.map(argument) }));
      return true;
    };
  }
  if ()script" +
           (regions ? "true" : "false") + R"script( && typeof publish === 'function') {
    Object.defineProperty(source, 'publishVisualRegions', { enumerable: true, value: function (...args) {
      if (window !== window.top || args.length !== 1 || typeof args[0] !== 'string' ||
          args[0].length > )script" +
           std::to_string(kMaxVisualRegionsText) + R"script() { return undefined; }
      publish(args[0]);
      return true;
    } });
  }
  window.orvex = { browserSource: source };
})())script";
}

} // namespace Orvex::BrowserHost
