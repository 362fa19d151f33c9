/*
 * Builds the descriptor through which a video source names itself, using text views that point
 * into strings owned by the caller. The wide id and key are first converted with
 * SourceProviderAbiText and stored, and the descriptor is then made over those stored strings.
 */
#include "runtime/motionsources/SourceProviderDescriptorText.h"

#include "foundation/text/TextEncoding.h"

#include <stdexcept>

namespace Orvex::Native::Motion::Sources
{
namespace
{

// Copies nothing: the view dangles once the string is destroyed or changed, so a temporary must
// not be passed.
OrvexRuntimeTextView View(const std::u16string& text)
{
    OrvexRuntimeTextView out{};
    out.size = sizeof(OrvexRuntimeTextView);
    out.data = reinterpret_cast<const OrvexRuntimeChar16*>(text.data());
    // Counts UTF-16 units, so a character outside the basic plane counts as two.
    out.length = text.size();
    return out;
}

} // namespace

std::u16string SourceProviderAbiText(std::wstring_view text)
{
    std::u16string result;
    if (!Core::Text::TryWideToUtf16(text, result))
        throw std::invalid_argument("Invalid Unicode text.");
    return result;
}

Runtime::Providers::SourceProviderDescriptor DescribeVideoSourceProvider(const std::u16string& sourceId,
                                                                         const std::u16string& providerKey,
                                                                         std::uint32_t sourceType,
                                                                         std::uint32_t videoDeliveryFlags)
{
    Runtime::Providers::SourceProviderDescriptor descriptor;
    descriptor.sourceId = View(sourceId);
    descriptor.providerKey = View(providerKey);
    descriptor.sourceTypeValue = sourceType;
    descriptor.capabilities = Runtime::Providers::kSourceProviderProducesVideo;
    descriptor.videoDeliveryFlags = videoDeliveryFlags;
    return descriptor;
}

} // namespace Orvex::Native::Motion::Sources
