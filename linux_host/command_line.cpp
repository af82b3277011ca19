/*
 * Decodes each argument after the program name from the system encoding; an undecodable one
 * becomes empty but keeps its place.
 */
#include "command_line.h"

#include <QStringDecoder>

QStringList commandLineArguments(int argc, const char* const* argv)
{
    QStringList out;
    for (int i = 1; i < argc; ++i) {
        // A new decoder per argument, so one argument's error never marks the next.
        QStringDecoder decode(QStringDecoder::System, QStringDecoder::Flag::Stateless);
        QString argument = decode(QByteArrayView(argv[i]));
        if (decode.hasError())
            argument.clear();
        out << argument;
    }
    return out;
}
