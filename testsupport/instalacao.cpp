/*
 * Prepares and clears away the databases a test runs on. An installation sets DUVELA_DIR, then
 * lays down its database files, then creates the shared data module; destruction runs the other
 * way. The server half takes its address from the environment and sends each administrative
 * statement over a short-lived connection of its own, while the till's connections are redirected
 * by replacing their beforeConnect hook. The shared `geral` ties the halves together: it must
 * exist before the main connection is redirected and be gone before its folder or database is.
 */
#include "instalacao.h"

#include "caminhosteste.h"
#include "core/conexao.h"
#include "core/criabanco.h"
#include "core/paths.h"
#include "core/ugeral.h"
#include "platform/cipher/evcriptografa.h"
#include "schema/modelos.h"
#include "schema/reparacao.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <cstdio>
#include <stdexcept>

namespace {

void banco(const QString &arquivo, const QString &modelo, bool vazio)
{
    const QString destino = caminho(arquivo);
    if (vazio) {
        criabancofirebird(arquivo);
    } else {
        if (!QFile::copy(InstalacaoTeste::modelo(modelo), destino))
            throw std::runtime_error("cannot copy the template " + modelo.toStdString());
        // QFile::copy carries the template's permissions along, so a read-only template would give
        // a database that cannot be written.
        QFile::setPermissions(destino, QFile::ReadOwner | QFile::WriteOwner);
    }
    schema::defineescritaforcada(destino, false);
}

} // namespace

QString InstalacaoTeste::modelo(const QString &nome)
{
    return QDir(caminhosteste::modelos()).filePath(nome);
}

QString cifra(const QString &texto)
{
    return cifradasconexoes().TextToCriptoHex(texto);
}

InstalacaoTeste::InstalacaoTeste()
    : InstalacaoTeste(Opcoes{})
{}

// The old value and whether it was set are kept apart, because qgetenv gives an empty array both
// for an unset variable and for an empty one; the destructor needs the difference to put things
// back exactly.
InstalacaoTeste::InstalacaoTeste(Opcoes opcoes)
    : m_anterior(qgetenv("DUVELA_DIR"))
    , m_tinhaAnterior(qEnvironmentVariableIsSet("DUVELA_DIR"))
{
    if (!m_dir.isValid()) throw std::runtime_error("no temporary folder");
    qputenv("DUVELA_DIR", m_dir.path().toUtf8());
    banco("c:\\duvela\\duvel.fdb", schema::modeloprincipal, opcoes.vazio);
    if (opcoes.trafego) banco("c:\\duvela\\trafego.fdb", schema::modelotrafego, opcoes.vazio);
    if (opcoes.notas) banco("c:\\duvela\\notas.fdb", schema::modelonotas, opcoes.vazio);
    // Last, because the data module is created on the files copied above.
    if (opcoes.criaGeral) criageral();
}

InstalacaoTeste::~InstalacaoTeste()
{
    // The module goes while the folder still stands: m_dir removes it only after this body.
    // Deleting null does nothing, which covers criaGeral = false, and the reset to null keeps a
    // BancoMysqlTeste destroyed later from deleting the module twice.
    delete geral;
    geral = nullptr;
    if (m_tinhaAnterior)
        qputenv("DUVELA_DIR", m_anterior);
    else
        qunsetenv("DUVELA_DIR");
}

void InstalacaoTeste::escreve(const QString &nome, const QString &conteudo) const
{
    // Opened without QIODevice::Text, so line ends reach the file just as the caller gave them.
    QFile f(arquivo(nome));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write");
    f.write(conteudo.toUtf8());
}

namespace {

// Every file under `de` copied to the same place under `para`, over what is there.
void copiapasta(const QString &de, const QString &para)
{
    QDirIterator it(de, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString origem = it.next();
        // The path below `de` is kept: with de = /a and para = /b, /a/x/y.ini goes to /b/x/y.ini,
        // and mkpath makes /b/x first.
        const QString destino = QDir(para).filePath(QDir(de).relativeFilePath(origem));
        QDir().mkpath(QFileInfo(destino).path());
        // QFile::copy refuses an existing destination. Files under `para` with no counterpart in
        // `de` are left as they are.
        QFile::remove(destino);
        if (!QFile::copy(origem, destino))
            throw std::runtime_error("cannot copy " + origem.toStdString());
        QFile::setPermissions(destino, QFile::ReadOwner | QFile::WriteOwner);
    }
}

} // namespace

void InstalacaoTeste::guarda(const QString &destino) const
{
    copiapasta(pasta(), destino);
}

void InstalacaoTeste::restaura(const QString &origem) const
{
    copiapasta(origem, pasta());
}

