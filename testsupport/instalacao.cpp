#include "instalacao.h"

#include "caminhosteste.h"
#include "core/conexao.h"
#include "core/criabanco.h"
#include "core/paths.h"
#include "core/ugeral.h"
#include "platform/cipher/evcriptografa.h"
#include "schema/modelos.h"
#include "schema/reparacao.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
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
    TEvCriptografa c;
    {
        Tgeral modelo;
        c.setChave(modelo.cripto.chave());
    }
    return c.TextToCriptoHex(texto);
}

InstalacaoTeste::InstalacaoTeste() : InstalacaoTeste(Opcoes{}) {}

InstalacaoTeste::InstalacaoTeste(Opcoes opcoes)
    : m_anterior(qgetenv("DUVELA_DIR")), m_tinhaAnterior(qEnvironmentVariableIsSet("DUVELA_DIR"))
{
    if (!m_dir.isValid()) throw std::runtime_error("no temporary folder");
    qputenv("DUVELA_DIR", m_dir.path().toUtf8());
    banco("c:\\duvela\\duvel.fdb", schema::modeloprincipal, opcoes.vazio);
    if (opcoes.trafego) banco("c:\\duvela\\trafego.fdb", schema::modelotrafego, opcoes.vazio);
    if (opcoes.notas) banco("c:\\duvela\\notas.fdb", schema::modelonotas, opcoes.vazio);
    if (opcoes.criaGeral) criageral();
}

InstalacaoTeste::~InstalacaoTeste()
{
    delete geral;
    geral = nullptr;
    if (m_tinhaAnterior) qputenv("DUVELA_DIR", m_anterior);
    else qunsetenv("DUVELA_DIR");
}

void InstalacaoTeste::escreve(const QString &nome, const QString &conteudo) const
{
    QFile f(arquivo(nome));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write");
    f.write(conteudo.toUtf8());
}

namespace {

// Every file under `de` copied to the same place under `para`, over what is there.
void copiapasta(const QString &de, const QString &para)
{
    QDirIterator it(de, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString origem = it.next();
        const QString destino = QDir(para).filePath(QDir(de).relativeFilePath(origem));
        QDir().mkpath(QFileInfo(destino).path());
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

bool ServidorMysql::disponivel() { return !qEnvironmentVariableIsEmpty("BALCORA_MYSQL_PORT"); }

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

void ServidorMysql::apontaprincipal(const QString &banco) const
{
    aponta(geral->conexao, banco);
    geral->pdv.desconecta();
    geral->pdv.beforeConnect = geral->conexao.beforeConnect;
    geral->tipobancodedados = 2;
    schema::Reparacao r;
    r.definedifusao({});
    const auto listas = schema::listasdobanco(QStringLiteral("principal"));
    r.executa(listas, schema::Reparacao::Passo::Base);
    r.executa(listas, schema::Reparacao::Passo::Reparo);
}

QString ServidorMysql::criabanco(const QString &nome) const
{
    const QString conexao = "criabanco-" + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QMYSQL", conexao);
        db.setHostName(host);
        db.setPort(porta);
        db.setUserName(usuario);
        db.setPassword(senha);
        if (!db.open()) throw std::runtime_error(db.lastError().text().toStdString());
        QSqlQuery q(db);
        q.exec("DROP DATABASE IF EXISTS " + nome);
        if (!q.exec("CREATE DATABASE " + nome + " CHARACTER SET utf8mb4"))
            throw std::runtime_error(q.lastError().text().toStdString());
        db.close();
    }
    QSqlDatabase::removeDatabase(conexao);
    return nome;
}
