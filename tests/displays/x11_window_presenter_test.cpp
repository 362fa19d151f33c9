// Images put into windows and pixmaps of a private Xvfb, read back with get-image: the
// shared-memory path and the strips of plain requests give the same pixels, and a
// window that goes away fails the presenter.

#include "platform-linux/display/X11WindowPresenter.h"
#include "tests/displays/display_x11_server.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

using Orvex::Platform::Display::X11WindowPresenter;
using Orvex::Tests::Displays::X11Connection;

// Every pixel differs from its neighbours in each channel, so a row or strip put at the
// wrong place shows.
std::vector<std::uint8_t> Pattern(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * 4);
    for (std::uint32_t y = 0; y < height; ++y)
    {
        for (std::uint32_t x = 0; x < width; ++x)
        {
            std::uint8_t* pixel = &bytes[(static_cast<std::size_t>(y) * width + x) * 4];
            pixel[0] = static_cast<std::uint8_t>(x * 7 + y);
            pixel[1] = static_cast<std::uint8_t>(y * 5 + x * 3);
            pixel[2] = static_cast<std::uint8_t>((x ^ y) + y / 256);
            pixel[3] = 255;
        }
    }
    return bytes;
}

// The first pixel whose colour channels differ, or -1.
long FirstDifference(const std::vector<std::uint8_t>& expected, const std::vector<std::uint8_t>& read)
{
    if (expected.size() != read.size())
    {
        return 0;
    }
    for (std::size_t at = 0; at < expected.size(); at += 4)
    {
        if (expected[at] != read[at] || expected[at + 1] != read[at + 1] || expected[at + 2] != read[at + 2])
        {
            return static_cast<long>(at / 4);
        }
    }
    return -1;
}

TEST(X11WindowPresenter, PutsTheImageThroughSharedMemoryOrInStrips)
{
    X11Connection x11;
    ASSERT_TRUE(x11.Connected()) << "Xvfb did not start";
    struct Case
    {
        const char* name;
        bool sharedMemory;
        bool pixmap;
        std::uint16_t width;
        std::uint16_t height;
    };
    // The large pixmap needs several plain requests: more bytes than one request takes.
    const Case cases[] = {
        {"shared memory, window", true, false, 61, 37},
        {"strips, window", false, false, 61, 37},
        {"shared memory, 1080p window", true, false, 1920, 1080},
        {"strips, pixmap above one request", false, true, 2600, 1800},
    };
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.name);
        const std::uint32_t drawable =
            item.pixmap ? x11.MakePixmap(item.width, item.height) : x11.MakeWindow(item.width, item.height);
        auto presenter = X11WindowPresenter::Open(drawable, item.sharedMemory);
        ASSERT_NE(presenter, nullptr);
        EXPECT_EQ(presenter->UsesSharedMemory(), item.sharedMemory);
        const std::vector<std::uint8_t> image = Pattern(item.width, item.height);
        ASSERT_TRUE(presenter->Put(item.width, item.height, image.data()));
        EXPECT_EQ(FirstDifference(image, x11.Read(drawable, item.width, item.height)), -1);

        // The next image replaces the first in the same segment or strips.
        std::vector<std::uint8_t> second(image.rbegin(), image.rend());
        ASSERT_TRUE(presenter->Put(item.width, item.height, second.data()));
        EXPECT_EQ(FirstDifference(second, x11.Read(drawable, item.width, item.height)), -1);
        if (item.pixmap)
        {
            xcb_free_pixmap(x11.Get(), drawable);
        }
        else
        {
            x11.Destroy(drawable);
        }
    }
}

TEST(X11WindowPresenter, AWindowThatIsGoneFailsThePresenter)
{
    X11Connection x11;
    ASSERT_TRUE(x11.Connected()) << "Xvfb did not start";
    for (const bool sharedMemory : {true, false})
    {
        SCOPED_TRACE(sharedMemory ? "shared memory" : "strips");
        const xcb_window_t window = x11.MakeWindow(16, 8);
        auto presenter = X11WindowPresenter::Open(window, sharedMemory);
        ASSERT_NE(presenter, nullptr);
        const std::vector<std::uint8_t> image = Pattern(16, 8);
        ASSERT_TRUE(presenter->Put(16, 8, image.data()));
        x11.Destroy(window);
        EXPECT_FALSE(presenter->Put(16, 8, image.data()));
        EXPECT_TRUE(presenter->Failed());
        EXPECT_FALSE(presenter->Put(16, 8, image.data())) << "a failed presenter stays failed";
        EXPECT_EQ(X11WindowPresenter::Open(window, sharedMemory), nullptr) << "the id names no window any more";
    }
    EXPECT_EQ(X11WindowPresenter::Open(0), nullptr);
}

TEST(X11WindowPresenter, NothingOpensWithoutADisplay)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::unsetenv("DISPLAY");
            std::exit(X11WindowPresenter::Open(0x200001) == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
