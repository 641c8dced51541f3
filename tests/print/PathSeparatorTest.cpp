// The printer's full paths are the window's.

#include <gtest/gtest.h>

#include "control/PropertyBag.h"
#include "host/StoredDesign.h"
#include "tools/ruroviz-print/PrintOptions.h"

namespace ruroviz {
namespace {

TEST(PrintPathSeparator, IsTheOneOfTheWindowsStoredDesign) {
    const auto design = PropertyBag::FromText(form1::StoredDesign());
    const auto separator = design.ReadProperty("PathSeparator", std::string("\\"));
    EXPECT_EQ(std::get<std::string>(separator), kPrintPathSeparator);
}

}  // namespace
}  // namespace ruroviz
