/*
 * Checks how InvestigationFileNames builds a file name out of an investigation, one of its files,
 * the file's number and a candidate count. The parts come in a set order: date, cleaned
 * investigation name, number if there are several files, candidate in parentheses from 2 on, and
 * the extension of the stored name. Two small builders supply records with just the fields these
 * names depend on. The tests cover what is removed, how long names are cut, and that an instance
 * gives out a name once.
 */
#include "database/model/Investigation.h"
#include "database/model/InvestigationFile.h"
#include "operation/InvestigationFileNames.h"

#include <QDir>
#include <QTest>

namespace {

// The name may be none, which the tables ask for with a null string. The creation date is the same
// throughout and gives the 2014-03-05 at the front.
Investigation investigationNamed(const std::optional<QString>& name, int files = 1)
{
    Investigation investigation;
    investigation.investigationId = 7;
    investigation.name = name;
    investigation.creationDate = QDateTime(QDate(2014, 3, 5), QTime(10, 30));
    investigation.investigationFiles = QList<std::shared_ptr<InvestigationFile>>();
    for (int index = 0; index < files; ++index)
        investigation.investigationFiles->append(std::make_shared<InvestigationFile>());
    return investigation;
}

InvestigationFile fileNamed(const std::optional<QString>& name)
{
    InvestigationFile file;
    file.fileName = name;
    return file;
}

} // namespace

class InvestigationFileNamesTest : public QObject {
    Q_OBJECT

private slots:
    void names_data()
    {
        QTest::addColumn<QString>("investigationName");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("severalFiles");
        QTest::addColumn<int>("candidate");
        QTest::addColumn<QString>("expected");

        // Candidate 1 adds nothing to the name and a single file gets no number, so this is the
        // plainest form.
        QTest::newRow("one file") << "X-ray" << "scan.pdf" << 1 << false << 1 << "2014-03-05 - X-ray.pdf";
        QTest::newRow("first of two") << "X-ray" << "a.jpg" << 1 << true << 1 << "2014-03-05 - X-ray1.jpg";
        QTest::newRow("second of two") << "X-ray" << "b.png" << 2 << true << 1 << "2014-03-05 - X-ray2.png";
        // The listed characters are removed, not replaced, which joins head and neck into one
        // word.
        QTest::newRow("the fifteen characters")
            << "CT: head/neck*?\\|[]=+<>;\"^" << "scan.pdf" << 1 << false << 1 << "2014-03-05 - CT headneck.pdf";
        QTest::newRow("no extension") << "X-ray" << "scan" << 1 << false << 1 << "2014-03-05 - X-ray";
        QTest::newRow("no stored name") << "X-ray" << QString() << 1 << false << 1 << "2014-03-05 - X-ray";
        QTest::newRow("trailing dot") << "X-ray" << "scan." << 1 << false << 1 << "2014-03-05 - X-ray";
        QTest::newRow("last dot decides") << "X-ray" << "scan.tar.gz" << 1 << false << 1 << "2014-03-05 - X-ray.gz";
        // What follows the last dot is /evil; without the slash that leaves the extension evil.
        QTest::newRow("malicious extension")
            << "X-ray" << "x./../../evil" << 1 << false << 1 << "2014-03-05 - X-ray.evil";
        QTest::newRow("backslash extension") << "X-ray" << "a.b\\..\\y" << 1 << false << 1 << "2014-03-05 - X-ray.y";
        // After the slash is removed no extension is left, and then its dot is left out as well.
        QTest::newRow("extension of slashes only") << "X-ray" << "a./" << 1 << false << 1 << "2014-03-05 - X-ray";
        QTest::newRow("second candidate") << "X-ray" << "scan.pdf" << 1 << false << 2 << "2014-03-05 - X-ray (2).pdf";
        // The file's number comes directly behind the name and the candidate after it: number 2
        // and candidate 3 give X-ray2 (3).
        QTest::newRow("second candidate, numbered")
            << "X-ray" << "b.png" << 2 << true << 3 << "2014-03-05 - X-ray2 (3).png";
        QTest::newRow("no name") << QString() << "scan.pdf" << 1 << false << 1 << "2014-03-05 - .pdf";
        QTest::newRow("no name, no extension") << QString() << "scan" << 1 << false << 1 << "2014-03-05 - ";
        QTest::newRow("name of removed characters only") << "::" << "scan.pdf" << 1 << false << 1 << "2014-03-05 - .pdf";
        // The literal is split after \x01 because d and f are hexadecimal digits and would be read
        // as part of the escape.
        QTest::newRow("control characters") << QString::fromUtf8("a\tb\nc") << QString::fromUtf8("x.p\x01" "df")
                                           << 1 << false << 1 << "2014-03-05 - abc.pdf";
    }
    void names()
    {
        QFETCH(QString, investigationName);
        QFETCH(QString, fileName);
        QFETCH(int, number);
        QFETCH(bool, severalFiles);
        QFETCH(int, candidate);
        QFETCH(QString, expected);
        // QTest columns hold plain strings, so a null string stands for none; an empty but
        // non-null one would be passed on as a value.
        const Investigation investigation
            = investigationNamed(investigationName.isNull() ? std::nullopt : std::optional<QString>(investigationName));
        const InvestigationFile file = fileNamed(fileName.isNull() ? std::nullopt : std::optional<QString>(fileName));
        const QString name = InvestigationFileNames::name(investigation, file, number, severalFiles, candidate);
        QCOMPARE(name, expected);
        // The check for plain names has to agree with the builder: what name() returns must pass
        // it.
        QVERIFY(InvestigationFileNames::isPlainName(name));
        // Whatever the records hold, the name stays one component of the folder.
        const QDir folder(QStringLiteral("/tmp/chosen"));
        // The path is worked out as text, so the folder need not exist. A separator or a step
        // upwards in the name would change the parent.
        QCOMPARE(QFileInfo(folder.absoluteFilePath(name)).absolutePath(), QStringLiteral("/tmp/chosen"));
    }

