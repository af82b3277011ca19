#pragma once
// The categories as the marketplace home's controller holds them, loaded
// from the fake backend with the real endpoint class, and found from QML
// under the home controller's name.

#include "api/marketplace_api.h"
#include "core/async.h"
#include "core/lifecycle.h"
#include "core/service_registry.h"

#include <QPointer>
#include <QVariantList>

class CategoriesHolder : public Controller {
    Q_OBJECT
    Q_PROPERTY(QVariantList globalCategories MEMBER globalCategories NOTIFY changed)
    Q_PROPERTY(bool isLoading MEMBER isLoading NOTIFY changed)
public:
    using Controller::Controller;
    QVariantList globalCategories;
    bool isLoading = false;

    void load()
    {
        isLoading = true;
        emit changed();
        QPointer<CategoriesHolder> self(this);
        startDetached([](QPointer<CategoriesHolder> self) -> QCoro::Task<void> {
            auto request = MarketplaceApi::getGlobalCategories();
            const ResultMap answer = co_await std::move(request);
            if (!self)
                co_return;
            if (answer.value("status", Json()) == "success" && answer.contains("data"))
                self->globalCategories = toVariant(answer["data"]).toList();
            self->isLoading = false;
            emit self->changed();
        }(self), QStringLiteral("categories"));
    }

    // Registers `holder` and makes it the answer to
    // Services.find("MarketplaceHomeController").
    static void install(CategoriesHolder* holder)
    {
        auto& registry = ServiceRegistry::instance();
        registry.put(holder, true);
        const auto find = [](const QString& tag) {
            return static_cast<QObject*>(ServiceRegistry::instance().find<CategoriesHolder>(tag));
        };
        registry.registerFactory(
            QStringLiteral("MarketplaceHomeController"), [] { return static_cast<QObject*>(nullptr); }, find,
            [find](QObject*, const QString& tag) { return find(tag); });
    }

signals:
    void changed();
};
