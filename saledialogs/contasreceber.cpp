#include "contasreceber.h"

#include "core/calendario.h"
#include "core/conexao.h"
#include "core/dataset.h"
#include "core/erros.h"
#include "core/gravacao.h"
#include "core/logs.h"
#include "core/numeracao.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTime>

namespace {

QString D(const QDate &d)
{
    return quoted(databanco(d));
}

QString duascasas(Money v)
{
    return v.format(2, true);
}

// A write the database refused, named as the operator's messages name an error: its class,
// then its text.
QString falhabanco()
{
    const ErroBanco e(ultimafalhagravacao());
    return nomeclasse(e) + " " + textoerro(e);
}

// The day `dia` of the month of `base`, on the month's last day when it has fewer.
QDate diadomes(int dia, const QDate &base)
{
    const QDate primeiro(base.year(), base.month(), 1);
    return QDate(base.year(), base.month(), std::min(dia, primeiro.daysInMonth()));
}

} // namespace

Money valordagrade(const QString &texto)
{
    return Money::fromText(trocapontovirgula(tirapontos(texto.trimmed())));
}

QList<ParcelaPlano> planoparcelas(Money valor, const FormaParcelas &f, const QDate &hoje)
{
    QList<ParcelaPlano> plano;
    const int n = f.nparcelas;
    if (n <= 0 || n > maximoparcelas) return plano;
    const Money q = valor / Money::fromUnits(n);
    // the last one takes the remainder of what the other rows show with two decimals
    const Money p = valordagrade(duascasas(q));
    const Money resto = valor - p * n;
    QDate fixo; // the last fixed-day month of this line
    for (int i = 1; i <= n; ++i) {
        int dias = 0;
        if (f.primeira > 0)
            dias = f.primeira + (i - 1) * f.intervalo;
        else if (i > 1)
            dias = i * f.intervalo;
        QString vencto = datadmy(hoje.addDays(dias));
        if (f.diafixo > 0) {
            if (i == 1) {
                fixo = diadomes(f.diafixo, hoje.addDays(f.primeira));
                // a day of the month already gone is next month's: nothing falls due before
                // the sale (the day of the sale itself is due that day, as a first instalment
                // without an offset is)
                if (fixo < hoje)
                    fixo = diadomes(f.diafixo, QDate(fixo.year(), fixo.month(), 1).addMonths(1));
                vencto = datadmy(fixo);
            } else {
                fixo = diadomes(f.diafixo, QDate(fixo.year(), fixo.month(), 1).addMonths(1));
                vencto = QString::number(fixo.day()) + fixo.toString(QStringLiteral("/MM/yyyy"));
            }
        }
        plano << ParcelaPlano{vencto, duascasas(i == n ? q + resto : q)};
    }
    return plano;
}

// ---- settling ----

// How long a settlement whose commit answer was lost waits for the server to tell its outcome,
// on the till's clock.
constexpr int limiteconferencia = 20000;

