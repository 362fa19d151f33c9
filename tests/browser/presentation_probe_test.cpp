/*
 * Checks what ProbePresentation reports for a PPTX file: slide size in pixels and slide count for
 * a usable deck, and one shared failure with zeroed facts for a bad one. Packages are built in a
 * temporary folder, and the refusal test changes one thing per row. A refusal comes back as a
 * result, also for a missing file, and is not thrown.
 */
#include "runtime/browser/PresentationProbe.h"
#include "tests/browser/PresentationPackage.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{

using namespace Orvex::Native::Browser;
using Orvex::Tests::Package;

const std::wstring kFailure =
    L"This presentation could not be loaded. Choose a valid PPTX file within the supported size limits.";

TEST(PresentationProbe, ReadsTheSlideSizeAndCountWhateverTheExtensionsCase)
{
    Orvex::Tests::TemporaryFolder folder;
    for (const char* name : {"deck.pptx", "DECK.PPTX", "Deck.PpTx"})
    {
        const auto path = folder.Path() / name;
        Package().Write(path);
        PresentationInfo info;
        const auto result = ProbePresentation(path, info);
        ASSERT_TRUE(result.Succeeded()) << name;
        EXPECT_EQ(info.width, 1280u);
        EXPECT_EQ(info.height, 720u);
        EXPECT_EQ(info.slideCount, 3u);
    }
}

TEST(PresentationProbe, RefusesFilesThatAreNoUsablePresentationAndZeroesTheFacts)
{
    Orvex::Tests::TemporaryFolder folder;
    struct Case
    {
        const char* what;
        Package package;
        // Last and with a default, so a row names its file only when the extension is the point.
        const char* name = "deck.pptx";
    };
    std::vector<Case> cases;
    cases.push_back({"another extension", Package(), "deck.txt"});
    {
        Package p;
        p.withPresentation = false;
        cases.push_back({"no presentation part", p});
    }
    {
        Package p;
        p.size = R"(<p:sldSz cx="9524" cy="6858000"/>)";
        cases.push_back({"slide narrower than a pixel", p});
    }
    {
        Package p;
        // 8192 * 9525 = 78028800, so this width is one EMU past 8192 pixels; the 9524 above is one
        // short of a single pixel.
        p.size = R"(<p:sldSz cx="78028801" cy="6858000"/>)";
        cases.push_back({"slide wider than 8192 pixels", p});
    }
    {
        Package p;
        p.size = R"(<p:sldSz cy="6858000"/>)";
        cases.push_back({"slide without a width", p});
    }
    {
        Package p;
        // The slide list stays as it was, so the added relationship alone is what gets the deck
        // refused.
        p.relationships +=
            R"(<Relationship Id="rId9" Type="x/slide" Target="http://example/slide.xml" TargetMode="External"/>)";
        cases.push_back({"external slide", p});
    }
    {
        Package p;
        p.slideList = R"(<p:sldIdLst><p:sldId id="256" r:id="rId7"/></p:sldIdLst>)";
        cases.push_back({"slide without relationship", p});
    }
    {
        Package p;
        p.slideList = R"(<p:sldIdLst><p:sldId id="256" r:id="rId2"/><p:sldId id="257" r:id="rId2"/></p:sldIdLst>)";
        cases.push_back({"one slide listed twice", p});
    }
    {
        Package p;
        // Without the r: prefix the attribute is the slide's own id, not a reference to a
        // relationship.
        p.slideList = R"(<p:sldIdLst><p:sldId id="rId2"/></p:sldIdLst>)";
        cases.push_back({"only an unprefixed id", p});
    }
    {
        Package p;
        p.slideList = "<p:sldIdLst/>";
        cases.push_back({"no slides", p});
    }
    {
        Package p;
        // Relative to ppt, ../outside.xml is a part at the package root. The part is added, so the
        // deck fails for where the slide lies and not for a missing part.
        p.relationships += R"(<Relationship Id="rId8" Type="x/slide" Target="../outside.xml"/>)";
        p.extra["outside.xml"] = "<p:sld/>";
        cases.push_back({"slide outside the slides folder", p});
    }
    {
        Package p;
        p.relationships += R"(<Relationship Id="rId8" Type="x/slide" Target="slides/missing.xml"/>)";
        cases.push_back({"slide part that is not in the package", p});
    }
    {
        Package p;
        // The first .. cancels ppt and the second leaves the package root.
        p.extra["ppt/../../escape.xml"] = "x";
        cases.push_back({"entry name that climbs out", p});
    }
    {
        Package p;
        p.extra["ppt\\media\\image.png"] = "x";
        cases.push_back({"entry name with a backslash", p});
    }
    for (const auto& row : cases)
    {
        const auto path = folder.Path() / row.name;
        row.package.Write(path);
        // Starting from 7 shows that a refusal writes zeros and does not just leave the caller's
        // values alone.
        PresentationInfo info{7, 7, 7};
        const auto result = ProbePresentation(path, info);
        EXPECT_EQ(result.code, BrowserErrorCode::InvalidRequest) << row.what;
        EXPECT_EQ(result.message, kFailure) << row.what;
        EXPECT_EQ(result.messageKey, L"presentation.load.failed.PresentationDocument.Failure");
        EXPECT_EQ(info.width, 0u) << row.what;
        EXPECT_EQ(info.height, 0u) << row.what;
        EXPECT_EQ(info.slideCount, 0u) << row.what;
        // Rows share the name deck.pptx, so the file is cleared away before the next package is
        // written.
        std::filesystem::remove(path);
    }

    // Files that are not packages at all.
    const struct
    {
        const char* what;
        std::string bytes;
    } files[] = {{"empty file", ""}, {"plain text", "not a zip archive"}};
    for (const auto& row : files)
    {
        const auto path = folder.Path() / "raw.pptx";
        // The temporary stream closes at the end of the statement, so the probe reads a finished
        // file.
        std::ofstream(path, std::ios::binary) << row.bytes;
        PresentationInfo info;
        EXPECT_TRUE(ProbePresentation(path, info).Failed()) << row.what;
    }
    PresentationInfo info;
    EXPECT_TRUE(ProbePresentation(folder.Path() / "missing.pptx", info).Failed());
}

} // namespace
