#include "app/core/app_theme.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// The widget tests of the scan screen run on the application's theme.
class ScanThemeEnvironment : public ::testing::Environment {
public:
    void SetUp() override { pelvora::AppTheme::applyLightTheme(*qApp); }
};

const auto* const scanThemeEnvironment = ::testing::AddGlobalTestEnvironment(new ScanThemeEnvironment);

} // namespace
