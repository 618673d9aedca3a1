#pragma once

#include <QString>

#include <memory>

class QTemporaryDir;

// A report file and, when the program chose its place, the owner-only
// temporary folder that holds it (report pages, PDF files, print files,
// zipped and received reports: medical data, readable by the user alone).
// Copies share the folder; it is removed with everything in it when the
// last copy goes, or earlier through removeFolder(). A file at a place the
// user chose (a PDF saved through the save dialog) owns no folder and is
// never removed here.
//
// A ReportFile and its copies belong to one thread.
class ReportFile {
public:
    ReportFile() = default;
    // A file at a place that the caller owns.
    explicit ReportFile(QString filePath);
    // A file inside folder, which this value then owns.
    ReportFile(std::shared_ptr<QTemporaryDir> folder, QString filePath);

    bool isNull() const { return m_filePath.isEmpty(); }
    const QString& filePath() const { return m_filePath; }
    // The folder that holds the file (absolute).
    QString folderPath() const;
    // The folder's own name, such as "PatientsAbc123".
    QString folderName() const;
    bool ownsFolder() const { return m_folder != nullptr; }

    // Removes the owned folder at once, for every copy; false when it could
    // not be removed completely. Does nothing (true) when no folder is owned.
    bool removeFolder();

    // A new owner-only folder in the system's temporary folder whose name
    // starts with prefix followed by random letters and digits. Throws
    // ReportException when it cannot be made.
    static std::shared_ptr<QTemporaryDir> makeTemporaryFolder(const QString& prefix);

private:
    std::shared_ptr<QTemporaryDir> m_folder;
    QString m_filePath;
};