QString baixatitulo(
    const TituloListado &t, Money valor, bool parcial, const DadosBaixa &d, QString *caixapendente)
{
    if (caixapendente) caixapendente->clear();
    const int cod = Pgenerator(QStringLiteral("GEN_FCAIXA_ID"));
    if (cod == 0) return QStringLiteral("não consegui numerar o lançamento de caixa");
    const QString forma = N(d.formapagto) + " - " + d.nomeforma;
    const QString codigo = N(t.codigo);
    const QString historico =
        esquerda(removeaspas("conta recebida nr: " + codigo + " valor: " + duascasas(valor) +
                             " cliente: " + N(d.cliente) + " - " + d.nomecliente),
                 80);
    auto caixa = [&](bool local) {
        return "insert into fcaixa(" + QString(local ? "codigo," : "") +
               "nseriehd,ncodigo_receber,formapagto,nomeforma,data,hora,operador,"
               "contasrecebidas,historico,vendedor,codloja,numerodeordempdv) values(" +
               (local ? N(cod) + "," : QString()) + quoted(esquerda(d.serial, 20)) + "," + codigo +
               "," + N(d.formapagto) + "," + quoted(esquerda(d.nomeforma, 40)) + "," +
               (local ? quoted(datasql(d.data)) : D(d.data)) + "," +
               quoted(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))) + "," +
               quoted(esquerda(d.usuario, 40)) + "," + valorsql(valor) + "," + quoted(historico) +
               "," + N(d.vendedor) + "," + N(d.loja) + "," + N(cod) + ")";
    };
    // the title as listed: open, and still at the value the operator saw
    QString atualiza = "update receber set ";
    if (parcial)
        atualiza += "situacao=" + quoted(QStringLiteral("EM ABERTO")) +
                    ",valor_a_receber=" + valorsql(t.corrigido - valor);
    else
        atualiza += "situacao=" + quoted(QStringLiteral("PAGO")) + ",dt_pagamento=" + D(d.data) +
                    ",dt_baixa=" + D(d.data) + ",vr_pago=" + valorsql(valor);
    atualiza += ",vr_multa=coalesce(vr_multa,0)+" + valorsql(t.multa) +
                ",vr_juros=coalesce(vr_juros,0)+" + valorsql(t.juros) +
                ",vrpagoparcial=coalesce(vrpagoparcial,0)+" + valorsql(valor) +
                ",formadepagamento=" + quoted(esquerda(forma, 30)) + ",nossonumero=" + quoted({}) +
                " where codigo=" + codigo + " and situacao=" + quoted(QStringLiteral("EM ABERTO")) +
                " and abs(coalesce(valor_a_receber,0)-" + valorsql(t.valor) + ")<0.00005";
    const QString recparcial =
        "insert into recparcial(codigo,usuarioquebaixou,codloja,multa,juros,valorrecebido,"
        "dtrecebimento,forma) values(" +
        codigo + "," + quoted(esquerda(d.usuario, 20)) + "," + N(d.loja) + "," + valorsql(t.multa) +
        "," + valorsql(t.juros) + "," + valorsql(valor) + "," + D(d.data) + "," +
        quoted(esquerda(forma, 20)) + ")";
    if (!gravaservidorcontando({{atualiza, 1}, {recparcial, 1}, {caixa(false), 1}})) {
        if (linhasdiferentes())
            return "o título " + codigo +
                   " já foi baixado ou alterado por outra estação; nada foi gravado";
        const QString falha = falhabanco();
        // A transaction that failed before its commit wrote nothing.
        if (!confirmacaoservidorperdida()) return falha;
        // A commit whose answer was lost may have settled the title. Only that transaction
        // writes a cash entry under this code and station: the server is asked for it, once
        // the session that sent the commit has ended. Asked before, a commit still on its way
        // would land after the answer "not there", and a settlement made would be told failed.
        const qint64 sessao = geral->pdv.sessao();
        int feita = -1;
        try {
            ChamadaServidor chamada;
            if (!sessaoencerrada(geral->pdv, sessao, limiteconferencia))
                throw ErroBanco(QStringLiteral("a sessão que gravou ainda está no servidor"));
            Dataset entrada(&geral->pdv);
            abretraduzido(entrada, "select count(*) as n from fcaixa where numerodeordempdv=" +
                                       N(cod) + " and nseriehd=" +
                                       quoted(esquerda(d.serial, 20)) +
                                       " and ncodigo_receber=" + codigo);
            feita = entrada.fieldByName("n").asInteger() > 0 ? 1 : 0;
        } catch (const std::exception &e) {
            gravalog("Baixa do título " + codigo + " não conferida no servidor: " + textoerro(e));
        }
        if (feita == 0) return falha;
        if (feita < 0)
            return falha + " (não foi possível saber se o servidor gravou a baixa: consulte o "
                           "título antes de receber de novo)";
        gravalog("Baixa do título " + codigo + " gravada no servidor sem a resposta: " + falha);
    }
    // A till whose server is its own database (no back office) has its cash entry in that
    // transaction already: a second one would count the money twice in its closing.
    if (servidoreolocal()) return {};
    // The title is settled on the server, its cash entry there: the till's entry refused here,
    // or a stop here, is copied from the server's (completacaixalocal) at the next chance.
    if (!gravabanco(caixa(true))) {
        const QString falha = falhabanco();
        gravalog("Baixa do título " + codigo + " sem o lançamento no caixa local: " + falha);
        if (caixapendente) *caixapendente = falha;
    }
    return {};
}

