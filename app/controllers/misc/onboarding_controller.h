#pragma once
// The onboarding's logic: the four slides, the slide shown, turning to the
// next one, and the end of the onboarding (the flag, the window's working
// size, the marketplace home as the only page).

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <qcoro/qcorotask.h>

#include "core/lifecycle.h"
#include "storage/task_guard.h"

// One slide: a picture (or three composed into one scene) over a coloured
// band, a title and a description.
struct OnboardingSlide {
    QString title;
    QString description;
    QString imageAsset;          // one picture, or
    QStringList imageAssets;     // three pictures composed
    QColor backgroundColor;

    QVariantMap toVariant() const;
};

class OnboardingController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(int currentPage READ currentPage NOTIFY currentPageChanged)
    Q_PROPERTY(QVariantList slides READ slidesForQml CONSTANT)
    Q_PROPERTY(int slideCount READ slideCount CONSTANT)
    Q_PROPERTY(bool isLastPage READ isLastPage NOTIFY currentPageChanged)
public:
    // The page turn the circular button asks for.
    static constexpr int kPageTurnMs = 500;

    explicit OnboardingController(QObject* parent = nullptr);

    static const QList<OnboardingSlide>& slides();

    int currentPage() const { return m_currentPage; }
    int slideCount() const { return int(slides().size()); }
    bool isLastPage() const { return m_currentPage + 1 >= slideCount(); }
    QVariantList slidesForQml() const;

    // The circular button (and Enter): the next slide, or the end on the
    // last one.
    Q_INVOKABLE void nextPage();
    // The arrow keys: one slide on either side, never past the ends.
    Q_INVOKABLE void showNextSlide();
    Q_INVOKABLE void showPreviousSlide();
    // The pager reports the page shown after every turn.
    Q_INVOKABLE void onPageChanged(int index);
    // "Skip": runs finishOnboarding() without waiting for it.
    Q_INVOKABLE void startFinish();
    QCoro::Task<void> finishOnboarding();

signals:
    void currentPageChanged();
    // The pager turns to `index` (animated over kPageTurnMs); when it is
    // there it calls onPageChanged.
    void pageRequested(int index);

private:
    int m_currentPage = 0;
    // Set while the end runs: a second press does nothing.
    bool m_finishing = false;
    TaskScope m_tasks;
};
