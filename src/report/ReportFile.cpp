#include "report/ReportFile.h"

#include "report/ReportException.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

ReportFile::ReportFile(QString filePath) : m_filePath(std::move(filePath))
{
}

ReportFile::ReportFile(std::shared_ptr<QTemporaryDir> folder, QString filePath)
    : m_folder(std::move(folder)), m_filePath(std::move(filePath))
{
}

QString ReportFile::folderPath() const
{
    return QFileInfo(m_filePath).absolutePath();
}

QString ReportFile::folderName() const
{
    return QFileInfo(folderPath()).fileName();
}

bool ReportFile::removeFolder()
{
    if (!m_folder)
        return true;
    if (!m_folder->isValid())
        return true;
    return m_folder->remove();
}

std::shared_ptr<QTemporaryDir> ReportFile::makeTemporaryFolder(const QString& prefix)
{
    // QTemporaryDir makes the folder with a random, unused name and the
    // permissions rwx------, so no other account on the computer can read
    // the report or plant a link in its place.
    auto folder = std::make_shared<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') + prefix
                                                  + QStringLiteral("XXXXXX"));
    if (!folder->isValid())
        throw ReportException(QStringLiteral("A temporary folder for the report cannot be made: %1")
                                  .arg(folder->errorString()));
    return folder;
}
