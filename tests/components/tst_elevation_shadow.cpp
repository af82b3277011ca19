// The round buttons' shadow drawn as a mesh (ElevationShadow) against the
// Material style's own elevation effect (offscreen layers and glow
// shaders), side by side in one window: for each elevation and shape the
// pixels around the two items match within a few levels of 255.
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

#include "components/elevation_shadow.h"
#include "test_env.h"

using namespace Qt::StringLiterals;

class TestElevationShadow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QQuickStyle::setStyle(u"Material"_s);
        qmlRegisterType<ElevationShadow>("ShadowTest", 1, 0, "ElevationShadow");
    }

    void matchesTheStyle_data()
    {
        QTest::addColumn<int>("elevation");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<int>("radius");
        // The send button (a circle) and the extended floating buttons
        // (rounded), at rest (6) and pressed (12): the elevations the round
        // buttons have. (The 32-vertex mesh is coarser for square corners,
        // 8 levels off, for buttons much wider than these, 5, and for the
        // sharp shadows of elevations 1 to 3, 23: no button has them.)
        QTest::newRow("circle 6") << 6 << QSize(36, 36) << 18;
        QTest::newRow("circle 12") << 12 << QSize(36, 36) << 18;
        QTest::newRow("rounded 6") << 6 << QSize(140, 48) << 16;
        QTest::newRow("rounded 12") << 12 << QSize(140, 48) << 16;
    }
    void matchesTheStyle()
    {
        QFETCH(int, elevation);
        QFETCH(QSize, box);
        QFETCH(int, radius);
        // Offscreen, Qt Quick draws neither layers nor custom geometry.
        if (qEnvironmentVariableIsEmpty("VENDROVA_TEST_DISPLAY"))
            QSKIP("no X display (scripts/test provides one in VENDROVA_TEST_DISPLAY)");
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(QStringLiteral(R"(
import QtQuick
import QtQuick.Controls.Material.impl
import ShadowTest
Window {
    width: 1000; height: 400; visible: true; color: "white"
    Rectangle {
        x: 180; y: 150; width: %1; height: %2; radius: %3; color: "#35A79C"
        layer.enabled: true
        layer.effect: ElevationEffect { elevation: %4 }
    }
    Item {
        x: 680; y: 150; width: %1; height: %2
        ElevationShadow { anchors.fill: parent; elevation: %4; radius: %3 }
        Rectangle { anchors.fill: parent; radius: %3; color: "#35A79C" }
    }
})").arg(box.width()).arg(box.height()).arg(radius).arg(elevation).toUtf8(), QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto* window = qobject_cast<QQuickWindow*>(object.get());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QImage image = window->grabWindow().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(image.size(), QSize(1000, 400));
        // The shadow reaches this far; the halves do not meet.
        const QRectF reach = ElevationShadow::reach(elevation, QSizeF(box), radius);
        QVERIFY(reach.width() < 480 && reach.height() < 280);
        int worst = 0, shaded = 0;
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 500; ++x) {
                const QRgb a = image.pixel(x, y);
                const QRgb b = image.pixel(x + 500, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
                if (a != qRgb(255, 255, 255) && a != qRgb(0x35, 0xA7, 0x9C))
                    ++shaded;
            }
        }
        // The style's shadow is there at all (a blank picture would match).
        QVERIFY2(shaded > 500, qPrintable(QString::number(shaded)));
        QVERIFY2(worst <= 3, qPrintable(u"largest difference %1 of 255"_s.arg(worst)));
    }

    // No elevation, no shadow; the reach is below and around the item.
    void reach()
    {
        QVERIFY(ElevationShadow::reach(0, {36, 36}, 18).isEmpty());
        QCOMPARE(ElevationShadow::alphaAt(0, {36, 36}, 18, {18, 40}), 0.0);
        const QRectF r = ElevationShadow::reach(6, {36, 36}, 18);
        QVERIFY(r.left() < 0 && r.top() < 0 && r.right() > 36 && r.bottom() > 36);
        // Darker just below the item than just above it (the light is above).
        QVERIFY(ElevationShadow::alphaAt(6, {36, 36}, 18, {18, 38}) > ElevationShadow::alphaAt(6, {36, 36}, 18, {18, -2}));
        QCOMPARE(ElevationShadow::alphaAt(6, {36, 36}, 18, {r.left() - 1, 18}), 0.0);
    }
};

int main(int argc, char** argv)
{
    TestEnvironment::prepare();
    // A real display: offscreen draws with the software renderer.
    TestEnvironment::useTestDisplay();
    QGuiApplication app(argc, argv);
    TestElevationShadow tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_elevation_shadow.moc"
