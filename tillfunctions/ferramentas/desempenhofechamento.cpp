// Measures the cash closing ("Fechamento de caixa", destination "Normal") on a day of 5,000
// sales with 20,000 payment lines and 500 cash movements, up to the paginated page, against
// the plain aggregate SELECTs it needs (the per-method query and the six sums) on the same
// database, in turns. Each runs 30 times (or the number given); medians and their ratio.
#include "core/gravacao.h"
#include "core/modal.h"
#include "core/ugeral.h"
#include "testsupport/instalacao.h"
#include "testsupport/roteiro.h"
#include "u_relv18.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void dia()
{
    const QString hoje = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString bloco = QStringLiteral(
        "execute block as declare variable i integer = 1; begin "
        "while (i <= 5000) do begin "
        "insert into fec_saidas (numero, data, hora, datacaixa, troco, contravale, usuario, "
        "vendedor, codloja) values (:i, '%1', '10:00:00', '%1', mod(:i, 7), 0, 'G', 1, 1); "
        "insert into tipovend (numero, codtipo, nometipo, valorpago, operador, vendedor, codloja) "
        "values (:i, 1, 'DINHEIRO', mod(:i, 50) + 0.5, 'G', 1, 1); "
        "insert into tipovend (numero, codtipo, nometipo, valorpago, operador, vendedor, codloja) "
        "values (:i, 2, 'CARTAO', mod(:i, 30) + 0.25, 'G', 1, 1); "
        "insert into tipovend (numero, codtipo, nometipo, valorpago, operador, vendedor, codloja) "
        "values (:i, 3, 'PIX', mod(:i, 20) + 0.75, 'G', 1, 1); "
        "insert into tipovend (numero, codtipo, nometipo, valorpago, operador, vendedor, codloja) "
        "values (:i, 4, 'CREDIARIO', mod(:i, 10) + 1, 'G', 1, 1); "
        "i = i + 1; end "
        "i = 1; while (i <= 500) do begin "
        "insert into fcaixa (codigo, data, hora, operador, formapagto, nomeforma, coleta, "
        "fundodecaixa, sangria, vendedor, codloja) values (:i, '%1', '12:00:00', 'G', "
        "mod(:i, 4) + 1, 'FORMA', mod(:i, 9), iif(mod(:i, 50) = 0, 100, 0), "
        "iif(mod(:i, 25) = 0, 30, 0), 1, 1); "
        "i = i + 1; end end");
    if (!gravabanco(bloco.arg(hoje))) {
        std::printf("day not written: %s\n", qPrintable(ultimafalhagravacao()));
        std::exit(1);
    }
    // Without it the indexes keep the template's statistics: the figures only come out slower.
    (void)gravabanco(QStringLiteral("execute procedure ativaindices"));
}

