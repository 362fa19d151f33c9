/*
 * Builds a two-layer PSD in memory, saves it to a temporary folder and decodes it twice: the
 * importer's record and channel readers take the bytes, ImageMagick takes the saved file. Name,
 * offset, size and pixel bytes of each layer must then agree. One layer is raw and the other
 * PackBits, so both channel encodings are compared.
 */
#include "runtime/motion/psd/PsdFileReader.h"
#include "tests/motion/support/PsdFixtureWriter.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <Magick++.h>

#include <fstream>
#include <iterator>

namespace
{

using namespace Orvex::Native::Motion::Import;
using namespace Orvex::Native::Motion::Testing;

// ImageMagick decodes the same fixture on its own: a reader and a writer that shared
// one misreading of the format would still agree with each other, not with it.
TEST(PsdImportCrossCheck, AnIndependentDecoderSeesTheSameLayers)
{
    Magick::InitializeMagick(nullptr);
    FixtureFile file;
    file.Width = 24;
    file.Height = 16;
    file.WriteComposite = true;
    file.Layers.push_back(RasterLayer(
        "Gradient", 2, 3, 9, 5,
        [](std::uint32_t x, std::uint32_t y)
        {
            // With x up to 8 and y up to 4 no value leaves 0..255: the last pixel is {200, 200,
            // 120, 175}. Alpha below 255 would expose colours premultiplied on one side only.
            return Rgba{static_cast<std::uint8_t>(x * 25), static_cast<std::uint8_t>(y * 50),
                        static_cast<std::uint8_t>(200 - x * 10), static_cast<std::uint8_t>(255 - y * 20)};
        },
        false));
    file.Layers.push_back(RasterLayer(
        "Stripes", 12, 6, 10, 4,
        [](std::uint32_t x, std::uint32_t) {
            return x % 4 < 2 ? Rgba{250, 10, 10, 255} : Rgba{10, 10, 250, 255};
        },
        true));
    const Orvex::Tests::TemporaryFolder folder;
    const std::filesystem::path path = folder.Path() / "crosscheck.psd";
    const Bytes bytes = BuildPsd(file);
    WriteFile(path, bytes);

    ByteReader reader{Bytes(bytes)};
    // Skips to the first layer record: 26 header bytes, two empty sections' lengths (8), the layer
    // section length (4), the layer info length (4) and the layer count (2), 44 in all. The count
    // is skipped, so ReadLayerRecords is told 2.
    reader.Seek(26 + 8 + 4 + 4 + 2);
    std::vector<PsdLayer> layers;
    ASSERT_FALSE(ReadLayerRecords(reader, 2, layers).Failed());
    ASSERT_FALSE(ReadLayerChannelPixels(reader, layers).Failed());

    std::vector<Magick::Image> images;
    Magick::readImages(&images, path.string());
    // The merged image first, then one image per layer.
    ASSERT_EQ(images.size(), 3u);
    for (std::size_t i = 0; i < layers.size(); ++i)
    {
        Magick::Image& image = images[i + 1];
        const PsdLayer& layer = layers[i];
        EXPECT_EQ(image.label(), std::string(layer.Name.begin(), layer.Name.end())) << i;
        EXPECT_EQ(static_cast<std::int32_t>(image.page().xOff()), layer.Left) << i;
        EXPECT_EQ(static_cast<std::int32_t>(image.page().yOff()), layer.Top) << i;
        ASSERT_EQ(image.columns(), layer.Image->Width) << i;
        ASSERT_EQ(image.rows(), layer.Image->Height) << i;
        std::vector<std::uint8_t> bgra(static_cast<std::size_t>(image.columns() * image.rows() * 4));
        // CharPixel yields 8 bits per channel whatever depth ImageMagick works in.
        image.write(0, 0, image.columns(), image.rows(), "BGRA", Magick::CharPixel, bgra.data());
        EXPECT_EQ(bgra, layer.Image->Pixels) << i;
    }
}

} // namespace
