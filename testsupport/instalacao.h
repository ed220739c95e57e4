#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh installation folder for one test: DUVELA_DIR points at a temporary folder holding
// an empty main database (and, on request, a traffic and a fiscal-XML database), and the
// shared data module is created on it. Everything goes away with the object.
class InstalacaoTeste
{
public:
    struct Opcoes
    {
        bool trafego = false;
        bool notas = false;
        bool criaGeral = true;
    };
    InstalacaoTeste();
    explicit InstalacaoTeste(Opcoes opcoes);
    ~InstalacaoTeste();

    QString pasta() const { return m_dir.path(); }
    // Local path of a file of the installation folder.
    QString arquivo(const QString &nome) const { return m_dir.filePath(nome); }
    // Writes a text file of the installation folder (lines joined with CRLF).
    void escreve(const QString &nome, const QString &conteudo) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_anterior;
    bool m_tinhaAnterior;
};

// The private MariaDB server the test script starts; tests that need it skip without it.
struct ServidorMysql
{
    QString host, usuario, senha;
    int porta = 0;
    static bool disponivel();
    static ServidorMysql doAmbiente();
    // Creates (or empties) a database for one test and returns its name.
    QString criabanco(const QString &nome) const;
};
