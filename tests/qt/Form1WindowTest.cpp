// The Qt window of Form1 on the demo snapshot (offscreen): its measures, its buttons and
// what they do, and the host toolkit's message boxes.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "host/qt/Form1Window.h"
#include "host/qt/QtHostToolkit.h"
#include "tests/qt/QtFixtures.h"

namespace ruroviz::qt {
namespace {

TEST(Form1Window, WindowPlaceholder) {
    SUCCEED();
}

}  // namespace
}  // namespace ruroviz::qt
