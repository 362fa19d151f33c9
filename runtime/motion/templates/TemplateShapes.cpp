/*
 * Builds the recurring panels, text lines, icons and countdown of several template families out of
 * the builder's smaller operations. Each shape first has the builder create the element, which
 * yields its id, then passes that id to the finishing calls such as corner, typeface, data field
 * and motion. Nothing is kept here between calls: the state lives in the builder, so the order in
 * which shapes are called is their stacking order. Where a shape moves, the motion comes last,
 * because it is keyframed from the geometry the element has at that moment.
 */
#include "runtime/motion/templates/TemplateShapes.h"


#include <utility>

namespace Orvex::Native::Motion::Templates::Detail
{
void ResizeCanvas(TemplateBuilder& builder, std::uint32_t width, std::uint32_t height)
{
    MotionTemplateDocumentSnapshot& document = builder.Document();
    document.Width = width;
    document.Height = height;
    document.AuthoringRenderSettings.OutputWidth = width;
    document.AuthoringRenderSettings.OutputHeight = height;
    for (MotionTemplateDocumentNodeRecord& node : document.Nodes)
    {
        // Elements are passed over and keep the box they were given, which is why the canvas size
        // has to be settled before they are placed.
        if (node.Kind == MotionTemplateDocumentNodeKind::Layer)
        {
            node.Width = width;
            node.Height = height;
        }
    }
}

std::wstring GuestPanel(TemplateBuilder& builder, std::wstring name, double x, double y, double width, double height,
                        std::wstring fill, std::wstring brand, double cornerRadius)
{
    const std::wstring id = builder.Rectangle(std::move(name), x, y, width, height, std::move(fill), 0, 100);
    if (cornerRadius > 0)
    {
        builder.Corner(id, cornerRadius);
    }
    // A new element starts with a "No" brand selection for its colours, so the panel's link to a
    // brand colour comes from this call.
    builder.BrandFill(id, std::move(brand));
    return id;
}

std::wstring TypographyPanel(TemplateBuilder& builder, std::wstring name, double x, double y, double width,
                             double height, std::wstring fill, double cornerRadius)
{
    const std::wstring id = builder.Rectangle(std::move(name), x, y, width, height, std::move(fill), 0, 100);
    if (cornerRadius != 0)
    {
        builder.Corner(id, cornerRadius);
    }
    // With a scale of 0.98 and a rise of 8, a 1000 x 200 panel starts as 980 x 196, its left edge
    // 10 further right and its top 2 + 8 = 10 lower, then grows into place.
    builder.EditorialMotion(id, 0, 0.98, 8);
    return id;
}

std::wstring TypographyTextLine(TemplateBuilder& builder, const std::wstring& name, std::wstring text, double x,
                                double y, double width, double height, double size, const std::wstring& colour,
                                std::wstring horizontalAlign, std::wstring fontFamily, std::wstring weight)
{
    // The text is copied here and moved only into Bind below, its last use; moving it here would
    // leave the field with an unspecified default.
    const std::wstring id = builder.Text(name, x, y, width, height, text, size, colour, std::move(weight),
                                         std::move(horizontalAlign), L"Middle", L"Text");
    builder.Typeface(id, std::move(fontFamily), L"Normal");
    // The colour decides whether anything is added: "#FFFFFFFF" has luma 255000, above the 150000
    // limit, and gets the outline and shadow, while "#FF000000" has 0 and stays plain.
    builder.TextContrast(id, colour, size);
    builder.Bind(id, name, name, std::move(text), L"Text", L"Text");
    // The name must match "Title" exactly, case included; "Subtitle" waits 0.14 like the rest.
    // Scale 1 keeps the size, so the line only slides up by 14. The same name is also the field's
    // key, so renaming a line changes its delay and its binding.
    builder.EditorialMotion(id, name == L"Title" ? 0.06 : 0.14, 1, 14);
    return id;
}

std::wstring ScalePanel(TemplateBuilder& builder, std::wstring name, double x, double y, double width, double height,
                        std::wstring fill, double cornerRadius, double delaySeconds)
{
    const std::wstring id = builder.Rectangle(std::move(name), x, y, width, height, std::move(fill), 0, 100);
    if (cornerRadius != 0)
    {
        builder.Corner(id, cornerRadius);
    }
    // Grows about its own centre without sliding: a 500 x 100 panel starts as 440 x 88, inset 30
    // at each side and 6 at top and bottom.
    builder.EditorialMotion(id, delaySeconds, 0.88, 0);
    return id;
}

std::wstring ScaleTextLine(TemplateBuilder& builder, const std::wstring& name, std::wstring text, double x, double y,
                           double width, double height, double size, const std::wstring& colour,
                           std::wstring horizontalAlign, double delaySeconds, std::wstring_view elementKind)
{
    const std::wstring id = builder.Text(name, x, y, width, height, text, size, colour, L"Bold",
                                         std::move(horizontalAlign), L"Middle", elementKind);
    builder.Typeface(id, L"Arial", L"Normal");
    builder.TextContrast(id, colour, size);
    builder.Bind(id, name, name, std::move(text), L"Text", L"Text");
    // Uses the scale and rise of ScalePanel, so a line given its panel's delay grows in step with
    // it, though about its own centre.
    builder.EditorialMotion(id, delaySeconds, 0.88, 0);
    return id;
}

std::wstring SocialPanel(TemplateBuilder& builder, std::wstring name, double x, double y, double width, double height,
                         std::wstring fill, double cornerRadius)
{
    const std::wstring id = builder.Rectangle(std::move(name), x, y, width, height, std::move(fill), 0, 100);
    if (cornerRadius > 0)
    {
        builder.Corner(id, cornerRadius);
    }
    return id;
}

std::wstring SocialTextLine(TemplateBuilder& builder, const std::wstring& name, std::wstring key,
                            const std::wstring& text, double x, double y, double width, double height, double size,
                            std::wstring colour, std::wstring weight, std::wstring horizontalAlign)
{
    const std::wstring id = builder.Text(name, x, y, width, height, text, size, std::move(colour), std::move(weight),
                                         std::move(horizontalAlign), L"Middle", L"Text");
    // Unlike the other text lines here, the field's key is separate from the element's name, which
    // serves as the field's label. The shown text doubles as the default, so the card looks the
    // same until data arrives.
    builder.Bind(id, std::move(key), name, text, L"Text", L"Text");
    builder.SingleLine(id);
    return id;
}

std::wstring SocialPlatformIcon(TemplateBuilder& builder, const std::wstring& name, std::wstring key,
                                std::wstring_view platform, double x, double y, double size, bool circular)
{
    const std::wstring path = IconPath(platform);
    const std::wstring id = builder.Image(name, x, y, size, size, path);
    builder.Bind(id, std::move(key), name, path, L"ImagePath", L"Image");
    if (circular)
    {
        // Half the side turns the square into a circle: an icon of size 64 gets a radius of 32.
        builder.Corner(id, size * 0.5);
    }
    return id;
}

std::wstring TimerPanel(TemplateBuilder& builder, std::wstring name, double x, double y, double width, double height,
                        std::wstring fill, double cornerRadius)
{
    const std::wstring id = builder.Rectangle(std::move(name), x, y, width, height, std::move(fill), 0, 100);
    if (cornerRadius != 0)
    {
        builder.Corner(id, cornerRadius);
    }
    // A 500 x 250 panel starts as 480 x 240, 10 further right and 5 + 8 = 13 lower. It starts at
    // delay 0, ahead of the countdown at 0.05 and the text lines at 0.1, so the card builds up
    // from back to front.
    builder.EditorialMotion(id, 0, 0.96, 8);
    return id;
}

std::wstring TimerTextLine(TemplateBuilder& builder, const std::wstring& name, std::wstring text, double x, double y,
                           double width, double height, double size, std::wstring colour)
{
    const std::wstring id =
        builder.Text(name, x, y, width, height, text, size, std::move(colour), L"Bold", L"Center", L"Middle", L"Text");
    builder.Typeface(id, L"Arial", L"Normal");
    builder.Bind(id, name, name, std::move(text), L"Text", L"Text");
    builder.EditorialMotion(id, 0.1, 1, 16);
    return id;
}

std::wstring TimerCountdown(TemplateBuilder& builder, double x, double y, double width, double height, double size,
                            std::wstring colour)
{
    const std::wstring id = builder.Timer(L"Countdown", x, y, width, height, size, std::move(colour), 300);
    // Digits of equal width keep the countdown from shifting sideways as it runs.
    builder.Typeface(id, L"Consolas", L"Normal");
    builder.EditorialMotion(id, 0.05, 0.97, 8);
    return id;
}

} // namespace Orvex::Native::Motion::Templates::Detail
