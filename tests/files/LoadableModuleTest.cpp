/*
 * Checks that LoadModuleTable refuses a library it cannot find and one whose header comes from
 * another build, with messages that name the module or quote the other build's version.
 */
#include "platform/system/LoadableModule.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tovrin {
namespace {

using ::testing::HasSubstr;

TEST(LoadableModuleTest, AMissingOrForeignModuleIsRefusedWithItsName) {
    const auto missing = LoadModuleTable("tovrin-no-such-module.so", "tovrin_test_module", 1);
    ASSERT_FALSE(missing);
    EXPECT_THAT(missing.error().message, HasSubstr("tovrin-no-such-module.so, which is not installed"));

    // This library's tovrin_test_module returns a header carrying the version
    // "0.0.0-another-build", and the message quotes it.
    const auto foreign = LoadModuleTable("tovrin-test-foreign.so", "tovrin_test_module", 1);
    ASSERT_FALSE(foreign);
    EXPECT_THAT(foreign.error().message, HasSubstr("is from another Tovrin (0.0.0-another-build"));
}

}  // namespace
}  // namespace tovrin
