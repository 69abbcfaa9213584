// Working on a database server: the statements' translation, choosing and reaching the
// server, installing the call log. The connection tests need the throwaway server of ./test
// and are skipped without one.
#include "app/command_line.h"
#include "app/main_window.h"
#include "calls/call_editor.h"
#include "data/backup.h"
#include "data/connection.h"
#include "data/failure.h"
#include "data/recordset.h"
#include "data/schema_upgrades.h"
#include "data/server_dialect.h"
#include "data/server_link.h"
#include "data/server_setup.h"
#include "data/server_upgrades.h"
#include "data/shared_connection.h"
#include "exchange/attachments_window.h"
#include "records/attachment_store.h"
#include "records/call_summary.h"
#include "records/deletions.h"
#include "test_support.h"
#include "ui/app_paths.h"
#include "ui/appearance.h"
#include "ui/error_trap.h"
#include "ui/prompts.h"
#include "ui/read_only_login.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QPushButton>
#include <QSysInfo>
#include <QTest>
#include <QThread>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrlQuery>
#include <thread>
#include <tuple>

namespace {

// The URI with another login.
QString asLogin(const QString& uri, const QString& login) {
    QUrl url(uri);
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("user"));
    query.addQueryItem(QStringLiteral("user"), login);
    url.setQuery(query);
    return url.toString();
}

// The URI as `login`, a login made once per server with `role`.
QString withRole(const QString& uri, const QString& login, const QString& role) {
    ServerLink(uri, false)
        .run(QStringLiteral("do $$ begin if not exists (select 1 from pg_roles where "
                            "rolname = '%1') then create role %1 login in role %2; "
                            "end if; end $$")
                 .arg(login, role));
    return asLogin(uri, login);
}

int runCommand(const QStringList& arguments, QString* output) {
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    const int status = RunCommands(QStringList{"quorvane"} + arguments, outStream, errStream);
    *output = out + err;
    return status;
}

} // namespace

