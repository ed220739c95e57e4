#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <map>
#include <stdexcept>
#include <vector>

// The fiscal printer (ECF) as the till's routines use it: its state, clock, serial and
// counters, and the few commands they give it. Amounts are in ten-thousandths. No maker's
// protocol is spoken here: a store without a fiscal printer runs SemImpressoraFiscal, and the
// tests run ImpressoraFiscalFalsa.
namespace ecf {

class ErroECF : public std::runtime_error
{
public:
    explicit ErroECF(const QString &texto)
        : std::runtime_error(texto.toStdString())
    {}
};

// The printer's states, in the order the state names of the till follow.
enum class EstadoECF {
    NaoInicializada,
    Desconhecido,
    Livre,
    Venda,
    Pagamento,
    Relatorio,
    Bloqueada,
    RequerZ,
    RequerX,
    NaoFiscal
};

class ImpressoraFiscal
{
public:
    virtual ~ImpressoraFiscal() = default;

    // Whether a fiscal printer is there at all (false: none is configured).
    virtual bool fiscal() const = 0;
    // Whether it answers within the time.
    virtual bool EmLinha(int limiteMs) = 0;
    virtual EstadoECF Estado() = 0;
    virtual QDateTime DataHora() = 0;
    virtual QString NumSerie() = 0;
    virtual QString NumCupom() = 0; // COO
    virtual QString NumCCF() = 0;
    virtual QString NumGRG() = 0;
    virtual QString NumCDC() = 0;
    virtual QString NumGNF() = 0;
    virtual QString NumCRO() = 0;
    virtual QString NumCRZ() = 0;
    virtual qint64 GrandeTotal() = 0;
    virtual qint64 TotalCancelamentos() = 0;
    virtual qint64 TotalCancelamentosISSQN() = 0;

    virtual void ReducaoZ(const QDateTime &dataHora) = 0;
    virtual void LeituraX() = 0;
    virtual void CancelaCupom() = 0;
    virtual void AbreGaveta() = 0;
    bool GavetaSinalInvertido = false;
    virtual void RelatorioGerencial(const QStringList &linhas, int copias, int indice) = 0;
    virtual void FechaRelatorio() = 0;
    virtual void
    ProgramaFormaPagamento(const QString &descricao, bool vinculado, const QString &posicao) = 0;
};

// No fiscal printer: never on line, no counters, every command refused.
class SemImpressoraFiscal : public ImpressoraFiscal
{
public:
    bool fiscal() const override { return false; }
    bool EmLinha(int) override { return false; }
    EstadoECF Estado() override { recusa(); }
    QDateTime DataHora() override { return QDateTime::currentDateTime(); }
    QString NumSerie() override { return {}; }
    QString NumCupom() override { return {}; }
    QString NumCCF() override { return {}; }
    QString NumGRG() override { return {}; }
    QString NumCDC() override { return {}; }
    QString NumGNF() override { return {}; }
    QString NumCRO() override { return {}; }
    QString NumCRZ() override { return {}; }
    qint64 GrandeTotal() override { recusa(); }
    qint64 TotalCancelamentos() override { recusa(); }
    qint64 TotalCancelamentosISSQN() override { recusa(); }
    void ReducaoZ(const QDateTime &) override { recusa(); }
    void LeituraX() override { recusa(); }
    void CancelaCupom() override { recusa(); }
    void AbreGaveta() override { recusa(); }
    void RelatorioGerencial(const QStringList &, int, int) override { recusa(); }
    void FechaRelatorio() override { recusa(); }
    void ProgramaFormaPagamento(const QString &, bool, const QString &) override { recusa(); }

private:
    [[noreturn]] static void recusa()
    {
        throw ErroECF(QStringLiteral("Nenhuma impressora fiscal configurada"));
    }
};

// A printer the tests script: its answers are the public fields, a command named in `falhas`
// raises (as many times as its count says), and every command is counted in `chamadas`.
class ImpressoraFiscalFalsa : public ImpressoraFiscal
{
public:
    bool emLinha = true;
    EstadoECF estado = EstadoECF::Livre;
    QDateTime dataHora = QDateTime::currentDateTime();
    QString numSerie = QStringLiteral("BE091010100011223344"), numCupom = QStringLiteral("000123"),
            numCCF = QStringLiteral("000045"), numGRG = QStringLiteral("000006"),
            numCDC = QStringLiteral("000007"), numGNF = QStringLiteral("000008"),
            numCRO = QStringLiteral("000002"), numCRZ = QStringLiteral("000310");
    qint64 grandeTotal = 0, totalCancelamentos = 0, totalCancelamentosISSQN = 0;
    std::map<QString, int> falhas;
    std::map<QString, int> chamadas;
    std::vector<bool> sinalGaveta; // GavetaSinalInvertido at each AbreGaveta
    std::vector<QStringList> relatorios;
    std::vector<QStringList> programacoes; // description, linkable, position

    bool fiscal() const override { return true; }
    bool EmLinha(int) override { return conta("EmLinha"), emLinha; }
    EstadoECF Estado() override { return conta("Estado"), estado; }
    QDateTime DataHora() override { return conta("DataHora"), dataHora; }
    QString NumSerie() override { return conta("NumSerie"), numSerie; }
    QString NumCupom() override { return conta("NumCupom"), numCupom; }
    QString NumCCF() override { return conta("NumCCF"), numCCF; }
    QString NumGRG() override { return conta("NumGRG"), numGRG; }
    QString NumCDC() override { return conta("NumCDC"), numCDC; }
    QString NumGNF() override { return conta("NumGNF"), numGNF; }
    QString NumCRO() override { return conta("NumCRO"), numCRO; }
    QString NumCRZ() override { return conta("NumCRZ"), numCRZ; }
    qint64 GrandeTotal() override { return conta("GrandeTotal"), grandeTotal; }
    qint64 TotalCancelamentos() override { return conta("TotalCancelamentos"), totalCancelamentos; }
    qint64 TotalCancelamentosISSQN() override
    {
        return conta("TotalCancelamentosISSQN"), totalCancelamentosISSQN;
    }
    void ReducaoZ(const QDateTime &) override { conta("ReducaoZ"); }
    void LeituraX() override { conta("LeituraX"); }
    void CancelaCupom() override { conta("CancelaCupom"); }
    void AbreGaveta() override
    {
        sinalGaveta.push_back(GavetaSinalInvertido);
        conta("AbreGaveta");
    }
    void RelatorioGerencial(const QStringList &linhas, int, int) override
    {
        conta("RelatorioGerencial");
        relatorios.push_back(linhas);
    }
    void FechaRelatorio() override { conta("FechaRelatorio"); }
    void ProgramaFormaPagamento(const QString &d, bool v, const QString &p) override
    {
        conta("ProgramaFormaPagamento");
        programacoes.push_back({d, v ? QStringLiteral("1") : QStringLiteral("0"), p});
    }

private:
    void conta(const char *nome)
    {
        const QString n = QLatin1String(nome);
        ++chamadas[n];
        auto f = falhas.find(n);
        if (f != falhas.end() && f->second > 0) {
            --f->second;
            throw ErroECF("Falha da impressora fiscal em " + n);
        }
    }
};

} // namespace ecf
