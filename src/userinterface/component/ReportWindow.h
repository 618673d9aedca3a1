#pragma once

#include "report/ReportFile.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QTextBrowser;
class QWidget;

// What the report windows share: showing a report page, taking the zipped
// page a client receives, asking where to save the PDF, writing received
// bytes and removing a preview's owner-only folder. Window thread only.
namespace ReportWindow {

// The page in the view, its pictures found beside it.
void showPage(QTextBrowser* view, const ReportFile& page);

// The page of a zipped report from the main computer; ReportException when
// the archive holds none.
ReportFile receivedPage(const QByteArray& zippedPage);

// The save dialog (through the interaction seam), starting in folder; none
// when cancelled. A name that does not end in ".pdf" in any case gets it.
// folder becomes the chosen file's folder.
std::optional<QString> choosePdfFile(QWidget* parent, QString& folder);

// The bytes as the whole file at path (its folder made when missing, a file
// there replaced only once all is written). ReportException on failure.
void writeFile(const QString& path, const QByteArray& bytes);

// Removes the preview's folder and forgets it; a folder that cannot be
// removed is logged, not shown.
void removePreview(std::optional<ReportFile>& preview);

} // namespace ReportWindow
