#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

// The SAT maker's library: a shared object with the fifteen functions every SAT answers, in C
// linkage, each taking the session number first and returning the device's answer as a text
// of fields separated by '|'. Loaded by its local path; a missing library or function is an
// ErroSAT, never a crash.
namespace sat {

class ErroSAT : public std::runtime_error
{
public:
    explicit ErroSAT(const QString &texto)
        : std::runtime_error(texto.toStdString())
    {}
};

class BibliotecaSAT
{
public:
    // Loads the library now; ErroSAT when it cannot be loaded.
    explicit BibliotecaSAT(const QString &arquivo);
    ~BibliotecaSAT();
    BibliotecaSAT(const BibliotecaSAT &) = delete;
    BibliotecaSAT &operator=(const BibliotecaSAT &) = delete;

    QString arquivo() const { return m_arquivo; }

    // Each raises ErroSAT when the library lacks the function. The texts go as 8-bit text.
    QByteArray AtivarSAT(
        int sessao, int subComando, const QByteArray &codigo, const QByteArray &cnpj, int cUF);
    QByteArray ComunicarCertificadoICPBRASIL(int sessao,
                                             const QByteArray &codigo,
                                             const QByteArray &certificado);
    QByteArray EnviarDadosVenda(int sessao, const QByteArray &codigo, const QByteArray &dados);
    QByteArray CancelarUltimaVenda(int sessao,
                                   const QByteArray &codigo,
                                   const QByteArray &chave,
                                   const QByteArray &dados);
    QByteArray ConsultarSAT(int sessao);
    QByteArray TesteFimAFim(int sessao, const QByteArray &codigo, const QByteArray &dados);
    QByteArray ConsultarStatusOperacional(int sessao, const QByteArray &codigo);
    QByteArray ConsultarNumeroSessao(int sessao, const QByteArray &codigo, int consultada);
    QByteArray
    ConfigurarInterfaceDeRede(int sessao, const QByteArray &codigo, const QByteArray &dados);
    QByteArray AssociarAssinatura(int sessao,
                                  const QByteArray &codigo,
                                  const QByteArray &cnpjs,
                                  const QByteArray &assinatura);
    QByteArray AtualizarSoftwareSAT(int sessao, const QByteArray &codigo);
    QByteArray ExtrairLogs(int sessao, const QByteArray &codigo);
    QByteArray BloquearSAT(int sessao, const QByteArray &codigo);
    QByteArray DesbloquearSAT(int sessao, const QByteArray &codigo);
    QByteArray TrocarCodigoDeAtivacao(int sessao,
                                      const QByteArray &codigo,
                                      int opcao,
                                      const QByteArray &novo,
                                      const QByteArray &confirmacao);

private:
    void *funcao(const char *nome);
    QString m_arquivo;
    void *m_handle = nullptr;
};

} // namespace sat
