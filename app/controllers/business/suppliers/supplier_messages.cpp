/*
 * Shows the suppliers' snackbars. Both public functions pass a title, a message and a colour to
 * one helper, which sets white text and hands the options to the shared Snackbar.
 */
#include "controllers/business/suppliers/supplier_messages.h"

#include "core/snackbar.h"

namespace {
void show(const QString& title, const QString& message, QRgb background)
{
    SnackbarOptions options;
    options.title = title;
    options.message = message;
    options.backgroundColor = QColor::fromRgba(background);
    options.textColor = Qt::white;
    Snackbar::instance()->show(options);
}
} // namespace

namespace SupplierMessages {
void success(const QString& title, const QString& message) { show(title, message, MessageColor::success); }
void error(const QString& title, const QString& message) { show(title, message, MessageColor::error); }
} // namespace SupplierMessages
