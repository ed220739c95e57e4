/*
 * Builds and sends the fiscal printer's records as SQL text: other movements, cancelled items, and
 * the day's movement with its partial totals. Each inserted row carries a seal, the geramd5 of
 * several values joined as text, so the order and format of those pieces are part of the record.
 * Rows leave through fila(), which drops the export's result; the cancelled item alone is first
 * written by a call whose success decides whether it is queued. gravamovecf also leaves the
 * movement day and the gross sales in geral for the rest of the program.
 */
#include "registrosecf.h"

#include "core/apis.h"
#include "core/calendario.h"
#include "core/dataset.h"
#include "core/filas.h"
#include "core/gravacao.h"
#include "core/mensagens.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"

#include <QTime>

namespace {

QString horaatual()
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss")).left(10);
}

// The date as the seals spell it; the SQL columns take theirs from datasql instead.
QString dataecf(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

QString loja()
{
    return QString::number(geral->codigogeraldaloja);
}

// The server's copy of a fiscal printer's record the till keeps as well: a copy the traffic
// database refused is in the error log (exportapdv's own line), the till's record standing.
void fila(const QString &sql)
{
    (void)exportapdv(QStringLiteral("9999999"), sql, QStringLiteral("FIM"));
}

// The first column of the first row, or zero when the query gives no row.
Money valorconsulta(const QString &sql)
{
    Dataset q(&geral->conexao);
    q.open(sql);
    return q.isEmpty() ? Money() : q.field(0).asMoney();
}

// ten-thousandths of the printer as the till's amount
Money valorecf(qint64 v)
{
    return Money::fromRaw(v);
}

} // namespace

// An amount as the seals spell it, two decimals with thousands dots ("1.234,56"). Another format
// here would change the seal of every record that includes an amount.
QString valormd5(Money valor)
{
    return valor.format(2, true);
}

// The counters are read from the printer during the call, not passed in, so call this before
// another document moves them on.
void gravamovecfoutros(const QString &tipo,
                       const QString &codigoproduto,
                       const QDate &data,
                       Money valor,
                       Money valoriss,
                       Money valoritemcancelado)
{
    auto &e = *geral->ecf;
    const QString nserie = e.NumSerie().left(25).trimmed();
    const QString coo = e.NumCupom(), ccf = e.NumCCF(), grg = e.NumGRG(), cdc = e.NumCDC(),
                  gnf = e.NumGNF();
    // GNF before GRG and CDC in the seal, as the files already sealed have it
    const QString md5 =
        geramd5(nserie + dataecf(data) + coo + ccf + gnf + grg + cdc + valormd5(valor));
    // no product: 0, as the records already written have it
    const QString codigo =
        codigoproduto.trimmed().isEmpty() ? QStringLiteral("0") : quoted(codigoproduto.trimmed());
    // The type, the time, the product and the two further amounts are stored but stay outside the
    // seal, which covers the serial, date, counters and valor.
    fila("insert into movecfoutros(nserie,data,hora,numcoo,numccf,numgrg,numcdc,numgnf,tipo,"
         "valor,valoriss,valoritemcancelado,codigoproduto,md5,codloja) values(" +
         quoted(nserie) + "," + quoted(datasql(data)) + "," + quoted(horaatual()) + "," +
         quoted(coo) + "," + quoted(ccf) + "," + quoted(grg) + "," + quoted(cdc) + "," +
         quoted(gnf) + "," + quoted(tipo) + "," + valorsql(valor) + "," + valorsql(valoriss) + "," +
         valorsql(valoritemcancelado) + "," + codigo + "," + quoted(md5) + "," + loja() + ")");
}

