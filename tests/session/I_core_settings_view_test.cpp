// One setting as the settings view hands it out: every value field copied whatever the
// kind, a kind the interface does not know shown as text, and empty texts as null.

#include "runtime/abi/views/CoreSettingsView.h"
#include "runtime/abi/views/RuntimeAbiTextScope.h"

#include <gtest/gtest.h>

#include <string>

using namespace Orvex::Native::Runtime;
namespace Core = Orvex::Native::Core;

namespace
{

TEST(CoreSettingView, AnUnknownStoredKindIsShownAsTextWithEveryValueCopied)
{
    RuntimeAbiTextOwner texts;
    const RuntimeAbiTextScope scope(texts);
    struct Case
    {
        std::uint32_t stored;
        std::uint32_t shown;
    };
    for (const Case& testCase : {Case{1, 1}, Case{5, 5}, Case{0, 4}, Case{6, 4}, Case{7, 4}})
    {
        SCOPED_TRACE(testCase.stored);
        Core::SettingSnapshot setting;
        setting.key = L"audio.mixer.horizontalLayout";
        setting.value.kind = static_cast<Core::SettingValueKind>(testCase.stored);
        setting.value.booleanValue = true;
        setting.value.int64Value = -3;
        setting.value.doubleValue = 2.5;
        setting.value.textValue = L"x";
        setting.isDefault = true;
        const OrvexRuntimeCoreSettingView view = MakeCoreSettingView(setting);
        EXPECT_EQ(view.size, 88u);
        EXPECT_EQ(view.kind, testCase.shown);
        EXPECT_EQ(view.booleanValue, 1u);
        EXPECT_EQ(view.int64Value, -3);
        EXPECT_EQ(view.doubleValue, 2.5);
        EXPECT_EQ(std::u16string(view.textValue.data, view.textValue.length), u"x");
        EXPECT_EQ(view.equalsDefault, 1u);
        EXPECT_EQ(view.requiresRestart, 0u);
    }
    Core::SettingSnapshot empty;
    empty.key = L"k";
    empty.value = Core::SettingValue::Text(L"");
    const OrvexRuntimeCoreSettingView view = MakeCoreSettingView(empty);
    EXPECT_EQ(view.textValue.data, nullptr);
    EXPECT_EQ(view.textValue.length, 0u);
    EXPECT_EQ(view.textValue.size, 24u);
}

} // namespace
