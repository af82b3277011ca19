#include "gallery_settle.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <memory>

#include "core/snackbar.h"
#include "fake_backend.h"

bool stillLoading(QQuickItem* item)
{
    // The sync indicator turns while the background sync works: that is
    // not the page loading.
    if (!item || item->objectName() == QLatin1String("syncStatusWidget"))
        return false;
    // QQuickImageBase::Loading and QQuickLoader::Loading are both 2. A card
    // hides its picture until it is ready.
    if ((item->inherits("QQuickImageBase") || item->inherits("QQuickLoader")) && item->property("status").toInt() == 2)
        return true;
    // A widget's dialog that opens once its data has come (1: Ready).
    if (item->objectName() == QLatin1String("sceneDialog") && item->property("status").toInt() != 1)
        return true;
    if (!item->isVisible())
        return false;
    if (item->inherits("QQuickBusyIndicator") && item->opacity() > 0 && item->property("running").toBool())
        return true;
    const auto children = item->childItems();
    return std::any_of(children.begin(), children.end(), stillLoading);
}

bool popupMoving(QQuickWindow* window)
{
    // A dialog fading in is drawn see-through over the page: it is pictured
    // once open ("opened" is false while its enter or exit transition runs).
    auto objects = window->findChildren<QObject*>();
    objects += window->contentItem()->findChildren<QObject*>();
    return std::any_of(objects.begin(), objects.end(), [](QObject* object) {
        return object->inherits("QQuickPopup") && object->property("visible").toBool()
            && !object->property("opened").toBool();
    });
}

bool messageFading(QQuickWindow* window)
{
    // The message bar fades in and out (its opacity animates): a picture
    // taken half-way shows its text over a see-through bar.
    const auto* bar = window->contentItem()->findChild<QQuickItem*>(QStringLiteral("snackbar"));
    return bar && bar->opacity() > 0 && bar->opacity() < 1;
}

bool waitSettled(QQuickWindow* window, int capMs, const FakeBackend& backend)
{
    constexpr qint64 kQuietMs = 500;
    auto frames = std::make_shared<std::atomic<int>>(0);
    const auto connection = QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [frames] { ++*frames; }, Qt::DirectConnection);
    window->update();
    QElapsedTimer total;
    total.start();
    QElapsedTimer quiet;
    quiet.start();
    int seen = -1;
    qsizetype asked = -1;
    bool settled = false;
    for (;;) {
        QTest::qWait(20);
        const int now = frames->load();
        const qsizetype nowAsked = backend.requests().size();
        // A dialog or the message bar half-way through its fade is waited
        // for even where a page still loading is pictured.
        const bool fading = popupMoving(window) || messageFading(window);
        const bool loading = stillLoading(window->contentItem()) || fading;
        if (total.elapsed() >= capMs
            && (!loading || (!fading && (backend.heldAnswers() > 0 || Snackbar::instance()->isShowing()))
                || total.elapsed() >= 3 * qint64(capMs)))
            break;
        if (now != seen || nowAsked != asked || loading) {
            seen = now;
            asked = nowAsked;
            quiet.restart();
            continue;
        }
        if (now > 0 && quiet.elapsed() >= kQuietMs) {
            settled = true;
            break;
        }
    }
    QObject::disconnect(connection);
    return settled;
}
