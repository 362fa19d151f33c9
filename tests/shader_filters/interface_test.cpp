#include "shader-filters/ShaderFilterProvider.h"
#include <gtest/gtest.h>
TEST(ShaderFilterInterface, Placeholder) { OrvexFilterProviderApi api{}; api.size = 152; EXPECT_EQ(Orvex::ShaderFilters::GetProviderApi(0xA0000, &api).code, 0); }
