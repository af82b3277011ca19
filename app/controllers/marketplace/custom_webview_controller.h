#pragma once
// The state of the web page (terms of service, privacy policy): the address
// it shows and its loading flag. The page registers it while it builds.

#include "controllers/marketplace/web_page_controller.h"

class CustomWebviewController : public WebPageController {
    Q_OBJECT
public:
    using WebPageController::WebPageController;
};