void completacaixalocal(const QString &serial, const QDate &data, const QDate &ate)
{
    // the server's entries are the till's own when both are one database
    if (!geral || servidoreolocal()) return;
    Dataset servidor(&geral->pdv);
    abretraduzido(servidor,
                  "select nseriehd,ncodigo_receber,formapagto,nomeforma,data,hora,operador,"
                  "contasrecebidas,historico,vendedor,codloja,numerodeordempdv from fcaixa "
                  "where nseriehd=" +
                      quoted(esquerda(serial, 20)) +
                      (!data.isValid() ? QString()
                       : ate.isValid() ? " and data between " + D(data) + " and " + D(ate)
                                       : " and data=" + D(data)) +
                      " and coalesce(numerodeordempdv,0)>0 and coalesce(ncodigo_receber,0)>0");
    if (servidor.isEmpty()) return;
    Dataset local(&geral->conexao);
    local.open(QStringLiteral("select codigo from fcaixa where coalesce(ncodigo_receber,0)>0"));
    QSet<int> tem;
    for (local.first(); !local.eof(); local.next())
        tem.insert(local.field(0).asInteger());
    // An entry removed at the till has its removal queued for the server: until the traffic
    // program runs it, the server's entry is one on its way out, not one to copy back.
    Dataset fila(&geral->trafego);
    fila.open("select comandos from envrec where comandos like " +
              quoted(QStringLiteral("delete from FCAIXA where numerodeordempdv=%")));
    QSet<int> removidas;
    static const QRegularExpression ordem(QStringLiteral("numerodeordempdv=(\\d+)"));
    for (fila.first(); !fila.eof(); fila.next())
        removidas.insert(ordem.match(fila.field(0).asString()).captured(1).toInt());
    for (servidor.first(); !servidor.eof(); servidor.next()) {
        const int codigo = servidor.fieldByName("numerodeordempdv").asInteger();
        if (tem.contains(codigo) || removidas.contains(codigo)) continue;
        const QString cod = N(codigo);
        auto texto = [&](const char *c) { return quoted(servidor.fieldByName(c).asString()); };
        auto numero = [&](const char *c) { return N(servidor.fieldByName(c).asInteger()); };
        // A row not copied now is copied at the next chance.
        if (!gravabanco(
                "insert into fcaixa(codigo,nseriehd,ncodigo_receber,formapagto,nomeforma,data,"
                "hora,operador,contasrecebidas,historico,vendedor,codloja,numerodeordempdv) "
                "values(" +
                cod + "," + texto("nseriehd") + "," + numero("ncodigo_receber") + "," +
                numero("formapagto") + "," + texto("nomeforma") + "," +
                quoted(datasql(servidor.fieldByName("data").asDate())) + "," + texto("hora") + "," +
                texto("operador") + "," +
                valorsql(servidor.fieldByName("contasrecebidas").asMoney()) + "," +
                texto("historico") + "," + numero("vendedor") + "," + numero("codloja") + "," +
                cod + ")"))
            gravalog("completacaixalocal " + cod + ": " + ultimafalhagravacao());
    }
}

// ---- joining ----

QString resumojuncao(const QList<TituloJuntado> &titulos)
{
    const QString brancos = espacos(20);
    QStringList l;
    l << replica(83, QStringLiteral("-"))
      << QStringLiteral("Nº Reg. Nº Docto      Valor Dt.Vencto  Dt.Lacto   Nº NF     Juros   "
                        "Multa     Total")
      << replica(83, QStringLiteral("-"));
    for (const TituloJuntado &j : titulos) {
        const TituloListado &t = j.titulo;
        l << esquerda(N(t.codigo) + brancos, 8) + esquerda(j.documento + brancos, 9) +
                 direita(brancos + duascasas(t.valor), 10) + " " +
                 esquerda(datadmy(j.vencimento) + brancos, 10) + " " +
                 esquerda(datadmy(j.lancamento) + brancos, 10) + " " + espacos(7) +
                 direita(brancos + duascasas(t.juros), 8) +
                 direita(brancos + duascasas(t.multa), 8) +
                 direita(brancos + duascasas(t.corrigido), 10);
    }
    return l.join(QStringLiteral("\r\n"));
}

