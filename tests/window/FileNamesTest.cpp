// The target name proposed beside a source, and the test for the chain file's extension.
#include <QTest>

#include "FileNames.h"

class FileNamesTest : public QObject {
    Q_OBJECT

  private slots:
    void DeriveTargetName_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::newRow("extension replaced") << "/data/P01.html"
                                            << "/data/P01.ptn";
        QTest::newRow("Windows-style name") << "C:\\Daten\\P01.html"
                                            << "C:\\Daten\\P01.ptn";
        QTest::newRow("last extension only") << "archive.tar.gz"
                                             << "archive.tar.ptn";
        QTest::newRow("trailing dot") << "/data/name."
                                      << "/data/name.ptn";
        QTest::newRow("already a chain file") << "/data/x.ptn"
                                              << "/data/x.ptn";
        QTest::newRow("no extension") << "readme"
                                      << "readme.ptn";
        QTest::newRow("dot only in the folder") << "/data/a.b/readme"
                                                << "/data/a.b/readme.ptn";
        QTest::newRow("relative with dotted folder") << "in.d/P01.HTM"
                                                     << "in.d/P01.ptn";
        QTest::newRow("only dot is the first") << "/data/.hidden"
                                               << "/data/.hidden.ptn";
        QTest::newRow("hidden with extension") << "/data/.hidden.txt"
                                               << "/data/.hidden.ptn";
        QTest::newRow("non-ASCII name") << "/daten/Übung.txt"
                                        << "/daten/Übung.ptn";
    }
    void DeriveTargetName() {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QCOMPARE(QString::fromStdString(::DeriveTargetName(source.toStdString())), target);
    }

    void HasChainExtension_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("hasIt");
        QTest::newRow("exact") << "/x/out.ptn" << true;
        QTest::newRow("upper case") << "/x/out.PTN" << false;
        QTest::newRow("mixed case") << "/x/out.Ptn" << false;
        QTest::newRow("no dot") << "/x/outptn" << false;
        QTest::newRow("only the extension") << ".ptn" << true;
        QTest::newRow("shorter than four") << "ptn" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("not at the end") << "/x/out.ptn.bak" << false;
    }
    void HasChainExtension() {
        QFETCH(QString, name);
        QFETCH(bool, hasIt);
        QCOMPARE(::HasChainExtension(name.toStdString()), hasIt);
    }
};

QTEST_APPLESS_MAIN(FileNamesTest)
#include "FileNamesTest.moc"
