/*
 * Moves the data of one investigation and its attached file between the form and the record. A
 * chosen file goes through readLimitedFile() into holdFile(), which keeps bytes and name in two
 * members; updateInvestigation() later writes both, with the form's fields, into a record, and
 * createInvestigation() does the same with a fresh one. The held members are written even when
 * they are empty, so a dialog opened on an existing record has to call holdFile() with that
 * record's file before the first update, or the file's content and name are lost.
 */
#include "userinterface/visititems/InvestigationDialog.h"

#include "database/model/Investigation.h"
#include "database/model/InvestigationFile.h"
#include "enumeration/ApplicationUtilities.h"
#include "enumeration/Icon.h"
#include "enumeration/InvestigationType.h"
#include "exception/IOException.h"
#include "exception/ValidationException.h"
#include "userinterface/framework/UserInteraction.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

using ApplicationUtilities::text;

namespace {

// The file's content, refused with the size message when it holds more
// than the limit: by the size the file system reports, before any byte is
// read, and by reading at most one byte more than the limit.
QByteArray readLimitedFile(const QString& path, qint64 limit)
{
    // A file of exactly the limit passes, one byte more is refused. What is not a regular file
    // skips this test and is measured by the reading loop instead.
    const QFileInfo information(path);
    if (information.isFile() && information.size() > limit)
        throw ValidationException(TextKey::fileSizeCannotExceedFiveMegabytes);
    if (information.isDir())
        throw IOException(QStringLiteral("The chosen path is a folder: ") + path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw IOException(QStringLiteral("Cannot read the file ") + path + QStringLiteral(": ") + file.errorString());
    QByteArray content;
    // One read may return less than was asked for, so the loop goes on until nothing comes or
    // limit + 1 bytes are held. With a limit of 5242880 and 5242000 bytes held, the next read asks
    // for at most 881.
    while (content.size() <= limit) {
        const QByteArray part = file.read(limit + 1 - content.size());
        if (part.isEmpty())
            break;
        content.append(part);
    }
    // An empty part stands for the end of the file as well as for a failed read. Without this test
    // a file that broke off halfway would be taken as complete.
    if (file.error() != QFileDevice::NoError)
        throw IOException(QStringLiteral("Cannot read the file ") + path + QStringLiteral(": ") + file.errorString());
    if (content.size() > limit)
        throw ValidationException(TextKey::fileSizeCannotExceedFiveMegabytes);
    return content;
}

// The part of the path after its last slash or backslash.
QString fileNameOf(const QString& path)
{
    // A missing separator counts as -1, so a bare name gives mid(0), the whole text. In
    // "C:\scans/a.png" the slash at 8 wins over the backslash at 2, and mid(9) gives "a.png".
    const qsizetype separator = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(separator + 1);
}

} // namespace

void InvestigationDialog::retranslateUi()
{
    investigationNameLabel->setText(text(TextKey::investigationName));
    investigationTypeLabel->setText(text(TextKey::investigationType));
    investigationFileLabel->setText(text(TextKey::investigationFile));
    chooseInvestigationFileButton->setText(text(TextKey::choose));
    investigationDateLabel->setText(text(TextKey::investigationDate));
    investigationNoteLabel->setText(text(TextKey::investigationNote));
    okButton->setText(text(TextKey::ok));
    cancelButton->setText(text(TextKey::cancel));
}

void InvestigationDialog::initialize()
{
    okButton->setDefault(true);
    populateComboBox(investigationTypeComboBox, Enums::values<InvestigationType>(), true);
    connect(chooseInvestigationFileButton, &QPushButton::clicked, this,
            &InvestigationDialog::chooseInvestigationFileButtonClicked);
    connect(cancelButton, &QPushButton::clicked, this, &InvestigationDialog::cancelButtonClicked);
    okButton->setIcon(value(Icon::OK));
    cancelButton->setIcon(value(Icon::CANCEL));
    // Top to bottom, as the form shows the fields.
    Utilities::orderTabs({investigationNameLineEdit, investigationTypeComboBox, investigationFileLineEdit,
                          chooseInvestigationFileButton, investigationDateTimeEdit, investigationNotePlainTextEdit,
                          okButton, cancelButton});
}

std::shared_ptr<Investigation> InvestigationDialog::createInvestigation()
{
    auto investigation = std::make_shared<Investigation>();
    investigation->investigationFiles = QList<std::shared_ptr<InvestigationFile>>{std::make_shared<InvestigationFile>()};
    updateInvestigation(*investigation);
    return investigation;
}

void InvestigationDialog::updateInvestigation(Investigation& investigation)
{
    investigation.name = investigationNameLineEdit->text();
    const std::optional<InvestigationType> type = selectedItem<InvestigationType>(investigationTypeComboBox);
    investigation.investigationType = type ? std::optional<QString>(value(*type)) : std::nullopt;
    investigation.creationDate = Utilities::dateOf(investigationDateTimeEdit);
    investigation.notes = investigationNotePlainTextEdit->toPlainText();
    // The list has to exist before it is asked for its size, and first() may only be called on a
    // list that is not empty, which the order of the conditions ensures. A null first entry is not
    // replaced but pushed back: [null, B] becomes [new, null, B].
    if (!investigation.investigationFiles)
        investigation.investigationFiles.emplace();
    if (investigation.investigationFiles->isEmpty() || !investigation.investigationFiles->first())
        investigation.investigationFiles->prepend(std::make_shared<InvestigationFile>());
    InvestigationFile& file = *investigation.investigationFiles->first();
    // Writes through the shared pointer, so a member-by-member copy of an investigation would
    // change the original's file as well. An edit that must be able to fail needs a copy with a
    // file object of its own.
    file.file = selectedFileBytes;
    file.fileName = selectedFileName;
}

void InvestigationDialog::holdFile(const std::optional<QByteArray>& bytes, const std::optional<QString>& fileName)
{
    selectedFileBytes = bytes;
    selectedFileName = fileName;
    investigationFileLineEdit->setText(fileName.value_or(QString()));
}

void InvestigationDialog::chooseInvestigationFileButtonClicked()
{
    Utilities::callServerService([this] {
        FileDialogRequest request;
        request.parent = this;
        request.directory = investigationFileFolder;
        const std::optional<QString> path = UserInteraction::current().chooseFileToOpen(request);
        if (!path || path->isEmpty())
            return;
        // Remembered before the file is read, so even a file that is then refused moves the
        // starting folder of the next choice.
        investigationFileFolder = QFileInfo(*path).absolutePath();
        // An exception here skips holdFile(), which leaves the earlier bytes, name and shown text
        // together as they were.
        const QByteArray content = readLimitedFile(*path, maximumFileSize);
        holdFile(content, fileNameOf(*path));
    });
}

void InvestigationDialog::cancelButtonClicked()
{
    close();
}
