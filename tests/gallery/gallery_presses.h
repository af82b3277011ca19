#pragma once
// Presses for the pictures that show what a control opens (a menu, a
// confirmation): find a control in any of the program's windows, press it,
// and run steps after the page has opened.

// (Its includes sit at the top of tst_gallery.cpp: this file is included
// inside that file's unnamed namespace.)

// The first object of that name in any of the program's windows (the
// shell's, or the window a scene is pictured in).
QObject* firstInWindows(const QString& name)
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (!quick || !quick->isVisible())
            continue;
        // Items by the visual tree (a view's delegates are not the QObject
        // children of the items they show in), then any object (menus).
        QList<QQuickItem*> todo{quick->contentItem()};
        while (!todo.isEmpty()) {
            QQuickItem* item = todo.takeFirst();
            if (item->objectName() == name && item->isVisible())
                return item;
            todo += item->childItems();
        }
        if (QObject* found = quick->contentItem()->findChild<QObject*>(name))
            return found;
    }
    return nullptr;
}

// Clicks the first control of that name with the mouse, at its centre;
// a button below the fold is pressed as a click would press it.
std::function<void()> pressFirst(QString name)
{
    return [name] {
        auto* control = qobject_cast<QQuickItem*>(firstInWindows(name));
        if (!control || !control->window())
            return;
        const QPoint centre = control->mapToScene(QPointF(control->width() / 2, control->height() / 2)).toPoint();
        if (QRect(QPoint(), control->window()->size()).contains(centre)) {
            QTest::mouseClick(control->window(), Qt::LeftButton, Qt::NoModifier, centre);
            // The pointer leaves, so no tooltip covers what opened.
            QTest::mouseMove(control->window(), QPoint(1, control->window()->height() - 2));
        } else
            QMetaObject::invokeMethod(control, "clicked");
    };
}

// `steps` after `open`, each `gap` ms after the one before.
std::function<QCoro::Task<void>()> thenSteps(std::function<QCoro::Task<void>()> open, QList<std::function<void()>> steps,
                                             int gap = 900)
{
    return [=]() -> QCoro::Task<void> {
        if (open) {
            auto opening = open();
            co_await std::move(opening);
        }
        int at = 0;
        for (const auto& step : steps)
            later(at += gap, step);
    };
}
