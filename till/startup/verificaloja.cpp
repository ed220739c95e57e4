// The store identity check: the till learns which store it belongs to before selling.
#include "configuracao.h"
#include "core/documentos.h"
#include "core/erros.h"
#include "core/gravacao.h"
#include "core/mensagens.h"
#include "core/parametros.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "core/upega.h"
#include "ubalcora.h"

#include <QLabel>

namespace {

// The CNPJ of a template's store, which nobody has identified yet.
const QString cnpjprovisorio = QStringLiteral("00.000.000/0000-00");

const QStringList colunasdaloja = {
    QStringLiteral("nome"),        QStringLiteral("endereco"), QStringLiteral("cidade"),
    QStringLiteral("complemento"), QStringLiteral("bairro"),   QStringLiteral("cep"),
    QStringLiteral("uf"),          QStringLiteral("numero"),   QStringLiteral("site"),
    QStringLiteral("email"),       QStringLiteral("fone"),     QStringLiteral("fax"),
    QStringLiteral("inscricao")};

// Asks for the store's document until it is one the check accepts. Cancelling gives an empty
// text, which the server lookup will not find.
QString pedecnpj()
{
    for (;;) {
        QString digitado;
        digitavalor(QStringLiteral("Digite o CNPJ: "), QString(), false, digitado, {}, 0, 18);
        if (digitado == QLatin1String("CANCELA")) digitado.clear();
        const QString formatado = sonumeros(digitado).trimmed().size() == 11
                                      ? formatacpf(digitado)
                                      : formatacnpj(digitado);
        const bool invalido = (formatado.size() == 18 && !validacnpj(formatado)) ||
                              (formatado.size() == 14 && !validacpf(formatado));
        if (!invalido) return formatado;
        avisodialogo(QStringLiteral("Cnpj/cpf invalido! tente novamente"));
    }
}

} // namespace

bool Tfbalcora::verificaloja()
{
    if (!geral) return false;
    Dataset &lojas = geral->clientlojas;
    bool recusada = false;
    lojanaolida = false;
    for (;;) {
        QString cnpj;
        try {
            // Read aside: a read that fails leaves the rows read before as they were.
            Dataset lida(&geral->conexao);
            lida.open(QStringLiteral("select * from lojas"));
            lojas.copiaDe(lida);
            lojalida = true;
            const int codigo = lojas.isEmpty() ? 0 : lojas.fieldByName("codigo").asInteger();
            geral->codigogeraldaloja = codigo == 0 ? 1 : codigo;
            if (parametro(lojas, QStringLiteral("cnpj")) != cnpjprovisorio) break;
            erro(QStringLiteral(
                "Você ainda não informou o cnpj que vai ser usado! Informe-o na próxima tela"));
            cnpj = pedecnpj();
        } catch (const std::exception &e) {
            // The store unread is no store of the template: the server would be asked for a
            // store of no CNPJ. Read before in this run, its row and code stand (nothing but
            // this check writes them) and selling goes on; never read, nothing goes on over
            // it, and the operator tries again.
            erro("1) Erro ao verificarloja: " + textoerro(e));
            if (!lojalida) lojanaolida = recusada = true;
            break;
        }
        try {
            sqlpdv.close();
            abretraduzido(sqlpdv,
                          "select codigo,nome,endereco,cidade,complemento,bairro,cep,uf,numero,"
                          "site,email,fone,fax,inscricao from lojas where cnpj=" +
                              quoted(cnpj));
            if (sqlpdv.isEmpty()) {
                avisodialogo(QStringLiteral("Não encontrei este cnpj no retaguarda (Servidor)"));
                recusada = true;
                break;
            }
            const QString codigo = QString::number(sqlpdv.fieldByName("codigo").asInteger());
            if (!confirma("Você está usando a Empresa: " + sqlpdv.fieldByName("nome").asString() +
                              " da loja: " + codigo + " Confirma? ",
                          310)) {
                recusada = true;
                break;
            }
            QString sql = "update lojas set codigo=" + codigo + ",cnpj=" + quoted(cnpj);
            for (const QString &coluna : colunasdaloja)
                sql += "," + coluna + "=" + quoted(sqlpdv.fieldByName(coluna).asString());
            sql += " where codigo=" + QString::number(geral->codigogeraldaloja);
            if (!gravabanco(sql)) {
                erro(QStringLiteral(
                    "Erro ao gravar dados da empresa! Configure manualmente ou tente de novo"));
                break;
            }
        } catch (const std::exception &e) {
            erro("2) Erro ao verificarloja: " + textoerro(e));
            break;
        }
    }
    try {
        painelloja->setText("N° LJ: " + QString::number(geral->codigogeraldaloja) +
                            " CNPJ: " + parametro(lojas, QStringLiteral("cnpj")) + " - " +
                            parametro(lojas, QStringLiteral("nome")).left(40));
    } catch (const std::exception &) {
        painelloja->setText("N° LJ: " + QString::number(geral->codigogeraldaloja) + " CNPJ:  - ");
    }
    return !recusada;
}
