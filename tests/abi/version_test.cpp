// The header's version macros name the project's version.
#include <gtest/gtest.h>

#include <string>

#include "inkband/output.h"

namespace {

TEST(Version, HeaderMacrosAreTheProjectVersion) {
  const std::string header = std::to_string(INKBAND_VERSION_MAJOR) + "." +
                             std::to_string(INKBAND_VERSION_MINOR) + "." +
                             std::to_string(INKBAND_VERSION_PATCH);
  EXPECT_EQ(header, INKBAND_PROJECT_VERSION);
  EXPECT_EQ(INKBAND_VERSION_NUMBER,
            (INKBAND_VERSION_MAJOR * 100 + INKBAND_VERSION_MINOR) * 100 + INKBAND_VERSION_PATCH);
}

}  // namespace
