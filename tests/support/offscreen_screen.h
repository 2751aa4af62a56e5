#pragma once

#include <QSize>

namespace yd::test {

// Window tests run on Qt's offscreen platform, whose one screen is 800 × 600 unless told
// otherwise. Call before the QApplication is made: the platform is then started with a single
// screen of this size (device-independent pixels) and device pixel ratio.
void useOffscreenScreen(QSize size, qreal devicePixelRatio = 1.0);

} // namespace yd::test

// A QTEST_MAIN for window tests that need a screen of a given size (and pixel ratio).
#define YD_TEST_MAIN_WITH_SCREEN(TestObject, width, height)                                        \
    YD_TEST_MAIN_WITH_SCREEN_RATIO(TestObject, width, height, 1.0)
#define YD_TEST_MAIN_WITH_SCREEN_RATIO(TestObject, width, height, ratio)                           \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        yd::test::useOffscreenScreen(QSize(width, height), ratio);                                 \
        QApplication app(argc, argv);                                                              \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