namespace {

// Only builds the statement, so that the very same text can be run and then queued. nvenda and
// nitem go in without quotes and must therefore be numeric text, never empty.
QString sqlitenscanceladosecf(const QString &nvenda,
                              const QString &nitem,
                              const QString &codigo_produto,
                              int codigoprincipal,
                              const QString &descricao,
                              const QString &unidade,
                              Money quantidade,
                              Money preco_venda,
                              Money totalitem,
                              const QString &operador,
                              const QString &aliquotaecf)
{
    auto &e = *geral->ecf;
    const QString nserie = e.NumSerie().left(25).trimmed();
    // Date and time come from the printer's clock in a single reading, so both columns belong to
    // the same moment.
    const QDateTime quando = e.DataHora();
    // The seal covers only the two codes and the fixed word: product "789" with main code 12 seals
    // "78912CANCELADO".
    const QString md5 = geramd5(codigo_produto + QString::number(codigoprincipal) + "CANCELADO");
    const QString sql =
        "insert into itenscanceladosecf(nserie,data,hora,numcoo,numccf,numgrg,numcdc,numgnf,"
        "operador,codigo_produto,codigoprincipal,descricao,unidade,quantidade,preco_venda,"
        "totalitem,aliquotaecf,situacao,md5,nvenda,nitem,codloja) values(" +
        quoted(nserie) + "," + quoted(datasql(quando.date())) + "," +
        quoted(quando.time().toString(QStringLiteral("hh:mm:ss")).left(10)) + "," +
        quoted(e.NumCupom()) + "," + quoted(e.NumCCF()) + "," + quoted(e.NumGRG()) + "," +
        quoted(e.NumCDC()) + "," + quoted(e.NumGNF()) + "," + quoted(operador.left(20)) + "," +
        quoted(codigo_produto.left(20)) + "," + QString::number(codigoprincipal) + "," +
        quoted(descricao.left(60)) + "," + quoted(unidade.left(3)) + "," + valorsql(quantidade) +
        "," + valorsql(preco_venda) + "," + valorsql(totalitem) + "," +
        quoted(aliquotaecf.left(6)) + "," + quoted(QStringLiteral("CANCELADO")) + "," +
        quoted(md5) + "," + nvenda + "," + nitem + "," + loja() + ")";
    return sql;
}

} // namespace

bool gravaitenscanceladosecf(const QString &nvenda,
                             const QString &nitem,
                             const QString &codigo_produto,
                             int codigoprincipal,
                             const QString &descricao,
                             const QString &unidade,
                             Money quantidade,
                             Money preco_venda,
                             Money totalitem,
                             const QString &operador,
                             const QString &aliquotaecf,
                             const QString &junto)
{
    const QString sql =
        sqlitenscanceladosecf(nvenda, nitem, codigo_produto, codigoprincipal, descricao, unidade,
                              quantidade, preco_venda, totalitem, operador, aliquotaecf);
    // A statement given in junto goes first, in one block with the insert. It must come without a
    // closing semicolon, since one is added here.
    const bool gravou =
        junto.isEmpty() ? gravabanco(sql) : gravacaodeblocosemaviso(junto + ";\n" + sql + ";");
    // The copy is queued only after the write succeeded, so a refused item is not sent on. The
    // caller learns the result of that write, not of the queueing.
    if (gravou) fila(sql);
    return gravou;
}

