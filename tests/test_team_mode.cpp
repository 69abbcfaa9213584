// Working on a database server: the statements' translation, choosing and reaching the
// server, installing the call log. The connection tests need the throwaway server of ./test
// and are skipped without one.
#include "app/command_line.h"
#include "app/main_window.h"
#include "data/connection.h"
#include "data/failure.h"
#include "data/schema_upgrades.h"
#include "data/server_dialect.h"
#include "data/server_link.h"
#include "data/server_setup.h"
#include "data/shared_connection.h"
#include "test_support.h"
#include "ui/app_paths.h"
#include "ui/appearance.h"
#include "ui/prompts.h"

#include <QTest>

namespace {

template <class Fn> QString failureOf(Fn fn) {
    try {
        fn();
    } catch (const Failure& failure) {
        return failure.description();
    }
    return QStringLiteral("<no failure>");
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
                SchemaVersion());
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
            link.runScript("drop trigger calls_history on calls; drop trigger customers_kept on "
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
                           "update quorvane_schema set version = 2");
            link.execute("insert into Calls (Title) values ('Kept')");
        }
        ServerLink link(uri);
        QCOMPARE(QByteArray(link.run("select version from quorvane_schema")->text(0, 0)).toInt(),
                 SchemaVersion());
        link.execute("delete from Calls where Title='Kept'");
        QCOMPARE(QByteArray(link.run("select title from deletedcalls")->text(0, 0)),
                 QByteArray("Kept"));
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
};

QTEST_MAIN(ServerTest)
#include "test_team_mode.moc"
