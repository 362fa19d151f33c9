/*
 * Checks that the motion vocabulary functions are exported by the runtime shared library and can
 * be called through it. A helper asks the dynamic loader which file holds one of the functions,
 * and both tests start from that path. The first compares the path with the library's name and
 * calls a few functions for known answers; the second lists the file's dynamic symbols and
 * searches the list for each expected name.
 */
#include "runtime/motion/vocabulary/MotionAnimationParameters.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "tests/support/SharedLibraryChecks.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace
{

using namespace Orvex::Native::Motion;

std::string LibraryPath()
{
    // dladdr returns 0 when no loaded object holds the address. The empty string given back then
    // makes the name check in the first test fail.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&MotionTemplateElementKindIsTextLike), &info) == 0 || info.dli_fname == nullptr)
    {
        return {};
    }
    return info.dli_fname;
}

// This program links only the shared runtime library, so every call below binds to
// the library's exports by name.
TEST(MotionVocabularyExports, CallsReachTheRuntimeLibraryByName)
{
    EXPECT_NE(LibraryPath().find("Orvex.Native.Runtime"), std::string::npos) << LibraryPath();
    EXPECT_TRUE(MotionTemplateElementKindIsTextLike(L"Ticker"));
    EXPECT_FALSE(MotionTemplateElementKindIsTextLike(L"ticker"));
    EXPECT_EQ(NormalizeMotionTemplateElementKind(L"Count-Up_Timer"), L"Count Up Timer");
    // Spaces around the phase name do not matter, while the kind names above are matched by case.
    EXPECT_EQ(MotionTemplateDesignerPreviewPhase(L" Transition Out "), 5);
}

TEST(MotionVocabularyExports, EveryVocabularyFunctionIsADynamicSymbol)
{
    std::string output;
    ASSERT_EQ(Orvex::Tests::RunCommand("nm -DC --defined-only '" + LibraryPath() + "'", output), 0);
    // The opening parenthesis ends each name, so a longer function name that merely begins the
    // same way does not count.
    const char* names[] = {
        "Orvex::Native::Motion::NormalizeMotionTemplateElementKind(",
        "Orvex::Native::Motion::MotionTemplateElementKindIsShapeLike(",
        "Orvex::Native::Motion::MotionTemplateElementKindIsTextLike(",
        "Orvex::Native::Motion::MotionTemplateElementKindIsQrCode(",
        "Orvex::Native::Motion::MotionTemplateElementKindIsImageLike(",
        "Orvex::Native::Motion::MotionTemplateDefaultElementFillColor(",
        "Orvex::Native::Motion::MotionTemplateDefaultElementStrokeColor(",
        "Orvex::Native::Motion::MotionTemplateElementPropertyIsAllowedForElementKind(",
        "Orvex::Native::Motion::MotionTemplateElementBrandColorTarget(",
        "Orvex::Native::Motion::MotionTemplateEffectBrandColorTarget(",
        "Orvex::Native::Motion::MotionTemplateBrandColorSelectionIsValid(",
        "Orvex::Native::Motion::ApplyMotionTemplateCollectionBranding(",
        "Orvex::Native::Motion::MotionAnimationParameters(",
        "Orvex::Native::Motion::FindMotionAnimationParameter(",
        "Orvex::Native::Motion::ReadMotionAnimationParameter(",
        "Orvex::Native::Motion::MotionAnimationParameterValue(",
        "Orvex::Native::Motion::IsValidMotionAnimationParameter(",
        "Orvex::Native::Motion::SetMotionAnimationParameter(",
        "Orvex::Native::Motion::MotionTemplateDesignerPreviewPhase(",
        "Orvex::Native::Motion::BuildMotionTemplateDesignerPreviewTimeline(",
        "Orvex::Native::Motion::ResolveMotionTemplateDesignerPreviewPhase(",
    };
    for (const char* name : names)
    {
        // T is nm's letter for a global symbol in the code section, so data of the same name would
        // not match.
        EXPECT_NE(output.find(std::string(" T ") + name), std::string::npos) << name;
    }
}

} // namespace
