#pragma once
// The snackbars of the suppliers page and the restock pages: a title and a
// text, white on green for a success and on red for an error or a deletion.

#include <QString>

namespace SupplierMessages {
void success(const QString& title, const QString& message);
void error(const QString& title, const QString& message);
}
