#pragma once
// The state of the web page (terms of service, privacy policy): the address
// it shows and its loading flag. The page registers it while it builds.

#include <QtQml/qqmlregistration.h>
#include "controllers/marketplace/web_page_controller.h"

class CustomWebviewController : public WebPageController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
public:
    using WebPageController::WebPageController;
};
