// The source descriptor export answers for Platform Chat sources through their own
// builder: without a template the binding choices and no fields; an unknown template is
// refused.
#include "orvex/runtime/lifecycle.h"
#include "orvex/runtime/motion.h"
#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

using OrvexLifecycleTest::Code;

// Copies the view into a string using its length. A null pointer, as in a record that was never
// filled, reads as empty text.
std::u16string Text(const OrvexRuntimeTextView& view)
{
    return view.data == nullptr ? std::u16string() : std::u16string(view.data, view.length);
}

// Returns a record with every byte zero except the size, ready to be passed to the export. Each
// call in the test gets its own.
OrvexRuntimeMotionSourceDescriptor EmptyDescriptor()
{
    OrvexRuntimeMotionSourceDescriptor record;
    std::memset(&record, 0, sizeof(record));
    record.size = sizeof(record);
    return record;
}

class PlatformChatSourceDescriptorView : public OrvexLifecycleTest::LifecycleRuntime
{
};

TEST_F(PlatformChatSourceDescriptorView, TypeTwentySixDescribesThePlatformChatSource)
{
    auto descriptor = EmptyDescriptor();
    // The template name is two spaces, which counts as no template: the call succeeds with no
    // fields and no document, whereas an unknown name is refused below.
    ASSERT_EQ(Code(orvex_runtime_motion_get_source_descriptor(runtime, 26, u"  ", &descriptor)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(descriptor.sourceType, 26u);
    EXPECT_EQ(Text(descriptor.providerKey), u"PlatformChat");
    EXPECT_EQ(Text(descriptor.displayName), u"Platform Chat");
    EXPECT_EQ(descriptor.fieldCount, 0u);
    // Fatal on a wrong count, so the first binding is not read from an empty list.
    ASSERT_EQ(descriptor.bindingCount, 19u);
    EXPECT_EQ(Text(descriptor.bindings[0].value), u"Auto");
    EXPECT_EQ(descriptor.document, nullptr);
    // Comes after the text checks because the views point to memory the record may own.
    orvex_runtime_motion_source_descriptor_dispose(&descriptor);

    auto unknown = EmptyDescriptor();
    EXPECT_EQ(Code(orvex_runtime_motion_get_source_descriptor(runtime, 26, u"no-such-template", &unknown)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(unknown.providerKey.data, nullptr) << "a refusal leaves the record empty";
}

} // namespace
