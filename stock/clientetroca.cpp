/*
 * Decides whether a server can number a new customer, and builds the SQL text that writes the
 * customer. servidoracessivel probes the same connection codigoservidor draws from: the
 * synchronisation server when one is configured, otherwise geral->pdv. The code must be in
 * Cliente::codigo before insercao or atualizacao is called, since both only return a statement and
 * leave running it to the caller.
 */
#include "clientetroca.h"

#include "core/calendario.h"
#include "core/conexao.h"
#include "core/dataset.h"
#include "core/documentos.h"
#include "core/numeracao.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"

namespace clientetroca {

int Cliente::tipocontribuinte() const
{
    // Only digits are counted, so punctuation does not matter; any length other than 14, empty
    // included, gives 0.
    return sonumeros(documento).size() == 14 ? 1 : 0;
}

namespace {

bool sincronizado()
{
    return !geral->servidorsincronizado.trimmed().isEmpty();
}

bool servidormysql()
{
    return geral->tipoconexaopdv == 2 ||
           geral->tipodoservidor.trimmed().toLower() == QLatin1String("mysql");
}

QString texto(const QString &t)
{
    return quoted(t);
}

} // namespace

bool servidorehprincipal()
{
    return geral->pdv.param(QStringLiteral("Database")).trimmed().toLower() ==
           geral->conexao.param(QStringLiteral("Database")).trimmed().toLower();
}

bool servidoracessivel()
{
    if (!geral) return false;
    try {
        TConexao &c = sincronizado() ? geral->conexaosincronizador : geral->pdv;
        Dataset d(&c);
        // Firebird requires a table in a select, and rdb$database holds exactly one row; the other
        // servers take the bare form. A connection that fails throws here and ends as false.
        d.open(servidormysql() || sincronizado() ? QStringLiteral("select 1")
                                                 : QStringLiteral("select 1 from rdb$database"));
        // The synchronisation server counts as soon as it answers; geral->pdv must also name a
        // database other than the main one.
        return sincronizado() || !servidorehprincipal();
    } catch (const std::exception &) {
        return false;
    }
}

qint64 codigoservidor()
{
    try {
        // one numbering of the customers on the server, whichever road registers them
        return codigoclienteservidor(sincronizado() ? geral->conexaosincronizador : geral->pdv);
    } catch (const std::exception &) {
        // A failure becomes 0, so callers must test for it before using the code.
        return 0;
    }
}

QString insercao(const Cliente &c)
{
    // The digit count picks the columns: 11 fills cpf and rg, 14 fills cnpj and puts the rg field
    // into inscricao. With any other length all four are written empty.
    const bool cpf = sonumeros(c.documento).size() == 11;
    const bool cnpj = sonumeros(c.documento).size() == 14;
    // An invalid date must go in as an unquoted null, not as an empty quoted text.
    const QString nascimento =
        c.dtnascimento.isValid() ? quoted(databanco(c.dtnascimento)) : QStringLiteral("null");
    return "insert into clientes(codigo,dtcadastro,codlojacadastro,tipocontribuinte, "
           "cliente_distribuidor,nome, rg, cpf, dtnascimento,email1,inscricao, cnpj, "
           "fonecontato, foneresidencial, fonemovel, enderecor, cidader, bairror, numeror,ufr, "
           "complementor, cepr, codcidader) values(" +
           QString::number(c.codigo) + "," + quoted(databanco(diadocalendario())) + "," +
           QString::number(geral->codigogeraldaloja) + "," + QString::number(c.tipocontribuinte()) +
           "," + QString::number(c.cliente_distribuidor) + "," + texto(c.nome) + "," +
           texto(cpf ? c.rg : QString()) + "," + texto(cpf ? c.documento : QString()) + "," +
           nascimento + "," + texto(c.email1) + "," + texto(cnpj ? c.rg : QString()) + "," +
           texto(cnpj ? c.documento : QString()) + "," + texto(c.fonecontato) + "," +
           texto(c.foneresidencial) + "," + texto(c.fonemovel) + "," + texto(c.enderecor) + "," +
           texto(c.cidader) + "," + texto(c.bairror) + "," + texto(c.numeror) + "," + texto(c.ufr) +
           "," + texto(c.complementor) + "," + texto(formatacep(c.cepr)) + "," +
           texto(c.codcidader) + ")";
}

QString atualizacao(const Cliente &c)
{
    const bool cpf = sonumeros(c.documento).size() == 11;
    const bool cnpj = sonumeros(c.documento).size() == 14;
    QString s = "update clientes set nome=" + texto(c.nome) +
                ",rg=" + texto(cpf ? c.rg : QString()) +
                ",cpf=" + texto(cpf ? c.documento : QString()) + ",";
    // Unlike insercao, a missing birth date leaves the column out, so the stored date survives the
    // update.
    if (c.dtnascimento.isValid()) s += "dtnascimento=" + quoted(databanco(c.dtnascimento)) + ",";
    s += "email1=" + texto(c.email1) +
         ",cliente_distribuidor=" + QString::number(c.cliente_distribuidor) +
         ",inscricao=" + texto(cnpj ? c.rg : QString()) +
         ",cnpj=" + texto(cnpj ? c.documento : QString()) + ",fonecontato=" + texto(c.fonecontato) +
         ",foneresidencial=" + texto(c.foneresidencial) + ",fonemovel=" + texto(c.fonemovel) +
         ",enderecor=" + texto(c.enderecor) + ",cidader=" + texto(c.cidader) +
         ",bairror=" + texto(c.bairror) + ",numeror=" + texto(c.numeror) + ",ufr=" + texto(c.ufr) +
         ",complementor=" + texto(c.complementor) + ",cepr=" + texto(formatacep(c.cepr)) +
         ",codcidader=" + texto(c.codcidader) + " where codigo=" + QString::number(c.codigo);
    return s;
}

} // namespace clientetroca