namespace {

// A connection to the test server (to `banco` when given) under the name given, not yet open.
QSqlDatabase ligacaoservidor(const ServidorMysql &s,
                             const QString &conexao,
                             const QString &banco = {})
{
    // Qt keeps the connection registered under this name after the returned handle is gone;
    // whoever asked for it must call removeDatabase.
    QSqlDatabase db = QSqlDatabase::addDatabase("QMYSQL", conexao);
    db.setHostName(s.host);
    db.setPort(s.porta);
    db.setUserName(s.usuario);
    db.setPassword(s.senha);
    if (!banco.isEmpty()) db.setDatabaseName(banco);
    return db;
}

} // namespace

bool ServidorMysql::disponivel()
{
    // The port is tested here as well because diferencianomes() also answers false when there is
    // no server.
    return !qEnvironmentVariableIsEmpty("BALCORA_MYSQL_PORT") && !diferencianomes();
}

bool ServidorMysql::existe()
{
    // The port alone decides; doAmbiente() has defaults for the host and the user.
    return !qEnvironmentVariableIsEmpty("BALCORA_MYSQL_PORT");
}

bool ServidorMysql::diferencianomes()
{
    // Asked once per process: the static keeps the answer, and the message below is printed at
    // most once.
    static const bool diferencia = [] {
        if (!existe()) return false;
        const ServidorMysql s = doAmbiente();
        const QString conexao = "nomes-" + QUuid::createUuid().toString(QUuid::Id128);
        // Stays -1 when the open or the query fails, so a server that cannot be asked counts as
        // not telling names apart. Only a 0 read from it gives true.
        int valor = -1;
        {
            QSqlDatabase db = ligacaoservidor(s, conexao);
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec("select @@lower_case_table_names") && q.next()) valor = q.value(0).toInt();
                q.finish();
                db.close();
            }
        }
        // Outside the block above on purpose: the handle and the query must be destroyed before
        // the connection is removed, or Qt warns that it is still in use. noservidor() and solta()
        // keep the same order.
        QSqlDatabase::removeDatabase(conexao);
        if (valor == 0)
            std::fprintf(stderr, "The test server tells table names apart "
                                 "(lower_case_table_names=0): the till refuses it, and the tests "
                                 "that need it skip\n");
        return valor == 0;
    }();
    return diferencia;
}

ServidorMysql ServidorMysql::doAmbiente()
{
    ServidorMysql s;
    s.host = qEnvironmentVariable("BALCORA_MYSQL_HOST", "127.0.0.1");
    s.porta = qEnvironmentVariableIntValue("BALCORA_MYSQL_PORT");
    s.usuario = qEnvironmentVariable("BALCORA_MYSQL_USER", "root");
    s.senha = qEnvironmentVariable("BALCORA_MYSQL_PASSWORD");
    return s;
}

void ServidorMysql::aponta(TConexao &conexao, const QString &banco) const
{
    criabanco(banco);
    usa(conexao, banco);
}

void ServidorMysql::usa(TConexao &conexao, const QString &banco) const
{
    conexao.desconecta();
    // The server is captured by copy, so the hook still works after a temporary such as
    // doAmbiente()'s result is gone. Parameters are written when the hook runs, not here.
    conexao.beforeConnect = [s = *this, banco](TConexao &c) {
        c.limpaParams();
        c.setParam("DriverID", "MySQL");
        c.setParam("Server", s.host);
        c.setParam("Port", QString::number(s.porta));
        c.setParam("User_name", s.usuario);
        c.setParam("Password", s.senha);
        c.setParam("Database", banco);
    };
}

void ServidorMysql::apontaprincipal(const QString &banco, const QString &conjunto) const
{
    criabanco(banco, conjunto);
    // The repair run works through the main connection, so that must point at the new database
    // before r is used.
    usaprincipal(banco);
    schema::Reparacao r;
    r.definedifusao({});
    const auto listas = schema::listasdobanco(QStringLiteral("principal"));
    r.executa(listas, schema::Reparacao::Passo::Base);
    r.executa(listas, schema::Reparacao::Passo::Reparo);
}

void ServidorMysql::usaprincipal(const QString &banco) const
{
    // Dereferences geral, so the data module must have been created. The hook is then copied to
    // pdv, which sends both connections to the same database.
    usa(geral->conexao, banco);
    geral->pdv.desconecta();
    geral->pdv.beforeConnect = geral->conexao.beforeConnect;
    geral->tipobancodedados = 2;
}

