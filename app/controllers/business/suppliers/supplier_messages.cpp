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
void success(const QString& title, const QString& message) { show(title, message, 0xFF4CAF50); }
void error(const QString& title, const QString& message) { show(title, message, 0xFFF44336); }
} // namespace SupplierMessages
