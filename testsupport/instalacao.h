#pragma once

#include <QString>
#include <QTemporaryDir>

class TConexao;

// A fresh installation folder for one test: DUVELA_DIR points at a temporary folder holding
// the main database copied from the template a new installation starts from (and, on
// request, the traffic and fiscal-XML databases from theirs), and the shared data module is
// created on it. The copies run without forced writes: a test needs no durability. Everything
// goes away with the object.
class InstalacaoTeste
{
public:
    struct Opcoes
    {
        bool trafego = false;
        bool notas = false;
        bool criaGeral = true;
        // Empty databases instead of the templates, for the few tests that build their own.
        bool vazio = false;
    };
    InstalacaoTeste();
    explicit InstalacaoTeste(Opcoes opcoes);
    ~InstalacaoTeste();

    QString pasta() const { return m_dir.path(); }
    // Local path of a file of the installation folder.
    QString arquivo(const QString &nome) const { return m_dir.filePath(nome); }
    // Writes a text file of the installation folder (lines joined with CRLF).
    void escreve(const QString &nome, const QString &conteudo) const;

    // The installation's files as they stand, copied into the folder `destino`; and such a
    // copy laid over this installation's. A test that repeats a run (a kill test, once per
    // cut) prepares the installation once and lays the copy down for each run. No database of
    // the installation may be open (no shared data module) while either runs.
    void guarda(const QString &destino) const;
    void restaura(const QString &origem) const;

    // Local path of a template database of the build ("s.fdb", "s4.fdb", "snotas.fdb").
    static QString modelo(const QString &nome);

private:
    QTemporaryDir m_dir;
    QByteArray m_anterior;
    bool m_tinhaAnterior;
};

// A text in the till's cipher, as its connection lines and platform keys are stored.
QString cifra(const QString &texto);

// The private MariaDB server the test script starts; tests that need it skip without it.
struct ServidorMysql
{
    QString host, usuario, senha;
    int porta = 0;
    // Whether the run has a server the till works on: false without one, and false when it
    // tells table names apart (the till refuses it, as Conexoes.* tests).
    static bool disponivel();
    // Whether the run has a server at all, and whether it tells table names apart
    // (lower_case_table_names=0).
    static bool existe();
    static bool diferencianomes();
    static ServidorMysql doAmbiente();
    // Creates (or empties) a database for one test and returns its name.
    // Its texts in the character set given (the four-byte UTF-8 by default).
    QString criabanco(const QString &nome,
                      const QString &conjunto = QStringLiteral("utf8mb4")) const;
    // A copy of a database of this server under another name (made or emptied now), through
    // the server's dump and client programs: far quicker than making the tables again.
    void copiabanco(const QString &de, const QString &para) const;
    // Drops a database of this server, if it is there.
    void apagabanco(const QString &nome) const;
    // Points a connection at a fresh database of this server (created or emptied now).
    void aponta(TConexao &conexao, const QString &banco) const;
    // Points a connection at a database of this server as it stands (another process's).
    void usa(TConexao &conexao, const QString &banco) const;
    // Points the main connection and the server's at a fresh database of this server that
    // holds the till's tables as the repair run leaves a store's MySQL database (the lists'
    // template part, then the run itself: some ten seconds), the dialect switched to MySQL.
    // The texts stay in the four-byte set, so that any character can be stored, unless a store's
    // own set is given ("latin1": its rows take a quarter of the room, as a store's do).
    void apontaprincipal(const QString &banco,
                         const QString &conjunto = QStringLiteral("utf8mb4")) const;
    // The main connection and the server's on a database of this server as it stands (one that
    // apontaprincipal made, in this process or another), the dialect switched to MySQL.
    void usaprincipal(const QString &banco) const;
};

// A table of a database of the test server held by a session of its own (LOCK TABLES ...
// WRITE), as another station's repair run altering it or a backup's lock would hold it: every
// other session's statement on it waits until solta() or the end of the object.
class TabelaPresa
{
public:
    TabelaPresa(const ServidorMysql &servidor, const QString &banco, const QString &tabela);
    ~TabelaPresa();
    TabelaPresa(const TabelaPresa &) = delete;
    TabelaPresa &operator=(const TabelaPresa &) = delete;
    void solta();

private:
    QString m_conexao;
};

// The name of a database of the test server that is this process's own: the name given and
// the process id, so that the tests CTest runs side by side never make, fill or drop the same
// one. The database (made by whatever points a connection at it) is dropped with this object,
// after the shared data module, whose open transaction would hold the drop, is gone; any other
// connection to it must go before.
class BancoMysqlTeste
{
public:
    explicit BancoMysqlTeste(const QString &base);
    ~BancoMysqlTeste();
    BancoMysqlTeste(const BancoMysqlTeste &) = delete;
    BancoMysqlTeste &operator=(const BancoMysqlTeste &) = delete;

    const QString nome;
};