namespace {

// One statement on the server outside any database; false when it fails.
bool noservidor(const ServidorMysql &s, const QString &sql, QString *falha = nullptr)
{
    // A fresh name per call: addDatabase under a name in use would replace that connection.
    const QString conexao = "servidor-" + QUuid::createUuid().toString(QUuid::Id128);
    bool feito = false;
    {
        QSqlDatabase db = ligacaoservidor(s, conexao);
        if (!db.open()) {
            if (falha) *falha = db.lastError().text();
        } else {
            QSqlQuery q(db);
            feito = q.exec(sql);
            if (!feito && falha) *falha = q.lastError().text();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(conexao);
    return feito;
}

} // namespace

QString ServidorMysql::criabanco(const QString &nome, const QString &conjunto) const
{
    QString falha;
    // CREATE runs only if DROP worked, and `falha` holds the server's text for whichever failed.
    // The name goes in unquoted, so it must be a plain identifier such as loja_4321.
    if (!noservidor(*this, "DROP DATABASE IF EXISTS " + nome, &falha) ||
        !noservidor(*this, "CREATE DATABASE " + nome + " CHARACTER SET " + conjunto, &falha))
        throw std::runtime_error(falha.toStdString());
    return nome;
}

void ServidorMysql::copiabanco(const QString &de, const QString &para) const
{
    criabanco(para);
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    // The client programs read the password from this variable, which keeps it off their command
    // lines.
    ambiente.insert(QStringLiteral("MYSQL_PWD"), senha);
    // --no-defaults must be the first argument to be accepted; it keeps the machine's option files
    // from changing the run.
    const QStringList servidor = {QStringLiteral("--no-defaults"), "--host=" + host,
                                  "--port=" + QString::number(porta), "--user=" + usuario};
    QProcess despejo, carga;
    despejo.setProcessEnvironment(ambiente);
    carga.setProcessEnvironment(ambiente);
    // Joined before either program starts, so the dump flows straight into the client without
    // passing through this process.
    despejo.setStandardOutputProcess(&carga);
    despejo.start(QStringLiteral("mariadb-dump"),
                  servidor + QStringList{QStringLiteral("--routines"), de});
    // the rows the repair run widened column by column exceed InnoDB's strict limit when
    // made at once
    carga.start(
        QStringLiteral("mariadb"),
        servidor +
            QStringList{QStringLiteral("--init-command=SET SESSION innodb_strict_mode=0"), para});
    // a few thousand statements on a loaded machine
    const bool feito = despejo.waitForFinished(300000) && carga.waitForFinished(300000) &&
                       despejo.exitCode() == 0 && carga.exitCode() == 0;
    // Each wait allows 300000 ms, five minutes. A timeout or a non-zero exit code of either
    // program lands here, and the message joins the error output of both.
    if (!feito)
        throw std::runtime_error("cannot copy the database " + de.toStdString() + ": " +
                                 despejo.readAllStandardError().toStdString() +
                                 carga.readAllStandardError().toStdString());
}

// The result is ignored, so a failed drop leaves the database in place and does not throw, as
// BancoMysqlTeste's destructor needs.
void ServidorMysql::apagabanco(const QString &nome) const
{
    // A transaction some connection left open on the database holds the drop: it is given up
    // after a while rather than hanging the test.
    noservidor(*this, "SET STATEMENT lock_wait_timeout=30 FOR DROP DATABASE IF EXISTS " + nome);
}

TabelaPresa::TabelaPresa(const ServidorMysql &s, const QString &banco, const QString &tabela)
    : m_conexao("presa-" + QUuid::createUuid().toString(QUuid::Id128))
{
    // The lock belongs to the session, and the session outlives this local handle because Qt keeps
    // it registered under m_conexao.
    QSqlDatabase db = ligacaoservidor(s, m_conexao, banco);
    QString falha;
    if (!db.open()) {
        falha = db.lastError().text();
    } else {
        QSqlQuery q(db);
        if (!q.exec("LOCK TABLES " + tabela + " WRITE")) falha = q.lastError().text();
    }
    if (!falha.isEmpty()) {
        // The destructor does not run for an object whose constructor throws, so the connection is
        // removed here, its handle released first.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_conexao);
        throw std::runtime_error("cannot hold the table " + tabela.toStdString() + ": " +
                                 falha.toStdString());
    }
}

TabelaPresa::~TabelaPresa()
{
    solta();
}

void TabelaPresa::solta()
{
    // An empty name marks the table as already released, so the destructor may follow an explicit
    // solta().
    if (m_conexao.isEmpty()) return;
    {
        // `false` keeps Qt from opening a closed connection again just to unlock.
        QSqlDatabase db = QSqlDatabase::database(m_conexao, false);
        QSqlQuery(db).exec(QStringLiteral("UNLOCK TABLES"));
        db.close();
    }
    QSqlDatabase::removeDatabase(m_conexao);
    m_conexao.clear();
}

// With base "loja" in process 4321 the name is loja_4321.
BancoMysqlTeste::BancoMysqlTeste(const QString &base)
    : nome(base + "_" + QString::number(QCoreApplication::applicationPid()))
{}

BancoMysqlTeste::~BancoMysqlTeste()
{
    delete geral;
    geral = nullptr;
    // Without a usable server there is nothing to drop, so a skipped test ends quietly.
    if (ServidorMysql::disponivel()) ServidorMysql::doAmbiente().apagabanco(nome);
}
