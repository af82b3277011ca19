/*
 * Turns type groups into the openFile arguments of the "file_selector" channel and reads the
 * chosen path from the reply.
 */
#include "services/platform/file_selector.h"

#include <QVariantList>
#include <QVariantMap>

#include "services/platform/platform_channels.h"

using namespace Qt::StringLiterals;

QCoro::Task<std::optional<QString>> FileSelector::openFile(QList<FileTypeGroup> groups, QString confirmButtonText)
{
    QVariantList list;
    // Each group becomes a map with the keys label, extensions and mimeTypes, in the order given.
    for (const FileTypeGroup& g : groups) {
        list.append(QVariantMap{{u"label"_s, g.label},
                                {u"extensions"_s, g.extensions},
                                {u"mimeTypes"_s, g.mimeTypes}});
    }
    QVariantMap args{{u"acceptedTypeGroups"_s, list}};
    // Sent only when given; an empty text leaves the key out.
    if (!confirmButtonText.isEmpty())
        args.insert(u"confirmButtonText"_s, confirmButtonText);
    const engine::MethodChannel channel = PlatformChannels::channel(u"file_selector"_s);
    auto call = channel.invokeMethod(u"openFile"_s, args);
    const QVariant r = co_await std::move(call);
    // A null reply (cancel), a reply that is not a string, and an empty string all give nullopt.
    if (r.typeId() != QMetaType::QString || r.toString().isEmpty())
        co_return std::nullopt;
    co_return r.toString();
}

FileTypeGroup FileSelector::imageGroup()
{
    // The extensions carry no dot, as FileTypeGroup expects; "jpg" and "jpeg" both go with
    // image/jpeg.
    return {u"Images"_s,
            {u"jpg"_s, u"jpeg"_s, u"png"_s, u"webp"_s, u"gif"_s, u"bmp"_s},
            {u"image/jpeg"_s, u"image/png"_s, u"image/webp"_s, u"image/gif"_s, u"image/bmp"_s}};
}
