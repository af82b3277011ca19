/*
 * Checks only the start of an e-mail address against one regular expression, built once.
 */
#include "helpers/validators.h"

#include <QRegularExpression>

bool isEmailValid(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^[a-zA-Z0-9.!#$%&'*+,\-/=?^_`{|}~]+@[a-zA-Z0-9]+\.[a-zA-Z]+)"));
    return pattern.match(text).hasMatch();
}
