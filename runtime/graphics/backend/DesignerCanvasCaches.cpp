/*
 * Keeps laid out text and QR module textures between frames, so that they are made again only when
 * their content changes. For text, ApplyBudget comes first with all keys of the frame and makes
 * room, then Obtain is called per text, and Find only looks up what is there. The QR cache has no
 * such budget step and drops nothing by itself.
 */
#include "runtime/graphics/backend/DesignerCanvasCaches.h"

#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/designer/MotionDesignerComposition.h"

#include <unordered_set>

namespace Orvex::Native::Graphics
{

void DesignerTextGeometryCache::ApplyBudget(std::span<const std::wstring> frameTextKeys)
{
    std::size_t missing = 0;
    for (const std::wstring& key : frameTextKeys)
    {
        // A key listed twice counts twice, which can only make the cleanup come earlier.
        missing += entries_.contains(key) ? 0 : 1;
    }
    // With 500 entries there is room for 12 new texts; a 13th triggers the cleanup. The min keeps
    // the unsigned subtraction from wrapping.
    if (kMaximumEntries - std::min(entries_.size(), kMaximumEntries) >= missing)
    {
        return;
    }
    const std::unordered_set<std::wstring> used(frameTextKeys.begin(), frameTextKeys.end());
    std::erase_if(entries_, [&](const auto& entry) { return !used.contains(entry.first); });
}

const Text::LayoutGeometry& DesignerTextGeometryCache::Obtain(const std::wstring& key,
                                                              const TextGeometryRequest& request,
                                                              Core::Memory::InlineFunction<void(Text::LayoutGeometry&)> build)
{
    auto found = entries_.find(key);
    if (found == entries_.end() && entries_.size() >= kMaximumEntries)
    {
        throw GraphicsException("The Metal GPU text geometry cache is exhausted.", 12);
    }
    if (found != entries_.end())
    {
        const TextGeometryResource& cached = found->second;
        // A geometry cached at width 300 that holds in wider frames also serves 340. The stored
        // width stays 300, so a later 320 is served too, while 280 is laid out again.
        if (cached.identity == request.identity ||
            (cached.geometry.sameInWiderFrames && cached.anyWidthIdentity == request.anyWidthIdentity &&
             request.frameWidth >= cached.frameWidth))
        {
            return cached.geometry;
        }
    }
    else
    {
        found = entries_.try_emplace(key).first;
    }
    TextGeometryResource& entry = found->second;
    try
    {
        build(entry.geometry);
    }
    catch (...)
    {
        // The build writes into the entry itself, so after a failure its old identity could vouch
        // for half-built geometry.
        entries_.erase(found);
        throw;
    }
    entry.identity = request.identity;
    entry.anyWidthIdentity = request.anyWidthIdentity;
    entry.frameWidth = request.frameWidth;
    return entry.geometry;
}

const TextGeometryResource* DesignerTextGeometryCache::Find(const std::wstring& key) const
{
    const auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : &found->second;
}

const QrTextureResource& DesignerQrTextureCache::Obtain(const GraphicsDevice& device, const std::wstring& key,
                                                        std::uint64_t identity,
                                                        const MotionDesignerRenderElement* element)
{
    const std::uint32_t modules = element != nullptr ? element->qrModuleCount : 0;
    // The product is taken in 64 bits so a large count cannot wrap. A count other than 0 also
    // implies that element is not null.
    const bool valid = modules != 0 && element->qrModules.size() == static_cast<std::uint64_t>(modules) * modules;
    if (!valid)
    {
        auto placeholder = std::make_shared<StaticImageTexture>();
        const std::uint8_t zero = 0;
        placeholder->LoadR8Data(device, std::span(&zero, 1), 1, 1);
        // The count of 0 never matches a valid grid, so a real code arriving later under this key
        // is built even if the identity is equal.
        return entries_.insert_or_assign(key, QrTextureResource{std::move(placeholder), identity, 0}).first->second;
    }
    const auto found = entries_.find(key);
    if (found != entries_.end() && found->second.identity == identity && found->second.moduleCount == modules &&
        found->second.texture && found->second.texture->Texture())
    {
        return found->second;
    }
    if (found == entries_.end() && entries_.size() >= kMaximumEntries)
    {
        throw GraphicsException("The Metal QR texture cache is exhausted.", 12);
    }
    std::vector<std::uint8_t> bytes = MotionDesignerComposition::PackStyledQrModules(*element);
    if (bytes.empty())
    {
        bytes = element->qrModules;
    }
    auto texture = std::make_shared<StaticImageTexture>();
    texture->LoadR8Data(device, bytes, modules, modules);
    // Stored only after the upload, so a failure leaves the earlier entry in place.
    return entries_.insert_or_assign(key, QrTextureResource{std::move(texture), identity, modules}).first->second;
}

const QrTextureResource* DesignerQrTextureCache::Find(const std::wstring& key) const
{
    const auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : &found->second;
}

} // namespace Orvex::Native::Graphics
