/*
 * Tests OfflineStore, which keeps offline data as JSON files in a folder under the documents
 * directory: a bootstrap document and its binary copy, a cache of orders, and a queue of pending
 * orders keyed by client_uuid. Each slot gets a fresh temporary directory, FixedPaths and store
 * from init, and cleanup destroys them. Coroutine operations are driven to completion by runSync,
 * or by runSyncExpecting when a DurableFileException must come out. The slots cover reads of
 * damaged files, when the copy is read or made, queue edits, key order, whole-file writes, removal
 * of stale temporary files, deferred durability and overlapping changes.
 */
#include "guarded_test_main.h"
#include "core/bootstrap_copy.h"
#include "core/durable_file.h"
#include "core/offline_store.h"
#include "core/paths.h"
#include "models/json_read.h"
#include "models/waiter_order.h"

#include "coroutine_helpers.h"
#include "file_size_limit.h"
#include "json_text.h"
#include "run_sync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

using Entries = QList<QJsonObject>;

// Parses a JSON literal into an object; the slots use it for queue entries, update changes and
// small documents.
QJsonObject entry(const char *json)
{
    return jsonObject(json);
}

// The inode of a file: an atomic replace gives a new one, so an unchanged inode means "not rewritten".
ino_t inodeOf(const QString &path)
{
    struct stat info
    { };
    // A failed stat gives 0, so a missing file compares as inode 0 rather than failing the call.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_ino;
}

// Turns the Task<bool> of updatePendingOrder into a Task<> so that updates and removals can share
// one vector for awaitAll.
QCoro::Task<> discardResult(QCoro::Task<bool> task)
{
    co_await std::move(task);
}

// A cached document with a menu, and the menu as records.
const QByteArray kBootstrapWithMenu =
    R"({"waiter": {"id": 4}, "tables": [{"id": 1}], "menus": [{"id": 5, "name": "Carte",
    "categories": [{"id": 10, "name": "Boissons", "items": [{"id": 100, "name": "Thé", "names": {"ar": "شاي"}}]}]}]})";

// Reads the "menus" array as WaiterMenu records, the form the store hands menus back in, so
// expected menus come from the same parser.
QList<WaiterMenu> menusOf(const QByteArray &json)
{
    return JsonRead::records<WaiterMenu>(jsonObject(json), QStringLiteral("menus"));
}

// Size and last modification in milliseconds since the epoch: the pair a copy records to be
// matched against the JSON file it was made from.
BootstrapCopy::Source sourceOfFile(const QString &path)
{
    const QFileInfo info(path);
    return BootstrapCopy::Source{info.size(), info.lastModified().toMSecsSinceEpoch()};
}

// The store returns the document without "menus", because the menus come back separately as
// records.
QJsonObject withoutMenus(const QByteArray &json)
{
    QJsonObject document = jsonObject(json);
    document.remove(QStringLiteral("menus"));
    return document;
}

// The JSON file a copy is made from, as it is now.
BootstrapCopy::Source sourceOf(const QString &path)
{
    const QFileInfo info(path);
    return BootstrapCopy::Source{info.size(), info.lastModified().toMSecsSinceEpoch()};
}