// Sorts its own copy, so the caller's times keep their order. An even count takes the upper of the
// two middle values: of 30 runs, the sixteenth smallest. The list must not be empty.
double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // A text that is no number reads as 0 and is raised to 1, so mediana has a value to pick.
    const int vezes = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    InstalacaoTeste inst;
    MensageiroConsole console;
    if (!gravabanco(QStringLiteral(
            "insert into param(codigo,usuario,senha,acesso61) values(1,'G','S','True')"))) {
        std::printf("user not written: %s\n", qPrintable(ultimafalhagravacao()));
        return 1;
    }
    geral->usua = QStringLiteral("G");
    geral->datahoje = QDate::currentDate();
    // Reads back the row inserted above, so it has to follow the insert.
    geral->clientparam.open(QStringLiteral("Select first 1 * from PARAM where USUARIO='G'"));
    geral->clientlojas.open(QStringLiteral("select * from lojas"));
    QElapsedTimer t;
    t.start();
    dia();
    std::printf("day of 5000 sales, 20000 payment lines, 500 movements: %lld ms\n",
                static_cast<long long>(t.elapsed()));
    int paginas = 0;
    // Each dialog is counted and answered 1 (accepted) at once, so imprimeClick() can return
    // without a person at the screen. It has to be in place before the first closing.
    definerespostamodal([&](QDialog &) {
        ++paginas;
        return 1;
    });
    Trelv18 fechamento;
    fechamento.tiporelatorio->setCurrentIndex(1);
    fechamento.destino->setCurrentIndex(0);
    // the same statements as the closing's, without it
    const QString hoje = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString a = "'" + hoje + " 00:00:00'", b = "'" + hoje + " 23:59:59'";
    // Date and time are joined as text, which compares rightly because both are written from the
    // largest unit to the smallest. coalesce matters for rows like those of dia(), which set no
    // historico: a null would make "not like" unknown and drop them.
    const QString caixa =
        " where (fcaixa.codigo>0)  and (left(fcaixa.data,10)||' '||fcaixa.hora>=" + a +
        ") and (left(fcaixa.data,10)||' '||fcaixa.hora<=" + b +
        ") and (coalesce(fcaixa.historico,'') not like 'TROCA NRO:%')";
    const QString venda = " where (coalesce(fec_saidas.flagvenda,0)=0)  and (fec_saidas.datacaixa "
                          "between " +
                          a + " and " + b +
                          ") and (coalesce(fec_saidas.status,'')<>'EC') and "
                          "(coalesce(fec_saidas.totalpagar,0)>=0)";
    // The payment lines are tested on their own flag, the other conditions still on the sale; a
    // line without a sale has no datacaixa and drops out despite the left join. The copy is there
    // because replace() changes the text in place.
    const QString tipovend = QString(venda).replace(QLatin1String("fec_saidas.flagvenda"),
                                                    QLatin1String("tipovend.flagvenda"));
    // Eight statements: the forms, the per-method query and six sums. The second adds up a
    // difference per method, to which movement 50 brings 5 - 100 + 30 = -65. "union all" keeps
    // equal rows that a plain union would merge, and "having count(*)>0" stops an aggregate over
    // no rows from adding an empty DINHEIRO line.
    const QStringList selects = {
        "select codigo,tipo from formas where formanfe like '01%' order by codigo",
        "select max(forma) as forma,max(nomeforma) as nomeforma,sum(valorregistrado) as "
        "valorregistrado,sum(valorcoletado) as valorcoletado,sum(valordiferenca) as "
        "valordiferenca from (select max(tipovend.codtipo) as forma,max(tipovend.nometipo) as "
        "nomeforma,sum(tipovend.valorpago) as valorregistrado,0.00 as valorcoletado,"
        "0-sum(tipovend.valorpago) as valordiferenca from tipovend left join fec_saidas on "
        "fec_saidas.numero=tipovend.numero " +
            tipovend +
            " and (tipovend.codtipo<>0) group by tipovend.codtipo union all select "
            "max(fcaixa.formapagto),max(fcaixa.nomeforma),0.00,coalesce(sum(fcaixa.coleta),0),"
            "coalesce(sum(coalesce(fcaixa.coleta,0)-coalesce(fcaixa.contasrecebidas,0)-coalesce("
            "fcaixa.fundodecaixa,0)+coalesce(fcaixa.pagamentos,0)+coalesce(fcaixa.sangria,0)),0) "
            "from fcaixa" +
            caixa +
            " and (fcaixa.formapagto<>0) group by fcaixa.formapagto union all select 1,"
            "'DINHEIRO',0.00,0.00,coalesce(sum(0-coalesce(fcaixa.contasrecebidas,0)-coalesce("
            "fcaixa.fundodecaixa,0)+coalesce(fcaixa.pagamentos,0)+coalesce(fcaixa.sangria,0)),0) "
            "from fcaixa" +
            caixa +
            " and (coalesce(fcaixa.formapagto,0)=0) having count(*)>0 union all select 1,"
            "'DINHEIRO',0.00,0.00,coalesce(sum(coalesce(fec_saidas.troco,0)-coalesce(fec_saidas."
            "contravale,0)),0) from fec_saidas" +
            venda +
            " having count(*)>0) relafcaixa group by relafcaixa.forma order by 1",
        "select coalesce(sum(troco),0) as troco FROM FEC_SAIDAS " + venda,
        "select coalesce(sum(contravale),0) as contravale FROM FEC_SAIDAS " + venda,
        "select coalesce(sum(contasrecebidas),0) as crecebidas FROM fcaixa " + caixa,
        "select coalesce(sum(pagamentos),0) as cpagamentos FROM fcaixa " + caixa,
        "select coalesce(sum(sangria),0) as csangria FROM fcaixa " + caixa,
        "select coalesce(sum(fundodecaixa),0) as cfundodecaixa FROM fcaixa " + caixa};
    std::vector<double> fechamentos, consultas;
    for (int i = 0; i < vezes; ++i) {
        // Both sides alternate within each pass, so a slow spell of the machine weighs on both
        // alike.
        t.restart();
        fechamento.imprimeClick();
        fechamentos.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        for (const QString &s : selects) {
            Dataset d(&geral->conexao);
            d.open(s);
            // Every row is fetched, so the time covers reading the result and not just opening it.
            d.fetchAll();
        }
        consultas.push_back(t.nsecsElapsed() / 1e6);
    }
    const double f = mediana(fechamentos), c = mediana(consultas);
    // paginas adds up over all runs: with one page per closing, 30 runs print 30.
    std::printf("closing up to its page: median %.1f ms (%d pages shown)\n", f, paginas);
    std::printf("plain SELECTs: median %.1f ms\n", c);
    std::printf("ratio %.2f (goal: at most 2)\n", f / c);
    return 0;
}
