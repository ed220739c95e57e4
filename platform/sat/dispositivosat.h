#pragma once

#include "bibliotecasat.h"
#include "cfe.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

// The SAT device as the till drives it: the maker's library, one call at a time on a worker
// thread that the caller waits for with a limit, random session numbers, the answers read from
// their '|' fields, the CF-e it issues and cancels kept as files, and a log of every command.
namespace sat {

// An answer of the device: session|code|...; the code is the second field (06000 for a sale
// issued, 07000 for a cancellation, 18000 for the activation code changed, and so on).
struct RespostaSAT
{
    QList<QByteArray> campos;
    int sessao = 0;
    int codigo = 0;
    QString mensagem;
    QString campo(int i) const
    {
        return i < campos.size() ? QString::fromUtf8(campos[i]) : QString();
    }
    // ErroSAT for an empty or malformed answer.
    static RespostaSAT le(const QByteArray &texto);
};

// The device's operational state (the answer 10000 of ConsultarStatusOperacional), by name.
struct StatusSAT
{
    QString NSERIE, TIPO_LAN, LAN_IP, LAN_MAC, LAN_MASK, LAN_GW, LAN_DNS_1, LAN_DNS_2, STATUS_LAN,
        NIVEL_BATERIA, MT_TOTAL, MT_USADA, DH_ATUAL, VER_SB, VER_LAYOUT, ULTIMO_CFe, LISTA_INICIAL,
        LISTA_FINAL, DH_CFe, DH_ULTIMA, CERT_EMISSAO, CERT_VENCIMENTO, ESTADO_OPERACAO;
    static StatusSAT le(const RespostaSAT &r);
};

struct ConfiguracaoDispositivo
{
    QString biblioteca; // the library, as configured (Windows form allowed, see local)
    QByteArray codigoAtivacao;
    // CF-e folders and options, Windows form allowed
    QString pastaVendas, pastaCancelamentos, pastaEnvio;
    QString prefixoVenda = QStringLiteral("AD"), prefixoCancelamento = QStringLiteral("ADC");
    bool salvarCFe = true, salvarCFeCanc = true, salvarEnvio = true;
    bool separarPorCNPJ = true, separarPorMes = true;
    QString arquivoLog;   // the command log; empty: none
    int limiteMs = 30000; // how long a call is waited for
    // Maps a configured name to the local file (the installation folder's mapping).
    std::function<QString(const QString &)> local = [](const QString &n) { return n; };
};

class DispositivoSAT
{
public:
    DispositivoSAT();
    ~DispositivoSAT();

    void configura(const ConfiguracaoDispositivo &c) { m_config = c; }
    const ConfiguracaoDispositivo &configuracao() const { return m_config; }
    ConfiguracaoDispositivo &configuracao() { return m_config; }

    // Loads the library (ErroSAT when it cannot); desinicializa lets it go.
    void inicializa();
    void desinicializa();
    bool inicializado() const { return bool(m_biblioteca); }

    // The commands. Each runs on the worker, waits up to limiteMs and raises ErroSAT for a
    // missing library or function, a time-out, or an empty or malformed answer. The answer's
    // session and code stay in ultimaSessao and codigoRetorno.
    RespostaSAT ativar(int subComando, const QString &cnpj, int cUF);
    RespostaSAT comunicarCertificado(const QByteArray &certificado);
    // The issued CF-e is read into cfe and stored (arquivoCFe).
    RespostaSAT enviarDadosVenda(const QByteArray &xml);
    RespostaSAT enviarDadosVenda(const QByteArray &xml, int sessao);
    // The cancellation is read into cfeCanc and stored (arquivoCFeCanc).
    RespostaSAT cancelarUltimaVenda(const QString &chave, const QByteArray &xml);
    RespostaSAT cancelarUltimaVenda(const QString &chave, const QByteArray &xml, int sessao);
    RespostaSAT consultarSAT();
    // The test's CF-e the device returns (9000) is read into cfe, not stored; a 9000 without
    // one leaves cfe empty.
    RespostaSAT testeFimAFim(const QByteArray &xml);
    RespostaSAT consultarStatusOperacional();
    // The answer the device gave session `consultada`, taken as that command's own (a sale
    // issued there is read and stored as by enviarDadosVenda).
    RespostaSAT consultarNumeroSessao(int consultada);
    RespostaSAT configurarInterfaceDeRede(const QByteArray &xml);
    RespostaSAT associarAssinatura(const QString &cnpjs, const QString &assinatura);
    RespostaSAT atualizarSoftwareSAT();
    RespostaSAT extrairLogs(const QString &arquivo);
    RespostaSAT bloquearSAT();
    RespostaSAT desbloquearSAT();
    RespostaSAT trocarCodigoDeAtivacao(const QString &codigo, int opcao, const QString &novo);

    // A new session number: random in 1..999999, never the last one used.
    int novasessao();

    int ultimaSessao = 0;
    int codigoRetorno = 0;
    QString mensagemRetorno;
    DocumentoCFe cfe;
    QString arquivoCFe; // configured (Windows) form
    CancelamentoCFe cfeCanc;
    QByteArray xmlCFeCanc;
    QString arquivoCFeCanc;

    // Each log line, as written (the set-up form shows them).
    std::function<void(const QString &)> aoGravarLog;
    // What the caller is waiting for, while it waits; empty text when the wait is over.
    std::function<void(const QString &)> aguardando;

    void gravalog(const QString &texto);

private:
    RespostaSAT
    chama(const QString &comando, int sessao, std::function<QByteArray(BibliotecaSAT &)> chamada);
    QString guarda(const QString &pasta,
                   const QString &prefixo,
                   const QString &chave,
                   const QString &cnpj,
                   const QString &dEmi,
                   const QByteArray &xml);
    void leVenda(const RespostaSAT &r);
    void leCancelamento(const RespostaSAT &r);
    void leTeste(const RespostaSAT &r);

    struct Trabalhador;
    ConfiguracaoDispositivo m_config;
    std::shared_ptr<BibliotecaSAT> m_biblioteca;
    std::unique_ptr<Trabalhador> m_trabalhador;
    int m_ultimaGerada = 0;
};

} // namespace sat
