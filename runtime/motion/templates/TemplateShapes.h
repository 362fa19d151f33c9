#pragma once

#include "runtime/motion/templates/TemplateBuilder.h"

#include <cstdint>
#include <string>

// The element shapes the guest information, professional typography, scale and timer
// families repeat: panels and bound text lines with their family's finish. Each works
// on the builder of the template being assembled and returns the new element's id.
namespace Orvex::Native::Motion::Templates::Detail
{

// A canvas other than the builder's 1920 x 1080: the document, its authoring output and
// both layers take the size. Called before any element is added.
void ResizeCanvas(TemplateBuilder& builder, std::uint32_t width, std::uint32_t height);

// Rounded when the radius is positive; always filled with the brand selection.
std::wstring GuestPanel(TemplateBuilder& builder, std::wstring name, double x, double y, double width, double height,
                        std::wstring fill, std::wstring brand, double cornerRadius);

// Rounded when the radius is not 0 (negative included); a slight grow-in from below.
std::wstring TypographyPanel(TemplateBuilder& builder, std::wstring name, double x, double y, double width,
                             double height, std::wstring fill, double cornerRadius);
// A bound, contrasted line in the family's face; "Title" enters before the others.
std::wstring TypographyTextLine(TemplateBuilder& builder, const std::wstring& name, std::wstring text, double x,
                                double y, double width, double height, double size, const std::wstring& colour,
                                std::wstring horizontalAlign, std::wstring fontFamily, std::wstring weight);

std::wstring ScalePanel(TemplateBuilder& builder, std::wstring name, double x, double y, double width, double height,
                        std::wstring fill, double cornerRadius, double delaySeconds);
std::wstring ScaleTextLine(TemplateBuilder& builder, const std::wstring& name, std::wstring text, double x, double y,
                           double width, double height, double size, const std::wstring& colour,
                           std::wstring horizontalAlign, double delaySeconds, std::wstring_view elementKind);

// Rounded when the radius is positive.
std::wstring SocialPanel(TemplateBuilder& builder, std::wstring name, double x, double y, double width, double height,
                         std::wstring fill, double cornerRadius);
// A single-line text bound to the key, named after the element, its text the default.
std::wstring SocialTextLine(TemplateBuilder& builder, const std::wstring& name, std::wstring key,
                            const std::wstring& text, double x, double y, double width, double height, double size,
                            std::wstring colour, std::wstring weight, std::wstring horizontalAlign);
// The platform's chat icon (an empty path for an unknown platform) as a square image
// bound to the key, cut to a circle when asked.
std::wstring SocialPlatformIcon(TemplateBuilder& builder, const std::wstring& name, std::wstring key,
                                std::wstring_view platform, double x, double y, double size, bool circular);

std::wstring TimerPanel(TemplateBuilder& builder, std::wstring name, double x, double y, double width, double height,
                        std::wstring fill, double cornerRadius);
// Centred and bold, without a contrast outline.
std::wstring TimerTextLine(TemplateBuilder& builder, const std::wstring& name, std::wstring text, double x, double y,
                           double width, double height, double size, std::wstring colour);
// A five-minute countdown named "Countdown" in a fixed-width face.
std::wstring TimerCountdown(TemplateBuilder& builder, double x, double y, double width, double height, double size,
                            std::wstring colour);

} // namespace Orvex::Native::Motion::Templates::Detail