int juntatitulos(const QList<TituloJuntado> &titulos,
                 int cliente,
                 const QString &nomecliente,
                 int loja,
                 QString &falha)
{
    falha.clear();
    Money valor, multa, juros;
    QStringList codigos;
    for (const TituloJuntado &j : titulos) {
        valor += j.titulo.valor;
        multa += j.titulo.multa;
        juros += j.titulo.juros;
        codigos << N(j.titulo.codigo);
    }
    try {
        geral->pdv.conecta();
    } catch (const std::exception &e) {
        falha = "1) Erro ao gravar novo título (resumo): " + nomeclasse(e) + " " + textoerro(e);
        return 0;
    }
    const bool mysql = geral->pdv.ehMySql();
    // Firebird: the code drawn from the generator first. MySQL: the row takes the next key of
    // its table, found again by a mark of this join kept in nossonumero until the commit.
    int n = 0;
    if (!mysql) {
        n = proximocodigo(QStringLiteral("GEN_RECEBER_ID"));
        if (n == 0) {
            falha =
                QStringLiteral("1) Erro ao gravar novo título (resumo): não consegui numerá-lo");
            return 0;
        }
    }
    const QString marca = "J" +
                          QString::number(QDateTime::currentMSecsSinceEpoch() % 100000000000LL) +
                          QString::number(cliente % 100000);
    const QString hoje = D(diadocalendario());
    const Money total = valor + multa + juros;
    const QString resumo = N(n) + "-RESUMO";
    QList<std::pair<QString, QString>> colunas = {
        {"portador", quoted(esquerda(removeaspas(nomecliente), 40))},
        {"cliente", N(cliente)},
        {"nro_documento", quoted(mysql ? esquerda(marca, 20) : resumo)},
        {"tipo_doc", quoted(QStringLiteral("DUPLICATA"))},
        {"vr_multa", valorsql(multa)},
        {"vr_juros", valorsql(juros)},
        {"valor_a_receber", valorsql(total)},
        {"vr_parcela", valorsql(total)},
        {"dt_lancamento", hoje},
        {"dt_emissao", hoje},
        {"dt_vencimento", hoje},
        {"observacao", quoted("DUPLICATA Nº " + resumo + " A RECEBER")},
        {"titulosjuntados", quoted(resumojuncao(titulos))},
        {"situacao", quoted(QStringLiteral("EM ABERTO"))},
        {"codloja", N(loja)},
    };
    if (mysql)
        colunas.append({QStringLiteral("nossonumero"), quoted(esquerda(marca, 20))});
    else
        colunas.prepend({QStringLiteral("codigo"), N(n)});
    QStringList nomes, valores;
    for (const auto &[c, v] : colunas) {
        nomes << c;
        valores << v;
    }
    QList<InstrucaoContada> instrucoes{
        {"insert into receber(" + nomes.join(u',') + ") values(" + valores.join(u',') + ")", 1}};
    if (mysql)
        instrucoes << InstrucaoContada{
            "update receber set nro_documento=concat(codigo," + quoted(QStringLiteral("-RESUMO")) +
                "),observacao=concat(" + quoted(QStringLiteral("DUPLICATA Nº ")) + ",codigo," +
                quoted(QStringLiteral("-RESUMO A RECEBER")) +
                ") where nossonumero=" + quoted(esquerda(marca, 20)),
            1};
    instrucoes << InstrucaoContada{"delete from receber where codigo in(" + codigos.join(u',') +
                                       ") and situacao=" + quoted(QStringLiteral("EM ABERTO")),
                                   int(titulos.size())};
    if (!gravaservidorcontando(instrucoes)) {
        falha = linhasdiferentes()
                    ? QStringLiteral("Erro ao unir títulos: algum título já foi baixado ou "
                                     "alterado por outra estação; nada foi gravado")
                    : "1) Erro ao gravar novo título (resumo): " + falhabanco();
        return 0;
    }
    if (mysql) {
        // the summary is in: its code, and the join's mark taken off
        try {
            Dataset q(&geral->pdv);
            abretraduzido(q, "select codigo from receber where nossonumero=" +
                                 quoted(esquerda(marca, 20)));
            if (q.isEmpty())
                falha = QStringLiteral("o título não foi achado pela sua marca");
            else
                n = q.fieldByName("codigo").asInteger();
        } catch (const std::exception &e) {
            falha = textoerro(e);
        }
        if (!gravaservidor("update receber set nossonumero=" + quoted({}) +
                           " where nossonumero=" + quoted(esquerda(marca, 20))))
            gravalog("Marca " + marca + " dos títulos unidos: " + ultimafalhagravacao());
        // written all the same: the caller must not tell it as a failure
        if (n == 0) {
            gravalog("Títulos unidos sem o número do resumo lido: " + falha);
            return -1;
        }
    }
    return n;
}