    void lengthCap_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<bool>("severalFiles");
        QTest::addColumn<int>("candidate");
        // A value of -1 means that no exact length is checked. In the Arabic row the date part
        // takes 13 bytes and .pdf takes 4, which leaves 238 bytes or 119 letters: 136 characters
        // and exactly 255 bytes.
        QTest::addColumn<int>("expectedCharacters");

        // Latin: the cap is 255 characters, the extension and marks kept whole.
        QTest::newRow("latin, one file") << "a" << false << 1 << 255;
        QTest::newRow("latin, numbered") << "a" << true << 1 << 255;
        QTest::newRow("latin, candidate") << "a" << false << 12 << 255;
        // Arabic letters take two bytes: the 255-byte limit cuts first.
        QTest::newRow("arabic") << QString::fromUtf8("\u0645") << false << 1 << 13 + (255 - 13 - 4) / 2 + 4;
        // A character beyond the basic plane is never split in two.
        QTest::newRow("supplementary") << QString::fromUtf8("\U0001F600") << false << 1 << -1;
    }
    void lengthCap()
    {
        QFETCH(QString, character);
        QFETCH(bool, severalFiles);
        QFETCH(int, candidate);
        QFETCH(int, expectedCharacters);
        // 400 characters are beyond the limit for each row, so the name is cut every time.
        const Investigation investigation = investigationNamed(character.repeated(400));
        const QString name
            = InvestigationFileNames::name(investigation, fileNamed(QStringLiteral("s.pdf")), 12, severalFiles, candidate);
        // The limit holds twice, for the UTF-16 length and for the UTF-8 bytes, as a short text
        // can still take many bytes.
        QVERIFY(name.size() <= InvestigationFileNames::maximumNameLength);
        QVERIFY(name.toUtf8().size() <= InvestigationFileNames::maximumNameLength);
        QVERIFY(name.endsWith(QStringLiteral(".pdf")));
        // The cut falls on the investigation name; number, candidate and extension stay complete
        // behind it.
        if (severalFiles)
            QVERIFY(name.endsWith(QStringLiteral("12.pdf")));
        if (candidate > 1)
            QVERIFY(name.endsWith(QStringLiteral(" (%1).pdf").arg(candidate)));
        if (expectedCharacters > 0)
            QCOMPARE(name.size(), expectedCharacters);
        // Each high surrogate must be followed by its low one, so a cut between the two would be
        // noticed.
        for (int index = 0; index < name.size(); ++index)
            QVERIFY(!name.at(index).isHighSurrogate() || (index + 1 < name.size() && name.at(index + 1).isLowSurrogate()));
    }

    void overlongExtensionIsDropped()
    {
        // An extension of 300 characters could not fit, and a shortened one would mean something
        // else, so it is left out with its dot.
        const QString name = InvestigationFileNames::name(investigationNamed(QStringLiteral("X-ray")),
                                                          fileNamed(QStringLiteral("a.") + QString(300, QLatin1Char('e'))),
                                                          1, false);
        QCOMPARE(name, QStringLiteral("2014-03-05 - X-ray"));
    }

    void namesAreTakenOnce()
    {
        // The instance remembers the names it gave out: the first take succeeds, a repeat is
        // refused, and the name with (2) counts as a different one.
        InvestigationFileNames names;
        QVERIFY(names.take(QStringLiteral("2014-03-05 - X-ray.pdf")));
        QVERIFY(!names.take(QStringLiteral("2014-03-05 - X-ray.pdf")));
        QVERIFY(names.take(QStringLiteral("2014-03-05 - X-ray (2).pdf")));
    }
};

QTEST_GUILESS_MAIN(InvestigationFileNamesTest)
#include "tst_investigation_file_names.moc"