class ServerTest : public QObject {
    Q_OBJECT

private slots:
    void statementsAreTranslated_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bracketed names")
            << "select * from [Calls Extended] where [Assigned To]=3"
            << "select * from \"calls extended\" where \"assigned to\"=3";
        QTest::newRow("brackets inside text stay") << "update Calls set Title='[Note] it''s [x]'"
                                                   << "update Calls set Title='[Note] it''s [x]'";
        QTest::newRow("quote in a name") << "select 1 as [a\"b]"
                                         << "select 1 as \"a\"\"b\"";
        QTest::newRow("first of ids") << "SELECT First(Employees.ID) AS [MaxID] FROM Employees"
                                      << "SELECT first(Employees.ID ORDER BY Employees.id) AS "
                                         "\"maxid\" FROM Employees";
        QTest::newRow("last of a value list")
            << "SELECT Last(Status.Status) AS [MaxID] FROM Status"
            << "SELECT last(Status.Status) AS \"maxid\" FROM Status";
        QTest::newRow("words first and last") << "select [Last Name], First from x where a=(1)"
                                              << "select \"last name\", First from x where a=(1)";
        QTest::newRow("unclosed bracket") << "select [oops"
                                          << "select [oops";
    }
    void statementsAreTranslated() {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QCOMPARE(ServerStatement(sql), expected);
    }

    void anUnreachableServerIsReportedWithWhatToCheck() {
        TestEnvironment env;
        ScriptedPrompts prompts;
        prompts.answer(Prompts::Ignore);
        Form1::UseServer("postgresql:///calls?host=/nonexistent&user=desk");
        auto window = StartProgram();
        QVERIFY(!prompts.boxes.empty());
        const QString text = prompts.boxes.front().text;
        QVERIFY2(text.contains("No such file or directory") && text.contains("~/.pgpass") &&
                     text.contains("Retry once the cause is put right"),
                 qPrintable(text));
        // No quiet fallback to the local file: the list stays empty and no connection is open.
        QCOMPARE(SharedConnection().state(), 0);
    }

    void aPasswordInTheSettingsIsRefused() {
        TestEnvironment env;
        SaveSetting(kVendor, kProductTitle, "Server", "postgresql://desk:secret@host/calls");
        QVERIFY(failureOf([] { Form1::ServerUri(); }).contains("~/.pgpass"));
        QCOMPARE(ServerLink::displayed("postgresql://desk:secret@host/calls"),
                 QStringLiteral("postgresql://desk@host/calls"));
    }

    // A password (S3cr...) shows in no form, and a command line that holds one is refused.
    void passwordsAreNeverShown_data() {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("shown");
        QTest::newRow("user and password, empty parameter")
            << "postgresql://al:S3cr%40x@h:5/c?password="
            << "postgresql://al@h:5/c";
        QTest::newRow("parameter amid others")
            << "postgres://al@h/c?sslmode=verify-full&password=S3cr-77&connect_timeout=3"
            << "postgres://al@h/c?sslmode=verify-full&connect_timeout=3";
        QTest::newRow("only parameter, encoded name") << "POSTGRESQL:///c?pass%77ord=S3cr%27q%22%5C"
                                                      << "POSTGRESQL:///c";
        QTest::newRow("keyword string") << "host=h password='S3cr b\\' c' dbname=%_[*"
                                        << "host=h dbname=%_[*";
        QTest::newRow("none") << "postgresql://al@h/pass?passwords=1"
                              << "postgresql://al@h/pass?passwords=1";
    }
    void passwordsAreNeverShown() {
        QFETCH(QString, uri);
        QFETCH(QString, shown);
        QCOMPARE(ServerLink::displayed(uri), shown);
        QCOMPARE(ServerLink::holdsPassword(uri), uri.contains("S3cr"));
        if (!uri.contains("S3cr"))
            return;
        TestEnvironment env;
        for (const QStringList& arguments :
             {QStringList{"--server", uri, "--check"}, QStringList{"--init-server", uri},
              QStringList{"--copy-to", uri}}) {
            QString output;
            QCOMPARE(runCommand(arguments, &output), 2);
            QVERIFY2(output.contains("~/.pgpass") && !output.contains("S3cr"), qPrintable(output));
        }
    }

    void initServerInstallsOnlyIntoAnEmptyDatabase() {
        if (!TestEnvironment::onServer())
            QSKIP("needs the database server of ./test");
        TestEnvironment env;
        const QString full = env.serverUri();
        QString output;
        QCOMPARE(runCommand({"--init-server", full}, &output), 1);
        QVERIFY2(output.contains("not empty"), qPrintable(output));

        ServerLink(full).run("create database fresh_install_test");
        QUrl fresh(full);
        fresh.setPath("/fresh_install_test");
        QCOMPARE(runCommand({"--init-server", fresh.toString()}, &output), 0);
        {
            ServerLink link(fresh.toString());
            QCOMPARE(
                QByteArray(link.run("select version from quorvane_schema")->text(0, 0)).toInt(),
                ServerSchemaVersion());
        }
        ServerLink(full).run("drop database fresh_install_test with (force)");
        QVERIFY(
            failureOf([&] { ServerLink link(fresh.toString()); }).contains("fresh_install_test"));
    }

    void aCallLogOfSchemaTwoIsUpgradedOnConnect() {
        if (!TestEnvironment::onServer())
            QSKIP("needs the database server of ./test");
        TestEnvironment env;
        const QString uri = env.newServerDatabase();
        {
            // The call log as the previous version installed it.
            ServerLink link(uri, false);
            link.runScript("drop table attachments, attachmentcontents, attachmentpieces; "
                           "drop function attachments_history, attachment_contents_gone; "
                           "drop trigger calls_history on calls; drop trigger customers_kept on "
                           "customers; drop trigger employees_kept on employees; drop trigger "
                           "status_kept on status_entries; drop trigger category_kept on "
                           "category_entries; drop trigger priority_kept on priority_entries; "
                           "drop table callhistory, deletions, deletedcalls, deletedpeople, "
                           "deletedvalues; drop function calls_history, people_kept, value_kept, "
                           "current_deletion, changedby, changetime; "
                           "drop trigger calls_inserted on calls; drop trigger calls_updated on "
                           "calls; drop trigger calls_deleted on calls; drop trigger "
                           "calls_changed on calls; drop function calls_announce_rows; create "
                           "trigger calls_changed after insert or update or delete or truncate "
                           "on calls for each statement execute function calls_announce(); "
                           "alter table calls drop constraint calls_assigned_to, drop "
                           "constraint calls_opened_by, drop constraint calls_resolved_by, "
                           "drop constraint calls_caller, drop constraint calls_status, drop "
                           "constraint calls_category, drop constraint calls_priority; drop "
                           "index callsbyresolvedby; "
                           "update quorvane_schema set version = 2");
            link.execute("insert into Calls (Title) values ('Kept')");
            // Such a log could hold calls that name people and values gone since.
            link.execute("insert into Calls (Title,[Assigned To],Status) values ('Gone',9,'x')");
        }
        ServerLink link(uri);
        QCOMPARE(QByteArray(link.run("select version from quorvane_schema")->text(0, 0)).toInt(),
                 ServerSchemaVersion());
        link.execute("delete from Calls where Title='Kept'");
        QCOMPARE(QByteArray(link.run("select title from deletedcalls")->text(0, 0)),
                 QByteArray("Kept"));
        // The checks came with the upgrade: the call there stays, a new one like it is refused.
        QCOMPARE(QByteArray(link.run("select count(*) from calls where title='Gone'")->text(0, 0)),
                 QByteArray("1"));
        for (const char* insert : {"insert into Calls (Title,[Assigned To]) values ('New',9)",
                                   "insert into Calls (Title,Status) values ('New','x')"})
            QVERIFY(failureOf([&] {
                        link.execute(insert);
                    }).contains("names a person or value that no longer exists"));
    }

    void copyToMovesEveryRowAndLeavesTheFileAsItWas() {
        if (!TestEnvironment::onServer())
            QSKIP("needs the database server of ./test");
        TestEnvironment env;
        env.installDatabase();
        const QStringList statements{
            "insert into Employees ([First Name],[Last Name],Notes) values ('Ann','O''Neill',"
            "'tab\there\nnew line \\ back')",
            "insert into Employees ([First Name],[Last Name]) values ('Bo',NULL)",
            "insert into Customers ([First Name],[Last Name],City) values ('Zoë','Ünal','Köln')",
            "insert into [Status] values ('Open')",
            "insert into [Status] values ('Closed')",
            "insert into [Categories] values ('Network')",
            "insert into [Priorities] values ('High')",
            "insert into Calls (Title,[Assigned To],[Opened By],[Opened Date],Status,Category,"
            "Priority,Comments,[Due Date],[Resolved By],[Resolved Date],Caller,[Call Time]) values "
            "('It''s down',1,2,'1/2/2026','Open','Network','High','multi\r\nline','3/4/2026 "
            "2:30 PM',NULL,NULL,1,'1/2/2026')",
            "insert into Calls (Title,Status) values ('Gone','Closed')",
            "insert into Calls (Title,Status,[Resolved Date]) values ('Done','Closed','5/6/2026')",
            "delete from Calls where Title='Done'"};
        QStringList local;
        {
            Connection file;
            file.open("provider=microsoft.jet.oledb.4.0;data source=" + env.databasePath());
            for (const QString& sql : statements)
                file.execute(sql);
            // Ids of two digits and more, which sort as texts otherwise.
            for (int i = 0; i < 10; ++i)
                file.execute("insert into Customers ([First Name]) values ('More')");
        }
        QFile before(env.databasePath());
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();
        before.close();
        const QString target = env.newServerDatabase();
        QString output;
        QCOMPARE(runCommand({"--copy-to", target}, &output), 0);
        QVERIFY2(output.contains("Calls: 2 rows copied and compared"), qPrintable(output));
        QFile after(env.databasePath());
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), bytes);

        // Every saved query reads the same on the server as in the file.
        ReleaseSharedConnection();
        CreateSharedConnection();
        SharedConnection().open("provider=microsoft.jet.oledb.4.0;data source=" +
                                env.databasePath());
        const QStringList queries{
            "select * from [Calls Extended] order by ID", "select * from [Employees Extended]",
            "select * from [Customers Extended]", "select * from Status order by Status",
            "SELECT Last(Status.Status) AS [MaxID] FROM Status"};
        for (const QString& query : queries)
            local << Rows(query);
        ReleaseSharedConnection();
        CreateSharedConnection();
        SharedConnection().open(target);
        QStringList remote;
        for (const QString& query : queries)
            remote << Rows(query);
        QCOMPARE(remote, local);
        // New rows continue after the highest id ever given, also a deleted one.
        Exec("insert into Calls (Title) values ('Next')");
        QCOMPARE(Scalar("select max(ID) from Calls").toInt(), 4);

        // A database that holds rows takes no copy.
        QCOMPARE(runCommand({"--copy-to", target}, &output), 1);
        QVERIFY2(output.contains("not empty"), qPrintable(output));
        QCOMPARE(Count("select count(*) from Calls"), 3);
    }

    // What a login may do follows the role it was given; each desk names itself.
    void loginsReadOrWriteAsTheirRoleAllows() {
        if (!TestEnvironment::onServer())
            QSKIP("needs the database server of ./test");
        TestEnvironment env;
        env.openSharedConnection();
        Exec("insert into Calls (Title) values ('Printer jam')");
        {
            QBuffer photo;
            photo.setData("photo");
            photo.open(QIODevice::ReadOnly);
            SharedConnection().beginTransaction();
            Attachments::Store(SharedConnection(), 1, photo, "photo.jpg", 100);
            SharedConnection().commit();
        }
        QCOMPARE(Scalar("select application_name from pg_stat_activity where pid = "
                        "pg_backend_pid()")
                     .toString(),
                 ServerLink::applicationName());
        QVERIFY(ServerLink::applicationName().startsWith(QCoreApplication::applicationName()));
        QVERIFY(ServerLink::applicationName().endsWith("@" + QSysInfo::machineHostName()));
        ReleaseSharedConnection();
        ServerLink(env.serverUri())
            .run("do $$ begin "
                 "if not exists (select 1 from pg_roles where rolname = 'desk_reader') then "
                 "create role desk_reader login in role quorvane_reader; end if; "
                 "if not exists (select 1 from pg_roles where rolname = 'desk_nobody') then "
                 "create role desk_nobody login; end if; end $$");
        const QString reader = asLogin(env.serverUri(), "desk_reader");

        // A reader lists, exports and is told once that it may only read.
        ScriptedPrompts prompts;
        Form1::UseServer(reader);
        auto window = StartProgram();
        QCOMPARE(window->ListView1->model()->rowCount(), 1);
        const QString readOnly =
            QStringLiteral(
                "This login may only read the call log in %1: the calls can be listed, found, "
                "exported and printed, but nothing can be saved. To change calls, ask the "
                "administrator of the database server to grant this login the role "
                "quorvane_writer.")
                .arg(ServerLink::displayed(reader));
        QCOMPARE(prompts.texts(), QStringList{readOnly});
        // The commands that would write are disabled and say why; a write that comes all the
        // same is told plainly, never as an error report.
        for (const char* name : {"PushButton1", "PushButton2", "PushButton3", "PushButton4"}) {
            const auto* button = window->findChild<QPushButton*>(name);
            QCOMPARE(button->toolTip() == ReadOnlyLoginTip(), !button->isEnabled());
            QCOMPARE(button->isEnabled(), QByteArray(name) == "PushButton1");
        }
        Form2 editor;
        editor.Form_Load();
        QVERIFY(!editor.PushButton2->isEnabled() && !editor.PushButton7->isEnabled());
        QVERIFY(editor.PushButton1->isEnabled() && editor.PushButton9->isEnabled());
        // A reader opens and saves attachments, and neither adds nor removes them.
        AttachmentsWindow attachments(1, "Printer jam");
        QCOMPARE(attachments.list()->topLevelItemCount(), 1);
        QVERIFY(!attachments.addButton()->isEnabled() && !attachments.removeButton()->isEnabled());
        QVERIFY(attachments.openButton()->isEnabled() && attachments.saveButton()->isEnabled());
        QCOMPARE(attachments.addButton()->toolTip(), ReadOnlyLoginTip());
        for (int command = 0; command < 2; ++command) {
            ErrorTrap trap("Form1", "PushButton3_Click");
            trap.run(104, [] { Exec("delete from Calls"); });
        }
        QCOMPARE(prompts.texts(), QStringList({readOnly, readOnly, readOnly}));
        // A desk on a server keeps no database file of its own.
        QVERIFY(!QFile::exists(env.databasePath()));
        QCOMPARE(failureOf([] { Exec("insert into Calls (Title) values ('Mine')"); }), readOnly);
        window.reset();
        QCOMPARE(Scalar("select count(*) from calls").toInt(), 1);
        ReleaseSharedConnection();
        QString output;
        const QString csv = env.dataHome() + "/calls.csv";
        QCOMPARE(runCommand({"--server", reader, "--export-csv", csv}, &output), 0);
        QVERIFY(QFile(csv).size() > 0);

        // A login without a role is told which to ask for.
        const QString refused = failureOf(
            [&] { ServerLink link(asLogin(env.serverUri(), QStringLiteral("desk_nobody"))); });
        QVERIFY2(refused.contains("no right to read") && refused.contains("quorvane_reader"),
                 qPrintable(refused));
        QCOMPARE(ServerLink(env.serverUri())
                     .run("select count(*) from calls where title = 'Mine'")
                     ->text(0, 0),
                 QByteArray("0"));
    }

    // The history and the kept copies are written by the program's triggers alone: a writer
    // can neither add to them by hand nor change or delete them, nor the schema's version.
    void aWriterCannotBendTheHistory_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("upgraded");
        QTest::newRow("history added") << "insert into callhistory (callid, \"changed at\", "
                                          "field) values (1, '2026-01-02 00:00:00', 'title')"
                                       << false;
        QTest::newRow("history changed")
            << "update callhistory set newvalue = '%_''\"\\[*'" << false;
        QTest::newRow("history deleted") << "delete from callhistory" << false;
        QTest::newRow("history emptied") << "truncate callhistory" << false;
        QTest::newRow("kept copy added") << "insert into deletedcalls (deletion, id, title) "
                                            "select deletion, 7, title from deletedcalls"
                                         << false;
        QTest::newRow("kept copy changed") << "update deletedcalls set title = 'Forged'" << false;
        QTest::newRow("deletion rewritten")
            << "update deletions set \"deleted by\" = 'Forged'" << false;
        QTest::newRow("schema changed") << "update quorvane_schema set version = 1" << false;
        QTest::newRow("schema deleted") << "delete from quorvane_schema" << false;
        // The triggers rewritten by an upgrade still run as the owner.
        QTest::newRow("upgraded: history added")
            << "insert into callhistory (callid, \"changed at\", field) values (1, "
               "'2026-01-02', 'title')"
            << true;
        QTest::newRow("upgraded: history deleted") << "delete from callhistory" << true;
    }
    void aWriterCannotBendTheHistory() {
        if (!TestEnvironment::onServer())
            QSKIP("needs the database server of ./test");
        QFETCH(QString, statement);
        QFETCH(bool, upgraded);
        TestEnvironment env;
        if (upgraded) {
            ServerLink(env.serverUri()).run("update quorvane_schema set version = 8");
            ServerLink owner(env.serverUri());
        }
        Connection desk;
        desk.open(withRole(env.serverUri(), "desk_writer", "quorvane_writer"));
        desk.execute("insert into Calls (Title) values ('Kept')");
        Deletions::Run(desk, [&] { desk.execute("delete from Calls where Title='Kept'"); });
        QVERIFY2(failureOf([&] { desk.server()->run(statement); }).contains("no right"),
                 qPrintable(statement));
        // An undelete by the writer still puts the call back from its kept copy.
        QCOMPARE(Deletions::RestoreCalls(desk, {1}), QList<qint64>{1});
        ServerLink owner(env.serverUri());
        QCOMPARE(owner.run("select title from calls")->text(0, 0), QByteArray("Kept"));
        QCOMPARE(owner.run("select count(*) from deletedcalls")->text(0, 0), QByteArray("0"));
        QCOMPARE(owner.run("select version from quorvane_schema")->text(0, 0),
                 QByteArray::number(ServerSchemaVersion()));
        QCOMPARE(owner
                     .run("select string_agg(coalesce(newvalue, '-'), ',' order by id) from "
                          "callhistory where \"changed by\" like 'desk_writer (%'")
                     ->text(0, 0),
                 QByteArray("Kept,-,Kept"));
    }

    // Only the login that owns the call log makes its indexes: the desks of other logins
    // never try, and leave no error in the server's log.
    void desksLeaveNoErrorInTheServerLog() {
        if (!TestEnvironment::onServer())
            QSKIP("needs the database server of ./test");
        TestEnvironment env;
        const QString database = QUrl(env.serverUri()).path().mid(1);
        const auto indexes = [&] {
            return QByteArray(ServerLink(env.serverUri(), false)
                                  .run("select count(*) from pg_indexes where tablename = "
                                       "'calls' and indexname in ('calls_open', "
                                       "'calls_by_opened_date', 'calls_by_resolved_date', "
                                       "'calls_comments_folded')")
                                  ->text(0, 0));
        };
        QCOMPARE(indexes(), QByteArray("4"));
        // A call log that lacks some, as an earlier version left it.
        ServerLink(env.serverUri()).run("drop index calls_open, calls_comments_folded");
        for (const char* role : {"quorvane_writer", "quorvane_reader", "quorvane_writer"}) {
            Connection desk;
            desk.open(withRole(env.serverUri(), QString(role).replace("quorvane", "desk"), role));
            if (!desk.readOnly()) {
                desk.execute("insert into Calls (Title,Comments) values ('Jam','It''s %_')");
                desk.execute("update Calls set Comments='x' where Title='Jam'");
                Deletions::Run(desk, [&] { desk.execute("delete from Calls where ID=1"); });
            }
            ReadCallSummary(desk, QDate::currentDate());
            Recordset found;
            found.open("select * from Calls where Comments like '%t''s%'", desk);
        }
        QCOMPARE(indexes(), QByteArray("2"));
        // The owner's desk puts them back.
        ServerLink(env.serverUri());
        QCOMPARE(indexes(), QByteArray("4"));
        QFile log(qEnvironmentVariable("QUORVANE_SERVER_DIR") + "/server.log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        QStringList errors;
        for (const QByteArray& line : log.readAll().split('\n')) {
            if (line.contains("@" + database.toUtf8() + " ") && line.contains("ERROR"))
                errors << QString::fromUtf8(line);
        }
        QCOMPARE(errors, QStringList());
    }

    // The server's call log goes into a file and from there into an empty server, whole.
    void backupOfTheServerIsRestoredWhole() {
        if (!TestEnvironment::onServer())
            QSKIP("needs the database server of ./test");
        TestEnvironment env;
        env.openSharedConnection();
        for (const char* sql :
             {"insert into Employees ([First Name],[Last Name]) values ('Ann','O''Neill')",
              "insert into Customers ([First Name],City) values ('Zoë','Köln')",
              "insert into [Status] values ('Open')", "insert into [Categories] values ('Network')",
              "insert into [Priorities] values ('High')",
              "insert into Calls (Title,[Assigned To],[Opened By],[Opened Date],Status,Category,"
              "Priority,Comments,Caller,[Call Time]) values ('It''s down',1,1,'1/2/2026','Open',"
              "'Network','High','two\r\nlines',1,'1/2/2026 2:30 PM')",
              "insert into Calls (Title) values ('Second')",
              "insert into Calls (Title,Comments) values ('Gone','%_''\"\\[*')",
              "insert into [Priorities] values ('Low')",
              "update Calls set Title='Secondly' where Title='Second'"})
            Exec(sql);
        // Attachments go along byte for byte: one of several pieces, one removed, one of the
        // call deleted.
        QByteArray photo(Attachments::kPieceSize * 2 + 7, Qt::Uninitialized);
        for (int i = 0; i < photo.size(); ++i)
            photo[i] = char(i % 251);
        for (const auto& [call, name, bytes] :
             {std::tuple{1, "photo's.jpg", photo}, std::tuple{2, "old.txt", QByteArray("old")},
              std::tuple{3, "gone.pdf", QByteArray("%PDF")}}) {
            QBuffer source;
            source.setData(bytes);
            source.open(QIODevice::ReadOnly);
            SharedConnection().beginTransaction();
            Attachments::Store(SharedConnection(), call, source, name, photo.size());
            SharedConnection().commit();
        }
        Attachments::Remove(SharedConnection(), 2);
        Deletions::Run(SharedConnection(), [] { Exec("delete from Calls where Title='Gone'"); });
        Deletions::Run(SharedConnection(),
                       [] { Exec("delete from [Priorities] where Priority='Low'"); });
        // The history and the kept copies go along as they were, with their times and logins.
        const QStringList kept{"select * from callhistory order by id",
                               "select * from deletions order by id",
                               "select * from deletedcalls",
                               "select * from deletedvalues",
                               "select * from attachments order by id",
                               "select * from attachmentcontents order by id",
                               "select content, piece, md5(data) from attachmentpieces order by "
                               "content, piece"};
        const auto keptRows = [&] {
            QStringList rows;
            for (const QString& sql : kept)
                rows << Rows(sql);
            return rows;
        };
        const QStringList history = keptRows();
        QVERIFY(history.size() > 8);
        const QString query = QStringLiteral("select * from [Calls Extended]");
        const QStringList calls = Rows(query);
        ReleaseSharedConnection();

        // A plain database file and a compact backup alike.
        for (const QString name : {"/server-backup.mdb", "/server-backup.backup"}) {
            QString output;
            const QString file = env.dataHome() + name;
            QCOMPARE(runCommand({"--server", env.serverUri(), "--backup", file}, &output), 0);
            QVERIFY2(output.contains("Calls: 2 rows") &&
                         output.contains("AttachmentPieces: 5 rows"),
                     qPrintable(output));
            QCOMPARE(Backups::isCompact(file), name.endsWith(".backup"));
            const QString target = env.newServerDatabase();
            QCOMPARE(runCommand({"--server", target, "--restore", file}, &output), 0);
            QVERIFY2(output.contains("Calls: 2 rows copied and compared"), qPrintable(output));
            CreateSharedConnection();
            SharedConnection().open(target);
            QCOMPARE(Rows(query), calls);
            QCOMPARE(keptRows(), history);
            // What was deleted can be put back there.
            QCOMPARE(Deletions::RestoreCalls(SharedConnection(), {3}), QList<qint64>{3});
            ReleaseSharedConnection();
        }
        QCOMPARE(QDir(env.dataHome()).entryList({"*rows*", "*.part"}), QStringList());
    }

    // A connection that the server dropped (its administrator ended it, the network failed)
    // is made again by the next statement.
    void aDroppedConnectionComesBackByItself() {
        if (!TestEnvironment::onServer())
            QSKIP("needs the database server of ./test");
        TestEnvironment env;
        env.openSharedConnection();
        const int before = SharedConnection().server()->backendId();
        ServerLink admin(env.serverUri());
        admin.run("select pg_terminate_backend($1)", {QString::number(before)});
        QTRY_VERIFY(
            admin.run("select 1 from pg_stat_activity where pid = $1", {QString::number(before)})
                ->rows() == 0);
        Exec("insert into Calls (Title) values ('Back')");
        QCOMPARE(Rows("select Title from Calls"), QStringList{"Back"});
        QVERIFY(SharedConnection().server()->backendId() != before);
    }

    // The connection is lost while the server is deciding a commit: the commit is looked up,
    // and one that did not land is made by the next try, once. Alike for a transaction of
    // several round trips and for a statement sent with its commit in one.
    void aCommitLostInFlightIsLookedUp_data() {
        QTest::addColumn<bool>("alone");
        QTest::newRow("transaction") << false;
        QTest::newRow("one round trip") << true;
    }
    void aCommitLostInFlightIsLookedUp() {
        if (!TestEnvironment::onServer())
            QSKIP("needs the database server of ./test");
        QFETCH(bool, alone);
        TestEnvironment env;
        env.openSharedConnection();
        Exec("insert into Employees ([First Name]) values ('Nora')");
        // The commit's check that the employee exists waits for this desk's lock on her.
        auto holder = env.openOtherDesk();
        holder->beginTransaction();
        holder->server()->run("select * from employees where id = 1 for update");
        const QString pid = QString::number(SharedConnection().server()->backendId());
        std::thread ender([&] {
            QThread::msleep(500);
            ServerLink(env.serverUri()).run("select pg_terminate_backend($1)", {pid});
        });
        const QString insert = QStringLiteral("insert into Calls (Title,[Assigned To]) values "
                                              "('Once',1)");
        const QString lost = failureOf([&] {
            if (alone) {
                SharedConnection().executeAlone(insert);
                return;
            }
            SharedConnection().beginTransaction();
            Exec(insert);
            SharedConnection().commit();
        });
        ender.join();
        holder->rollback();
        QVERIFY2(lost.contains("the save did not reach the server"), qPrintable(lost));
        QCOMPARE(Count("select count(*) from Calls"), 0);
        alone ? SharedConnection().executeAlone(insert) : Exec(insert);
        QCOMPARE(Count("select count(*) from Calls"), 1);
    }

    // An encrypted connection to a server whose certificate names another host is refused.
    void aServerOfAnotherNameIsRefused() {
        if (!TestEnvironment::onServer() ||
            !qEnvironmentVariable("QUORVANE_TEST_SERVER").contains("verify-full"))
            QSKIP("needs the encrypted database server of ./test");
        TestEnvironment env;
        QUrl url(env.serverUri());
        url.setHost(QStringLiteral("127.0.0.1"));
        const QString refused = failureOf([&] { ServerLink link(url.toString()); });
        QVERIFY2(refused.contains("its certificate does not prove that it is the server named"),
                 qPrintable(refused));
    }
};

QTEST_MAIN(ServerTest)
#include "test_team_mode.moc"