// ---- receipts ----

QStringList linhasrecibo(const QList<LinhaRecibo> &linhas, bool recebidos, TotaisRecibo &totais)
{
    const QString b = espacos(14);
    const QString traco = replica(38, QStringLiteral("-"));
    QStringList l;
    QHash<int, Money> pagos; // per whole title code
    for (const LinhaRecibo &r : linhas) {
        const Money jm = r.juros + r.multa;
        l << esquerda(N(r.codigo) + espacos(7), 5) + " " + datadmy(r.lancamento) + " " +
                 datadmy(r.vencimento) + " ";
        l << QStringLiteral("Vr.Parcela   Multa  Juros Vr.Corrigido");
        l << direita(b + duascasas(r.parcela), 10) + direita(b + duascasas(r.multa), 8) +
                 direita(b + duascasas(r.juros), 7) + direita(b + duascasas(r.parcela + jm), 13);
        pagos[r.codigo] += r.valor;
        const Money restante = jm + r.parcela - pagos[r.codigo];
        if (recebidos) {
            l << "(-) Valor pago....: " + duascasas(pagos[r.codigo]);
            l << "(=) Valor restante: " + duascasas(restante);
            l << duascasas(r.valor) + "  recebido em: " + r.formadepagamento;
            totais.pago += r.valor;
            ++totais.quantidade;
            totais.parcelas += r.parcela;
            totais.juros += r.juros;
            totais.multa += r.multa;
        } else if (r.vrpagoparcial > Money()) {
            l << "(-) Valor pago....: " + duascasas(r.vrpagoparcial);
        }
        l << traco;
    }
    auto total = [](const QString &rotulo, const QString &texto) {
        return rotulo + direita(espacos(12) + texto, 12);
    };
    auto rs = [](Money v) { return "R$ " + v.format(2, true); };
    l << total(QStringLiteral("Qtde de títulos...: "), N(totais.quantidade));
    l << total(QStringLiteral("Vr.Total parcelas.: "), rs(totais.parcelas));
    if (totais.multa > Money())
        l << total(QStringLiteral("Total Multa.......: "), rs(totais.multa));
    if (totais.juros > Money())
        l << total(QStringLiteral("Total Juros.......: "), rs(totais.juros));
    if (totais.multa + totais.juros > Money())
        l << total(QStringLiteral("Total Corrigido...: "),
                   rs(totais.parcelas + totais.multa + totais.juros));
    if (recebidos && totais.pago > Money())
        l << total(QStringLiteral("Total Pago........: "), rs(totais.pago));
    l << traco;
    return l;
}

// ---- the statement ----

MultaJuros calmulta(Money valor,
                    const QDate &referencia,
                    const QDate &hoje,
                    int feriados,
                    Money taxamulta,
                    Money taxajuros)
{
    MultaJuros r;
    if (!referencia.isValid() || referencia >= hoje) return r;
    qint64 dias = referencia.daysTo(hoje) - feriados;
    if (referencia.dayOfWeek() == Qt::Saturday) dias -= 2;
    if (referencia.dayOfWeek() == Qt::Sunday) dias -= 1;
    if (dias <= 0) return r;
    const Money cem = Money::fromUnits(100);
    r.multa = taxamulta * valor / cem;
    if (!taxajuros.isZero()) {
        const Money diaria = (taxajuros / Money::fromUnits(30)).rounded(4);
        r.juros = Money::fromUnits(dias) * diaria * valor / cem;
    }
    return r;
}