void gravamovecf(const QString &nserie, const QDateTime &data)
{
    auto &e = *geral->ecf;
    // The printer and its movement day
    QString S = nserie;
    // A blank serial falls back to the connected printer's. If that is blank too, the function
    // stops further down, after setting the day and the sales total but before writing anything.
    if (S.trimmed().isEmpty()) S = e.NumSerie();
    QDate D = diadocalendario();
    {
        // The movement day is that of the printer's latest coupon note; the calendar day serves
        // only when there is none. With a last coupon on the 4th, a run on the 5th still records
        // the 4th.
        Dataset q(&geral->conexao);
        q.open("select max(data) from fec_nota where coalesce(nr_cupom,'')<>'' and nserie_ecf=" +
               quoted(S));
        if (!q.isEmpty() && !q.field(0).isNull()) D = q.field(0).asDate();
    }
    geral->paf_dtmovimento = D;
    const QString s = quoted(S), d = quoted(datasql(D));
    // The counters, or what of them the printer gives
    QString cro, crz, coo;
    Money gt;
    // A failed reading does not stop the record: counters read before the failure keep their
    // values, the later ones stay empty and the grand total stays zero.
    try {
        cro = e.NumCRO();
        crz = e.NumCRZ();
        coo = e.NumCupom();
        gt = valorecf(e.GrandeTotal());
    } catch (const std::exception &) {
        aviso(QStringLiteral("Falha ao ler numerações ECF"));
    }
    // A day recorded before keeps its counters
    QString seloanterior;
    bool temdia = false;
    {
        // The stored row wins over what the printer has just given, so writing a day again does
        // not put later counters on it. This must run before the row's deletion is queued below.
        Dataset q(&geral->conexao);
        q.open("select numcro,numcrz,numcoo,coalesce(gt_final,0) as gt_final,md5 from movecf "
               "where nserie=" +
               s + " and dtmovimento=" + d);
        if (!q.isEmpty()) {
            temdia = true;
            cro = q.fieldByName("numcro").asString();
            crz = q.fieldByName("numcrz").asString();
            coo = q.fieldByName("numcoo").asString();
            gt = q.fieldByName("gt_final").asMoney();
            seloanterior = q.fieldByName("md5").asString().trimmed();
        }
    }
    // The day's coupon notes
    const QString notas = " from fec_nota where data=" + d + " and nserie_ecf=" + s +
                          " and coalesce(nr_cupom,'')<>'' and coalesce(situacao,'')<>'CANCELADA'";
    Money G = valorconsulta("select coalesce(sum(totalpagar),0)" + notas);
    // A first figure, left for the cases that return early; it is replaced once discounts and
    // cancellations are added.
    geral->paf_vendabruta = G;
    if (S.trimmed().isEmpty()) return;
    // The largest discounts, surcharges and cancellations of the day
    const Money DI = valorconsulta("select max(totaldescontosicmsecf)" + notas);
    const Money DS = valorconsulta("select max(totaldescontosissqnecf)" + notas);
    const Money AI = valorconsulta("select max(totalacrescimosicmsecf)" + notas);
    const Money AS = valorconsulta("select max(totalacrescimosissqnecf)" + notas);
    const QString outros =
        " from movecfoutros where data=" + d + " and nserie=" + s + " and tipo in ('NC','IC')";
    const Money CI = valorconsulta("select max(valor)" + outros);
    const Money CS = valorconsulta("select max(valoriss)" + outros);
    // The day written again, unless found tampered
    {
        Dataset q(&geral->conexao);
        q.open("select max(md5) from movecf where nserie=" + s + " and dtmovimento=" + d);
        if (!q.isEmpty()) seloanterior = q.field(0).asString().trimmed();
    }
    const bool violado = seloanterior == QLatin1String("VIOLADO");
    // The deletions are queued ahead of the inserts, or they would remove the new rows. A day
    // sealed VIOLADO keeps its movecf row: it is not deleted here, nor is another inserted at the
    // end.
    if (temdia && !violado) {
        fila("delete from movecf where nserie=" + s + " and dtmovimento=" + d);
        fila("delete from movecfparcial where nserie=" + s + " and dtmovimento=" + d);
    }
    // The fixed totalisers, each item's share of its sale's discount or surcharge
    const QString itens =
        " from prodnota inner join fec_nota on fec_nota.numero=prodnota.numero where "
        "prodnota.datavenda=" +
        d + " and fec_nota.nserie_ecf=" + s + " and coalesce(fec_nota.situacao,'')<>'CANCELADA'";
    // Spreads the sale's discount or surcharge over its items in proportion: an item of 50 in a
    // sale with subtotal 200 and 180 to pay counts 50*(180/200) = 45. When both sale figures are
    // null the factor is 1.
    const QString parte = "coalesce(prodnota.totalitem,0)*(coalesce(fec_nota.totalpagar,1)/"
                          "coalesce(fec_nota.subtotal,1))";
    auto totalcodigo = [&](const char *codigo) {
        return valorconsulta("select coalesce(sum(" + parte + "),0)" + itens +
                             " and prodnota.aliquotaecf=" + quoted(QLatin1String(codigo)));
    };
    const Money I1 = truncaduascasas(totalcodigo("I1"));
    const Money IS1 = totalcodigo("SI");
    const Money N1 = truncaduascasas(totalcodigo("NN"));
    const Money NS1 = truncaduascasas(totalcodigo("SN"));
    const Money F1 = totalcodigo("F1");
    // The names written to the rows differ from the codes on the items: SI is stored as IS1, NN as
    // N1 and SN as NS1.
    const std::pair<const char *, Money> fixos[] = {
        {"I1", I1}, {"IS1", IS1}, {"N1", N1}, {"NS1", NS1},  {"F1", F1},   {"AT", AI},
        {"AS", AS}, {"DT", DI},   {"DS", DS}, {"Can-T", CI}, {"Can-S", CS}};
    for (const auto &[tipo, valor] : fixos) {
        // A totaliser at zero or below gets no row, so a missing row means there was nothing to
        // record.
        if (valor <= Money()) continue;
        // "0,00" fills the place where the seals of the rate rows have their rate, which keeps one
        // layout for both kinds of row.
        const QString md5 =
            geramd5(S + dataecf(D) + crz + QLatin1String(tipo) + "0,00" + valormd5(valor));
        fila("insert into movecfparcial(nserie,dtmovimento,tipo,total,numcrz,indice,aliquota,"
             "md5,codloja) values(" +
             s + "," + d + "," + quoted(QLatin1String(tipo)) + "," + valorsql(valor) + "," +
             quoted(crz) + "," + quoted({}) + ",0," + quoted(md5) + "," + loja() + ")");
    }
    // The rates
    Money TI, TS;
    {
        Dataset q(&geral->conexao);
        // One row per rate code, with max() picking a single rate for the group. None of the fixed
        // codes summed above starts with T or ends with S, so no item is counted in both places.
        q.open("select prodnota.aliquotaecf as codigo,coalesce(sum(" + parte +
               "),0) as total,max(coalesce(prodnota.aliquota_icms,0)) as aliquotaicms,"
               "max(prodnota.aliquota_iss) as aliquotaiss" +
               itens +
               " and (prodnota.aliquotaecf like 'T%' or prodnota.aliquotaecf like '%S')"
               " group by prodnota.aliquotaecf");
        for (q.first(); !q.eof(); q.next()) {
            const QString C = q.fieldByName("codigo").asString();
            const Money total = q.fieldByName("total").asMoney();
            // For a T code the index is its last two characters: "T01" gives "01".
            QString indice = C.right(2), letra = C.left(1);
            Money aliquota;
            if (letra == QLatin1String("T")) {
                aliquota = q.fieldByName("aliquotaicms").asMoney();
                TI += total;
            } else {
                // Here the rate is read from the code itself, in hundredths: digits "500" give a
                // rate of 5,00 and the index "05".
                const QString digitos = sonumeros(C);
                aliquota = Money::fromUnits(digitos.toLongLong()) / Money::fromUnits(100);
                indice = "0" + digitos.left(1);
                letra = QStringLiteral("S");
                TS += total;
            }
            const QString md5 =
                geramd5(S + dataecf(D) + crz + letra + valormd5(aliquota) + valormd5(total));
            fila("insert into movecfparcial(nserie,dtmovimento,numcrz,indice,tipo,aliquota,"
                 "total,md5,codloja) values(" +
                 s + "," + d + "," + quoted(crz) + "," + quoted(indice) + "," + quoted(letra) +
                 "," + valorsql(aliquota) + "," + valorsql(total) + "," + quoted(md5) + "," +
                 loja() + ")");
        }
    }
    // The gross adds the discounts and cancellations back to what was paid, and the net takes them
    // off again together with NS1, IS1 and TS. With 1000 paid, DI 20, CI 30, TS 100 and the rest
    // zero, G is 1050 and L is 900. Surcharges enter neither sum.
    G = G + DI + DS + CI + CS;
    geral->paf_vendabruta = G;
    const Money L = G - (DI + DS + NS1 + IS1 + TS + CS + CI);
    // Read once, because the seal and the hora column must hold the same time; a second reading
    // could fall in the next second.
    const QString hora = horaatual();
    const QString md5 = geramd5(S + dataecf(data.date()) + dataecf(D) + hora + cro + crz + coo +
                                valormd5(gt) + valormd5(G) + valormd5(L));
    // Placed after the totals, so geral has the day's gross sales even when the row is left as it
    // stands.
    if (violado) return;
    fila("insert into movecf(nserie,data,numcro,numcrz,numcoo,gt_final,vl_bruto,vl_liquido,"
         "dtmovimento,hora,md5,codloja) values(" +
         s + "," + quoted(datasql(data.date())) + "," + quoted(cro) + "," + quoted(crz) + "," +
         quoted(coo) + "," + valorsql(gt) + "," + valorsql(G) + "," + valorsql(L) + "," + d + "," +
         quoted(hora) + "," + quoted(md5) + "," + loja() + ")");
}
