/*
 * Turns media results into provider results, looks up and rewrites settings, computes frame times
 * and holds the identity an instance describes. Lookups take the first match, and the loop writer
 * changes that same entry, so a written value is what the next lookup finds. The identity converts
 * its texts once on construction; descriptions then only point into them.
 */
#include "runtime/media/sources/ImageProviderSupport.h"

#include "foundation/text/TextEncoding.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace Orvex::Native::Media::Sources
{

using Runtime::Providers::SourceProviderResult;
using Runtime::Providers::SourceProviderSetting;
using Runtime::Providers::SourceProviderSettingKind;
using Runtime::Providers::SourceProviderSettings;

// The epoch of the steady clock is arbitrary, so only the difference between two readings means
// anything.
ProviderClock SteadyProviderClock()
{
    return [] {
        return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                             std::chrono::steady_clock::now().time_since_epoch())
                                             .count());
    };
}

SourceProviderResult ProviderFailure(OrvexRuntimeStatusCode code, std::wstring message)
{
    return Runtime::Providers::MakeProviderResult(code, std::move(message));
}

SourceProviderResult FromMediaResult(const MediaResult& result)
{
    if (result.Succeeded())
    {
        return Runtime::Providers::OkProviderResult();
    }
    SourceProviderResult converted = ProviderFailure(ToRuntimeStatusCode(result.code), result.message);
    // A key kept beside altered text would name a different message.
    if (converted.message == result.message)
    {
        converted.messageKey = result.messageKey;
    }
    return converted;
}

// The pointer leads into the given settings and may dangle once that container is changed or
// destroyed.
const SourceProviderSetting* FindProviderSetting(const SourceProviderSettings& settings, std::wstring_view key)
{
    for (const SourceProviderSetting& setting : settings)
    {
        if (setting.key == key)
        {
            return &setting;
        }
    }
    return nullptr;
}

void WriteLoopSetting(SourceProviderSettings& settings, bool value)
{
    for (SourceProviderSetting& setting : settings)
    {
        if (setting.key == L"loop")
        {
            // Saved first, since the reset clears the key; the reset drops values left from
            // another kind.
            std::wstring key = std::move(setting.key);
            setting = {};
            setting.key = std::move(key);
            setting.kind = SourceProviderSettingKind::Boolean;
            setting.boolValue = value;
            return;
        }
    }
    AddBoolDefault(settings, L"loop", value);
}

// The rate must be above zero. At 30 the result is 33333333, at 120 it is 8333333.
std::int64_t FrameDurationNanoseconds(double framesPerSecond)
{
    return static_cast<std::int64_t>(std::llround(1'000'000'000.0 / framesPerSecond));
}

std::int64_t CappedProduct(std::int64_t duration, std::uint64_t count)
{
    const long double product = static_cast<long double>(duration) * static_cast<long double>(count);
    constexpr auto maximum = std::numeric_limits<std::int64_t>::max();
    // Comparing with >= keeps the cast in range even where long double rounds the maximum up to
    // 2^63. 1000000000 times 10000000000 is 1e19 and becomes the maximum; negative products have
    // no lower cap.
    return product >= static_cast<long double>(maximum) ? maximum : static_cast<std::int64_t>(product);
}

ProviderIdentity::ProviderIdentity(const Core::SourceDefinitionRecord& source, std::uint32_t capabilities,
                                   std::uint32_t videoQueueDepth, std::uint32_t audioQueueDepth)
    : sourceId_(source.id), providerKey_(source.provider_key), sourceTypeValue_(source.source_type_value),
      capabilities_(capabilities), videoQueueDepth_(videoQueueDepth), audioQueueDepth_(audioQueueDepth)
{
    if (!Core::Text::TryWideToUtf16(sourceId_, sourceId16_) || !Core::Text::TryWideToUtf16(providerKey_, providerKey16_))
    {
        // Text that cannot be converted stops the construction, so no identity exists without its
        // UTF-16 copies.
        throw std::invalid_argument("Invalid Unicode text.");
    }
}

Runtime::Providers::SourceProviderDescriptor ProviderIdentity::Describe() const noexcept
{
    // The view borrows the string and counts UTF-16 units, so it is valid only while this identity
    // lives.
    const auto view = [](const std::u16string& text) {
        OrvexRuntimeTextView out{};
        out.size = sizeof(OrvexRuntimeTextView);
        out.data = reinterpret_cast<const OrvexRuntimeChar16*>(text.data());
        out.length = text.size();
        return out;
    };
    Runtime::Providers::SourceProviderDescriptor descriptor;
    descriptor.sourceId = view(sourceId16_);
    descriptor.providerKey = view(providerKey16_);
    descriptor.sourceTypeValue = sourceTypeValue_;
    descriptor.capabilities = capabilities_;
    descriptor.videoDeliveryFlags = videoQueueDepth_;
    descriptor.audioDeliveryFlags = audioQueueDepth_;
    return descriptor;
}

} // namespace Orvex::Native::Media::Sources
