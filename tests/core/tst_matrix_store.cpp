/*
 * Tests the JSON file that MatrixStore keeps for port names, for the matrices it has met and,
 * through SceneBook, for each matrix's scenes. Each test starts from an empty QTemporaryDir.
 * Contents and Write handle raw bytes, so a test can compare the file before and after a refused
 * call and see that not one byte changed. Several tests open a second MatrixStore or SceneBook on
 * the same path. That shows each call goes back to the file rather than to memory.
 */
#include "MatrixStore.h"
#include "SceneBook.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {
// The link key of the matrix most tests use, in the same "kind:address" form as the
// "serial:/dev/ttyUSB0" key that LinkKey builds.
const QString kLink = QStringLiteral("tcp:127.0.0.1");

// The open result is not checked, so a file that is missing reads as empty bytes; QFile::readAll
// on a file it could not open returns nothing.
QByteArray Contents(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// QVERIFY returns from this helper alone, so a failed open is recorded while the calling test goes
// on.
void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
} // namespace

class TestMatrixStore : public QObject {
    Q_OBJECT
private slots:
    void namesBelongToTheirMatrix()
    {
        QTemporaryDir dir;
        // The "sub" directory does not exist yet, so the SetName calls below must create it before
        // the file can be read back.
        MatrixStore store(dir.filePath(QStringLiteral("sub/matrices.json")));
        QString problem;
        // With no file yet, Names still gives a result, with empty maps, rather than a failure.
        QVERIFY(store.Names(kLink, problem)->inputs.isEmpty());
        QVERIFY2(store.SetName(kLink, true, 1, QStringLiteral("Blu-ray"), problem),
                 qPrintable(problem));
        QVERIFY(store.SetName(kLink, false, 3, QStringLiteral("Projector"), problem));
        QVERIFY(store.SetName(QStringLiteral("serial:/dev/ttyUSB0"), true, 1,
                              QStringLiteral("Camera"), problem));

        // A fresh MatrixStore on the same path can only see these names if SetName wrote them to
        // disk.
        const auto names = MatrixStore(store.Path()).Names(kLink, problem);
        QVERIFY(names);
        // Inputs and outputs are kept in separate maps: input 1 and output 3 do not meet.
        QCOMPARE(names->inputs, (QMap<int, QString>{{1, QStringLiteral("Blu-ray")}}));
        QCOMPARE(names->outputs, (QMap<int, QString>{{3, QStringLiteral("Projector")}}));
        // The serial link has its own entry, so its input 1 "Camera" sits beside the TCP link's
        // input 1 "Blu-ray" without clashing.
        QCOMPARE(store.Names(QStringLiteral("serial:/dev/ttyUSB0"), problem)->inputs.value(1),
                 QStringLiteral("Camera"));
        // The file says what it holds, for a person who opens it.
        const QJsonObject root = QJsonDocument::fromJson(Contents(store.Path())).object();
        // The top-level "version" key is written with the store's own kVersion.
        QCOMPARE(root.value(QStringLiteral("version")).toInt(), MatrixStore::kVersion);

        // An empty name removes the entry: the map becomes empty rather than holding an empty
        // string.
        QVERIFY(store.SetName(kLink, true, 1, QString(), problem));
        QVERIFY(store.Names(kLink, problem)->inputs.isEmpty());
    }

