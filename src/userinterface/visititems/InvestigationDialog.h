#pragma once

#include "userinterface/visititems/InvestigationUI.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

struct Investigation;

// What the add and edit investigation dialogs share: the name, the type,
// the one file of the investigation, its date and a note, the record
// written from the form, and Cancel.
//
// A chosen file is read into memory at once, whole, and held until OK
// writes it into the investigation's first file; a file larger than
// maximumFileSize is refused before any of it is read, and no more than
// maximumFileSize + 1 bytes are ever read, so a file that grows or reports
// no size (a device, a pipe) is refused too. A failed or cancelled choice
// keeps the file held before. Window thread only.
class InvestigationDialog : public InvestigationUI {
    Q_OBJECT

public:
    static constexpr qint64 maximumFileSize = 5 * 1024 * 1024;

    void initialize() override;

protected:
    InvestigationDialog() = default;
    void retranslateUi() override;

    // A new investigation with one new, empty file, holding the form.
    virtual std::shared_ptr<Investigation> createInvestigation();
    // The form and the held file into the investigation and its first file
    // (made when it has none); its other files are left alone.
    virtual void updateInvestigation(Investigation& investigation);

    // The file the record has, held as if it had just been chosen.
    void holdFile(const std::optional<QByteArray>& bytes, const std::optional<QString>& fileName);

private:
    void chooseInvestigationFileButtonClicked();
    void cancelButtonClicked();

    std::optional<QByteArray> selectedFileBytes;
    std::optional<QString> selectedFileName;
    // Where the next choice starts: the folder of the last one.
    QString investigationFileFolder;
};
