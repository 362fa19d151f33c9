// Lays out a text where Fontconfig knows no font at all (a configuration without font
// folders) and prints the native error code and message of the failure, or "no failure".
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/text/PlatformTextLayout.h"
#include "tests/support/TemporaryFolder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

int main()
{
    const Orvex::Tests::TemporaryFolder folder;
    const auto config = folder.Path() / "fonts.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" << (folder.Path() / "cache").string()
                          << "</cachedir></fontconfig>\n";
    setenv("FONTCONFIG_FILE", config.c_str(), 1);
    Orvex::Native::Graphics::MotionDesignerRenderElement element;
    element.text = L"Hi";
    try
    {
        Orvex::Native::Graphics::Text::BuildPlatformTextGeometry(element, 100, 100, 1, 1);
    }
    catch (const Orvex::Native::Graphics::GraphicsException& error)
    {
        std::printf("%d %s\n", error.NativeError(), error.what());
        return 0;
    }
    std::printf("no failure\n");
    return 0;
}