    // The matrices met are remembered once, with a MAC when one is known,
    // and found again by the name they are given.
    void matricesAreRememberedAndNamed()
    {
        QTemporaryDir dir;
        MatrixStore store(dir.filePath(QStringLiteral("matrices.json")));
        const QString serial = QStringLiteral("serial:/dev/ttyUSB0");
        QString problem;
        QVERIFY(store.Matrices(problem)->isEmpty());
        QVERIFY(store.Remember(kLink, QString(), problem));
        QVERIFY(store.Remember(serial, QString(), problem));
        // These bytes are taken after the two first Remember calls, so the repeated call below can
        // be checked for writing nothing.
        const QByteArray written = Contents(store.Path());
        // Met again: nothing new, nothing written.
        QVERIFY(store.Remember(serial, QString(), problem));
        QCOMPARE(Contents(store.Path()), written);
        // A MAC given for a link already met is added to that entry, so there are still 2 matrices
        // at the check below.
        QVERIFY(store.Remember(kLink, QStringLiteral("02:4D:58:53:00:01"), problem));
        QVERIFY2(store.NameMatrix(kLink, QStringLiteral("Bar"), problem), qPrintable(problem));

        const auto matrices = store.Matrices(problem);
        // Matrices keep the order in which they were first met: kLink first, the serial link
        // second.
        QCOMPARE(matrices->size(), 2);
        QCOMPARE(matrices->at(0).name, QStringLiteral("Bar"));
        QCOMPARE(matrices->at(0).mac, QStringLiteral("02:4D:58:53:00:01"));
        // A matrix that was never named is listed under its link key.
        QCOMPARE(matrices->at(1).name, serial);
        // Lookup ignores case: "bar" finds the matrix named "Bar".
        QCOMPARE(store.LinkOfName(QStringLiteral("bar"), problem), std::optional(kLink));

        // The clash check ignores case too, and the message quotes the name that is already kept,
        // "Bar".
        QVERIFY(!store.NameMatrix(serial, QStringLiteral("BAR"), problem));
        QVERIFY2(problem.contains("called Bar already"), qPrintable(problem));
        // A name with a leading space is refused, so "Lobby" below is still unknown.
        QVERIFY(!store.NameMatrix(serial, QStringLiteral(" Lobby"), problem));
        QVERIFY(!store.LinkOfName(QStringLiteral("Lobby"), problem));
        // A failed lookup lists every known name, with the unnamed matrix given by its link key.
        QCOMPARE(problem, QStringLiteral("no matrix is called 'Lobby' (Bar, %1)").arg(serial));
        // The controller lists a port by its name, matrixctl is given its
        // device file: one matrix, one entry.
        QCOMPARE(MatrixStore::LinkKey(false, QStringLiteral("ttyUSB0")), serial);
        // With false as the first argument, the bare port name and the full device path give the
        // same key.
        QCOMPARE(MatrixStore::LinkKey(false, QStringLiteral("/dev/ttyUSB0")), serial);
    }

