/*
 * Turns a report template and a map of values into one HTML page, and reads such a page back from
 * bytes. render converts the values to mustache data, adds the style sheet and subreport templates
 * as partials, and fills the page. The page carries a marker with the report's name and whether it
 * has pages; fromPrintFile relies on that marker alone to restore both, so the text written and
 * the pattern read must stay in step.
 */
#include "report/FilledReport.h"
#include "utility/Resources.h"

#include "report/ReportData.h"
#include "report/ReportException.h"

#include <QFile>
#include <QRegularExpression>
#include <QVariantList>

#include <kainjow/mustache.hpp>

#include <mutex>

namespace mustache = kainjow::mustache;

namespace {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// HTML escaping that every reader of the page knows (QTextDocument does
// not read "&apos;").
std::string escapeHtml(const std::string& text)
{
    // One pass over the original text, so the "&" of an inserted entity is not escaped again:
    // "<b>" becomes "&lt;b&gt;". Going byte by byte suits UTF-8, whose multi-byte characters
    // contain no ASCII bytes.
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 8);
    for (const char character : text) {
        switch (character) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += character;
        }
    }
    return escaped;
}

// Declared ahead because the two overloads call each other for nested maps and lists.
mustache::data toData(const QVariant& value);

mustache::data toData(const QVariantMap& map)
{
    mustache::data object{mustache::data::type::object};
    for (auto entry = map.constBegin(); entry != map.constEnd(); ++entry) {
        const QVariant& value = entry.value();
        // A value that is missing stays out, so that a section over it is skipped.
        if (!value.isValid() || value.isNull())
            continue;
        object.set(utf8(entry.key()), toData(value));
    }
    return object;
}

mustache::data toData(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        // Stays a boolean so that false hides its section; as the text "false" it would show it.
        return mustache::data(value.toBool());
    case QMetaType::QVariantMap:
        return toData(value.toMap());
    case QMetaType::QVariantList: {
        // A section over a list is rendered once for each item, in list order.
        mustache::data list{mustache::data::type::list};
        for (const QVariant& item : value.toList())
            list.push_back(toData(item));
        return list;
    }
    default:
        // Numbers and other remaining types reach the page as QVariant's own text form.
        return mustache::data(utf8(value.toString()));
    }
}

QString readTemplate(const QString& name)
{
    Resources::initialize();
    QFile file(FilledReport::templateResource(name));
    if (!file.open(QIODevice::ReadOnly))
        throw ReportException(QStringLiteral("There is no report template named %1").arg(name));
    return QString::fromUtf8(file.readAll());
}

QString marker(const QString& name, bool hasPages)
{
    // The ending must be one of the two words that fromPrintFile's pattern accepts.
    return name + (hasPages ? QStringLiteral(";pages") : QStringLiteral(";empty"));
}

} // namespace

QString FilledReport::templateResource(const QString& name)
{
    return QStringLiteral(":/reports/%1.html").arg(name);
}

FilledReport FilledReport::render(const QString& name, const QVariantMap& data)
{
    FilledReport report;
    report.name = name;
    // A missing "hasRows" reads as false, which marks the report as empty.
    report.hasPages = data.value(QStringLiteral("hasRows")).toBool();

    QString source = readTemplate(name);
    if (ReportData::isSubreport(name)) {
        // A subreport's template is a section of its main report's page; on
        // its own it gets a page around it.
        source = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                                "<meta name=\"cliniveron-report\" content=\"{{reportMarker}}\">\n</head>\n"
                                "<body>\n{{> %1}}\n</body>\n</html>\n")
                     .arg(name);
    }

    mustache::data root = toData(data);
    root.set("reportMarker", utf8(marker(name, report.hasPages)));
    // The style sheet is one partial shared by every page.
    QStringList partials = ReportData::subreportNames(name);
    partials.append(QStringLiteral("ReportStyle"));
    if (ReportData::isSubreport(name))
        partials.append(name);
    for (const QString& partial : partials) {
        // Only the page's own source has its partial names rewritten below; a partial that
        // includes another must itself use the name ending in "Template".
        const std::string text = utf8(readTemplate(partial));
        // Captured by value, because the library calls the lambda during render, when this loop's
        // text is gone. "ReportStyle" is stored as "ReportStyleTemplate".
        root.set(utf8(partial + QStringLiteral("Template")), mustache::partial([text] { return text; }));
    }

    // Partials are named "<Subreport>Template" so that the name of the
    // subreport's data ("Complaints") stays free for its section.
    source.replace(QRegularExpression(QStringLiteral("\\{\\{>\\s*([A-Za-z]+)\\s*\\}\\}")),
                   QStringLiteral("{{> \\1Template}}"));

    mustache::mustache page{utf8(source)};
    // Has to be set before render, which applies it to the values put into the page.
    page.set_custom_escape(escapeHtml);
    if (!page.is_valid())
        throw ReportException(QStringLiteral("The report template %1 does not parse: %2")
                                  .arg(name, QString::fromStdString(page.error_message())));
    const std::string html = page.render(root);
    // Checked a second time because filling can fail although the page itself parsed.
    if (!page.is_valid())
        throw ReportException(QStringLiteral("The report template %1 cannot be filled: %2")
                                  .arg(name, QString::fromStdString(page.error_message())));
    report.html = QString::fromStdString(html);
    return report;
}

QByteArray FilledReport::toPrintFile() const
{
    return html.toUtf8();
}

FilledReport FilledReport::fromPrintFile(const QByteArray& bytes)
{
    static const QRegularExpression pattern(
        QStringLiteral("<meta name=\"cliniveron-report\" content=\"([A-Za-z]+);(pages|empty)\">"));
    // The marker is in the head: near the start of the page.
    const QString html = QString::fromUtf8(bytes);
    // Only the first 2048 characters are searched; a marker placed further down would not be
    // found.
    const QRegularExpressionMatch match = pattern.match(html.left(2048));
    // A well-formed marker is not enough: its name must also be one of the known reports.
    if (!match.hasMatch() || !ReportData::reportNames().contains(match.captured(1)))
        throw ReportException(QStringLiteral("The bytes are not a report's print file"));
    FilledReport report;
    report.name = match.captured(1);
    report.html = html;
    report.hasPages = match.captured(2) == QLatin1String("pages");
    return report;
}
