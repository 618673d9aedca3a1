#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

// The layers of src/, bottom first: the one place that states their order
// (docs/architecture.md explains it). A file belongs to the layer of the
// longest folder here that holds it; files directly in src/ are the entry
// points and sit above every layer. A file may include its own layer and
// the layers below it, never one above.
static const QStringList layers = {
    QStringLiteral("annotation"),
    QStringLiteral("utility"),
    QStringLiteral("enumeration"),
    QStringLiteral("exception"),
    QStringLiteral("bean"),
    QStringLiteral("database"),
    QStringLiteral("database/model"),
    QStringLiteral("database/search"),
    QStringLiteral("database/query"),
    QStringLiteral("database/metamodel"),
    QStringLiteral("database/serialization"),
    QStringLiteral("database/dao"),
    QStringLiteral("report"),
    QStringLiteral("webservice"),
    QStringLiteral("operation"),
    QStringLiteral("userinterface"),
};

class LayeringTest : public QObject {
    Q_OBJECT

private:
    // The layer's index of a path relative to src/, -1 for a folder no layer
    // names, layers.size() for the entry points directly in src/.
    static int layerOf(const QString& relativePath)
    {
        if (!relativePath.contains(QLatin1Char('/')))
            return static_cast<int>(layers.size());
        int found = -1;
        qsizetype longest = -1;
        for (int index = 0; index < layers.size(); ++index) {
            const QString& folder = layers.at(index);
            if (relativePath.startsWith(folder + QLatin1Char('/')) && folder.size() > longest) {
                found = index;
                longest = folder.size();
            }
        }
        return found;
    }

    static QString sourceFolder() { return QStringLiteral(CLINIVERON_SOURCE_DIRECTORY "/src/"); }

private slots:
    void everyFolderIsALayer()
    {
        QDirIterator files(sourceFolder(), QDir::Files, QDirIterator::Subdirectories);
        QStringList strays;
        while (files.hasNext()) {
            const QString path = files.next().mid(sourceFolder().size());
            if (layerOf(path) < 0)
                strays.append(path);
        }
        QVERIFY2(strays.isEmpty(), qPrintable(QStringLiteral("In no layer: ") + strays.join(QStringLiteral(", "))));
    }

    void noFileIncludesALayerAbove()
    {
        static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""),
                                                QRegularExpression::MultilineOption);
        QDirIterator files(sourceFolder(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                           QDirIterator::Subdirectories);
        int checked = 0;
        QStringList upward;
        while (files.hasNext()) {
            const QString absolutePath = files.next();
            const QString path = absolutePath.mid(sourceFolder().size());
            QFile file(absolutePath);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            const QString text = QString::fromUtf8(file.readAll());
            const int own = layerOf(path);
            for (QRegularExpressionMatchIterator matches = include.globalMatch(text); matches.hasNext();) {
                const QString included = matches.next().captured(1);
                // Same-folder includes without a folder (generated form headers) stay in the layer.
                if (!included.contains(QLatin1Char('/')))
                    continue;
                const int target = layerOf(included);
                if (target > own)
                    upward.append(path + QStringLiteral(" -> ") + included);
            }
            ++checked;
        }
        QVERIFY2(checked > 100, "the sources were not found");
        QVERIFY2(upward.isEmpty(), qPrintable(QStringLiteral("Includes of a higher layer:\n  ")
                                               + upward.join(QStringLiteral("\n  "))));
    }

    void layerOfAPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("layer");
        QTest::newRow("sub-folder of its own") << "database/dao/PatientDAO.h" << "database/dao";
        QTest::newRow("folder root") << "database/DatabaseConnection.h" << "database";
        QTest::newRow("sub-folder of a layer") << "webservice/client/RestClient.h" << "webservice";
        QTest::newRow("prefix of a name is no folder") << "databases/X.h" << "";
    }

    void layerOfAPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, layer);
        const int index = layerOf(path);
        QCOMPARE(index < 0 ? QString() : layers.at(index), layer);
    }
};

QTEST_GUILESS_MAIN(LayeringTest)
#include "tst_layering.moc"
