#include "userinterface/framework/FileNameIconProvider.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace {

// The name alone decides: the overload that takes a name never looks at
// the file.
QMimeType typeByName(const QFileInfo& info)
{
    return QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
}

} // namespace

QIcon FileNameIconProvider::icon(IconType type) const
{
    return QFileIconProvider::icon(type);
}

QIcon FileNameIconProvider::icon(const QFileInfo& info) const
{
    if (info.isRoot())
        return icon(Drive);
    if (info.isDir())
        return icon(Folder);
    const QMimeType type = typeByName(info);
    const QIcon fallback = icon(File);
    if (!type.isValid() || type.isDefault())
        return fallback;
    return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), fallback));
}

QString FileNameIconProvider::type(const QFileInfo& info) const
{
    if (!info.isFile())
        return QFileIconProvider::type(info);
    const QMimeType type = typeByName(info);
    return type.comment().isEmpty() ? type.name() : type.comment();
}

FileNameIconProvider& FileNameIconProvider::instance()
{
    // Never destroyed: a dialog may still refer to it while the statics end.
    static FileNameIconProvider* const provider = new FileNameIconProvider;
    return *provider;
}
