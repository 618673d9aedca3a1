// Writes the seeds that our own code makes into the corpus folders under
// the folder given (tests/fuzz): a small backup file of a fresh practice
// database with its script and its deflated stream, a report archive, and
// the JSON form of every type, empty and filled in. Run by hand when a
// format changes; the hand-written seeds beside them stay.

#include "FuzzingBackup.h"
#include "JsonTypes.h"
#include "database/DatabaseStatement.h"
#include "database/SpringConfiguration.h"
#include "database/dao/BackupFile.h"
#include "database/dao/DataAccessObject.h"
#include "database/dao/DatabaseDAO.h"
#include "database/serialization/JsonCodec.h"
#include "report/ReportArchive.h"
#include "utility/Configuration.h"

#include <QGuiApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <stdexcept>

namespace {

// Creates the parent folders as needed and replaces an existing file. A failed open or a short
// write throws, which ends the whole run through the handler in main.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// Gives each field a value chosen by its kind, and calls itself for nested records. The depth is 0
// for the outermost object.
void fill(Reflectable& object, int depth)
{
    for (const FieldDescriptor& field : object.descriptor().fields) {
        switch (field.kind) {
        case FieldKind::Text:
            field.set(object, QStringLiteral("نص %1 text").arg(field.name));
            break;
        case FieldKind::Long:
            // This is 2^53 + 1, the first whole number that a double cannot hold: a codec that
            // went through double would give back 9007199254740992.
            field.set(object, QVariant::fromValue<qint64>(9007199254740993LL));
            break;
        case FieldKind::Integer:
            field.set(object, QVariant::fromValue<int>(7));
            break;
        case FieldKind::Double:
            field.set(object, QVariant::fromValue<double>(36.6));
            break;
        case FieldKind::Boolean:
            field.set(object, QVariant(true));
            break;
        case FieldKind::DateTime:
            // A fixed instant, not the current time, keeps the seed the same from run to run.
            field.set(object, QDateTime::fromMSecsSinceEpoch(1456790400000LL));
            break;
        case FieldKind::Bytes:
            // The length is given because the first byte is NUL; without it the array would end
            // there and be empty.
            field.set(object, QByteArray("\x00\x01\xfe\xff", 4));
            break;
        case FieldKind::LongList:
            field.set(object, QVariant::fromValue(QList<qint64>{1, 9007199254740993LL}));
            break;
        case FieldKind::TextList:
            field.set(object, QVariant::fromValue(QStringList{QStringLiteral("a"), QStringLiteral("ب")}));
            break;
        case FieldKind::Record:
        case FieldKind::RecordList: {
            // Stops types that contain themselves or each other from recursing without end. The
            // outermost object gets children and they get theirs, but at depth 2 the record fields
            // stay as create() left them.
            if (depth >= 2)
                break;
            ReflectablePointer child = field.child()->create();
            fill(*child, depth + 1);
            if (field.kind == FieldKind::Record)
                field.set(object, QVariant::fromValue(child));
            else
                field.set(object, QVariant::fromValue(ReflectableList{child}));
            break;
        }
        }
    }
}

void writeJsonSeeds(const QString& corpus)
{
    for (const RecordDescriptor* type : jsonTypes()) {
        const ReflectablePointer empty = type->create();
        // The empty object is written alone and the filled one inside a list, so the seeds cover
        // both forms that the harness decodes.
        writeFile(corpus + u'/' + type->typeName + QStringLiteral("-empty.json"), JsonCodec::encode(*empty));
        const ReflectablePointer filled = type->create();
        fill(*filled, 0);
        writeFile(corpus + u'/' + type->typeName + QStringLiteral("-filled.json"),
                  JsonCodec::encodeList({filled, empty}));
    }
}

void writeBackupSeeds(const QString& corpus, const QTemporaryDir& scratch)
{
    // Must come before the backup is written, so that its key is derived at the cost FuzzingBackup
    // gives for harness and seeds alike.
    BackupFormat::lowerIterationsForFuzzing(FuzzingBackup::iterations);
    const QString ini = scratch.filePath(QStringLiteral("configuration.ini"));
    // The backup call below takes no password; the constant goes in through this configuration,
    // and the reader further down opens the file with the same one.
    writeFile(ini, "[backup]\npassword=" + FuzzingBackup::password.toUtf8() + "\n");
    Configuration::useFile(ini);
    const QString backupPath = corpus + QStringLiteral("/practice.cvbackup");
    {
        auto container = std::make_shared<SpringConfiguration>(scratch.filePath(QStringLiteral("data")),
                                                               QByteArrayLiteral("seed key"));
        container->initialize();
        DataAccessObject::initializeSpringContainer(container);
        DatabaseDAO dao(*container);
        DatabaseConnection& database = container->connection();
        // The name puts a semicolon, a comment mark and double quotes inside a literal, where a
        // reader that splits the script into statements must not take them for syntax.
        DatabaseStatement(database, QStringLiteral("INSERT INTO preset (preset_type, name, last_update_date) VALUES ('CITY', 'Cairo; -- \"Giza\" /* x */', 1456790400000)"))
            .execute();
        dao.backup(backupPath);
        DataAccessObject::shutdownSpringContainer();
    }
    QByteArray script;
    BackupFileReader reader(backupPath, FuzzingBackup::password);
    // The script is handed over in pieces, which are joined here because both seeds below need the
    // whole text.
    reader.readScript([&script](const char* data, qsizetype size) { script.append(data, size); });
    writeFile(corpus + QStringLiteral("/practice-script.sql"), script);
    writeFile(corpus + QStringLiteral("/practice-stream.z"), 'z' + FuzzingBackup::deflated(script));
}

void writeReportArchiveSeed(const QString& corpus, const QTemporaryDir& scratch)
{
    const QString report = scratch.filePath(QStringLiteral("report"));
    writeFile(report + QStringLiteral("/report.html"),
              "<html><body><h1>Patient</h1><img src=\"report_files/logo.png\"></body></html>\n");
    // Adds a folder without files to the archive, and also creates report_files, which must exist
    // before the logo is saved into it.
    QDir(report).mkpath(QStringLiteral("report_files/empty"));
    QImage logo(8, 8, QImage::Format_RGB32);
    // A new QImage holds uninitialized pixels, so without the fill the picture would vary between
    // runs.
    logo.fill(Qt::darkCyan);
    logo.save(report + QStringLiteral("/report_files/logo.png"), "PNG");
    ReportArchive::pack(report, corpus + QStringLiteral("/report.zip"));
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s tests/fuzz\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // Declared outside the try block, so the folder outlasts the database and report built in it
    // and is removed when main returns.
    QTemporaryDir scratch;
    try {
        writeJsonSeeds(folder + QStringLiteral("/json"));
        writeBackupSeeds(folder + QStringLiteral("/backup"), scratch);
        writeReportArchiveSeed(folder + QStringLiteral("/report-archive"), scratch);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