    // Each row is a name SetName must refuse for input 2. The last row differs from input 1's
    // "Blu-ray" only in case, so it is refused as a duplicate.
    void badNamesAreRefusedAndNothingIsWritten_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("leading space") << " Blu-ray";
        QTest::newRow("a letter alone") << "C";
        QTest::newRow("a number alone") << "3";
        QTest::newRow("control character") << "Blu\tray";
        QTest::newRow("41 characters") << QString(41, QLatin1Char('x'));
        QTest::newRow("another input's name") << "blu-RAY";
    }
    // Input 1 is named first so that the file exists and the duplicate row has a name to clash
    // with.
    void badNamesAreRefusedAndNothingIsWritten()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        MatrixStore store(dir.filePath(QStringLiteral("matrices.json")));
        QString problem;
        QVERIFY(store.SetName(kLink, true, 1, QStringLiteral("Blu-ray"), problem));
        const QByteArray before = Contents(store.Path());
        QVERIFY(!store.SetName(kLink, true, 2, name, problem));
        QVERIFY(!problem.isEmpty());
        QCOMPARE(Contents(store.Path()), before);
    }

    // A file this version cannot trust is reported and left as it is.
    void damagedOrNewerFilesAreLeftAlone_data()
    {
        // "said" is a word the problem text must contain. Three malformed files should be called
        // damaged; a file with version 2 should be called newer.
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("said");
        QTest::newRow("not JSON") << QByteArray("{\"version\": 1, \"matr") << "damaged";
        QTest::newRow("no version") << QByteArray(R"({"matrices": []})") << "damaged";
        QTest::newRow("an array") << QByteArray("[]") << "damaged";
        QTest::newRow("newer") << QByteArray(R"({"version": 2, "matrices": []})") << "newer";
    }
    // The bad file is checked both ways: reading fails with the message, and writing also fails
    // and leaves every byte in place.
    void damagedOrNewerFilesAreLeftAlone()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, said);
        QTemporaryDir dir;
        MatrixStore store(dir.filePath(QStringLiteral("matrices.json")));
        Write(store.Path(), contents);
        QString problem;
        QVERIFY(!store.Names(kLink, problem));
        QVERIFY2(problem.contains(said), qPrintable(problem));
        // Cleared so that the second check proves SetName sets its own message rather than passing
        // because Names left one.
        problem.clear();
        QVERIFY(!store.SetName(kLink, true, 1, QStringLiteral("Blu-ray"), problem));
        QVERIFY2(problem.contains(said), qPrintable(problem));
        QCOMPARE(Contents(store.Path()), contents);
    }

    // Each writer reads the file again before it writes: neither loses what
    // the other wrote, nor what it does not know of.
    void twoWritersKeepEachOthersChanges()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("matrices.json"));
        // "kept" and "future" are keys the store does not use; the checks at the end prove they
        // survive every rewrite.
        Write(path, R"({"version": 1, "matrices": [{"link": "tcp:127.0.0.1", "kept": true}],
                       "future": {"a": 1}})");
        MatrixStore controller(path);
        MatrixStore script(path);
        QString problem;
        // The two stores take turns on one file. Had either written from a copy read earlier, it
        // would drop the other's names.
        QVERIFY(controller.SetName(kLink, true, 1, QStringLiteral("Blu-ray"), problem));
        QVERIFY(script.SetName(kLink, false, 1, QStringLiteral("Screen"), problem));
        QVERIFY(controller.SetName(kLink, true, 2, QStringLiteral("Game"), problem));
        // The script sees both of the controller's inputs, including "Game", which was written
        // after the script's own write.
        const auto names = script.Names(kLink, problem);
        QCOMPARE(names->inputs.size(), 2);
        QCOMPARE(names->outputs.value(1), QStringLiteral("Screen"));
        const QJsonObject root = QJsonDocument::fromJson(Contents(path)).object();
        QVERIFY(root.contains(QStringLiteral("future")));
        QVERIFY(root.value(QStringLiteral("matrices"))[0].toObject().value("kept").toBool());
    }

    void scenesAreKeptRenamedAndDeleted()
    {
        QTemporaryDir dir;
        MatrixStore store(dir.filePath(QStringLiteral("matrices.json")));
        // The book reads and writes the scenes of one link's matrix through the store.
        SceneBook book(store, kLink);
        QString problem;
        // Routing maps an output key to the input it shows; in the file, key 1 is written as "A".
        const Scene film{QStringLiteral("Film"), {{1, 2}, {2, 2}, {3, 1}, {4, 1}}};
        QVERIFY2(book.Save(film, problem), qPrintable(problem));
        QVERIFY(book.Save({QStringLiteral("Bar"), {{1, 4}, {2, 4}, {3, 4}, {4, 4}}}, problem));
        // Saving under a name kept already replaces that scene.
        QVERIFY(book.Save({QStringLiteral("film"), {{1, 3}, {2, 3}, {3, 3}, {4, 3}}}, problem));
        auto scenes = book.Scenes(problem);
        QCOMPARE(scenes->size(), 2);
        QCOMPARE(scenes->at(0).routing.value(1), 3);

        // Renaming onto another scene's name is refused, again ignoring case.
        QVERIFY(!book.Rename(QStringLiteral("Film"), QStringLiteral("bar"), problem));
        QVERIFY2(problem.contains("already"), qPrintable(problem));
        QVERIFY(book.Rename(QStringLiteral("Film"), QStringLiteral("Cinema"), problem));
        // After the rename the old name no longer exists; the delete then finds "Cinema" by
        // "cinema".
        QVERIFY(!book.Delete(QStringLiteral("Film"), problem));
        QVERIFY(book.Delete(QStringLiteral("cinema"), problem));
        scenes = book.Scenes(problem);
        QCOMPARE(scenes->size(), 1);
        QCOMPARE(scenes->at(0).name, QStringLiteral("Bar"));

        // A routing the matrix cannot have is no scene.
        QVERIFY(!book.Save({QStringLiteral("Odd"), {{1, 0}}}, problem));
        QVERIFY(!book.Save({QStringLiteral(" Odd"), {{1, 1}}}, problem));
        QCOMPARE(book.Scenes(problem)->size(), 1);
    }

    // An import reads only a regular file of a scene file's size, and takes
    // a large one in time that grows with its length.
    void importReadsOnlyWhatCanBeASceneFile()
    {
        QTemporaryDir dir;
        MatrixStore store(dir.filePath(QStringLiteral("matrices.json")));
        SceneBook book(store, kLink);
        QString problem;
        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        // Opening a FIFO for reading blocks until something writes to it. Import must therefore
        // refuse it from its file type alone, without opening it.
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QVERIFY(!book.Import(fifo, false, problem));
        QVERIFY2(problem.endsWith(QStringLiteral("not a regular file")), qPrintable(problem));
        const QString huge = dir.filePath(QStringLiteral("huge.json"));
        // One byte over kMaxSceneFileBytes is enough to be refused before the contents are parsed.
        Write(huge, QByteArray(SceneBook::kMaxSceneFileBytes + 1, ' '));
        QVERIFY(!book.Import(huge, false, problem));
        QVERIFY2(problem.contains(QStringLiteral("larger than a scene file")), qPrintable(problem));

        // 60,000 scenes, each name twice in other cases: the later one wins.
        constexpr int kScenes = 30000;
        // Row 0 becomes {"name":"scene 0","routing":{"A":1}} and row 30000 becomes ,{"name":"SCENE
        // 0","routing":{"A":2}}. The first arg fills %1 and %2, and the next two fill %3 and %4.
        QByteArray scenes = R"({"version": 1, "scenes": [)";
        for (int i = 0; i < 2 * kScenes; ++i)
            scenes += QStringLiteral(R"(%1{"name":"%2 %3","routing":{"A":%4}})")
                          .arg(i ? QStringLiteral(",") : QString(),
                               i < kScenes ? QStringLiteral("scene") : QStringLiteral("SCENE"))
                          .arg(i % kScenes)
                          .arg(i < kScenes ? 1 : 2)
                          .toUtf8();
        scenes += "]}";
        const QString many = dir.filePath(QStringLiteral("many.json"));
        Write(many, scenes);
        // The clock times only the import, not the building of the file.
        QElapsedTimer clock;
        clock.start();
        const auto taken = book.Import(many, false, problem);
        QVERIFY2(taken, qPrintable(problem));
        // A quadratic import takes minutes here; a linear one a few seconds.
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
        const auto kept = book.Scenes(problem);
        // Each of the 30,000 names appears twice, differing only in case, so 30,000 scenes are
        // kept. The last is "SCENE 29999" with input 2, the later row's name and routing.
        QCOMPARE(kept->size(), kScenes);
        QCOMPARE(kept->last().name, QStringLiteral("SCENE %1").arg(kScenes - 1));
        QCOMPARE(kept->last().routing.value(1), 2);
    }

    // Scenes stored wrongly are not written over by a save.
    void damagedScenesAreLeftAlone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("matrices.json"));
        // Input 9 on "A" is a routing the store does not accept, so the whole scene list counts as
        // damaged.
        const QByteArray contents = R"({"version": 1, "matrices": [{"link": "tcp:127.0.0.1",
            "scenes": [{"name": "Film", "routing": {"A": 9}}]}]})";
        Write(path, contents);
        MatrixStore store(path);
        SceneBook book(store, kLink);
        QString problem;
        // Reading the damaged list fails. Saving fails too, so a rewrite cannot drop the stored
        // scene "Film".
        QVERIFY(!book.Scenes(problem));
        QVERIFY(!book.Save({QStringLiteral("Bar"), {{1, 1}}}, problem));
        QVERIFY2(problem.contains("damaged"), qPrintable(problem));
        QCOMPARE(Contents(path), contents);
    }
};

// Builds main() with a QCoreApplication and no GUI. The .moc include below supplies the
// meta-object code for the Q_OBJECT class in this .cpp.
QTEST_GUILESS_MAIN(TestMatrixStore)
#include "tst_matrix_store.moc"
