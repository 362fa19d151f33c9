#pragma once

#include <cstdint>
#include <string_view>

// The four source kinds drawn by the motion graphics engine and their fixed names.
namespace Orvex::Native::Motion::Sources
{

enum class MotionGraphicsProviderKind : std::int32_t
{
    MotionTemplate = 0,
    Subtitle = 1,
    DynamicCameraGrid = 2,
    Widget = 3,
};

// "MotionTemplate", "Subtitle", "DynamicCameraGrid", "Widget"; empty out of range.
std::wstring_view MotionGraphicsProviderKey(MotionGraphicsProviderKind kind) noexcept;
// "Motion Template", "Subtitle", "Dynamic Camera Grid", "Widget"; "Motion Graphics" out of range.
std::wstring_view MotionGraphicsKindName(MotionGraphicsProviderKind kind) noexcept;
// 20, 34, 25, 87; 0 out of range.
std::uint32_t MotionGraphicsSourceType(MotionGraphicsProviderKind kind) noexcept;

inline bool IsTemplateLikeKind(MotionGraphicsProviderKind kind) noexcept
{
    return kind == MotionGraphicsProviderKind::MotionTemplate || kind == MotionGraphicsProviderKind::Widget;
}

} // namespace Orvex::Native::Motion::Sources
