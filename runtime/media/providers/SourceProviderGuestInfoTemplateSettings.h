#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime::Providers
{

// The guest info graphic a camera grid or the guest room lays over each guest's
// picture: which motion template, which of its fields take the guest's name and
// headline, where it sits and the per-source overrides of its elements and effects.
// Default-constructed with the defaults of settings that name nothing.
struct SourceProviderGuestInfoTemplateSettingsSnapshot
{
    struct ElementOverride
    {
        std::wstring NodeId;
        std::uint32_t PropertyKey = 0;
        std::wstring Value;
    };

    struct EffectOverride
    {
        std::wstring EffectId;
        std::uint32_t PropertyKey = 0;
        std::wstring Value;
    };

    std::wstring TemplateId;
    std::wstring TemplateName;
    std::wstring PackagePath;
    std::wstring BindingName = L"Name";
    std::wstring BindingHeadline = L"Title";
    // 1 the guest's slot, 2 the guest's media.
    std::int32_t AnchorTarget = 2;
    // 1 left, 2 center, 3 right.
    std::int32_t HorizontalAnchor = 2;
    // 1 top, 2 center, 3 bottom.
    std::int32_t VerticalAnchor = 3;
    double MarginLeftPercent = 0.0;
    double MarginRightPercent = 0.0;
    double MarginTopPercent = 0.0;
    double MarginBottomPercent = 0.0;
    double MinimumFontSize = 1.0;
    double MaximumFontSize = 500.0;
    std::vector<ElementOverride> ElementOverrides;
    std::vector<EffectOverride> EffectOverrides;
    // Built from settings the host has not saved yet, to show their effect.
    bool Preview = false;
};

} // namespace Orvex::Native::Runtime::Providers
