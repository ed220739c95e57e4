/*
 * Reserves an NFC-e series for one station in the server's maquinas table and words the outcome
 * for the operator. One transaction locks the rows, looks for another holder, confirms the
 * station's row and writes, so two tills cannot both take a series. The result also carries the
 * station's former series as SQL text, which lets a caller put it back when its own later write
 * fails.
 */
#include "serieestacao.h"

#include "core/dataset.h"
#include "core/gravacao.h"
#include "core/mensagens.h"
#include "core/sqltext.h"
#include "core/transacaoconexao.h"
#include "core/ugeral.h"

GravacaoSerie gravaserieestacao(int serie,
                                const QString &estacao,
                                int loja,
                                const QString &computador)
{
    GravacaoSerie r;
    // Without geral there is no connection: the answer is the default Falhou with no text.
    if (!geral) return r;
    const QString textoserie = QString::number(serie), textoloja = QString::number(loja),
                  registro = " where nserie=" + quoted(estacao);
    const bool sozinho = servidoreolocal();
    const bool gravou = gravaemtransacao(geral->pdv, [&](TransacaoGravacao &t) {
        // Stands until a check below says otherwise, so an exception in any step is reported as a
        // failure.
        r.resultado = GravacaoSerie::Falhou;
        // the store's rows held before the check: another till checking at the same time waits
        // here until this one ends, and then reads what it wrote
        t.exige("update maquinas set nseriemod65=nseriemod65 where coalesce(codloja,0)=" +
                textoloja + " or nserie=" + quoted(estacao));
        Dataset q(&geral->pdv, "sqldiversos3");
        if (serie != 0) {
            q.open("select nomecomputador,codloja from maquinas where coalesce(nseriemod65,0)=" +
                   textoserie + " and coalesce(codloja,0)=" + textoloja +
                   " and coalesce(nserie," + quoted({}) + ")<>" + quoted(estacao) +
                   (computador.isEmpty() ? QString()
                                         : " and upper(trim(coalesce(nomecomputador," +
                                               quoted({}) + ")))<>" +
                                               quoted(computador.trimmed().toUpper())));
            if (!q.isEmpty()) {
                r.resultado = GravacaoSerie::Usada;
                r.computador = q.fieldByName("nomecomputador").asString();
                r.loja = q.fieldByName("codloja").asString();
                return false;
            }
        }
        // the station's row, read in the transaction (a MySQL server counts the rows an update
        // changed, not those it found: one holding the series already changes none)
        q.open("select nseriemod65 from maquinas" + registro);
        // On a till that is its own server a missing row passes: the update then matches nothing
        // and the answer is still Gravada.
        if (q.isEmpty() && !sozinho) {
            r.resultado = GravacaoSerie::SemEstacao;
            return false;
        }
        // A null series leaves the word null, which fits after "nseriemod65=" just as a number
        // does.
        if (!q.isEmpty() && !q.fieldByName("nseriemod65").isNull())
            r.anterior = QString::number(q.fieldByName("nseriemod65").asInteger());
        t.exige("update maquinas set nseriemod65=" + textoserie + registro);
        return true;
    });
    if (gravou) {
        r.resultado = GravacaoSerie::Gravada;
    } else if (r.resultado == GravacaoSerie::Falhou) {
        // The other refusals are decisions of the body, with no database error to fetch.
        r.falha = ultimafalhagravacao();
    }
    return r;
}

// Falhou leaves the switch for the message at the end.
bool avisaseriegravada(const GravacaoSerie &r, bool comloja)
{
    switch (r.resultado) {
    case GravacaoSerie::Gravada:
        return true;
    case GravacaoSerie::Usada:
        aviso("Este nº de série já está sendo usado pelo computador: " + r.computador +
              (comloja ? " da loja: " + r.loja : QString()));
        return false;
    case GravacaoSerie::SemEstacao:
        erro(QStringLiteral("Este caixa não está cadastrado na tabela de máquinas do servidor: o "
                            "nº de série não foi gravado"));
        return false;
    case GravacaoSerie::Falhou:
        break;
    }
    erro("Erro ao gravar o nº de série no servidor: " + r.falha);
    return false;
}
