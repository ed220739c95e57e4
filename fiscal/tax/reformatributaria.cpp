/*
 * Looks up what the consumption tax reform needs: the rates of a city and its state, left in the
 * shared geral object for later use, and the classification codes offered in lists. Rates and
 * classifications come from the main database, the CST list from a text resource built into the
 * program. Failures differ: unread rates raise, an item's description falls back to empty text,
 * and a classification query lets its exception through.
 */
#include "reformatributaria.h"

#include "core/dataset.h"
#include "core/erros.h"
#include "core/mensagens.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"

#include <QComboBox>
#include <QFile>
#include <QRegularExpression>
#include <QSignalBlocker>

void capturaaliquotasreforma(const QString &codcidade)
{
    if (!geral) return;
    // Cleared before the query, so that a failed read or an unknown city leaves zeros and not the
    // rates of the city read before.
    geral->cbs_aliquota = Money();
    geral->ibsestadual_aliquota = Money();
    geral->ibsmunicipal_aliquota = Money();
    Dataset q(&geral->conexao);
    try {
        q.open("select c.cidade,e.cbs_aliquota,e.ibsestadual_aliquota,c.ibsmunicipal_aliquota "
               "from cidades c left join estados e on e.uf=c.uf where c.codcidade=" +
               quoted(codcidade));
    } catch (const std::exception &e) {
        // Unread rates are not rates of zero: the item would carry no CBS nor IBS.
        throw ErroBanco("Erro ao capturar alíquotas reforma tributária: " + textoerro(e));
    }
    if (q.isEmpty()) {
        erro(QStringLiteral("Favor preencher codcidade e uf para captura correta das "
                            "alíquotas da reforma tributária"));
        return;
    }
    geral->cbs_aliquota = q.fieldByName("cbs_aliquota").asMoney();
    geral->ibsestadual_aliquota = q.fieldByName("ibsestadual_aliquota").asMoney();
    geral->ibsmunicipal_aliquota = q.fieldByName("ibsmunicipal_aliquota").asMoney();
}

QString extraiexpressao(const QString &texto, const QString &padrao)
{
    const QRegularExpression expressao(padrao);
    // An invalid pattern gives the same empty text as no match, so the caller cannot tell the two
    // apart.
    if (!expressao.isValid()) return {};
    const QRegularExpressionMatch achado = expressao.match(texto);
    return achado.hasMatch() ? achado.captured(0) : QString();
}

QString descricaoitemnota(int numero, int nitem)
{
    if (nitem == 0 || !geral) return {};
    try {
        Dataset q(&geral->conexao);
        q.open("select codigoprincipal,descricao from prodnota where numero=" +
               QString::number(numero) + " and nitem=" + QString::number(nitem));
        if (q.isEmpty()) return {};
        return q.fieldByName("codigoprincipal").asString() + " - " +
               q.fieldByName("descricao").asString();
    } catch (const std::exception &) {
        return {};
    }
}

// The cst must be the three leading characters of the code: "200" lists a codigo such as "200001".
QStringList listacclastrib(const QString &cst)
{
    QStringList lista;
    if (!geral) return lista;
    // Written here for each engine: the dialect translation knows no substring form.
    const QString inicio = geral->tipobancodedados == 1
                               ? QStringLiteral("substring(codigo from 1 for 3)")
                               : QStringLiteral("substring(codigo, 1, 3)");
    Dataset q(&geral->conexao);
    q.open("select codigo, descricao from cclastrib where " + inicio + " = " + quoted(cst) +
           " order by codigo");
    for (q.first(); !q.eof(); q.next())
        lista << q.fieldByName("codigo").asString() + " - " + q.fieldByName("descricao").asString();
    return lista;
}

QStringList listacstibscbs()
{
    // The blank entry comes first and is there even when the resource cannot be opened, so the
    // list is never empty.
    QStringList lista{QStringLiteral(" ")};
    QFile arquivo(QStringLiteral(":/fiscal/tax/dados/cstibscbs.txt"));
    if (!arquivo.open(QIODevice::ReadOnly)) return lista;
    for (const QString &linha : QString::fromUtf8(arquivo.readAll()).split(u'\n')) {
        const QString entrada = linha.trimmed();
        if (!entrada.isEmpty() && !entrada.startsWith(u'#')) lista << entrada;
    }
    return lista;
}

void carregacclastrib(const QString &cst, QComboBox &combo)
{
    // Read before the combo is touched: if the query raises, the old entries and choice remain.
    const QStringList lista = listacclastrib(cst);
    const QString escolhido = combo.currentText();
    {
        // One refill, not one change signal per line.
        const QSignalBlocker bloqueio(combo);
        combo.setUpdatesEnabled(false);
        combo.clear();
        combo.addItems(lista);
        combo.setUpdatesEnabled(true);
    }
    // The earlier choice is kept if the new list has the same line; otherwise indexOf gives -1 and
    // nothing is selected. This runs after the blocker is gone, so a change of index here does
    // signal.
    combo.setCurrentIndex(lista.indexOf(escolhido));
}