// Hidden and system entries are listed so dot-prefixed temporary files show up, and sorting by
// name keeps comparisons with sorted lists stable.
QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestOfflineStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_documents;
    // The store is built from *m_paths, so m_paths must outlive it; cleanup therefore resets
    // m_store first.
    std::unique_ptr<FixedPaths> m_paths;
    std::unique_ptr<OfflineStore> m_store;

    // Paths are asked of the store, so the slots write exactly where the store reads.
    QString path(const char *fileName) const { return m_store->filePath(fileName); }
    QString folder() const { return m_store->folder(); }

    // The store folder does not exist until something creates it, so it is made first; a failing
    // QVERIFY here only returns from this helper.
    void putFile(const char *fileName, const QByteArray &content) const
    {
        QDir().mkpath(folder());
        QFile file(path(fileName));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(content), content.size());
    }
    QByteArray fileContent(const char *fileName) const
    {
        QFile file(path(fileName));
        // A missing file gives "<missing>", which differs from any content the slots write,
        // including an empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // The queue as the store reads it now, through its own read rule.
    Entries pending() const { return runSync(m_store->pendingOrders()); }

private slots:
    void init()
    {
        // A QTemporaryDir per slot, so no file from one slot is seen by the next.
        m_documents = std::make_unique<QTemporaryDir>();
        QVERIFY(m_documents->isValid());
        // A documents folder that does not exist yet, to see the store create it.
        m_paths = std::make_unique<FixedPaths>(m_documents->filePath("Documents"), m_documents->filePath("Support"));
        m_store = std::make_unique<OfflineStore>(*m_paths);
    }
    void cleanup()
    {
        // Reverse order of creation: the store goes before the paths it was built from.
        m_store.reset();
        m_paths.reset();
        m_documents.reset();
    }

    void filesLiveInTheOfflineFolder()
    {
        // The offline folder is "waiter_offline" under the documents directory, not under the
        // support directory.
        QCOMPARE(folder(), m_documents->filePath("Documents/waiter_offline"));
        QCOMPARE(path(OfflineStore::kPendingFile),
                 m_documents->filePath("Documents/waiter_offline/pending_orders.json"));
    }

    void readRule_data()
    {
        // A bootstrap file counts only when its whole text parses as a JSON object; blanks around
        // the object are allowed, and anything else reads as absent.
        QTest::addColumn<QByteArray>("content"); // "<none>": no file; "<folder>": a folder in its place
        QTest::addColumn<bool>("present");
        QTest::newRow("no file") << QByteArray("<none>") << false;
        QTest::newRow("a folder in its place") << QByteArray("<folder>") << false;
        QTest::newRow("empty") << QByteArray("") << false;
        QTest::newRow("only blanks") << QByteArray(" \n\t \r\n") << false;
        QTest::newRow("invalid JSON") << QByteArray(R"({"waiter": )") << false;
        QTest::newRow("truncated object") << QByteArray(R"({"tables": [1, 2)") << false;
        QTest::newRow("a list") << QByteArray(R"([{"waiter": {}}])") << false;
        QTest::newRow("a text") << QByteArray(R"("bootstrap")") << false;
        QTest::newRow("a number") << QByteArray("42") << false;
        QTest::newRow("null") << QByteArray("null") << false;
        QTest::newRow("an object") << QByteArray(R"({"waiter": {"id": 4}, "tables": []})") << true;
        QTest::newRow("an object among blanks") << QByteArray("\n  {\"menus\": [1]}  \n") << true;
    }
    void readRule()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, present);
        if (content == "<folder>")
            QVERIFY(QDir().mkpath(path(OfflineStore::kBootstrapFile)));
        else if (content != "<none>")
            putFile(OfflineStore::kBootstrapFile, content);
        // loadBootstrap returns nullopt for every row without an object; for the others the object
        // must equal what QJsonDocument parses from the same bytes.
        const std::optional<QJsonObject> document = runSync(m_store->loadBootstrap());
        QCOMPARE(document.has_value(), present);
        if (present)
            QCOMPARE(*document, QJsonDocument::fromJson(content).object());
    }

    // A start reads the binary copy only when it was made from the JSON file as it is now; in
    // every other case it reads the JSON file, and makes the copy when it can.
    void startReadsTheCopyOfThisFileOnly_data()
    {
        // "none" and "replaced" put nothing in place of the copy before the start.
        QTest::addColumn<QString>("copy");     // what is in place of the copy before the start
        QTest::addColumn<QByteArray>("json");  // the JSON file; empty: none
        QTest::addColumn<QString>("expected"); // "json", "copy", "whole document", "nothing"
        QTest::addColumn<bool>("copyAfter");   // a copy of the JSON file is in place after it is saved

        const QByteArray json = kBootstrapWithMenu;
        QTest::newRow("no copy") << "none" << json << "json" << true;
        QTest::newRow("a copy of this file") << "this file" << json << "copy" << true;
        QTest::newRow("a copy of a file of another size") << "another size" << json << "json" << true;
        QTest::newRow("a copy of a file changed since") << "another time" << json << "json" << true;
        QTest::newRow("a damaged copy") << "damaged" << json << "json" << true;
        QTest::newRow("an empty copy") << "empty" << json << "json" << true;
        QTest::newRow("a copy that cannot be written") << "folder" << json << "json" << false;
        QTest::newRow("a copy without its JSON file") << "this file" << QByteArray() << "nothing" << false;
        QTest::newRow("the JSON file replaced before the copy is saved") << "replaced" << json << "json" << false;
        QTest::newRow("a JSON file that is not an object") << "none" << QByteArray("[1]") << "nothing" << false;
        QTest::newRow("menus that cannot be read")
            << "none" << QByteArray(R"({"waiter": {"id": 4}, "menus": [{"id": "5"}]})") << "whole document" << false;
        QTest::newRow("menus that cannot be read, an old copy")
            << "another time" << QByteArray(R"({"waiter": {"id": 4}, "menus": 5})") << "whole document" << false;
    }
    void startReadsTheCopyOfThisFileOnly()
    {
        QFETCH(QString, copy);
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QFETCH(bool, copyAfter);
        const QString jsonPath = path(OfflineStore::kBootstrapFile);
        const QString copyPath = path(OfflineStore::kBootstrapCopyFile);
        QDir().mkpath(folder());
        if (!json.isEmpty())
            putFile(OfflineStore::kBootstrapFile, json);
        // A copy that differs from the JSON file, to see which of them was read.
        const QJsonObject copiedDocument = jsonObject(R"({"waiter": {"id": 9}})");
        const QList<WaiterMenu> copiedMenus{WaiterMenu{77, "Autre", {}, {}, {}}};
        // With no JSON file there is nothing to measure, so the copy records an arbitrary source
        // of size 10 and time 20, which no file on disk matches.
        BootstrapCopy::Source source = json.isEmpty() ? BootstrapCopy::Source{10, 20} : sourceOf(jsonPath);
        // "another size" records one byte more than the file has, for example 300 against 299, so
        // only the size differs.
        if (copy == "another size")
            source.size += 1;
        // "another time" records a time one second earlier than the file's, with the size still
        // matching.
        if (copy == "another time")
            source.modifiedMs -= 1000;
        // The copy bytes are made by BootstrapCopy::write itself, so only the source and the
        // damage differ between rows.
        const QByteArray copyBytes = BootstrapCopy::write(copiedDocument, copiedMenus, source);
        // "this file" and both "another" rows write intact bytes; "damaged" swaps the last byte
        // for 'x'; "empty" writes zero bytes; "folder" puts a directory where the copy goes, so it
        // cannot be written there.
        if (copy == "this file" || copy.startsWith("another"))
            putFile(OfflineStore::kBootstrapCopyFile, copyBytes);
        else if (copy == "damaged")
            putFile(OfflineStore::kBootstrapCopyFile, copyBytes.left(copyBytes.size() - 1) + 'x');
        else if (copy == "empty")
            putFile(OfflineStore::kBootstrapCopyFile, QByteArray());
        else if (copy == "folder")
            QVERIFY(QDir().mkpath(copyPath));

        // loadBootstrapForStart chooses the copy or the JSON file; the rows show it falls back to
        // the JSON file on every mismatch, damage or missing copy.
        const std::optional<OfflineStore::CachedBootstrap> cached = runSync(m_store->loadBootstrapForStart());
        QCOMPARE(cached.has_value(), expected != "nothing");
        // Only what was read from the JSON file names a copy to make.
        QCOMPARE(cached && cached->copySource.has_value(), expected == "json");

        if (expected == "json") {
            // From the JSON file the document comes without "menus", and the menus come as records
            // parsed from the same file.
            QCOMPARE(cached->document, withoutMenus(json));
            QVERIFY(cached->menus.has_value());
            QCOMPARE(*cached->menus, menusOf(json));
        } else if (expected == "copy") {
            // The copy holds waiter id 9 and menu 77, unlike the JSON file, so matching these
            // proves the copy was read.
            QCOMPARE(cached->document, copiedDocument);
            QVERIFY(cached->menus.has_value());
            QCOMPARE(*cached->menus, copiedMenus);
        } else if (expected == "whole document") {
            // When the menus cannot be read as records, the whole document is returned untouched,
            // with no menus and no copy source, so no copy is made from it.
            QCOMPARE(cached->document, jsonObject(json));
            QVERIFY(!cached->menus.has_value());
        }

        // The JSON file changes after the load but before the copy is saved, so the copy named by
        // the load no longer matches the file on disk.
        if (copy == "replaced") {
            json = R"({"waiter": {"id": 4}, "menus": []})";
            putFile(OfflineStore::kBootstrapFile, json);
        }
        // Only a loaded document can be saved as a copy; "nothing" rows skip this.
        if (cached)
            runSync(m_store->saveBootstrapCopy(*cached));

        QFile written(copyPath);
        // isFile rules out the directory of the "folder" row before opening it.
        const bool readable = QFileInfo(copyPath).isFile() && written.open(QIODevice::ReadOnly);
        // BootstrapCopy::read is given the source of the JSON file as it is now, so a copy made
        // from another version reads as absent.
        const std::optional<BootstrapCopy::Content> after =
            readable ? BootstrapCopy::read(written.readAll(), sourceOf(jsonPath)) : std::nullopt;
        // A copy counts only when the JSON file also exists, so a copy left without its JSON file
        // counts as none.
        QCOMPARE(after.has_value() && QFileInfo(jsonPath).isFile(), copyAfter);
        if (copyAfter && expected == "json") {
            QCOMPARE(after->document, withoutMenus(json));
            QCOMPARE(after->menus, menusOf(json));
        }
        // Whatever the copy, the JSON file is left as it was.
        if (!json.isEmpty())
            QCOMPARE(fileContent(OfflineStore::kBootstrapFile), json);
    }

    // Saving a new bootstrap removes the existing copy, so the next start reads the new JSON file
    // and its new menus instead of the old copy.
    void savingTheDocumentRemovesItsCopy()
    {
        putFile(OfflineStore::kBootstrapFile, kBootstrapWithMenu);
        const std::optional<OfflineStore::CachedBootstrap> first = runSync(m_store->loadBootstrapForStart());
        QVERIFY(first.has_value());
        runSync(m_store->saveBootstrapCopy(*first));
        QVERIFY(QFileInfo::exists(path(OfflineStore::kBootstrapCopyFile)));

        const QByteArray next = R"({"waiter": {"id": 5}, "menus": [{"id": 6, "name": "Nouvelle carte"}]})";
        runSync(m_store->saveBootstrap(jsonObject(next)));
        QVERIFY(!QFileInfo::exists(path(OfflineStore::kBootstrapCopyFile)));
        const std::optional<OfflineStore::CachedBootstrap> cached = runSync(m_store->loadBootstrapForStart());
        QVERIFY(cached.has_value() && cached->menus.has_value());
        QCOMPARE(cached->document, withoutMenus(next));
        QCOMPARE(*cached->menus, menusOf(next));
        // loadBootstrap still returns the whole document, menus included.
        QCOMPARE(runSync(m_store->loadBootstrap()), std::optional<QJsonObject>(jsonObject(next)));
    }

    // A refresh brings the document again: the same one is not written again and keeps its
    // copy; the store names the file whose copy is missing.
    void savingADocumentAgain_data()
    {
        QTest::addColumn<bool>("sameDocument");
        QTest::addColumn<bool>("copyBefore");
        QTest::addColumn<bool>("copyAfter");
        QTest::addColumn<bool>("copyToMake");
        QTest::newRow("the same document, with its copy") << true << true << true << false;
        QTest::newRow("the same document, without a copy") << true << false << false << true;
        QTest::newRow("another document, with a copy") << false << true << false << true;
        QTest::newRow("another document, without a copy") << false << false << false << true;
    }
    // saveBootstrap returns the source of the file when a copy is to be made; the same document
    // with its copy in place is neither written again nor named for a copy.
    void savingADocumentAgain()
    {
        QFETCH(bool, sameDocument);
        QFETCH(bool, copyBefore);
        QFETCH(bool, copyAfter);
        QFETCH(bool, copyToMake);
        const QJsonObject first = jsonObject(kBootstrapWithMenu);
        // The first save has no copy yet, so it always names a source.
        const std::optional<BootstrapCopy::Source> made = runSync(m_store->saveBootstrap(first));
        QVERIFY(made.has_value());
        // The copy is saved with the source returned by the save, so it matches the file just
        // written.
        if (copyBefore)
            runSync(m_store->saveBootstrapCopy({first, menusOf(kBootstrapWithMenu), made}));
        QCOMPARE(QFileInfo::exists(path(OfflineStore::kBootstrapCopyFile)), copyBefore);

        const QByteArray nextJson = R"({"waiter": {"id": 5}, "menus": [{"id": 6, "name": "Nouvelle carte"}]})";
        const QByteArray expected = sameDocument ? kBootstrapWithMenu : nextJson;
        const std::optional<BootstrapCopy::Source> again = runSync(m_store->saveBootstrap(jsonObject(expected)));
        QCOMPARE(again.has_value(), copyToMake);
        QCOMPARE(QFileInfo::exists(path(OfflineStore::kBootstrapCopyFile)), copyAfter);
        if (sameDocument && !copyToMake)
            QCOMPARE(sourceOfFile(path(OfflineStore::kBootstrapFile)), *made); // not written again

        const std::optional<OfflineStore::CachedBootstrap> cached = runSync(m_store->loadBootstrapForStart());
        QVERIFY(cached.has_value() && cached->menus.has_value());
        QCOMPARE(cached->document, withoutMenus(expected));
        QCOMPARE(*cached->menus, menusOf(expected));
        // Read from the copy exactly when one was kept: a start from the JSON file names its
        // file for the copy.
        QCOMPARE(cached->copySource.has_value(), !copyAfter);
    }

    // For the queue file and the order cache alike: only a top-level object with an "orders" array
    // gives entries; inside it, only objects are kept, in their order.
    void listRule_data()
    {
        QTest::addColumn<QByteArray>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Entries>("expected");
        const QList<QByteArray> files{OfflineStore::kPendingFile, OfflineStore::kOrdersFile};
        for (const QByteArray &file : files) {
            // The lambda returns the row by reference so the columns can be chained with << onto
            // it.
            const auto row = [&file](const char *name) -> QTestData & {
                return QTest::addRow("%s: %s", file.constData(), name);
            };
            row("no file") << file << QByteArray("<none>") << Entries();
            row("corrupt") << file << QByteArray(R"({"orders": [{"client_uuid": "a"})") << Entries();
            row("top level is a list") << file << QByteArray(R"([{"client_uuid": "a"}])") << Entries();
            row("no orders key") << file << QByteArray(R"({"entries": [{"client_uuid": "a"}]})") << Entries();
            row("orders is an object") << file << QByteArray(R"({"orders": {"client_uuid": "a"}})") << Entries();
            row("orders is null") << file << QByteArray(R"({"orders": null})") << Entries();
            row("a number and an object") << file << QByteArray(R"({"orders": [7, {"client_uuid": "a"}]})")
                                          << jsonObjects(R"([{"client_uuid": "a"}])");
            row("only objects are kept, in order")
                << file << QByteArray(R"({"orders": [{"id": 2}, "x", null, [], true, {"id": 1, "n": {"k": [1]}}]})")
                << jsonObjects(R"([{"id": 2}, {"id": 1, "n": {"k": [1]}}])");
        }
    }
    void listRule()
    {
        QFETCH(QByteArray, fileName);
        QFETCH(QByteArray, content);
        QFETCH(Entries, expected);
        if (content != "<none>")
            putFile(fileName.constData(), content);
        const bool pendingFile = fileName == OfflineStore::kPendingFile;
        const Entries read = pendingFile ? runSync(m_store->pendingOrders()) : runSync(m_store->cachedOrders());
        QCOMPARE(read, expected);
        // pendingCount counts the same entries the read keeps, so non-objects are not counted.
        if (pendingFile)
            QCOMPARE(runSync(m_store->pendingCount()), int(expected.size()));
    }

    void firstEnqueueCreatesTheFolder()
    {
        // Neither the documents folder nor the offline folder exists yet, and a count on the
        // missing queue file is 0.
        QVERIFY(!QDir(m_paths->documentsDir()).exists());
        QCOMPARE(runSync(m_store->pendingCount()), 0);
        // The first write creates the folders and writes the entry inside an object under
        // "orders".
        runSync(m_store->enqueueOrder(entry(R"({"client_uuid": "a", "local_id": -5})")));
        QCOMPARE(jsonObject(fileContent(OfflineStore::kPendingFile)),
                 jsonObject(R"({"orders": [{"client_uuid": "a", "local_id": -5}]})"));
        QCOMPARE(runSync(m_store->pendingCount()), 1);
    }

    void enqueueReplacesTheEntryOfTheSameUuidInPlace()
    {
        // The third enqueue shares uuid "a" with the first; it replaces that entry at its place,
        // so "a" stays ahead of "b", now with v 2.
        runSync(m_store->enqueueOrder(entry(R"({"client_uuid": "a", "v": 1})")));
        runSync(m_store->enqueueOrder(entry(R"({"client_uuid": "b", "v": 1})")));
        runSync(m_store->enqueueOrder(entry(R"({"client_uuid": "a", "v": 2})")));
        QCOMPARE(pending(), jsonObjects(R"([{"client_uuid": "a", "v": 2}, {"client_uuid": "b", "v": 1}])"));
    }

    void updateSetsKeysOnTheFirstMatch_data()
    {
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<QJsonObject>("changes");
        QTest::addColumn<Entries>("expected");
        // Only the first "a" gets server_id; the second "a", at the end, is left as it was.
        QTest::newRow("adds server_id, keeps the rest")
            << "a" << entry(R"({"server_id": 42})")
            << jsonObjects(
                   R"([{"client_uuid": "a", "note": "x", "server_id": 42}, {"client_uuid": "b"}, {"client_uuid": "a"}])");
        // Keys in the changes overwrite or add; a null value is stored as null rather than
        // removing the key.
        QTest::newRow("overwrites and adds")
            << "b" << entry(R"({"client_uuid": "b", "error": "Refusée.", "note": null})")
            << jsonObjects(
                   R"([{"client_uuid": "a", "note": "x"}, {"client_uuid": "b", "error": "Refusée.", "note": null}, {"client_uuid": "a"}])");
    }
    void updateSetsKeysOnTheFirstMatch()
    {
        QFETCH(QString, uuid);
        QFETCH(QJsonObject, changes);
        QFETCH(Entries, expected);
        putFile(OfflineStore::kPendingFile,
                R"({"orders": [{"client_uuid": "a", "note": "x"}, {"client_uuid": "b"}, {"client_uuid": "a"}]})");
        runSync(m_store->updatePendingOrder(uuid, changes));
        QCOMPARE(pending(), expected);
    }

    void updateOfAnUnknownUuidDoesNotRewrite()
    {
        // The number 3 would be dropped by any rewrite, so unchanged bytes prove no rewrite took
        // place.
        const QByteArray original = R"({"orders": [{"client_uuid": "a"}, 3]})";
        putFile(OfflineStore::kPendingFile, original);
        const ino_t before = inodeOf(path(OfflineStore::kPendingFile));
        runSync(m_store->updatePendingOrder("zzz", entry(R"({"server_id": 1})")));
        // An atomic replace gives a new inode, so the same inode shows the file was not replaced.
        QCOMPARE(inodeOf(path(OfflineStore::kPendingFile)), before);
        QCOMPARE(fileContent(OfflineStore::kPendingFile), original);
    }

    void removeTakesEveryEntryOfTheUuid_data()
    {
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<Entries>("expected");
        // Every entry with uuid "a" goes, not only the first; "junk" goes too, as the rewrite
        // keeps only objects.
        QTest::newRow("every match") << "a" << jsonObjects(R"([{"client_uuid": "b"}, {"n": 1}, {"client_uuid": 5}])");
        // An entry without a text uuid matches the empty text.
        QTest::newRow("the empty uuid")
            << "" << jsonObjects(R"([{"client_uuid": "a", "n": 1}, {"client_uuid": "b"}, {"client_uuid": "a"}])");
        // With uuid "c" nothing matches, yet the file is still written back, so only "junk"
        // disappears.
        QTest::newRow("no match still rewrites without the non-objects")
            << "c"
            << jsonObjects(
                   R"([{"client_uuid": "a", "n": 1}, {"client_uuid": "b"}, {"n": 1}, {"client_uuid": "a"}, {"client_uuid": 5}])");
    }
    void removeTakesEveryEntryOfTheUuid()
    {
        QFETCH(QString, uuid);
        QFETCH(Entries, expected);
        // {"n": 1} has no uuid and {"client_uuid": 5} a number, so both read as the empty uuid and
        // only the empty-uuid row removes them.
        putFile(OfflineStore::kPendingFile, R"({"orders": [{"client_uuid": "a", "n": 1}, {"client_uuid": "b"}, "junk",
                                               {"n": 1}, {"client_uuid": "a"}, {"client_uuid": 5}]})");
        runSync(m_store->removePendingOrder(uuid));
        QCOMPARE(pending(), expected);
        // The file itself was written back in the store's format.
        QCOMPARE(jsonObject(fileContent(OfflineStore::kPendingFile)).value("orders").toArray().size(), expected.size());
    }

    void removeUnlessKeepsWhatTheTestKeeps()
    {
        putFile(OfflineStore::kPendingFile, R"({"orders": [{"client_uuid": "a", "payment_method": "cash"},
                                               {"client_uuid": "a"}, {"client_uuid": "b"}]})");
        // The entry test decides which matching entries stay: here those holding payment_method.
        OfflineStore::EntryTest paid = [](const QJsonObject &e) { return e.contains("payment_method"); };
        runSync(m_store->removePendingOrderUnless("a", paid));
        // Of the two "a" entries the one with payment_method stays; "b" does not match the uuid
        // and stays too.
        QCOMPARE(pending(), jsonObjects(R"([{"client_uuid": "a", "payment_method": "cash"}, {"client_uuid": "b"}])"));
    }

    void clearWritesAnEmptyQueue()
    {
        runSync(m_store->enqueueOrder(entry(R"({"client_uuid": "a"})")));
        runSync(m_store->clearPendingOrders());
        // Clearing leaves a file holding an empty "orders" array rather than removing the file.
        QCOMPARE(jsonObject(fileContent(OfflineStore::kPendingFile)), jsonObject(R"({"orders": []})"));
        QCOMPARE(runSync(m_store->pendingCount()), 0);
    }

    void bootstrapAndOrderCacheRoundTrip()
    {
        // Unknown keys, nulls and non-ASCII text must come back from the file exactly as saved.
        const QJsonObject document = jsonObject(R"({"waiter": {"id": 4, "name": "Samir"}, "tables": [{"id": 1}],
                                                   "unknown_key": [true, null, "ش"]})");
        runSync(m_store->saveBootstrap(document));
        QCOMPARE(runSync(m_store->loadBootstrap()), std::optional<QJsonObject>(document));
        const Entries orders = jsonObjects(R"([{"id": 9, "reference": "A-9"}, {"id": 10}])");
        runSync(m_store->cacheOrders({orders.at(0), orders.at(1)}));
        QCOMPARE(runSync(m_store->cachedOrders()), orders);
        // The order cache file is an object with "orders" as its only key.
        QCOMPARE(jsonObject(fileContent(OfflineStore::kOrdersFile)).keys(), QStringList{"orders"});
        // The files are separate: the queue is untouched by either.
        QCOMPARE(runSync(m_store->pendingCount()), 0);
    }

    void noTemporaryFileRemainsAfterWrites()
    {
        runSync(m_store->saveBootstrap(entry(R"({"a": 1})")));
        runSync(m_store->cacheOrders({entry(R"({"id": 1})")}));
        runSync(m_store->enqueueOrder(entry(R"({"client_uuid": "a"})")));
        runSync(m_store->updatePendingOrder("a", entry(R"({"server_id": 3})")));
        runSync(m_store->removePendingOrder("a"));
        // After five kinds of write, the folder holds only the three target files and no temporary
        // file.
        QCOMPARE(folderEntries(folder()), (QStringList{"bootstrap.json", "orders.json", "pending_orders.json"}));
    }

    void failedWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("enqueue") << "enqueue";
        QTest::newRow("update") << "update";
        QTest::newRow("bootstrap") << "bootstrap";
    }
    void failedWriteKeepsTheOldFile()
    {
        QFETCH(QString, operation);
        // The queue and the bootstrap are written first, so each failure can be checked against
        // their earlier contents.
        runSync(m_store->enqueueOrder(entry(R"({"client_uuid": "kept", "note": "first"})")));
        runSync(m_store->saveBootstrap(entry(R"({"kept": true})")));
        const QByteArray queueBefore = fileContent(OfflineStore::kPendingFile);
        const QByteArray bootstrapBefore = fileContent(OfflineStore::kBootstrapFile);

        // The 4096-character note makes any of the three files far larger than the 1024-byte limit
        // below.
        const QString bigNote(4096, QLatin1Char('x'));
        std::optional<DurableFileException> failure;
        {
            const FileSizeLimit limit(1024); // every file of the store is written whole: this one cannot be
            if (operation == "enqueue")
                failure = runSyncExpecting<DurableFileException>(
                    m_store->enqueueOrder(QJsonObject{{"client_uuid", "new"}, {"note", bigNote}}));
            else if (operation == "update")
                failure = runSyncExpecting<DurableFileException>(
                    m_store->updatePendingOrder("kept", QJsonObject{{"note", bigNote}}));
            else
                failure =
                    runSyncExpecting<DurableFileException>(m_store->saveBootstrap(QJsonObject{{"note", bigNote}}));
        }
        // Each operation must fail with a DurableFileException rather than writing part of a file.
        QVERIFY(failure.has_value());
        QCOMPARE(fileContent(OfflineStore::kPendingFile), queueBefore);
        QCOMPARE(fileContent(OfflineStore::kBootstrapFile), bootstrapBefore);
        // No temporary file is left behind, and orders.json was never written.
        QCOMPARE(folderEntries(folder()), (QStringList{"bootstrap.json", "pending_orders.json"}));
    }

    void writeFailsWhenTheFolderCannotBeMade()
    {
        // A file stands where the documents folder should be.
        QFile blocker(m_paths->documentsDir());
        // An empty plain file at the documents path makes creating the offline folder impossible.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(runSyncExpecting<DurableFileException>(m_store->enqueueOrder(entry(R"({"client_uuid": "a"})"))));
        QVERIFY(runSyncExpecting<DurableFileException>(m_store->saveBootstrap(entry(R"({"a": 1})"))));
        // Reads still do not fail.
        QCOMPARE(pending(), Entries());
        QVERIFY(!runSync(m_store->loadBootstrap()));
    }

    // The queue is written with its keys in the order they were queued, whatever order the
    // entry object holds them in; the order cache as the orders write themselves.
    void filesKeepTheirKeyOrder()
    {
        // The keys are in a scrambled order, with unknown keys "zz" and "aa" at both ends, to show
        // the written order does not come from the input object.
        QJsonObject queued = entry(R"({"zz": 1, "total": 12.5, "note": "Sans sel", "items_count": 3,
                                       "created_at": "2024-05-01T11:00:00.000Z", "preparation_print_mode": "local",
                                       "service_mode": null, "table_id": 4, "reference": "SAB12-7", "local_id": -17,
                                       "waiter_id": 5, "client_uuid": "a", "aa": true})");
        // The items list holds an object with scrambled keys and a bare number, 7, which is
        // written back as it is.
        queued.insert("items", QJsonArray{entry(R"({"options": [2], "x": 0, "quantity": 3, "item_id": 100})"), 7});
        runSync(m_store->enqueueOrder(queued));
        runSync(m_store->updatePendingOrder(
            "a", entry(R"({"error": "Refusée.", "payment_method": "cash", "server_id": 9})")));
        // The expected bytes are compact JSON: the known keys in a fixed order, the keys added by
        // the update after items_count, then the unknown keys aa and zz.
        QCOMPARE(fileContent(OfflineStore::kPendingFile),
                 QByteArray(R"({"orders":[{"client_uuid":"a","waiter_id":5,"local_id":-17,"reference":"SAB12-7",)"
                            R"("table_id":4,"service_mode":null,"note":"Sans sel",)"
                            R"("items":[{"item_id":100,"quantity":3,"options":[2],"x":0},7],)"
                            R"("preparation_print_mode":"local","created_at":"2024-05-01T11:00:00.000Z",)"
                            R"("total":12.5,"items_count":3,"server_id":9,"payment_method":"cash","error":"Refusée.",)"
                            R"("aa":true,"zz":1}]})"));

        WaiterOrder order = WaiterOrder::fromJson(entry(R"({"id": 9, "reference": "A-9", "table": {"name": "T1"},
                                                           "waiter": {"id": 5, "name": "Ali"}})"));
        // An appended order line checks that lines set in code also reach the file and come back.
        order.items.append(OrderLine{
            .menuItemId = 100, .name = "Thé", .quantity = 2, .unitPrice = 4.5, .lineTotal = 9, .options = {"Menthe"}});
        runSync(m_store->cacheOrders({order.toOrderedJson()}));
        // The cache writes exactly the bytes the order writes for itself, inside {"orders":[...]}.
        QCOMPARE(fileContent(OfflineStore::kOrdersFile), "{\"orders\":[" + order.toJsonBytes() + "]}");
        // Reading the cache back gives an order equal to the one cached, lines included.
        QCOMPARE(WaiterOrder::fromJson(runSync(m_store->cachedOrders()).first()), order);
    }

    // Temporary files left by a crash beside a target go when the store first opens that target;
    // those of the other targets, and other files, stay.
    void staleTemporaryFilesGoWhenATargetIsFirstOpened_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("queue read") << "pendingCount" << QByteArray(OfflineStore::kPendingFile);
        QTest::newRow("queue written") << "enqueue" << QByteArray(OfflineStore::kPendingFile);
        QTest::newRow("bootstrap read") << "loadBootstrap" << QByteArray(OfflineStore::kBootstrapFile);
        QTest::newRow("bootstrap written") << "saveBootstrap" << QByteArray(OfflineStore::kBootstrapFile);
        QTest::newRow("order cache read") << "cachedOrders" << QByteArray(OfflineStore::kOrdersFile);
        QTest::newRow("order cache written") << "cacheOrders" << QByteArray(OfflineStore::kOrdersFile);
    }
    void staleTemporaryFilesGoWhenATargetIsFirstOpened()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, target);
        QDir().mkpath(folder());
        const QStringList targets{OfflineStore::kPendingFile, OfflineStore::kBootstrapFile, OfflineStore::kOrdersFile};
        // Decoys the store must leave: a plain ".tmp" file, the queue name with ".tmp" and no
        // suffix, and a hidden name whose suffix differs from the stale ones.
        QStringList kept{"notes.tmp", "pending_orders.json.tmp", ".pending_orders.json.tmp-xyz"};
        for (const QString &name : targets) {
            // Each of the three targets gets two stale files: a hidden one and one with a dashed
            // suffix, both holding half-written JSON.
            const QStringList stale{"." + name + ".tmp-0123456789abcdef", name + ".tmp-4242-1700000000-0"};
            for (const QString &file : stale) {
                putFile(qPrintable(file), "{\"half\": ");
                if (name != QString::fromLatin1(target))
                    kept.append(file);
            }
        }
        // The first three names in kept are the decoys; the stale files appended after them
        // already exist.
        for (const QString &file : kept.mid(0, 3))
            putFile(qPrintable(file), "x");

        if (operation == "pendingCount")
            runSync(m_store->pendingCount());
        else if (operation == "enqueue")
            runSync(m_store->enqueueOrder(entry(R"({"client_uuid": "a"})")));
        else if (operation == "loadBootstrap")
            runSync(m_store->loadBootstrap());
        else if (operation == "saveBootstrap")
            runSync(m_store->saveBootstrap(entry(R"({"a": 1})")));
        else if (operation == "cachedOrders")
            runSync(m_store->cachedOrders());
        else
            runSync(m_store->cacheOrders({}));

        QStringList expected = kept;
        // Writing operations also leave the target file itself in the folder.
        if (operation == "enqueue" || operation == "saveBootstrap" || operation == "cacheOrders")
            expected.append(QString::fromLatin1(target));
        expected.sort();
        QCOMPARE(folderEntries(folder()), expected);

        // Only at the first opening: a temporary file that appears later is a running write's.
        const QString later = "." + QString::fromLatin1(target) + ".tmp-fedcba9876543210";
        putFile(qPrintable(later), "x");
        // Each of these opens a target that was already opened above, so the later temporary file
        // must survive them all.
        runSync(m_store->pendingCount());
        runSync(m_store->loadBootstrap());
        runSync(m_store->cachedOrders());
        QVERIFY(folderEntries(folder()).contains(later));
    }

    void updateTellsWhetherAnEntryChanged()
    {
        // updatePendingOrder reports true when it changed an entry and false when no entry has the
        // uuid.
        runSync(m_store->enqueueOrder(entry(R"({"client_uuid": "a"})")));
        QVERIFY(runSync(m_store->updatePendingOrder("a", entry(R"({"payment_method": "cash"})"))));
        QVERIFY(!runSync(m_store->updatePendingOrder("b", entry(R"({"payment_method": "cash"})"))));
        // pendingOrder returns the stored entry with the update merged in, or nullopt for an
        // unknown uuid.
        QCOMPARE(runSync(m_store->pendingOrder("a")),
                 std::optional(entry(R"({"client_uuid": "a", "payment_method": "cash"})")));
        QCOMPARE(runSync(m_store->pendingOrder("b")), std::nullopt);
    }

    // A deferred change is seen by every later operation at once, reaches the file with the next
    // durable change or a commit, and is lost (the entry stays) when neither comes.
    void deferredChanges_data()
    {
        // An empty value leaves the deferred changes unwritten.
        QTest::addColumn<QString>("then");       // what follows the deferred changes
        QTest::addColumn<QStringList>("onDisk"); // client uuids in the file afterwards
        QTest::newRow("nothing: the file keeps the old queue") << "" << QStringList{"a", "b", "c"};
        QTest::newRow("a commit writes them") << "commit" << QStringList{"b", "c"};
        QTest::newRow("a durable change writes them along") << "enqueue" << QStringList{"b", "c", "d"};
        QTest::newRow("a durable update writes them along") << "update" << QStringList{"b", "c"};
    }
    void deferredChanges()
    {
        QFETCH(QString, then);
        QFETCH(QStringList, onDisk);
        for (const char *uuid : {"a", "b", "c"})
            runSync(m_store->enqueueOrder(QJsonObject{{"client_uuid", uuid}}));
        const QByteArray before = fileContent(OfflineStore::kPendingFile);
        OfflineStore::EntryTest keepNone = [](const QJsonObject &) { return false; };
        // keepNone makes every "a" entry go, and Deferred keeps the change in memory only.
        runSync(m_store->removePendingOrderUnless("a", keepNone, OfflineStore::Durability::Deferred));
        QVERIFY(runSync(
            m_store->updatePendingOrder("b", entry(R"({"server_id": 7})"), OfflineStore::Durability::Deferred)));
        // Seen at once, not written yet.
        QCOMPARE(pending(), jsonObjects(R"([{"client_uuid": "b", "server_id": 7}, {"client_uuid": "c"}])"));
        // The file still holds a, b and c without server_id: nothing was written.
        QCOMPARE(fileContent(OfflineStore::kPendingFile), before);

        if (then == "commit")
            runSync(m_store->commitPendingOrders());
        else if (then == "enqueue")
            runSync(m_store->enqueueOrder(entry(R"({"client_uuid": "d"})")));
        else if (then == "update")
            runSync(m_store->updatePendingOrder("c", entry(R"({"note": "x"})")));

        // What another run of the program would read.
        OfflineStore restarted(*m_paths);
        // The second store on the same paths reads only what reached the disk, as a new run would.
        QStringList uuids;
        for (const QJsonObject &queued : runSync(restarted.pendingOrders()))
            uuids.append(queued.value("client_uuid").toString());
        QCOMPARE(uuids, onDisk);
        // Whenever the deferred changes were written, b comes first and must carry the deferred
        // server_id 7 too.
        if (onDisk.first() == "b")
            QCOMPARE(runSync(restarted.pendingOrder("b"))->value("server_id"), QJsonValue(7));
    }

    // The queue is kept in memory, but a file replaced by someone else is read again.
    void queueReplacedBySomeoneElseIsReadAgain()
    {
        runSync(m_store->enqueueOrder(entry(R"({"client_uuid": "a"})")));
        OfflineStore other(*m_paths);
        // A second store on the same paths appends "b" to the file.
        runSync(other.enqueueOrder(entry(R"({"client_uuid": "b"})")));
        // The first store sees "b" as well, so its in-memory queue is not kept once the file is
        // replaced behind it.
        QCOMPARE(pending(), jsonObjects(R"([{"client_uuid": "a"}, {"client_uuid": "b"}])"));
        putFile(OfflineStore::kPendingFile, R"({"orders": [{"client_uuid": "edited by hand"}]})");
        // A file written by hand is read again in the same way.
        QCOMPARE(pending(), jsonObjects(R"([{"client_uuid": "edited by hand"}])"));
    }

    void overlappingChangesLoseNothing()
    {
        // Every change is a read of the whole file, then a write of it, with waits between:
        // started together, they would overwrite each other's work unless they take turns.
        constexpr int kOrders = 40;
        // All forty enqueues are created before any is awaited, so their read-then-write steps
        // could interleave.
        std::vector<QCoro::Task<>> enqueues;
        for (int i = 0; i < kOrders; ++i) {
            const QJsonObject queued{{"client_uuid", QString::number(i)}, {"local_id", -i}};
            enqueues.push_back(m_store->enqueueOrder(queued));
        }
        std::vector<QCoro::Task<>> changes;
        for (int i = 0; i < kOrders; ++i) {
            const QJsonObject created{{"server_id", 1000 + i}};
            // Each uuid gets an update setting server_id to 1000 plus its number.
            changes.push_back(discardResult(m_store->updatePendingOrder(QString::number(i), created)));
            // Every fourth uuid, 0, 4 and so on up to 36, is also removed after its update: ten
            // removals.
            if (i % 4 == 0)
                changes.push_back(m_store->removePendingOrder(QString::number(i)));
        }
        runSync(awaitAll(std::move(enqueues)));
        runSync(awaitAll(std::move(changes)));

        // Expected: the thirty uuids that are not multiples of four, in the order they were
        // queued, each with its local_id and server_id; for example uuid 5 has local_id -5 and
        // server_id 1005.
        Entries expected;
        for (int i = 0; i < kOrders; ++i) {
            if (i % 4 != 0)
                expected.append(
                    QJsonObject{{"client_uuid", QString::number(i)}, {"local_id", -i}, {"server_id", 1000 + i}});
        }
        QCOMPARE(pending(), expected);
    }
};

TAVELO_TEST_GUILESS_MAIN(TestOfflineStore)
#include "test_offline_store.moc"
