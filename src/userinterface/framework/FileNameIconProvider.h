#pragma once

#include <QFileIconProvider>

// The icons and type texts of the program's file dialogs, found from the
// file's name alone. The toolkit's own provider recognises a file without a
// known extension by reading its first bytes, and the database file "data"
// and its "-wal" and "-shm" companions have none: opening and closing them
// here would drop every lock that the database engine holds on them for
// this process (POSIX locks belong to the process, and closing any
// descriptor of a file releases them all), after which another program on
// the same folder takes the database for unused and deletes the
// write-ahead log that this one still writes to. Nothing here opens a file.
//
// Window thread only, as the dialogs.
class FileNameIconProvider final : public QFileIconProvider {
public:
    QIcon icon(IconType type) const override;
    // A folder's or a drive's icon as the toolkit draws it; a file's from
    // the type its name suggests, else the plain file icon.
    QIcon icon(const QFileInfo& info) const override;
    // A file's type from its name (the type's description); anything else
    // as the toolkit names it (folder, drive).
    QString type(const QFileInfo& info) const override;

    // The provider that every file dialog of the program uses; it lives as
    // long as the process.
    static FileNameIconProvider& instance();
};
