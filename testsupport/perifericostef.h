#pragma once

#include "platform/printer/servicoimpressao.h"

#include <QProcess>
#include <QString>
#include <QStringList>

// The peers of the card tests, built in the test tree (testsupport/falsos): a file-exchange TEF
// manager program polling its folder, and the dedicated TEF driver library. Both follow a
// script the test writes and keep a ledger of what they approved, confirmed, undid or
// cancelled, which the test reads.

// A manager in a folder (a local path): started by the test, or installed there as the program
// the till starts. It ends with the object (or when its folder goes).
class GerenciadorTeste
{
public:
    explicit GerenciadorTeste(QString pasta);
    ~GerenciadorTeste();
    GerenciadorTeste(const GerenciadorTeste &) = delete;
    GerenciadorTeste &operator=(const GerenciadorTeste &) = delete;

    // Starts the program on the folder, from the build tree.
    void inicia();
    // Copies the program into the folder under `nome` (the till starts it from there).
    void instala(const QString &nome);
    // Ends every copy started on the folder and waits for them.
    void para();

    // The script's lines, replacing the script ("CRT nega", "CNF perde", ...).
    void roteiro(const QStringList &linhas) const;
    // Lets a held request go on.
    void libera() const;
    // Waits until a request is held or lost (the file "travado"); false after the time.
    bool aguardatravado(int ms = 20000) const;
    // The ledger's states by transaction number, in order: "000001 CRT APROVADA".
    QStringList razao() const;
    QString estado(const QString &nsu) const;
    // The requests received, each as its lines.
    QList<QStringList> pedidos() const;
    // The lines of the last request of that command; empty when none came.
    QStringList ultimo(const QString &comando) const;
    int inicios() const;

    QString pasta;

private:
    QProcess m_processo;
};

// The driver installed as "dposdrv.so" in the installation folder, its folder being
// DUVELA_DPOS8_DIR (set by the caller): whole, or without "ConfirmaCartao", or without the
// three complete transactions.
class DriverTeste
{
public:
    enum Variante { Completo, SemConfirma, SemCompletas };
    explicit DriverTeste(const QString &pastainstalacao, Variante variante = Completo);
    void roteiro(const QStringList &linhas) const;
    void libera() const;
    // The same for the driver of the installation at hand (DUVELA_DPOS8_DIR), with no object
    // of it: a test's end letting go what it left held.
    static void liberadoambiente();
    bool aguardatravado(int ms = 20000) const;
    QStringList razao() const;
    QString estado(const QString &controle) const;
    // Writes a receipt file of the driver's folder as the driver would ("CUPONS/000123.003").
    void comprovante(const QString &nome, const QStringList &linhas) const;

    QString pasta;
};

// Lines of a text file, as the TEF files write them (CR, LF or CR LF); empty when missing.
QStringList linhasarquivo(const QString &arquivo);

// The system's printers in a test: one printer, "Recibo", that keeps the text of every page
// printed on it, or refuses the next `falhas` pages. Installed for its lifetime.
class ImpressoraTeste : public ServicoImpressao
{
public:
    ImpressoraTeste();
    ~ImpressoraTeste() override;
    QStringList impressoras() const override { return {QStringLiteral("Recibo")}; }
    QString padrao() const override { return QStringLiteral("Recibo"); }
    void
    imprime(const QString &impressora, const QTextDocument &documento, const PapelRolo &) override;

    QStringList paginas;
    int falhas = 0;

private:
    ServicoImpressao *m_anterior;
};
